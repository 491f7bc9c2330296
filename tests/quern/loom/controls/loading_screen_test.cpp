// The loading screen a basic screen pushes for its resource groups, over a set-up application
// whose grouped resource manager loads with its worker threads on the virtual clock: skipped
// without groups, closing at once with nothing to load, and otherwise a smoothed display that
// never passes the manager's progress, one 10 ms sleep per frame, and the loading mode on while
// it is stacked.
#include "src/quern/loom/gui/grm_loading_screen.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/media/memory_image.h"
#include "platform/clock.h"
#include "q/resources/group_resource_manager.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "support/wait.h"
#include "tests/animation/a3d_files.h"
#include "tests/quern/loom/controls/widget_frame.h"

namespace control_test {
namespace {

namespace ql = quern::loom;

class NotedLoadingScreen : public ql::GrmLoadingScreen {
 public:
  explicit NotedLoadingScreen(std::vector<std::string>* notes) : notes_(notes) {}

 protected:
  void load() override {
    GrmLoadingScreen::load();
    notes_->push_back(std::string("load, loading mode ") + (Loom::CurrentApp->mLoadingMode ? "on" : "off"));
  }
  void on_loading_started(float seconds, int jobs) override {
    notes_->push_back("started " + std::to_string(jobs) + (seconds >= 0 ? "" : " negative"));
  }

 private:
  std::vector<std::string>* notes_;
};

// Names its group and notes the loading screens it makes.
class WaitingScreen : public ql::BasicScreen {
 public:
  WaitingScreen(std::vector<std::string>* notes, const std::string& group) : notes_(notes) {
    resource_group() = group;
  }
  boost::shared_ptr<NotedLoadingScreen> loading;

 protected:
  boost::shared_ptr<ql::GrmLoadingScreen> create_loading_screen() override {
    loading = boost::make_shared<NotedLoadingScreen>(notes_);
    return loading;
  }

 private:
  std::vector<std::string>* notes_;
};

// Starts nothing: the manager has no jobs, so its progress is 1.0 from the first frame.
class IdleLoadingScreen : public ql::GrmLoadingScreen {
 protected:
  void start() override {}
};

class LoadingScreenTest : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    std::filesystem::create_directories(cwd_.folder() / "data/anims");
    anim_test::write_animation("object a\nquad 0 0 4 4 none\n", cwd_.folder() / "data/anims/a");
    app = std::make_unique<app_test::AppInItsFolder>();
    app->SetUpApp();
    app->mWidth = 100;
    app->mHeight = 40;
    system = std::make_unique<ql::ScreenSystem>(&app->manager(), nullptr);
  }
  void TearDown() override {
    if (system) system->clear();
    system.reset();
    app.reset();
    LoomAppTest::TearDown();
  }

  // The test's clock starts with the application, so the loaders sleep on it too.
  platform::clock::VirtualScope clock_{1000};
  std::unique_ptr<app_test::AppInItsFolder> app;
  std::unique_ptr<ql::ScreenSystem> system;
  std::vector<std::string> notes;
};

TEST_F(LoadingScreenTest, WithoutAGroupOrAnythingToLoadTheRootIsActivatedInTheSameFrame) {
  auto plain = boost::make_shared<WaitingScreen>(&notes, "");
  system->push(plain);
  system->calculate();
  EXPECT_EQ(plain->loading, nullptr);
  EXPECT_TRUE(plain->control()->is_activated());

  // A group the manager knows nothing of: the loading screen comes and goes in one calculate.
  auto waiting = boost::make_shared<WaitingScreen>(&notes, "empty");
  system->push(waiting);
  system->calculate();
  ASSERT_NE(waiting->loading, nullptr);
  EXPECT_EQ(notes, (std::vector<std::string>{"load, loading mode on", "started 0"}));
  EXPECT_EQ(system->top(), waiting);
  EXPECT_TRUE(waiting->control()->is_activated());
  EXPECT_TRUE(waiting->is_activated());
  EXPECT_FALSE(app->mLoadingMode);
  EXPECT_EQ(waiting->loading->screen_system(), nullptr);

  // Pushed by hand without a callback, it closes at start all the same, calling nothing.
  auto bare = boost::make_shared<ql::GrmLoadingScreen>();
  system->push(bare);
  system->calculate();
  EXPECT_EQ(system->top(), waiting);
  EXPECT_EQ(bare->screen_system(), nullptr);
  EXPECT_FALSE(app->mLoadingMode);
}

