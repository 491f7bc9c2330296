#pragma once
// The ";"-separated name lists of the game data. It keeps the game's name; it lives in the core
// so the online services split their server and language lists by the same rule.
#include <string>
#include <vector>

namespace quern::fern_hollow {

// Every piece trimmed; blanks after each ";" skipped; an empty piece between two ";" kept; a
// last piece that is empty (or only blanks) dropped; an empty text gives no pieces.
void split_list(std::vector<std::string>& out, const std::string& text);

}  // namespace quern::fern_hollow
