// Basic screens on the loom screen system over a headless application's widget manager: their
// root widgets joining and leaving the manager, push and pop effects, the input that reaches
// their hooks, the top-screen answer of their controls, and a screen pushed through a plain
// screen stack.
#include "src/quern/loom/gui/basic_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <memory>
#include <string>

#include "framework/media/d3d_seams.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "online/web_statistics.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_effect.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/controls/widget_frame.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/support/memory_image_pixels.h"

namespace control_test {
namespace {

namespace ql = quern::loom;

// Runs while told to.
class SwitchedEffect : public ql::ScreenEffect {
 public:
  // The base is given the screen the effect belongs to. The log is borrowed from the fixture and
  // shared with the screens, so effect and screen entries land in one ordered list.
  SwitchedEffect(ql::BasicScreen* screen, Log* log, std::string tag)
      : ScreenEffect(screen), log_(log), tag_(std::move(tag)) {}
  // The base's running() tells whether the effect has been started and not yet stopped, while this
  // answer tells whether it wants to go on. Tests turn it false and expect the next calculate to
  // call stop.
  bool is_running() override { return keep_running; }
  void start() override { log_->push_back(tag_ + " start"); }
  void stop() override { log_->push_back(tag_ + " stop"); }

  // Starts true, so an effect holds its screen until a test clears the flag.
  bool keep_running = true;

 private:
  Log* log_;
  std::string tag_;
};

class RecordingScreen : public ql::BasicScreen {
 public:
  RecordingScreen(Log* log, std::string tag) : log_(log), tag_(std::move(tag)) {}

  void on_before_push() override { add("before_push"); }
  // The entry is written before the base implementation runs, so "in" or "out" is the state of the
  // root widget on entry to the hook.
  void on_pushed() override {
    add(std::string("pushed, widget ") + (control()->widget()->GetManager() ? "in" : "out"));
    BasicScreen::on_pushed();
  }
  // GetManager is null once the root widget has been taken out of the widget manager, which gives
  // "out".
  void on_popped() override {
    add(std::string("popped, widget ") + (control()->widget()->GetManager() ? "in" : "out"));
  }
  void on_escape() override { add("escape"); }
  void on_enter() override { add("enter"); }
  void on_click() override { add("click"); }

  // Null means that the screen has no such effect. The screen keeps ownership and the create hooks
  // hand out a plain pointer, so a test can still reach keep_running and running() after the push.
  std::unique_ptr<SwitchedEffect> push_effect;
  std::unique_ptr<SwitchedEffect> pop_effect;

 protected:
  ql::ScreenEffect* create_push_effect() override { return push_effect.get(); }
  ql::ScreenEffect* create_pop_effect() override { return pop_effect.get(); }
  void on_push_effect_done() override { add("push effect done"); }
  void on_pop_effect_done() override { add("pop effect done"); }

 private:
  void add(const std::string& what) { log_->push_back(tag_ + " " + what); }

  Log* log_;
  std::string tag_;
};

class BasicScreenTest : public editor_test::EditorTest {
 protected:
  // The base fixture comes first because it provides the widget manager the loom system is built
  // on. The screen size decides where popups are centred.
  void SetUp() override {
    EditorTest::SetUp();
    ql::set_screen_size(640, 480);
    system = std::make_unique<ql::ScreenSystem>(&widgets(), nullptr);
  }
  // Reverse order of SetUp: the system holds a pointer to the widget manager, so it is emptied and
  // destroyed before the base fixture goes down.
  void TearDown() override {
    system->clear();
    system.reset();
    EditorTest::TearDown();
  }

  // All screens write to the same log under their own tag, which makes the order between two
  // screens visible.
  boost::shared_ptr<RecordingScreen> screen(const std::string& tag) {
    return boost::make_shared<RecordingScreen>(&log, tag);
  }
  bool in_manager(ql::BasicScreen& s) { return s.control()->widget()->GetManager() != nullptr; }
  // Down and up are sent as a pair, so no key stays held for the next step of a test.
  void key(int k) {
    widgets().KeyDown(k);
    widgets().KeyUp(k);
  }

