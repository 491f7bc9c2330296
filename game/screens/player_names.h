#pragma once
// Player names are kept as ANSI (windows-1251) bytes and shown as wide text.
#include <string>

namespace quern::fern_hollow {

std::string player_name_bytes(const std::wstring& shown);
std::wstring shown_player_name(const std::string& bytes);

}  // namespace quern::fern_hollow
