// The game screen base on the real game application: the background hook runs before the root
// control draws, a game screen's activation drops the device textures, a tutorial screen on top
// takes the input that reaches a game screen unhandled, and the fader push effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/fh_screen_control.h"
#include "game/screens/options.h"
#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen.h"
#include "game/support/screen_harness.h"
#include "platform/d3d9/golden.h"
#include "platform/testing/d3d9.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace td = platform::testing::d3d;

// A screen that fills its root control with one colour and a small marker, noting its hooks.
class PaintedScreen : public fh::FHBasicScreen {
 public:
  PaintedScreen(int width, int height, std::vector<std::string>* log = nullptr) : FHBasicScreen(""), log_(log) {
    control()->set_dimensions({width, height});
  }
  void load_background(Loom::Graphics*) override {
    if (log_) log_->push_back("load_background");
  }
  void on_draw(Loom::Graphics* g) override {
    if (log_) log_->push_back("draw");
    g->SetColor(Loom::Color(40, 90, 200));
    g->FillRect(0, 0, control_dimensions().width, control_dimensions().height);
    g->SetColor(Loom::Color(230, 40, 30));
    g->FillRect(marker_x, marker_y, 6, 6);
  }

  void on_escape() override {
    if (log_) log_->push_back("escape");
  }

  int marker_x = 10;
  int marker_y = 10;

 private:
  std::vector<std::string>* log_;
};

// Keeps the characters typed while its screen is shown.
class TypedText : public ql::Control {
 public:
  ql::EventFilterResult filter_event(const ql::events::Event& event) override {
    return ql::EventFilterResult(dynamic_cast<const ql::CharEvent*>(&event) != nullptr);
  }
  ql::EventHandleResult handle_event(const ql::events::Event& event) override {
    if (const auto* typed = dynamic_cast<const ql::CharEvent*>(&event)) text += typed->character();
    return ql::EventHandleResult(true);
  }
  std::string text;
};

class LessonScreen : public fh::TutorialScreen {
 public:
  void set_target(const quern::math::Point2<int>&) override {}
};

class PlainPopup : public ql::BasicScreen {
 public:
  PlainPopup() : BasicScreen("", new ql::ScreenControl("", this)) {}
};

using GameScreenTest = game_test::ScreenHarness;

TEST_F(GameScreenTest, TheBackgroundHookRunsBeforeEveryDrawingOfTheRootControl) {
  std::vector<std::string> log;
  screens().push(boost::make_shared<PaintedScreen>(app().mWidth, app().mHeight, &log));
  step(3);
  ASSERT_GE(log.size(), 2u);
  for (size_t i = 0; i + 1 < log.size(); i += 2) {
    EXPECT_EQ(log[i], "load_background") << i;
    EXPECT_EQ(log[i + 1], "draw") << i;
  }
}

// Notes, at its activation, whether a picture still has its texture on the device.
class WatchingPopup : public PaintedScreen {
 public:
  explicit WatchingPopup(Loom::MemoryImage* watched) : PaintedScreen(200, 100), watched_(watched) {}
  std::vector<bool> textured_at_activation;

 protected:
  void on_activated() override {
    PaintedScreen::on_activated();
    textured_at_activation.push_back(watched_->mTextureData != nullptr);
  }

 private:
  Loom::MemoryImage* watched_;
};

TEST_F(GameScreenTest, AGameScreensActivationDropsTheDeviceTexturesWhichComeBackAtTheNextDraw) {
  auto painted = boost::make_shared<PaintedScreen>(app().mWidth, app().mHeight);
  auto picture = std::make_shared<Loom::MemoryImage>(&app());
  picture->Create(32, 32);
  painted->control()->set_background_image(picture);
  screens().push(painted);
  step(3);
  ASSERT_NE(picture->mTextureData, nullptr);

  // A toolkit popup over it leaves the textures alone.
  screens().push_popup(boost::make_shared<PlainPopup>());
  step(3);
  EXPECT_NE(picture->mTextureData, nullptr);
  screens().pop_top();
  step(3);

  // A game popup's activation drops them; the screen below, still shown, uploads its picture
  // again in the same frame.
  td::reset_calls();
  auto popup = boost::make_shared<WatchingPopup>(picture.get());
  screens().push_popup(popup);
  step();
  EXPECT_EQ(popup->textured_at_activation, std::vector<bool>{false});
  EXPECT_NE(picture->mTextureData, nullptr);
  EXPECT_GT(td::calls("CreateTexture"), 0u);
}

TEST_F(GameScreenTest, WithATutorialOnTopInputReachingAGameScreenUnhandledIsHandledThere) {
  auto game_screen = boost::make_shared<PaintedScreen>(app().mWidth, app().mHeight);
  screens().push(game_screen);
  step();
  ql::SelectPressEvent press(screens().input());
  ql::PositionEvent moved(screens().input(), {3, 4});

  screens().push_popup(boost::make_shared<PlainPopup>());
  step();
  EXPECT_FALSE(game_screen->control()->handle_event(press).handled());
  EXPECT_FALSE(game_screen->control()->handle_event(moved).handled());
  screens().pop_top();
  step();

  screens().push_popup(boost::make_shared<LessonScreen>());
  step();
  ASSERT_TRUE(boost::dynamic_pointer_cast<fh::TutorialScreen>(screens().top()));
  EXPECT_TRUE(game_screen->control()->handle_event(press).handled());
  EXPECT_TRUE(game_screen->control()->handle_event(moved).handled());
}

