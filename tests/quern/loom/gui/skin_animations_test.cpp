// The skin's 3D animations through a set-up application's grouped resource manager: one load
// while two threads ask for a path at once, the language's local file first, the hold the cache
// keeps, and renders made from nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_playback.h"
#include "q/resources/group_resource_manager.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/resource_a3d.h"
#include "tests/animation/a3d_files.h"
#include "tests/quern/loom/xml_files.h"
#include "support/wait.h"

namespace {

namespace ql = quern::loom;
using quern::loom::a3d::Animation;

// Stays in the test's folder, where the animations are written.
class InItsFolder : public app_test::OrderApp {
 public:
  bool OverrideChangeDirectory(const std::string&) override { return true; }
};

// The real animation loader, recording every name it is asked for; a load of the held name
// waits until it is let go.
class GatedLoader : public quern::resources::ResourceLoader {
 public:
  std::shared_ptr<quern::resources::Resource> load(const std::string& name, const std::string& options) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      names_.push_back(name);
      changed_.notify_all();
      changed_.wait(lock, [&] { return name != held_; });
    }
    return real_.load(name, options);
  }
  void hold(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = name;
  }
  void let_go() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.clear();
    changed_.notify_all();
  }
  void wait_until_asked(const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return std::count(names_.begin(), names_.end(), name) > 0; });
  }
  int asked_any() {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(names_.size());
  }
  int asked(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(std::count(names_.begin(), names_.end(), name));
  }

 private:
  quern::loom::ResourceA3dLoader real_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
  std::string held_;
};

// One object named after the animation.
void write_animation(const std::string& base, const std::string& object) {
  anim_test::write_animation("object " + object + "\nquad 0 0 4 4 " + object + "\n", base);
}

std::string object_name(const std::shared_ptr<Animation>& animation) {
  return animation && !animation->objects.empty() ? animation->objects.front()->name() : std::string();
}

class SkinAnimationsTest : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    app_ = std::make_unique<InItsFolder>();
    app_->SetUpApp();
    ql::resource_manager()->register_loader("a3d::animation", loader_);
    // After set-up, so the manager itself does not look for local files.
    ql::set_language_id("ru");
    std::filesystem::create_directories(cwd_.folder() / "data/anims");
    write_animation(cwd_.folder() / "data/anims/tree", "tree");
    const std::string skin_file = xml_test::write_bytes(
        cwd_.folder() / "skin.xml",
        "<root><tree path=\"anims/tree.a3d\"/><any path=\"anims/%n%.a3d\"/><bare/>"
        "<lost path=\"anims/none.a3d\"/></root>");
    skin_ = std::make_unique<ql::Skin>(nullptr, skin_file, "ru", "", true);
  }
  void TearDown() override {
    skin_.reset();
    app_.reset();
    LoomAppTest::TearDown();
  }

  std::shared_ptr<GatedLoader> loader_ = std::make_shared<GatedLoader>();
  std::unique_ptr<InItsFolder> app_;
  std::unique_ptr<ql::Skin> skin_;
};

TEST_F(SkinAnimationsTest, TwoThreadsAskingForOnePathAtOnceLoadItOnce) {
  const std::string tree = "data/anims/tree.a3d";
  loader_->hold(tree);
  std::shared_ptr<Animation> first, second;
  std::thread loading([&] { first = skin_->get_a3d_animation(tree); });
  loader_->wait_until_asked(tree);
  std::atomic<pid_t> asker{0};
  std::thread asking([&] {
    asker = test_support::this_thread_tid();
    second = skin_->get_a3d_animation(tree);
  });
  // The second request is under way and waits, held off while the first loads; were nothing
  // keeping it out, the loader would count it.
  const bool waited = test_support::eventually([&] { return asker != 0; }) && test_support::wait_until_blocked(asker);
  loader_->let_go();
  loading.join();
  asking.join();
  EXPECT_TRUE(waited) << "the second request never waited for the first";
  EXPECT_EQ(object_name(first), "tree");
  EXPECT_EQ(second, first);
  EXPECT_EQ(loader_->asked(tree), 1);
  EXPECT_EQ(loader_->asked(ql::resource_local_path(tree)), 1);
}

TEST_F(SkinAnimationsTest, TheLanguagesLocalFileWinsAndTheCacheHoldsItUntilCleared) {
  const std::string local = ql::resource_local_path("data/anims/tree.a3d");
  ASSERT_NE(local, "data/anims/tree.a3d");
  std::filesystem::create_directories(std::filesystem::path(cwd_.folder() / local).parent_path());
  write_animation(cwd_.folder() / local.substr(0, local.size() - 4), "local");
  std::shared_ptr<Animation> found = skin_->get_a3d_animation("data/anims/tree.a3d");
  EXPECT_EQ(object_name(found), "local");
  EXPECT_EQ(loader_->asked("data/anims/tree.a3d"), 0);

  // Held by the manager's resource, the cache and this test; a cleared cache lets go, so the
  // manager may free it.
  EXPECT_EQ(found.use_count(), 3);
  skin_->clear_a3d_cache();
  EXPECT_EQ(found.use_count(), 2);
  EXPECT_EQ(skin_->get_a3d_animation("data/anims/tree.a3d", true), found);
  EXPECT_EQ(found.use_count(), 2);

  // A path that cannot load stays empty in the cache: it is not asked for again.
  EXPECT_EQ(skin_->get_a3d_animation("data/anims/none.a3d"), nullptr);
  EXPECT_EQ(loader_->asked("data/anims/none.a3d"), 1);
  EXPECT_EQ(skin_->get_a3d_animation("data/anims/none.a3d"), nullptr);
  EXPECT_EQ(loader_->asked("data/anims/none.a3d"), 1);
}

TEST_F(SkinAnimationsTest, ANodeAlwaysGivesANewRenderPlayingItsPathWhenThereIsOne) {
  boost::shared_ptr<ql::a3d::AnimationRender> bare = skin_->animation_render("root/bare");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->has_animation());
  EXPECT_EQ(loader_->asked_any(), 0);
  ASSERT_TRUE(skin_->animation_render("root/lost"));
  EXPECT_FALSE(skin_->animation_render("root/lost")->has_animation());

  boost::shared_ptr<ql::a3d::AnimationRender> tree = skin_->animation_render("root/tree");
  EXPECT_EQ(object_name(tree->animation()), "tree");
  // Straight from the loader, with no local file tried and no hold kept by the skin.
  EXPECT_EQ(loader_->asked(ql::resource_local_path("data/anims/tree.a3d")), 0);
  EXPECT_EQ(tree->animation().use_count(), 2);
  quern::PathPlaceholderMap placeholders;
  placeholders.set("%n%", "tree");
  boost::shared_ptr<ql::a3d::AnimationRender> again = skin_->animation_render("root/any", placeholders);
  EXPECT_NE(again, tree);
  EXPECT_EQ(again->animation(), tree->animation());
}

}  // namespace
