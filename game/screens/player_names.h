#pragma once
// Player names are kept as ANSI (windows-1251) bytes and shown as wide text. A letter the code
// page lacks is kept as the platform's escape for it, so that what the player typed is what is
// stored, and two names never collide through a shared '?'.
#include <string>

namespace quern::fern_hollow {

std::string player_name_bytes(const std::wstring& shown);
std::wstring shown_player_name(const std::string& bytes);

}  // namespace quern::fern_hollow