  Log log;
  std::unique_ptr<ql::ScreenSystem> system;
};

TEST_F(BasicScreenTest, RootWidgetsJoinBeforeOnPushedAndLeaveBeforeOnPopped) {
  auto main = screen("main");
  auto popup = screen("popup");
  popup->control()->set_dimensions({100, 60});
  auto plain = boost::make_shared<quern::screens::Screen>();
  system->push(main);
  system->push_popup(popup);
  system->calculate();
  // The first screen is finished before the second begins, although both were requested before the
  // single calculate.
  EXPECT_EQ(log, (Log{"main before_push", "main pushed, widget in", "popup before_push", "popup pushed, widget in"}));
  // The popup's widget lies above; the popup is centred on the screen.
  EXPECT_EQ(widgets().GetChildren().back(), popup->control()->widget());
  // Centred on 640 by 480, a popup of 100 by 60 lies at (640 - 100) / 2 = 270 and (480 - 60) / 2 =
  // 210.
  EXPECT_EQ(popup->control()->absolute_position(), (quern::math::Point2<int>{270, 210}));
  EXPECT_TRUE(popup->control()->is_on_top_screen());
  EXPECT_FALSE(main->control()->is_on_top_screen());

  // A screen that is no basic screen stays on the stack without a widget.
  const std::size_t widgets_before = widgets().GetChildren().size();
  system->push(plain);
  system->calculate();
  EXPECT_EQ(widgets().GetChildren().size(), widgets_before);
  // The top screen is decided by the stack and not by the widgets: the popup's widget is still
  // there, yet the plain screen now holds the top.
  EXPECT_FALSE(popup->control()->is_on_top_screen());
  system->pop(plain.get());
  system->calculate();

  log.clear();
  system->pop(popup.get());
  system->calculate();
  EXPECT_EQ(log, (Log{"popup popped, widget out"}));
  EXPECT_TRUE(in_manager(*main));
  EXPECT_FALSE(in_manager(*popup));
  EXPECT_TRUE(main->control()->is_on_top_screen());
  // A control outside any screen has no stack to be on top of, so the answer is false.
  RecordingControl loose(&log, "loose");
  EXPECT_FALSE(loose.is_on_top_screen());
}

TEST_F(BasicScreenTest, PushEffectHidesTheRootUntilItEndsAndHidingEndsItWithoutDone) {
  auto first = screen("first");
  // The effect needs the screen's pointer, so it can only be attached once the screen exists, and
  // it must be there before the push.
  first->push_effect = std::make_unique<SwitchedEffect>(first.get(), &log, "fx");
  system->push(first);
  system->calculate();
  EXPECT_FALSE(first->control()->is_visible());
  EXPECT_TRUE(first->push_effect->running());
  // A second frame shows that the root stays hidden for as long as the effect runs, not just for
  // the frame of the push.
  system->calculate();
  EXPECT_FALSE(first->control()->is_visible());
  first->push_effect->keep_running = false;
  log.clear();
  system->calculate();
  // The effect is stopped before the done hook runs, so the hook already sees it ended.
  EXPECT_EQ(log, (Log{"fx stop", "first push effect done"}));
  EXPECT_TRUE(first->control()->is_visible());
  EXPECT_FALSE(first->push_effect->running());

  // A normal push over a screen whose push effect runs ends the effect without the done hook.
  auto second = screen("second");
  second->push_effect = std::make_unique<SwitchedEffect>(second.get(), &log, "fx2");
  system->push(second);
  system->calculate();
  log.clear();
  system->push(screen("third"));
  system->calculate();
  // Only the first entry is compared, because the third screen's own push entries follow it.
  EXPECT_EQ(log[0], "fx2 stop");
  EXPECT_EQ(std::count(log.begin(), log.end(), "second push effect done"), 0);
  // The root is shown again even though the effect was cut short; otherwise the screen would still
  // be hidden when it is uncovered later.
  EXPECT_TRUE(second->control()->is_visible());
}

TEST_F(BasicScreenTest, CloseRunsThePopEffectOrPopsOnlyWhenAsked) {
  auto s = screen("s");
  system->push(s);
  system->calculate();
  // Without a pop effect the argument alone decides: false leaves the screen on the stack, true
  // pops it.
  s->close(false);
  system->calculate();
  EXPECT_EQ(system->top(), s);
  s->close(true);
  system->calculate();
  EXPECT_TRUE(system->is_empty());

  auto t = screen("t");
  t->pop_effect = std::make_unique<SwitchedEffect>(t.get(), &log, "out");
  system->push(t);
  system->calculate();
  log.clear();
  t->close(true);
  // Checked before any calculate, so close itself starts the effect and hides the root. The screen
  // stays on the stack until the effect ends.
  EXPECT_FALSE(t->control()->is_visible());
  system->calculate();
  EXPECT_EQ(system->top(), t);
  t->pop_effect->keep_running = false;
  // Two frames leave room for the ended effect to be noticed and for the pop that follows it. The
  // log below fixes their order, not the frame each falls in.
  system->calculate();
  system->calculate();
  EXPECT_TRUE(system->is_empty());
  EXPECT_EQ(log, (Log{"out start", "out stop", "t pop effect done", "t popped, widget out"}));
}

TEST_F(BasicScreenTest, UnhandledInputReachesOnlyTheTopScreensHooks) {
  auto main = screen("main");
  system->push(main);
  system->calculate();
  RecordingControl edit(&log, "edit", main->control());
  // The filter lets every event through to this child of the root. Its handler captures the flag
  // by reference, so changing the flag later switches between consuming an event and leaving it to
  // the screen.
  edit.set_event_filter([](const ql::events::Event&, ql::Control*) { return ql::EventFilterResult(true); });
  bool handles = true;
  edit.set_event_handler([&](const ql::events::Event&, ql::Control*) { return ql::EventHandleResult(handles); });
  log.clear();
  key(27);
  EXPECT_EQ(log, Log{});
  handles = false;
  // Key 27 is Escape and key 13 is Enter. A press and release at one point make the click.
  key(27);
  key(13);
  widgets().MouseDown(5, 5, 1);
  widgets().MouseUp(5, 5, 1);
  EXPECT_EQ(log, (Log{"main escape", "main enter", "main click"}));

  auto popup = screen("popup");
  system->push_popup(popup);
  system->calculate();
  log.clear();
  // The main screen is still on the stack with its child control, but the popup above it gets the
  // key alone.
  key(27);
  EXPECT_EQ(log, (Log{"popup escape"}));
}

TEST_F(BasicScreenTest, AHeatMapPressQueuesItsRecord) {
  auto s = screen("s");
  system->push(s);
  system->calculate();
  s->control()->set_heat_map("g", "l");
  // The statistics instance is shared by the whole process and may already hold records, so the
  // test compares against the earlier count.
  const std::size_t before = WebStatistics::instance().queued().size();
  widgets().MouseMove(12, 34);
  widgets().MouseDown(12, 34, 1);
  const std::deque<std::string> queued = WebStatistics::instance().queued();
  // An assertion that ends the test here keeps back() from being called on an empty queue.
  ASSERT_EQ(queued.size(), before + 1);
  // Recorded positions include the application's screen offset: a press at x 12 is stored as 12
  // plus offset.x.
  const POINT offset = app->GetScreenOffset();
  // A statistics record carries the heat-map text as its value.
  EXPECT_THAT(queued.back(), ::testing::EndsWith("&value=#heatmap&group=g&location=l&x=" + std::to_string(12 + offset.x) +
                                                 "&y=" + std::to_string(34 + offset.y)));
}

TEST_F(BasicScreenTest, AZeroSizeRootTakesItsBackgroundImagesSize) {
  auto s = screen("s");
  auto image = std::make_shared<Loom::MemoryImage>(app.get());
  image->Create(40, 30);
  s->control()->set_background_image(image);
  system->push(s);
  system->calculate();
  // No dimensions were set on the root, so it takes the image's 40 by 30.
  EXPECT_EQ(s->control_dimensions(), (quern::math::Dimensions2<int>{40, 30}));
}

// Four coloured bands, so a stretch or a shift shows.
std::shared_ptr<Loom::MemoryImage> banded(Loom::LoomAppBase* app, int width, int height, int shade) {
  auto image = std::make_shared<Loom::MemoryImage>(app);
  image->Create(width, height);
  Loom::Graphics g(image.get());
  const Loom::Color colours[] = {Loom::Color(200, 60, 40, 255), Loom::Color(60, 160, 60, 255),
                                 Loom::Color(40, 80, 200, 255), Loom::Color(shade, shade, shade, 255)};
  for (int i = 0; i < 4; ++i) {
    g.SetColor(colours[i]);
    // At width 80 the bands start at 0, 20, 40 and 60 and are 21 wide. The extra pixel closes gaps
    // left by integer division, and the next band paints over it.
    g.FillRect(i * width / 4, 0, width / 4 + 1, height);
  }
  return image;
}

TEST_F(BasicScreenTest, APopupFadesTheScreenBelowUntilItIsPopped) {
  // Loom screen size, application size and the frame drawn below must agree, so all three use 160
  // by 120 here instead of the fixture's 640 by 480.
  ql::set_screen_size(160, 120);
  app->mWidth = 160;
  app->mHeight = 120;
  // The fader captures the widgets below into an image of the application's size.
  Loom::SetRenderTargetFactory([this] { return std::make_shared<Loom::MemoryImage>(app.get()); });
  auto main = screen("main");
  main->control()->set_background_image(banded(app.get(), 80, 60, 230));
  // Dimensions set by hand win over the image's size, so the 80 by 60 image is stretched to twice
  // its size.
  main->control()->set_dimensions({160, 120});
  auto popup = screen("popup");
  popup->control()->set_background_image(banded(app.get(), 60, 40, 20));
  system->push(main);
  system->push_popup(popup);
  system->calculate();
  ASSERT_EQ(popup->control_dimensions(), (quern::math::Dimensions2<int>{60, 40}));

  Loom::MemoryImage frame(app.get());
  frame.Create(160, 120);
  const auto draw = [&] { draw_frame(widgets(), frame); };
  // The popup's first drawing installs the fader; from the next frame on the screen below is faded.
  draw();
  draw();
  const platform::testing::d3d::Pixels faded = test_support::pixels_of(frame);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "screen_popup_faded", faded, false));
  EXPECT_EQ(widgets().GetFaderTarget(), popup->control()->widget());

