// The logo fader screen over a set-up application on the virtual clock, with 125 ms update steps
// and frames drawn into a memory image: the logos advancing over drawn frames only, a key or left
// press skipping the rest, an a3d logo held for its play time, a Flash logo that shows only its
// cover, the repeated end of a screen without logos, and the loading mode while the screen is
// stacked. The fades of picture logos are drawn through Direct3D in logo_fader_frame_test.
#include "src/quern/loom/gui/logo_fader_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_playback.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/flash_widget.h"
#include "platform/clock.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/logo_fader_objects.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/resource_a3d.h"
#include "support/memory_image_pixels.h"
#include "tests/animation/a3d_files.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/widget_frame.h"

namespace control_test {
namespace {

namespace ql = quern::loom;

constexpr int kLogoScreenWidth = 160;
constexpr int kLogoScreenHeight = 120;
// Eight steps to the second, exact in floats.
constexpr int kStepMs = 125;
const Loom::Color kBlack(0, 0, 0, 255);

// Notes every end of its logos.
class NotedLogoScreen : public ql::LogoFaderScreen {
 public:
  explicit NotedLogoScreen(std::vector<std::string>* notes) : notes_(notes) {}

 protected:
  void on_logos_finished() override { notes_->push_back("finished"); }

 private:
  std::vector<std::string>* notes_;
};

// A flat picture with a darker frame and a light cross, so its stretching shows.
std::shared_ptr<Loom::MemoryImage> logo_picture(int width, int height, const Loom::Color& colour) {
  auto image = std::make_shared<Loom::MemoryImage>(Loom::CurrentApp);
  image->Create(width, height);
  Loom::Graphics g(image.get());
  g.SetColor(Loom::Color(colour.mRed / 2, colour.mGreen / 2, colour.mBlue / 2, 255));
  g.FillRect(0, 0, width, height);
  g.SetColor(colour);
  g.FillRect(1, 1, width - 2, height - 2);
  g.SetColor(Loom::Color(250, 250, 240, 255));
  g.FillRect(width / 2 - 1, 4, 2, height - 8);
  g.FillRect(4, height / 2 - 1, width - 8, 2);
  return image;
}

class LogoFaderScreenTest : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    app = std::make_unique<app_test::AppInItsFolder>();
    app->SetUpApp();
    app->mWidth = kLogoScreenWidth;
    app->mHeight = kLogoScreenHeight;
    app->mUpdateFrameTime = kStepMs;
    system = std::make_unique<ql::ScreenSystem>(&app->manager(), nullptr);
    frame.Create(kLogoScreenWidth, kLogoScreenHeight);
  }
  void TearDown() override {
    if (system) system->clear();
    system.reset();
    app.reset();
    LoomAppTest::TearDown();
  }

  // A screen whose done callback notes itself and, when asked, leaves the stack.
  boost::shared_ptr<NotedLogoScreen> logo_screen(bool callback_pops) {
    auto screen = boost::make_shared<NotedLogoScreen>(&notes);
    ql::LogoFaderScreen* raw = screen.get();
    screen->set_done_callback([this, raw, callback_pops] {
      notes.push_back("done");
      if (callback_pops) system->pop(raw);
    });
    return screen;
  }
  // One update step and one drawn frame.
  void step() {
    system->calculate();
    draw();
  }
  void draw() { draw_frame(app->manager(), frame); }
  int count(const std::string& note) const { return static_cast<int>(std::count(notes.begin(), notes.end(), note)); }

  platform::clock::VirtualScope clock_{1000};
  std::unique_ptr<app_test::AppInItsFolder> app;
  std::unique_ptr<ql::ScreenSystem> system;
  Loom::MemoryImage frame{nullptr};
  std::vector<std::string> notes;
};

TEST_F(LogoFaderScreenTest, FramesThatAreNotDrawnDoNotAdvanceTheLogos) {
  auto screen = logo_screen(false);
  screen->add_image_logo(logo_picture(40, 30, Loom::Color(200, 100, 40, 255)));
  system->push(screen);
  for (int i = 0; i < 3; ++i) system->calculate();
  EXPECT_EQ(screen->phase(), 1);
  EXPECT_FLOAT_EQ(screen->remaining(), 1.875f);
  draw();
  system->calculate();
  system->calculate();
  EXPECT_FLOAT_EQ(screen->remaining(), 1.75f);
  // A frame drawn twice counts once as well.
  draw();
  draw();
  system->calculate();
  system->calculate();
  EXPECT_FLOAT_EQ(screen->remaining(), 1.625f);
}

