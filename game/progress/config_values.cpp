#include "game/progress/config_values.h"

namespace quern::fern_hollow {

const GameConfigValues& game_config_values() {
  // Never destroyed: the registries keep pointers to the values until the program ends.
  static const GameConfigValues* values = new GameConfigValues;
  return *values;
}

bool cheats_enabled() { return game_config_values().cheats_enabled.value(); }

}  // namespace quern::fern_hollow
