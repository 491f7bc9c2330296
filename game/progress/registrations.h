#pragma once
// The object-stream factories of the game's savable classes, under the class names saved games
// carry. Made on the first call and kept for the process; later calls do nothing.
namespace quern::fern_hollow {

void register_savable_game_classes();

// The read-only debug switch "debug/@cheats_enabled" of the application configuration.
bool cheats_enabled();

}  // namespace quern::fern_hollow