TEST_F(LogoFaderScreenTest, ALeftPressOrAKeySkipsTheRestWhileTheScreenIsCancellable) {
  struct Case {
    const char* name;
    int button;  // the click count of a press at (80, 60); 0: key 65 instead
    bool cancellable;
    bool skips;
  };
  const Case cases[] = {
      {"key", 0, true, true},
      {"left press", 1, true, true},
      {"right press", -1, true, false},
      {"key, not cancellable", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes.clear();
    auto screen = logo_screen(true);
    screen->add_image_logo(logo_picture(40, 30, Loom::Color(200, 100, 40, 255)));
    screen->add_image_logo(logo_picture(40, 30, Loom::Color(40, 100, 200, 255)));
    screen->set_cancellable(c.cancellable);
    system->push(screen);
    for (int n = 0; n < 8; ++n) step();
    ASSERT_NE(frame.GetPixel(35, 25), kBlack);

    if (c.button == 0) {
      app->manager().KeyDown(65);
      app->manager().KeyUp(65);
    } else {
      app->manager().MouseDown(80, 60, c.button);
      app->manager().MouseUp(80, 60, c.button);
    }
    EXPECT_EQ(count("done"), c.skips ? 1 : 0);
    EXPECT_EQ(screen->logo_count(), c.skips ? 0u : 2u);
    // The next frame shows the background alone, and the screen has gone by the one after.
    draw();
    EXPECT_EQ(frame.GetPixel(35, 25) == kBlack, c.skips);
    for (int n = 0; n < 4; ++n) step();
    EXPECT_EQ(system->is_empty(), c.skips);
    EXPECT_EQ(count("done"), c.skips ? 1 : 0);
    // The end of the logos is not announced by a skip.
    EXPECT_EQ(count("finished"), 0);
    system->clear();
  }
}

TEST_F(LogoFaderScreenTest, ASkipWithoutACallbackPopsTheScreen) {
  auto screen = boost::make_shared<ql::LogoFaderScreen>();
  screen->add_image_logo(logo_picture(40, 30, Loom::Color(200, 100, 40, 255)));
  screen->disable_cancel();
  system->push(screen);
  step();
  EXPECT_TRUE(app->mLoadingMode);
  app->manager().KeyDown(27);
  app->manager().KeyUp(27);
  EXPECT_EQ(screen->logo_count(), 1u);
  screen->set_cancellable(true);
  app->manager().KeyDown(27);
  app->manager().KeyUp(27);
  EXPECT_EQ(screen->logo_count(), 0u);
  system->calculate();
  EXPECT_TRUE(system->is_empty());
  EXPECT_FALSE(app->mLoadingMode);
}

TEST_F(LogoFaderScreenTest, AnA3dLogoShowsItsAnimationForItsPlayTimeWithoutFades) {
  const auto& here = cwd_.folder();
  std::filesystem::create_directories(here / "data/anims");
  ImageCodecs::Image texture;
  uint32_t* bits = texture.Allocate(8, 8);
  std::fill(bits, bits + 64, 0xFF30C060u);
  ASSERT_TRUE(ImageCodecs::WritePNG(here / "data/anims/green.png", texture));
  // A square sliding 40 pixels to the right over one second.
  anim_test::write_animation("object box\nquad 20 40 40 40 green\nposition 0 0 0 0\nposition 1 40 0 0\n",
                             here / "data/anims/logo");
  const auto animation = ql::load_a3d_animation("data/anims/logo.a3d");
  ASSERT_NE(animation, nullptr);

  auto screen = logo_screen(true);
  auto logo = boost::make_shared<ql::A3DLogoFaderObject>(animation);
  EXPECT_FLOAT_EQ(logo->display_time(), 1.0f);
  screen->add_logo(logo);
  EXPECT_FLOAT_EQ(logo->fade_in_time(), 0.0f);
  EXPECT_FLOAT_EQ(logo->fade_out_time(), 0.0f);
  system->push(screen);
  Loom::Color square = kBlack;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    step();
    EXPECT_FLOAT_EQ(logo->render().time(), 0.125f * n);
    // The square, unfaded from the first frame to the end of the play time (where its track
    // is back at the start), then nothing.
    int coloured = 0;
    for (int x = 0; x < kLogoScreenWidth; ++x) coloured += frame.GetPixel(x, 60) != kBlack;
    EXPECT_EQ(coloured, n <= 8 ? 40 : 0);
    if (n <= 8) {
      const int left = n == 8 ? 20 : 20 + 5 * n;
      if (n == 1) square = frame.GetPixel(left + 20, 60);
      EXPECT_EQ(frame.GetPixel(left + 20, 60), square);
      EXPECT_EQ(frame.GetPixel(left - 1, 60), kBlack);
    }
    EXPECT_EQ(count("done"), n == 10 ? 1 : 0);
  }
}

