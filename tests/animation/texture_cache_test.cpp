// The texture cache against a loader that counts its loads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "animation/texture_cache.h"
#include "framework/media/memory_image.h"
#include "platform/message_box.h"
#include "q/log.h"
#include "quern/quern_test_support.h"

namespace {

using quern::loom::a3d::AnimationLoaderBase;
using quern::loom::a3d::get_texture;

// Records each request and hands out a new 4 by 2 image without keeping a reference, so an image
// lives only as long as the test holds it. The tests of release depend on that.
class CountingLoader : public AnimationLoaderBase {
 public:
  std::shared_ptr<Loom::Image> load_image(const std::string& path) override {
    // Counted before the lock and before the missing check, so failed loads count too; this is why
    // loads is atomic.
    ++loads;
    std::lock_guard<std::mutex> guard(mutex);
    paths.push_back(path);
    if (missing) return nullptr;
    auto image = std::make_shared<Loom::MemoryImage>();
    image->Create(4, 2);
    return image;
  }

  std::atomic<int> loads{0};
  std::mutex mutex;
  std::vector<std::string> paths;
  // Plain bool: set it before the first get_texture call, not while threads are running.
  bool missing = false;
};

TEST(TextureCache, NormalisedKeyIsLoadedOnceWhileHeldAndAgainAfterRelease) {
  CountingLoader loader;
  // The key is lower case with forward slashes and no extension. The last argument chooses how a
  // miss is reported: 0 logs, 1 shows a box, 2 is silent.
  auto first = get_texture("Leaf.PNG", "Data\\Anim", loader, 2);
  ASSERT_TRUE(first);
  ASSERT_EQ(loader.paths, std::vector<std::string>{"data/anim/leaf"});

  // The same texture under another spelling while the first is held.
  auto second = get_texture("leaf.jpg", "data/anim/", loader, 2);
  EXPECT_EQ(second.get(), first.get());
  EXPECT_EQ(loader.loads, 1);

  // Both references must go, since either one would keep the image available to the cache.
  first.reset();
  second.reset();
  auto third = get_texture("Leaf.PNG", "Data\\Anim", loader, 2);
  EXPECT_TRUE(third);
  // The count proves the reload. Comparing pointers would not, as a new image may reuse the old
  // address.
  EXPECT_EQ(loader.loads, 2);
}

TEST(TextureCache, EmptyNameLoadsNothing) {
  CountingLoader loader;
  EXPECT_FALSE(get_texture("", "data", loader, 1));
  EXPECT_EQ(loader.loads, 0);
}

TEST(TextureCache, MissingTextureInBoxModeShowsErrorBoxAndStoresNothing) {
  CountingLoader loader;
  loader.missing = true;
  platform::clear_message_box_log();
  EXPECT_FALSE(get_texture("Gone.png", "Data\\Anim", loader, 1));
  const auto boxes = platform::message_box_log();
  // Guards the boxes[0] accesses below.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.caption, "Error");
  EXPECT_EQ(boxes[0].request.text, "File :data/anim/gone not found!");
  EXPECT_EQ(boxes[0].request.type & 0xF, 0u);  // OK only

  // Silent mode reports nothing, and the failed load was not remembered.
  platform::clear_message_box_log();
  EXPECT_FALSE(get_texture("Gone.png", "Data\\Anim", loader, 2));
  EXPECT_TRUE(platform::message_box_log().empty());
  // One load from each of the two calls.
  EXPECT_EQ(loader.loads, 2);
}

TEST(TextureCache, MissingTextureInLogModeWritesOneRecord) {
  CountingLoader loader;
  loader.missing = true;
  platform::clear_message_box_log();
  // The main log stays open for the whole process: only what this call adds counts.
  const std::string log =
      quern_test::main_log_text_of([&] { EXPECT_FALSE(get_texture("Lost.png", "Data\\Anim", loader, 0)); });
  EXPECT_TRUE(platform::message_box_log().empty());
  const std::string line = "File :data/anim/lost not found!\n";
  const size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  // Searching on from at + 1 shows the line was written only once.
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
  // rfind searches backwards from the message, so the tag must come before it.
  EXPECT_NE(log.rfind("animationA3d", at), std::string::npos) << log;
}

TEST(TextureCache, TwoThreadsAtOnceBothGetAnImage) {
  CountingLoader loader;
  std::shared_ptr<Loom::Image> a, b;
  std::thread one([&] { a = get_texture("twin.png", "threads", loader, 2); });
  std::thread two([&] { b = get_texture("twin.png", "threads", loader, 2); });
  one.join();
  two.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  // Both threads may miss before either has stored its image, so one load and two loads are both
  // valid.
  EXPECT_GE(loader.loads, 1);
}

}  // namespace