TEST_F(GameScreenTest, AGameScreenTakesKeysAndTextAndShowsUnderTheCustomCursorInTheFrame) {
  fh::set_custom_cursor_option(true);
  app().apply_custom_cursor_option();
  std::vector<std::string> log;
  auto painted = boost::make_shared<PaintedScreen>(app().mWidth, app().mHeight, &log);
  painted->marker_x = 200;
  painted->marker_y = 120;
  TypedText typed;
  typed.set_dimensions({10, 10});
  painted->control()->add_child(&typed);
  screens().push(painted);
  step();
  ASSERT_EQ(stack().size(), 1u);
  EXPECT_EQ(top<PaintedScreen>(), painted);
  EXPECT_EQ(top<WatchingPopup>(), nullptr);

  log.clear();
  key(platform::window::scancode::Escape);
  EXPECT_NE(std::find(log.begin(), log.end(), "escape"), log.end());
  // The Escape key types its own character (27) as well.
  EXPECT_EQ(typed.text, "\x1b");
  typed.text.clear();
  type("hoe");
  EXPECT_EQ(typed.text, "hoe");
  move(203, 123);
  step();
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "game_screen_under_the_custom_cursor"));
}

// A memory image of the window's size in a light pattern, so the backdrop's alpha shows.
std::unique_ptr<Loom::MemoryImage> meadow_frame(int width, int height) {
  auto frame = std::make_unique<Loom::MemoryImage>();
  frame->Create(width, height);
  Loom::Graphics g(frame.get());
  g.SetColor(Loom::Color(142, 190, 96));
  g.FillRect(0, 0, width, height);
  g.SetColor(Loom::Color(240, 220, 120));
  for (int x = 0; x < width; x += 80) g.FillRect(x, 0, 40, height);
  return frame;
}

uint32_t pixel_at(Loom::MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

// Equal colours within the blender's rounding of one step per channel.
::testing::AssertionResult same_colour(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (a < e - 1 || a > e + 1)
      return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(GameScreenTest, TheFaderRunsItsDurationInUpdateStepsThenDrawsTheHalfDarkBackdropAndTheSnapshot) {
  ASSERT_EQ(app().frame_time_ms(), 10);
  PaintedScreen screen(240, 160);
  fh::FaderPushScreenEffect fader(&screen, &app(), 0.25f);
  EXPECT_EQ(fader.snapshot(), nullptr);
  fader.start();
  ASSERT_NE(fader.snapshot(), nullptr);
  EXPECT_EQ(fader.snapshot()->GetWidth(), 240);
  int steps = 0;
  while (fader.is_running()) {
    ++steps;
    ASSERT_LT(steps, 100);
  }
  EXPECT_EQ(steps + 1, 25);
  EXPECT_EQ(fader.progress(), 1.0f);

  std::unique_ptr<Loom::MemoryImage> frame = meadow_frame(app().mWidth, app().mHeight);
  const uint32_t light = pixel_at(*frame, 50, 20);
  {
    Loom::Graphics g(frame.get());
    fader.on_draw(&g);
  }
  // Half of the light colour under black at 128, and the snapshot opaque in the middle.
  const uint32_t darkened = pixel_at(*frame, 50, 20);
  EXPECT_NEAR(static_cast<int>((darkened >> 8) & 0xFF), static_cast<int>(((light >> 8) & 0xFF) * 127 / 255), 1);
  const int left = app().mWidth / 2 - 120;
  const int top = app().mHeight / 2 - 80;
  EXPECT_TRUE(same_colour(pixel_at(*frame, left + 12, top + 12), 0xFFE6281Eu));
  EXPECT_TRUE(same_colour(pixel_at(*frame, left + 100, top + 100), 0xFF285AC8u));
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_SCREENS_GOLDENS, "fader_push_at_its_end", test_support::pixels_of(*frame),
                                          false));

  fader.stop();
  EXPECT_EQ(fader.snapshot(), nullptr);
}

TEST_F(GameScreenTest, AnOversizedSnapshotIsDrawnCentredWithNegativeOffsets) {
  const int width = app().mWidth + 200;
  const int height = app().mHeight + 100;
  PaintedScreen screen(width, height);
  screen.marker_x = 150;
  screen.marker_y = 80;
  fh::FaderPushScreenEffect fader(&screen, &app(), 0.25f);
  fader.start();
  while (fader.is_running()) {
  }
  std::unique_ptr<Loom::MemoryImage> frame = meadow_frame(app().mWidth, app().mHeight);
  {
    Loom::Graphics g(frame.get());
    fader.on_draw(&g);
  }
  // The marker lands where the offsets (-100, -50) put it; the snapshot covers the whole frame.
  EXPECT_TRUE(same_colour(pixel_at(*frame, 50 + 2, 30 + 2), 0xFFE6281Eu));
  EXPECT_TRUE(same_colour(pixel_at(*frame, 0, 0), 0xFF285AC8u));
  EXPECT_TRUE(same_colour(pixel_at(*frame, app().mWidth - 1, app().mHeight - 1), 0xFF285AC8u));
}

}  // namespace