TEST_F(LogoFaderScreenTest, AFlashLogoShowsItsCoverAndEndsAfterTheDefaultTimes) {
  for (const Loom::Color& background : {kBlack, Loom::Color(255, 255, 255, 255)}) {
    SCOPED_TRACE(background.mRed);
    notes.clear();
    auto screen = logo_screen(true);
    screen->set_background_colour(background);
    auto flash = boost::make_shared<ql::FlashLogoFaderObject>("logo.swf");
    EXPECT_EQ(flash->flash_widget()->mWidth, kLogoScreenWidth);
    EXPECT_EQ(flash->flash_widget()->mHeight, kLogoScreenHeight);
    screen->add_logo(flash);
    system->push(screen);
    std::vector<int> grey;  // one pixel's red, frame by frame
    for (int n = 1; n <= 48; ++n) {
      step();
      const Loom::Color seen = frame.GetPixel(n % kLogoScreenWidth, (n * 7) % kLogoScreenHeight);
      EXPECT_TRUE(seen.mRed == seen.mGreen && seen.mGreen == seen.mBlue) << n;
      grey.push_back(seen.mRed);
      EXPECT_EQ(count("done"), n == 48 ? 1 : 0) << n;
    }
    // The last frame draws no logo: the background alone. Fully shown, the movie adds nothing
    // to it; half faded, the cover lays black at alpha 128 over it.
    const int alone = grey[47];
    EXPECT_EQ(alone, background == kBlack ? 0 : 254);
    EXPECT_EQ(grey[23], alone);
    EXPECT_NEAR(grey[7], alone * 127 / 255, 1);
    EXPECT_EQ(grey[39], grey[7]);
    step();
    EXPECT_TRUE(system->is_empty());
  }
}

TEST_F(LogoFaderScreenTest, WithoutLogosTheEndRepeatsEveryFrameWhileTheScreenIsStacked) {
  auto screen = logo_screen(false);
  system->push(screen);
  // start announces the end, then the frame step does, with the callback.
  system->calculate();
  EXPECT_EQ(notes, (std::vector<std::string>{"finished", "finished", "done"}));
  EXPECT_FALSE(screen->control()->is_activated());
  EXPECT_TRUE(app->mLoadingMode);
  step();
  step();
  EXPECT_EQ(notes, (std::vector<std::string>{"finished", "finished", "done", "finished", "done", "finished", "done"}));
  EXPECT_EQ(frame.GetPixel(80, 60), kBlack);
  system->pop(screen.get());
  system->calculate();
  EXPECT_FALSE(app->mLoadingMode);

  // Without a callback the screen leaves at its first frame step.
  notes.clear();
  auto alone = boost::make_shared<NotedLogoScreen>(&notes);
  system->push(alone);
  system->calculate();
  EXPECT_EQ(notes, (std::vector<std::string>{"finished", "finished"}));
  EXPECT_TRUE(system->is_empty());
  EXPECT_FALSE(app->mLoadingMode);
}

TEST_F(LogoFaderScreenTest, TheCancelControlTakesPressesAndKeysAndLeavesThemUnhandled) {
  int calls = 0;
  ql::CancelControl counting([&calls] { ++calls; });
  ql::CancelControl empty{boost::function<void()>()};
  ql::Input& input = system->input();
  EXPECT_TRUE(counting.filter_event(ql::SelectPressEvent(input)).accepted());
  EXPECT_TRUE(counting.filter_event(ql::KeyPressEvent(input, 13)).accepted());
  EXPECT_FALSE(counting.filter_event(ql::SelectReleaseEvent(input)).accepted());
  EXPECT_FALSE(counting.filter_event(ql::ContextPressEvent(input)).accepted());
  EXPECT_FALSE(counting.filter_event(ql::KeyReleaseEvent(input, 13)).accepted());
  EXPECT_FALSE(counting.handle_event(ql::KeyPressEvent(input, 13)).handled());
  EXPECT_EQ(calls, 1);
  // Made without a function, it has nothing to call.
  EXPECT_FALSE(empty.handle_event(ql::SelectPressEvent(input)).handled());
}

}  // namespace
}  // namespace control_test
