#pragma once
// Animation files for tests, written by the a3d_build tool's code from its text description.
#include <sstream>
#include <string>

#include "tools/a3d/description.h"

namespace anim_test {

// Writes base + ".a3d", and base + ".snd" when the description lists sounds.
inline void write_animation(const std::string& description, const std::string& base) {
  std::istringstream in(description);
  a3d_build::write_files(a3d_build::parse_description(in), base);
}

// The animation file's bytes alone.
inline std::string animation_bytes(const std::string& description) {
  std::istringstream in(description);
  return a3d_build::animation_file(a3d_build::parse_description(in));
}

}  // namespace anim_test
