#pragma once
// The animation loading seam for the application layer's tests: an "animation file" is any
// readable file. Each animation read through it is noted with the file's bytes, the message
// mode it was read with, how often it was read, and the textures the test hands out.
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"

namespace Loom {
class Image;
}

namespace test_support {

struct FakeAnimationRead {
  std::string content;  // the file's bytes at the last read
  int message_mode = -1;
  int reads = 0;
  std::vector<std::shared_ptr<Loom::Image>> textures;
};

// What the seam noted for the animation.
FakeAnimationRead& fake_read(const quern::loom::a3d::Animation& animation);

// What every new animation gets as its texture list.
std::vector<std::shared_ptr<Loom::Image>>& fake_animation_textures();

}  // namespace test_support
