#pragma once
// The entry for the data files a new game reads: a location's layout, its town's quests, the
// item catalogue and the skills, over the shipped game data (see new_game_entries.cpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

bool new_game_data(const uint8_t* data, size_t size);
std::vector<std::string> new_game_data_seeds();

}  // namespace fuzz
