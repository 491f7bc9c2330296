// Animations as cached resources: reloading in place when the file's write time moves, empty
// resources for unreadable files, and the memory estimate.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/media/image.h"
#include "q/file.h"
#include "q/resources/group_resource_manager.h"
#include "q/type_name.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/resource_a3d.h"
#include "support/scratch_folder.h"
#include "animation/animation.h"
#include "tests/animation/a3d_files.h"

namespace {

using quern::loom::ResourceA3d;
using quern::loom::a3d::Animation;

// Sets both file times to the given second.
void set_write_time(const std::string& path, time_t seconds) {
  // Fixed whole seconds keep the tests independent of the clock: two writes in quick succession
  // could otherwise carry the same time and look unchanged.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// An animation whose one object is named after the file's content.
void write_animation(const std::string& path, const std::string& object) {
  // Cuts off the four characters of ".a3d", because the helper takes the path without its
  // extension.
  anim_test::write_animation("object " + object + "\nquad 0 0 4 4 " + object + "\n", path.substr(0, path.size() - 4));
}

std::string object_name(const Animation& animation) {
  return animation.objects.empty() ? std::string() : animation.objects.front()->name();
}

// Sends "localized/x" for every "x".
class FolderLocalizer : public quern::resources::PathLocalizer {
 public:
  explicit FolderLocalizer(std::string folder) : folder_(std::move(folder)) {}
  // Keeps only the part after the last slash. Without a slash rfind gives npos, and adding 1 wraps
  // to 0, so the whole path is kept.
  std::string localize(const std::string& path) override { return folder_ + "/" + path.substr(path.rfind('/') + 1); }

 private:
  std::string folder_;
};

class ResourceA3dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.register_loader("a3d::animation", std::make_shared<quern::loom::ResourceA3dLoader>());
  }

  // The plain pointer is backed by held_, which the next load replaces. The cast gives null if the
  // manager returns another kind of resource.
  ResourceA3d* load(const std::string& path) {
    held_ = manager_.do_load("a3d::animation", path, "");
    return dynamic_cast<ResourceA3d*>(held_.get());
  }

  test_support::ScratchFolder folder_{"a3d-resource"};
  quern::resources::GroupResourceManager manager_;
  // Declared after the manager, so it is released before the manager is destroyed.
  std::shared_ptr<quern::resources::Resource> held_;
};

TEST_F(ResourceA3dTest, ANewWriteTimeReloadsTheAnimationOnceInPlace) {
  const std::string path = folder_ / "tree.a3d";
  write_animation(path, "first");
  set_write_time(path, 1000000);

  ResourceA3d* resource = nullptr;
  // Loaded quietly: the texture that is missing here is neither logged nor shown.
  const std::string log = quern_test::main_log_text_of([&] { resource = load(path); });
  EXPECT_EQ(log.find("not found"), std::string::npos) << log;
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(resource->animation, nullptr);
  // A second owner of the animation, as a user of the resource would have; the checks below go
  // through it to see whether a reload reaches such users.
  const std::shared_ptr<Animation> holder = resource->animation;
  EXPECT_EQ(object_name(*holder), "first");
  EXPECT_EQ(resource->watcher.path, path);
  // The watcher remembers the time the file had when loaded, which is what later checks compare
  // with.
  EXPECT_EQ(resource->watcher.last_write_time, quern::file_write_time(path.c_str()));
  EXPECT_TRUE(resource->is_in_use());

  // An unchanged file is left alone: a name set here survives the check.
  holder->objects.front()->set_name("kept");
  // A reload would read the name "first" from the file again and overwrite the one set by hand.
  manager_.check_and_reload();
  EXPECT_EQ(object_name(*holder), "kept");

  write_animation(path, "second");
  set_write_time(path, 2000000);
  manager_.check_and_reload();
  EXPECT_EQ(object_name(*holder), "second");
  // The content was exchanged inside the same object, so pointers taken before the reload see the
  // new animation.
  EXPECT_EQ(resource->animation, holder);

  // The new time must have been stored by the reload; otherwise this second check would reload
  // again and lose the name.
  holder->objects.front()->set_name("kept");
  manager_.check_and_reload();
  EXPECT_EQ(object_name(*holder), "kept");

  // Times are compared for equality: an older time is a change too.
  set_write_time(path, 500000);
  manager_.check_and_reload();
  // The file still holds "second", so the name set by hand disappearing proves the reload.
  EXPECT_EQ(object_name(*holder), "second");
}

