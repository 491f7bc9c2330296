#pragma once
// The check of the game's data as the game reads it: the files under "xml/" of the current folder
// (a copy of the staged run folder), read through the game's own readers and property managers,
// which the caller registers. Every file must load, every name must refer to something defined,
// and the quests must lead from a new game through the four towns to the win. The result lists
// one line per fault, empty when the data are sound.
#include <string>
#include <vector>

namespace game_data {

std::vector<std::string> check_game_data();

}  // namespace game_data