TEST_F(LoadingScreenTest, TheDisplayFollowsTheManagerAndTheScreenLeavesWhenAllIsIn) {
  quern::resources::GroupResourceManager* resources = ql::resource_manager();
  ASSERT_NE(resources, nullptr);
  resources->group("level")->add_resource("a3d::animation", "data/anims/a.a3d", "");
  auto waiting = boost::make_shared<WaitingScreen>(&notes, "level");
  system->push(waiting);
  system->calculate();
  ASSERT_NE(waiting->loading, nullptr);
  ql::GrmLoadingScreen& loading = *waiting->loading;
  EXPECT_EQ(system->top(), waiting->loading);
  EXPECT_EQ(notes, (std::vector<std::string>{"load, loading mode on", "started 1"}));
  EXPECT_FALSE(waiting->control()->is_activated());

  Loom::MemoryImage frame(app.get());
  frame.Create(100, 40);
  // The loader works on its own thread at the machine's pace: frames count towards the guard only
  // once it is done, and until then each gives it a moment.
  int frames = 0;
  const auto give_up = std::chrono::steady_clock::now() + test_support::kWaitGuard;
  while (system->top() != waiting && frames < 1000 && std::chrono::steady_clock::now() < give_up) {
    if (resources->is_loading_done())
      ++frames;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint64_t before = platform::clock::now_ms();
    system->calculate();
    EXPECT_EQ(platform::clock::now_ms() - before, 10u) << frames;
    EXPECT_LE(loading.displayed_progress(), resources->progress()) << frames;
    if (system->top() != waiting) {
      EXPECT_TRUE(app->mLoadingMode);
      // The loader thread moves the progress on while the frame draws: the red bar lies between
      // the widths of the progress before and after.
      const int red_before = static_cast<int>(100 * resources->progress() + 0.5f);
      draw_frame(app->manager(), frame);
      const int red_after = static_cast<int>(100 * resources->progress() + 0.5f);
      // The white bar of the display over the red one of the manager's progress.
      const int white = static_cast<int>(100 * loading.displayed_progress() + 0.5f);
      if (white > 0) {
        EXPECT_EQ(frame.GetPixel(white - 1, 5), Loom::Color(255, 255, 255, 255));
      }
      if (white < 100) {
        EXPECT_EQ(frame.GetPixel(white, 5), Loom::Color(0, 0, 0, 255));
      }
      if (red_before > 0) {
        EXPECT_EQ(frame.GetPixel(red_before - 1, 20), Loom::Color(255, 0, 0, 255));
      }
      if (red_after < 100) {
        EXPECT_EQ(frame.GetPixel(red_after, 20), Loom::Color(0, 0, 0, 255));
      }
      EXPECT_EQ(frame.GetPixel(0, 35), Loom::Color(0, 0, 0, 255));
    }
  }
  EXPECT_EQ(system->top(), waiting);
  EXPECT_GT(loading.displayed_progress(), 0.9999f);
  EXPECT_TRUE(resources->is_loading_done());
  EXPECT_TRUE(resources->is_loaded(quern::resources::GroupResourceDesc("a3d::animation", "data/anims/a.a3d", "").key));
  EXPECT_TRUE(waiting->control()->is_activated());
  EXPECT_TRUE(waiting->is_activated());
  EXPECT_FALSE(app->mLoadingMode);
}

TEST_F(LoadingScreenTest, WithATotalOfNothingTheDisplayRisesEveryFrameAndClosesOnReachingIt) {
  auto loading = boost::make_shared<IdleLoadingScreen>();
  // No callback was given: closing calls none.
  system->push(loading);
  int frames = 0;
  float last_display = 0;
  float last_duration = loading->duration();
  do {
    ++frames;
    const bool speeding = 1.0f > last_display * 1.2f;
    system->calculate();
    const float display = loading->displayed_progress();
    EXPECT_GT(display, last_display) << frames;
    EXPECT_LE(display, 1.0f) << frames;
    if (system->top() == loading) {
      EXPECT_LE(display, 0.9999f) << frames;
      // The frame's step is the update step over the duration, which shrinks while the display
      // lags far behind.
      EXPECT_NEAR(display - last_display, 0.032f / loading->duration(), 1e-6f) << frames;
      if (speeding) {
        EXPECT_LT(loading->duration(), last_duration) << frames;
      }
    }
    last_display = display;
    last_duration = loading->duration();
  } while (system->top() == loading && frames < 1000);
  EXPECT_TRUE(system->is_empty());
  EXPECT_FLOAT_EQ(last_display, 1.0f);
  EXPECT_GT(frames, 5);
  EXPECT_FALSE(app->mLoadingMode);
}

}  // namespace
}  // namespace control_test
