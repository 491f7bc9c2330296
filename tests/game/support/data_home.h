#pragma once
// The player's data of a game test program: the framework works the application-data folder out
// once per process, so every harness and application scope of a program must share one.
#include "support/scratch_folder.h"

namespace game_test {

inline const test_support::ScratchFolder& program_data_home() {
  static test_support::ScratchFolder folder("fh-game-data");
  return folder;
}

}  // namespace game_test
