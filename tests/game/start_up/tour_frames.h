#pragma once
// A tour's frames land in the folder FH_TOUR_FRAMES names as well, when it is set: for looking at
// every stop, not only those kept as goldens.
#include <cstdlib>
#include <string>

#include "platform/d3d9/png_file.h"
#include "platform/testing/d3d9.h"

namespace game_main_test {

inline void dump_tour_frame(const std::string& name, const platform::testing::d3d::Pixels& frame) {
  const char* folder = std::getenv("FH_TOUR_FRAMES");
  if (!folder || frame.argb.empty()) return;
  platform::d3d9::write_png(std::string(folder) + "/" + name + ".png", frame.argb.data(), frame.width, frame.height,
                            false);
}

}  // namespace game_main_test
