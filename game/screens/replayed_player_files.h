#pragma once
// What a replay copies of the player's folders, built from the names the game keeps its files
// under, so a renamed file is copied under its new name.
#include "platform/folder_copies.h"

namespace quern::fern_hollow {

// The files the game keeps in the player's folders, each damaged copy beside them ("<file>.damaged",
// ".damaged.2" ... ".damaged.9"). The publisher's folder is named by the game's data, read only once
// the application stands: any folder stands for it. The profiles folder of earlier versions lies
// beside it.
platform::PlayerFiles replayed_player_files();

}  // namespace quern::fern_hollow