TEST_F(ResourceA3dTest, AnUnreadableFileGivesAnEmptyResourceThatWatchesNothing) {
  const std::string path = folder_ / "missing.a3d";
  ResourceA3d* resource = load(path);
  // A failed load still gives a resource, only without an animation. Callers have to test the
  // animation pointer, not just the resource.
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->animation, nullptr);
  EXPECT_TRUE(resource->is_empty());
  EXPECT_FALSE(resource->is_in_use());
  EXPECT_EQ(resource->memory_size(), 0u);
  // With no path to watch, the resource cannot pick up the file later by itself.
  EXPECT_TRUE(resource->watcher.path.empty());

  // The check drops the empty resource, so a file that appears later is loaded by the next
  // request.
  manager_.check_and_reload();
  EXPECT_FALSE(manager_.is_loaded(quern::resources::GroupResourceDesc("a3d::animation", path, "").key));
  write_animation(path, "late");
  resource = load(path);
  ASSERT_NE(resource->animation, nullptr);
  EXPECT_EQ(object_name(*resource->animation), "late");
}

TEST_F(ResourceA3dTest, ADamagedFileIsLoggedAndLeavesTheResourceEmptyOrTheAnimationForTheNextChange) {
  const std::string path = folder_ / "cut.a3d";
  const std::string whole = anim_test::animation_bytes("object one\nquad 0 0 4 4 sky\n");
  // Cutting the last five bytes leaves a file that begins correctly but ends too early.
  quern_test::write_bytes(path, whole.substr(0, whole.size() - 5));
  ResourceA3d* resource = nullptr;
  std::string log = quern_test::main_log_text_of([&] { resource = load(path); });
  ASSERT_NE(resource, nullptr);
  EXPECT_TRUE(resource->is_empty());
  EXPECT_NE(log.find("damaged animation " + path), std::string::npos) << log;

  // Drops the empty resource, so the load below reads the file again instead of returning the
  // cached failure.
  manager_.check_and_reload();
  write_animation(path, "whole");
  set_write_time(path, 1000000);
  resource = load(path);
  ASSERT_NE(resource->animation, nullptr);

  // Caught half written: the next change reads it whole.
  quern_test::write_bytes(path, whole.substr(0, whole.size() - 5));
  // The time has to move, or the check would not look at the damaged bytes at all.
  set_write_time(path, 2000000);
  log = quern_test::main_log_text_of([&] { manager_.check_and_reload(); });
  EXPECT_NE(log.find("damaged animation " + path), std::string::npos) << log;
  write_animation(path, "again");
  set_write_time(path, 3000000);
  manager_.check_and_reload();
  // The resource from before the failed reload is still the one in use and recovers without a new
  // load.
  EXPECT_EQ(object_name(*resource->animation), "again");
}

TEST_F(ResourceA3dTest, AMissingLocalizedFileIsRetriedUnderItsOwnName) {
  // No file is ever written to this folder, so the localized path leads nowhere.
  manager_.set_path_localizer(new FolderLocalizer(folder_ / "de"));
  const std::string path = folder_ / "plain.a3d";
  write_animation(path, "plain");
  ResourceA3d* resource = load(path);
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(resource->animation, nullptr);
  EXPECT_EQ(object_name(*resource->animation), "plain");
  // Both the name and the watched path are the plain ones, so later changes to the file that was
  // really read are noticed.
  EXPECT_EQ(resource->name, path);
  EXPECT_EQ(resource->watcher.path, path);
}

TEST_F(ResourceA3dTest, TheSizeIs272AndTheTexturesAndTheShutDownTotalNamesTheClass) {
  const std::string path = folder_ / "sized.a3d";
  anim_test::write_animation("object a\nquad 0 0 4 4 small\nobject b\nquad 0 0 4 4 named\n"
                             "object c\nquad 0 0 4 4 small\nobject d\nquad 0 0 4 4 none\n",
                             path.substr(0, path.size() - 4));
  ResourceA3d* resource = load(path);
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(resource->animation, nullptr);
  // Without images the estimate is the fixed part alone, however many objects the animation has.
  EXPECT_EQ(resource->memory_size(), 272u);

  auto small = std::make_shared<Loom::Image>();
  small->mWidth = 2;
  small->mHeight = 3;
  auto named = std::make_shared<Loom::Image>();
  named->mWidth = 1;
  named->mHeight = 1;
  named->mPath = "t";
  ASSERT_TRUE(resource->animation->set_texture("small", small));
  ASSERT_TRUE(resource->animation->set_texture("named", named));
  // Two maps show the small image; it counts once.
  const uint32_t expected = 272 + (2 * 3 * 4 + 89) + (1 + 1 * 1 * 4 + 89);
  // The small image adds 24 + 89 = 113 and the named one 1 + 4 + 89 = 94, where the 1 is the
  // length of its path "t"; with 272 that makes 479. The map "none" has no image and adds nothing.
  EXPECT_EQ(resource->memory_size(), expected);

  // Gives up the test's own hold before the shutdown. The plain resource pointer is not used after
  // this, and the expected size was worked out beforehand.
  held_.reset();
  const std::string log = quern_test::main_log_text_of([&] { manager_.shutdown(); });
  EXPECT_NE(log.find("class quern::loom::ResourceA3d:" + std::to_string(expected) + "\n"), std::string::npos) << log;
}

}  // namespace
