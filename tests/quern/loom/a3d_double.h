#pragma once
// The animation seam for the application layer's tests: an "animation file" is any readable
// file, and the animation keeps its bytes, the message mode it was read with and the textures
// the test hands out.
#include <memory>
#include <string>
#include <vector>

namespace Loom {
class Image;
}

namespace quern::loom::a3d {

class Animation {
 public:
  std::string content;  // the file's bytes at the last read
  int message_mode = -1;
  int reads = 0;
  std::vector<std::shared_ptr<Loom::Image>> texture_list;
};

}  // namespace quern::loom::a3d

namespace test_support {

// What every new animation gets as its texture list.
std::vector<std::shared_ptr<Loom::Image>>& fake_animation_textures();

}  // namespace test_support
