#include "tests/quern/loom/a3d_double.h"

#include <fstream>
#include <iterator>

#include "animation/animation_load.h"

namespace test_support {

std::vector<std::shared_ptr<Loom::Image>>& fake_animation_textures() {
  static std::vector<std::shared_ptr<Loom::Image>> textures;
  return textures;
}

}  // namespace test_support

namespace quern::loom::a3d {
namespace {

bool read_file(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::shared_ptr<Animation> load_animation(const std::string& path, int message_mode) {
  auto animation = std::make_shared<Animation>();
  if (!reload(*animation, path, message_mode)) return nullptr;
  animation->texture_list = test_support::fake_animation_textures();
  return animation;
}

bool reload(Animation& animation, const std::string& path, int message_mode) {
  if (!read_file(path, &animation.content)) return false;
  animation.message_mode = message_mode;
  ++animation.reads;
  return true;
}

std::vector<std::shared_ptr<Loom::Image>> textures(const Animation& animation) { return animation.texture_list; }

}  // namespace quern::loom::a3d
