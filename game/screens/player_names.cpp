/*
 * Converts a name between wide text and its stored bytes, passing through UTF-16 in both
 * directions.
 */
#include "game/screens/player_names.h"

#include "platform/text.h"

namespace quern::fern_hollow {

std::string player_name_bytes(const std::wstring& shown) {
  return platform::escaped_cp1251(platform::wide_to_utf16(shown));
}

std::wstring shown_player_name(const std::string& bytes) { return platform::utf16_to_wide(platform::shown_utf16(bytes)); }

}  // namespace quern::fern_hollow
