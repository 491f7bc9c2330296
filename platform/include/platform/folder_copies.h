#pragma once
// A run that must leave the player's files as they are (a replay of a recording) works on copies
// of them instead.
#include <string>

namespace platform {

// Copies the product's data folder ($XDG_DATA_HOME/<product>) and settings folder
// ($XDG_CONFIG_HOME/<product>) into "<root>/data/<product>" and "<root>/config/<product>", and
// points the special folders and the settings at those copies for the rest of the process
// (children too). `root` (narrow, as every path of the layer) is emptied first: it holds only
// the copies of the run before. Links are followed, so a write of the run never reaches a
// player's file through one. False, with *error naming the folder and why, when the copies
// cannot be made; the run's folders are then as they were.
bool use_copies_of_player_folders(const std::string& root, const std::string& product, std::string* error);

}  // namespace platform
