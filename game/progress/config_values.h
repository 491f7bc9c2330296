#pragma once
// The configuration values of the game layer: application switches read once from the
// application configuration, and the player's options kept in the user configuration. Each adds
// its key with the default when the file lacks it.
#include "src/quern/loom/config_value.h"

namespace quern::fern_hollow {

struct GameConfigValues {
  // The quest conditions' debug pass reads this key through two values.
  loom::ConfigValueReadOnly<bool> debug_quests{"debug/@debug_quests", false};
  loom::ConfigValueReadOnly<bool> debug_quests_conditions{"debug/@debug_quests", false};
  loom::ConfigValueReadOnly<bool> product_placement{"debug/@product_placement", false};
  loom::ConfigValueReadOnly<bool> cheats_enabled{"debug/@cheats_enabled", false};
  loom::ConfigValueReadOnly<bool> show_load_progress{"debug/@show_load_progress", true};
  loom::ConfigValueReadOnly<bool> use_patches{"game/@use_patches", true};
  loom::ConfigValueReadOnly<bool> use_auto_patches_updates{"game/@use_auto_patches_updates", true};
  loom::UserConfigValue<int> show_capacity{"options/@show_capacity", 1};
  loom::UserConfigValue<int> music_volume{"options/@music_volume", 50};
  loom::UserConfigValue<int> sound_volume{"options/@sound_volume", 100};
  loom::UserConfigValue<bool> full_screen{"options/@full_screen", true};
  loom::UserConfigValue<bool> acceleration{"options/@acceleration", true};
  loom::UserConfigValue<bool> custom_cursor{"options/@custom_cursor", true};
  loom::UserConfigValue<bool> game_warnings{"options/@game_warnings", true};
};

// Registered with the rest of the game layer's table (registrations.cpp) on the first call; the
// game's application does so before the configuration files are read. They live until the
// program ends.
const GameConfigValues& game_config_values();

bool cheats_enabled();

}  // namespace quern::fern_hollow
