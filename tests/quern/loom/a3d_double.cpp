/*
 * Stands in for animation loading in tests: a load succeeds when the file can be opened, whatever
 * its bytes are. What was read is kept in one table keyed by the animation's address, which the
 * tests see through fake_read. load_animation makes the object, clears any note left at that
 * address and leaves the reading to reload; the shared texture list is copied into the note only
 * once that has succeeded.
 */
#include "tests/quern/loom/a3d_double.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "animation/animation_load.h"

namespace test_support {

namespace {

std::map<const quern::loom::a3d::Animation*, FakeAnimationRead>& reads() {
  static std::map<const quern::loom::a3d::Animation*, FakeAnimationRead> noted;
  return noted;
}

}  // namespace

// Loader threads may read animations while a test looks; entries never move once made.
FakeAnimationRead& fake_read(const quern::loom::a3d::Animation& animation) {
  // The lock covers the lookup or insertion only; callers use the returned reference without it.
  static std::mutex lock;
  std::lock_guard<std::mutex> held(lock);
  return reads()[&animation];
}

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
  // A new animation may sit where an earlier one was noted.
  test_support::fake_read(*animation) = test_support::FakeAnimationRead();
  if (!reload(*animation, path, message_mode)) return nullptr;
  test_support::fake_read(*animation).textures = test_support::fake_animation_textures();
  return animation;
}

bool reload(Animation& animation, const std::string& path, int message_mode) {
  test_support::FakeAnimationRead& noted = test_support::fake_read(animation);
  // A file that can't be opened leaves the earlier bytes, mode and count untouched.
  if (!read_file(path, &noted.content)) return false;
  noted.message_mode = message_mode;
  ++noted.reads;
  return true;
}

std::vector<std::shared_ptr<Loom::Image>> textures(const Animation& animation) {
  return test_support::fake_read(animation).textures;
}

}  // namespace quern::loom::a3d
