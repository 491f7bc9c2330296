#pragma once
// The ";"-separated name lists of the game data.
#include <string>
#include <vector>

namespace quern::fern_hollow {

// Every piece trimmed; blanks after each ";" skipped; an empty piece between two ";" kept; a
// last piece that is empty (or only blanks) dropped; an empty text gives no pieces.
void split_list(std::vector<std::string>& out, const std::string& text);

}  // namespace quern::fern_hollow
