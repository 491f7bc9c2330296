#pragma once
// A run that must leave the player's files as they are (a replay of a recording) works on copies
// of them instead.
#include <string>
#include <vector>

namespace platform {

// The files of the player's folders a copy holds: paths below the product's data folder and below
// its settings folder, "/" between their parts, each part a fnmatch(3) pattern with the extended
// forms ("@(0|[1-9]*([0-9]))", "users.id?(.damaged)"), letter case aside as the resolver finds
// names. A name a part matches is copied as what it is, a link as what it leads to: a folder with
// what the parts below it match, a file whole. Only a path's last part matches a file: the parts
// before it name folders.
struct PlayerFiles {
  std::vector<std::string> data;
  std::vector<std::string> settings;
};

// Copies what `kept` names of the product's data folder ($XDG_DATA_HOME/<product>) and settings
// folder ($XDG_CONFIG_HOME/<product>) into "<root>/data/<product>" and "<root>/config/<product>",
// and points the special folders and the settings at those copies for the rest of the process
// (children too). `root` (narrow, as every path of the layer) is emptied first: it holds only
// the copies of the run before. Nothing else is copied, and no other link is followed, so neither
// a link to "/" nor a loop of links copies more than the player's files; *left_out gets each such
// entry met (the player's path, and where a link leads). A write of the run never reaches a
// player's file: the copies hold no links. False, with *error naming the path and the system's
// reason of the call that failed, when the copies cannot be made; root is then removed and the
// run's folders are as they were.
bool use_copies_of_player_folders(const std::string& root, const std::string& product, const PlayerFiles& kept,
                                  std::string* error, std::vector<std::string>* left_out);

}  // namespace platform