  system->pop(popup.get());
  system->calculate();
  draw();
  const platform::testing::d3d::Pixels plain = test_support::pixels_of(frame);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "screen_after_pop", plain, false));
  EXPECT_EQ(widgets().GetFaderTarget(), nullptr);
  // The stretched background unfaded after the pop, darker under the popup's fader before.
  // Below the popup the light band is half covered; after the pop it is itself again.
  EXPECT_GT(plain.at(150, 110) & 0xFF, 0xD0u);
  // The point lies in the grey fourth band and outside the popup, which spans x 50 to 109. Grey
  // 230 halved is 115, or 0x73, between the two bounds; the lower bound tells a fade from plain
  // black.
  EXPECT_LT(faded.at(150, 110) & 0xFF, 0x80u);
  EXPECT_GT(faded.at(150, 110) & 0xFF, 0x60u);
  // The factory is global and its lambda captures this fixture, so it must not stay installed
  // after the test.
  Loom::SetRenderTargetFactory(nullptr);
}

// Pushed through a plain stack, what needs the loom system is skipped instead of failing.
TEST_F(BasicScreenTest, APlainStackRunsABasicScreenWithoutWidgets) {
  quern::screens::ScreenSystem plain;
  auto s = screen("s");
  s->push_effect = std::make_unique<SwitchedEffect>(s.get(), &log, "fx");
  plain.push(s);
  plain.calculate();
  EXPECT_FALSE(in_manager(*s));
  plain.push(screen("over"));
  plain.calculate();
  // This holds whether the effect was never started or was ended by the screen pushed over it.
  EXPECT_FALSE(s->push_effect->running());
  plain.clear();
}

}  // namespace
}  // namespace control_test
