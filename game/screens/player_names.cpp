#include "game/screens/player_names.h"

#include "q/text.h"

namespace quern::fern_hollow {

std::string player_name_bytes(const std::wstring& shown) {
  std::string bytes;
  quern::to_narrow(shown.c_str(), static_cast<int>(shown.size()), bytes);
  return bytes;
}

std::wstring shown_player_name(const std::string& bytes) { return quern::to_wstring(bytes); }

}  // namespace quern::fern_hollow
