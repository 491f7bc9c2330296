// The tutorial screen on the real game application: the balloon placement rule, the fader with
// its cut-out, the press and key rules of the root control, the countdown and the pop, the
// balloon content of the farm topics, the real trigger making the screen through the installed
// maker, and a captured frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/tutorial_trigger.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/paths.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen.h"
#include "game/support/screen_harness.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"
#include "tests/quern/loom/gui/language_skin_scope.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;

// Expected fader alphas in several tests are worked out by hand from this picture's 4 by 4 alpha
// values, so a changed image means recomputing those numbers.
constexpr char kCutOut4[] = "data/pictures/cut_out_4.png";
constexpr char kCutOutWide[] = "data/pictures/cut_out_wide.png";

// Screens are built here from property values: a test writes a topic's settings with set_topic,
// makes the screen, and then sends events straight to its root control or pushes it and steps the
// application.
class TutorialScreenTest : public game_test::ScreenHarness {
 protected:
  // The order matters: the harness must exist before the resource manager can take its
  // application, the manifest is parsed before a group from it is loaded, and both skins are built
  // from those resources. A failed ASSERT leaves early and the test body is skipped, but TearDown
  // still runs, which is why the members are pointers that may be null.
  void SetUp() override {
    game_test::ScreenHarness::SetUp();
    resources_ = std::make_unique<Loom::ResourceManager>(&app());
    ASSERT_TRUE(resources_->ParseManifestFile("xml/tutorial_resources.xml"));
    ASSERT_TRUE(resources_->LoadGroup("Common"));
    skin_ = std::make_unique<test_support::LanguageSkinScope>("xml/skin.xml", resources_.get());
    ql::set_common_skin_file("xml/skin.xml");
    ql::create_common_skin(resources_.get());
    // The program's start sets it; popups are centred in it.
    ql::set_screen_size(app().mWidth, app().mHeight);
  }
  // Undoes SetUp in reverse. The skins go before the resources they were built from, and the
  // resources before the harness whose application they point to. The screen size is global state,
  // so it is put back to zero for whatever runs next.
  void TearDown() override {
    ql::set_screen_size(0, 0);
    ql::delete_common_skin();
    skin_.reset();
    resources_.reset();
    game_test::ScreenHarness::TearDown();
  }

  // The value is given twice: find_or_add_property uses it when the property has to be made, and
  // set_value covers a property that was already there with another value.
  static void set(const std::string& set_name, const std::string& name, const std::string& value,
                  const char* manager = ql::kCommonPropertyManagerId) {
    ql::LoomPropertyHolder holder(set_name, manager);
    holder.find_or_add_property(name, value, nullptr)->set_value(value);
  }
  static void set_topic(const std::string& topic, const std::string& name, const std::string& value) {
    set("root/tutorial/" + topic, name, value);
  }
  // Builds the screen without a session and without pushing it, which is enough for tests of
  // layout, fader and presses. A test that needs a game behind the screen constructs its own.
  static boost::shared_ptr<fh::TutorialScreen> make(const std::string& topic) {
    return boost::shared_ptr<fh::TutorialScreen>(new fh::TutorialScreen(nullptr, topic));
  }
  // Pixels are 32 bits with alpha in the top byte, stored row by row: in an 800 wide fader, (10,
  // 20) is index 20 * 800 + 10 = 16010. There is no bounds check, so the point must lie inside the
  // fader.
  static int alpha(fh::TutorialScreen& screen, int x, int y) {
    return static_cast<int>(screen.fader().GetBits()[y * screen.fader().GetWidth() + x] >> 24);
  }
  static uint32_t colour(fh::TutorialScreen& screen, int x, int y) {
    return screen.fader().GetBits()[y * screen.fader().GetWidth() + x] & 0x00FFFFFFu;
  }

  ql::Input& input() { return screens().input(); }
  // In window coordinates: the root control covers the window from its corner.
  static Point2<int> within_balloon(fh::TutorialScreen& screen, const Point2<int>& p) {
    const Point2<int> corner = screen.balloon()->position();
    return {corner.x + p.x, corner.y + p.y};
  }
  // Sends the press directly to the root control, so it works on a screen that is not on the
  // stack. The cursor is set first because the event is built from the input state. The result
  // says whether the press was swallowed; false means it is left for the controls below.
  bool press(fh::TutorialScreen& screen, int x, int y) {
    input().set_cursor_position({x, y});
    ql::SelectPressEvent event(input());
    return screen.control()->handle_event(event).handled();
  }
  bool pointer(fh::TutorialScreen& screen, int x, int y) {
    input().set_cursor_position({x, y});
    ql::PositionEvent event(input(), {1, 1});
    return screen.control()->handle_event(event).handled();
  }

  std::unique_ptr<Loom::ResourceManager> resources_;
  std::unique_ptr<test_support::LanguageSkinScope> skin_;
};

// The placement reads the application's size; the display keeps its own.
class WindowSize {
 public:
  // The initialiser list saves the old size before the body overwrites it. Declare the object
  // ahead of the placements it should affect; the old size returns when it leaves scope, also
  // after a failed ASSERT.
  WindowSize(Loom::LoomAppBase& app, int width, int height) : app_(app), width_(app.mWidth), height_(app.mHeight) {
    app.mWidth = width;
    app.mHeight = height;
  }
  ~WindowSize() {
    app_.mWidth = width_;
    app_.mHeight = height_;
  }

 private:
  Loom::LoomAppBase& app_;
  int width_;
  int height_;
};

// Coloured stripes for the fader to darken.
class StripedScreen : public ql::BasicScreen {
 public:
  // The control gets its size here because on_draw takes the area to paint from it; without one no
  // stripe would be drawn.
  StripedScreen(int width, int height) : BasicScreen("", new ql::ScreenControl("", this)) {
    control()->set_dimensions({width, height});
  }
  void on_draw(Loom::Graphics* g) override {
    const quern::math::Dimensions2<int> size = control()->dimensions();
    // Stripes are 40 wide and alternate by index: x = 0 gives 0 and the blue, x = 40 gives 1 and
    // the red. The last one may start inside the width and reach past it.
    for (int x = 0; x < size.width; x += 40) {
      g->SetColor((x / 40) % 2 ? Loom::Color(220, 80, 60) : Loom::Color(70, 140, 220));
      g->FillRect(x, 0, 40, size.height);
    }
  }
};

// --- placement -------------------------------------------------------------------------------

TEST_F(TutorialScreenTest, ABalloonLiesAboveLeftOfItsPointAndFlipsOnlyAtTheLeftAndTopEdges) {
  // With a 200 by 100 balloon and a gap of 20, the first try is x = point.x + 20 - 200 and y =
  // point.y - 100, so (400, 300) gives (220, 200). A horizontal flip uses point.x - 20 instead, so
  // 50 gives 30; a vertical flip uses point.y itself.
  struct Case {
    Point2<int> point;
    Point2<int> placed;
    bool mirrored_h;
    bool mirrored_v;
  };
  // The last row fixes the order of the checks. Its first try is (-130, 550); the bottom edge at
  // 650 passes 600, so y becomes 500 and the placement stops before the left edge is looked at,
  // leaving x at -130.
  const Case cases[] = {
      {{400, 300}, {220, 200}, false, false},  // room everywhere
      {{50, 300}, {30, 200}, true, false},     // (-130, 200) first: flipped to the right of the point
      {{790, 300}, {600, 200}, false, false},  // right edge 810 > 800: pulled in, not flipped
      {{400, 50}, {220, 50}, false, true},     // (220, -50) first: flipped below the point
      {{50, 50}, {30, 50}, true, true},        // both
      {{790, 650}, {600, 500}, false, false},  // beyond the right and the bottom: pulled in at both
      {{50, 650}, {-130, 500}, false, false},  // the bottom correction ends the placement unflipped
  };
  const WindowSize window(app(), 800, 600);
  // A new balloon is needed for each case, because the mirrored state stays in the balloon and a
  // mirrored one is placed by a different rule.
  for (const Case& c : cases) {
    ql::Tooltip balloon("root/tests/no_frame", ql::kCommonPropertyManagerId);
    balloon.set_dimensions({200, 100});
    fh::place_tooltip(&balloon, c.point.x, c.point.y, 20);
    const std::string at = "at (" + std::to_string(c.point.x) + ", " + std::to_string(c.point.y) + ")";
    EXPECT_EQ(balloon.position().x, c.placed.x) << at;
    EXPECT_EQ(balloon.position().y, c.placed.y) << at;
    EXPECT_EQ(balloon.is_mirrored_horizontally(), c.mirrored_h) << at;
    EXPECT_EQ(balloon.is_mirrored_vertically(), c.mirrored_v) << at;
  }
}

// Mirroring set beforehand is taken as decided. For (790, 300) x is 790 - 20 = 770, so the 200
// wide balloon ends at 970 in an 800 wide window and is still not pulled in.
TEST_F(TutorialScreenTest, AnAlreadyMirroredBalloonIsPlacedByTheMirroredRuleWithoutAWindowCheck) {
  const WindowSize window(app(), 800, 600);
  ql::Tooltip balloon("root/tests/no_frame", ql::kCommonPropertyManagerId);
  balloon.set_dimensions({200, 100});
  balloon.mirror_horizontally();
  fh::place_tooltip(&balloon, 790, 300, 20);
  EXPECT_EQ(balloon.position(), (Point2<int>{770, 200})) << "right of the point, past the window's edge";
  // The horizontal mirroring from above is kept, so both directions are now mirrored: x stays 770
  // and y is the point's own 590 rather than 590 - 100.
  balloon.mirror_vertically();
  fh::place_tooltip(&balloon, 790, 590, 20);
  EXPECT_EQ(balloon.position(), (Point2<int>{770, 590}));
  EXPECT_TRUE(balloon.is_mirrored_horizontally());
  EXPECT_TRUE(balloon.is_mirrored_vertically());

  // Vertical mirroring alone also skips the window check: x is 10 + 20 - 200 = -170, which on a
  // fresh balloon would have caused a horizontal flip.
  ql::Tooltip below("root/tests/no_frame", ql::kCommonPropertyManagerId);
  below.set_dimensions({200, 100});
  below.mirror_vertically();
  fh::place_tooltip(&below, 10, 590, 20);
  EXPECT_EQ(below.position(), (Point2<int>{-170, 590}));
  EXPECT_FALSE(below.is_mirrored_horizontally());
}

TEST_F(TutorialScreenTest, TheBalloonPointsAtTheTargetPlusItsOffsetWithTheTopicsGap) {
  set_topic("placed", "baloon_pos", "10, -20");
  set_topic("placed", "baloon_x_offset", "35");
  auto screen = make("placed");
  ASSERT_TRUE(screen->balloon());
  const quern::math::Dimensions2<int> size = screen->balloon()->dimensions();
  ASSERT_GT(size.width, 0);
  EXPECT_EQ(screen->balloon()->parent(), screen->control());
  // No target yet: the offset alone is the point, above the window, so flipped below it.
  EXPECT_TRUE(screen->balloon()->is_mirrored_vertically());

  // The point becomes (100 + 10, 200 - 20) = (110, 180), and the gap of 35 replaces the 20 seen
  // elsewhere. The expected position holds while the balloon is at most 145 wide and 180 high; a
  // larger text would make it flip.
  screen->set_target({100, 200});
  ASSERT_FALSE(screen->balloon()->is_mirrored_horizontally()) << "a fresh balloon for the new placement";
  EXPECT_EQ(screen->balloon()->position(), (Point2<int>{110 + 35 - size.width, 180 - size.height}));
  EXPECT_EQ(screen->balloon()->parent(), screen->control());
}

// --- fader -------------------------------------------------------------------------------------

TEST_F(TutorialScreenTest, TheCutOutClearsTheFaderWhereThePictureIsOpaqueAndFollowsTheTarget) {
  set_topic("cut", "unfade_img_path", kCutOut4);
  set_topic("cut", "unfade_img_pos", "10, 20");
  auto screen = make("cut");
  ASSERT_EQ(screen->fader().GetWidth(), app().mWidth) << "the window's size";
  ASSERT_EQ(screen->fader().GetHeight(), app().mHeight);
  EXPECT_EQ(alpha(*screen, 10, 20), 0) << "the cut-out at its position before any target";
  // This topic sets no fader_alpha, so 128 is the darkness a topic gets without one.
  EXPECT_EQ(alpha(*screen, 400, 300), 128);

  // Changed after the screen was made, on purpose: set_target has to read the property again for
  // the corner to come out at (10 + 100 + 5, 20 + 200 - 5).
  set_topic("cut", "baloon_pos", "5, -5");
  screen->set_target({100, 200});
  // Corner: unfade_img_pos + target + baloon_pos = (115, 215); the picture's alphas are
  // 255 255 128 0 / 255 255 128 0 / 128 128 64 0 / 0 0 0 0 over a fader alpha of 128.
  const int expected[4][4] = {{0, 0, 64, 128}, {0, 0, 64, 128}, {64, 64, 96, 128}, {128, 128, 128, 128}};
  // The fader keeps the share the picture does not cover, 128 * (255 - a) / 255. A picture alpha
  // of 255 leaves 0, 128 leaves about 63.7, expected as 64, 64 leaves about 95.9, expected as 96,
  // and 0 leaves the full 128.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(alpha(*screen, 115 + col, 215 + row), expected[row][col]) << col << ", " << row;
  EXPECT_EQ(colour(*screen, 115, 215), 0u) << "only the alpha byte changes";
  EXPECT_EQ(alpha(*screen, 114, 215), 128);
  EXPECT_EQ(alpha(*screen, 10, 20), 128) << "the old cut-out is gone";
}

// Values outside 0 to 1 are clamped before they become a byte, so 1.7 gives 255 and -0.3 gives 0.
// With a picture that cannot be found, both sampled points keep the same 128.
TEST_F(TutorialScreenTest, TheFaderAlphaIsClampedAndAnUnknownPictureLeavesTheFaderWhole) {
  struct Case {
    const char* topic;
    const char* fader_alpha;
    const char* picture;
    int dark;
    int in_cut_out;
  };
  const Case cases[] = {
      {"alpha_high", "1.7", kCutOut4, 255, 0},
      {"alpha_low", "-0.3", kCutOut4, 0, 0},
      {"alpha_quarter", "0.25", kCutOut4, 64, 0},
      {"no_picture", "0.5", "data/pictures/none.png", 128, 128},
  };
  for (const Case& c : cases) {
    set_topic(c.topic, "fader_alpha", c.fader_alpha);
    set_topic(c.topic, "unfade_img_path", c.picture);
    auto screen = make(c.topic);
    // The far corner stands for the plain fader. No unfade_img_pos is set, so the cut-out starts
    // at (0, 0), and its opaque first pixel is the one read on the next line.
    EXPECT_EQ(alpha(*screen, app().mWidth - 1, app().mHeight - 1), c.dark) << c.topic;
    EXPECT_EQ(alpha(*screen, 0, 0), c.in_cut_out) << c.topic;
  }
}

TEST_F(TutorialScreenTest, ACutOutPartlyOutsideTheWindowChangesOnlyThePixelsInside) {
  set_topic("edge", "unfade_img_path", kCutOut4);
  set_topic("edge", "unfade_img_pos", "-2, -1");
  set_topic("edge", "baloon_pos", "0, 0");
  auto screen = make("edge");
  // The picture's columns 2-3 and rows 1-3 land on the fader's (0..1, 0..2).
  EXPECT_EQ(alpha(*screen, 0, 0), 64);
  // Fader pixel (x, y) takes picture pixel (x + 2, y + 1). So (1, 0) meets column 3, whose alpha
  // is 0, and stays 128, while (0, 1) meets column 2 of row 2, whose alpha of 64 leaves 96.
  EXPECT_EQ(alpha(*screen, 1, 0), 128);
  EXPECT_EQ(alpha(*screen, 0, 1), 96);
  EXPECT_EQ(alpha(*screen, 0, 2), 128);
  EXPECT_EQ(alpha(*screen, 2, 0), 128);

  const int w = app().mWidth;
  const int h = app().mHeight;
  screen->set_target({w - 1, h - 1});
  // Now at (w - 3, h - 2): column 3 and rows 2-3 of the picture lie beyond the right and bottom.
  EXPECT_EQ(alpha(*screen, w - 3, h - 2), 0);
  // Column 2 of the picture's row 0, half-transparent, falls on the last window column, hence 64.
  // The pixel at w - 4 further down is just left of the picture and must stay untouched.
  EXPECT_EQ(alpha(*screen, w - 1, h - 2), 64);
  EXPECT_EQ(alpha(*screen, w - 2, h - 1), 0);
  EXPECT_EQ(alpha(*screen, w - 1, h - 1), 64);
  EXPECT_EQ(alpha(*screen, w - 4, h - 1), 128);
}

// --- input -------------------------------------------------------------------------------------

TEST_F(TutorialScreenTest, PressesAreIgnoredDuringTheDelayThenSwallowedOnTheDarkAndCloseInTheCutOut) {
  struct Case {
    const char* name;
    const char* delay;
    const char* any_click;
    const char* fader_alpha;
    Point2<int> at;
    bool handled;
    bool closes;
  };
  // The cut-out lies at (10, 20): opaque at (10, 20), half-transparent at (12, 20).
  const Case cases[] = {
      {"delay_dark", "0.5", "false", "0.5", {300, 300}, false, false},
      {"delay_cut", "0.5", "false", "0.5", {10, 20}, false, false},
      {"delay_any", "0.5", "true", "0.5", {300, 300}, false, false},
      {"dark", "0", "false", "0.5", {300, 300}, true, false},
      {"cut", "0", "false", "0.5", {10, 20}, false, true},
      {"half_cut", "0", "false", "0.5", {12, 20}, true, false},
      {"any_dark", "0", "true", "0.5", {300, 300}, true, true},
      {"any_cut", "0", "true", "0.5", {10, 20}, true, true},
      {"clear_fader", "0", "false", "0", {300, 300}, false, true},
      {"outside", "0", "false", "0.5", {-40, 900}, true, false},
  };
  for (const Case& c : cases) {
    // The prefix gives each case a property set of its own, so the settings of one case cannot
    // leak into the next.
    const std::string topic = std::string("press_") + c.name;
    set_topic(topic, "unfade_img_path", kCutOut4);
    set_topic(topic, "unfade_img_pos", "10, 20");
    set_topic(topic, "delay_to_any_click", c.delay);
    set_topic(topic, "any_click_to_skip", c.any_click);
    set_topic(topic, "fader_alpha", c.fader_alpha);
    auto screen = make(topic);
    EXPECT_EQ(press(*screen, c.at.x, c.at.y), c.handled) << c.name;
    // The screen is not on the stack here, so a close shows up as the request flag alone; turning
    // it into a pop takes a step of the application.
    EXPECT_EQ(screen->close_requested(), c.closes) << c.name;
  }
  // The farm balloons have no button: any press closes them and goes on to the farm's controls.
  for (const char* topic : {"flower", "water"}) {
    set_topic(topic, "delay_to_any_click", "0");
    set_topic(topic, "any_click_to_skip", "true");
    auto screen = make(topic);
    EXPECT_FALSE(press(*screen, 300, 300)) << topic;
    EXPECT_TRUE(screen->close_requested()) << topic;
    // Closing, it leaves the rest of the click to the controls under it.
    EXPECT_FALSE(press(*screen, 300, 300)) << topic;
  }
}

TEST_F(TutorialScreenTest, PointerMovesAreFreeOnlyOverTheCutOutAndKeysDoNothing) {
  set_topic("moves", "unfade_img_path", kCutOut4);
  set_topic("moves", "unfade_img_pos", "10, 20");
  set_topic("moves", "delay_to_any_click", "0");
  auto screen = make("moves");
  EXPECT_TRUE(pointer(*screen, 300, 300));
  EXPECT_FALSE(pointer(*screen, 10, 20));
  EXPECT_TRUE(pointer(*screen, 12, 20)) << "half-transparent: still dark";
  EXPECT_FALSE(pointer(*screen, 0, 300)) << "the window's first column counts as outside";
  // A move beyond the window is passed on, whereas a press outside it is swallowed, as the
  // "outside" case of the press test shows.
  EXPECT_FALSE(pointer(*screen, 300, 600));

  // The keys count as handled although they do nothing: swallowing them keeps them from whatever
  // lies under the tutorial.
  for (int key : {27, 13, 32}) {
    ql::KeyPressEvent event(input(), key);
    EXPECT_TRUE(screen->control()->handle_event(event).handled()) << key;
  }
  EXPECT_TRUE(screen->control()->filter_event(ql::KeyPressEvent(input(), 27)).accepted());
  EXPECT_FALSE(screen->close_requested());
}

// Covers the timer's life: it starts at the configured delay, falls while the screen is on top,
// stands still under another popup, and goes below zero once the wait is over.
TEST_F(TutorialScreenTest, OnTopTheDelayCountsDownAndARequestedCloseBecomesAPopInTheNextStep) {
  set_topic("pushed", "unfade_img_path", kCutOut4);
  set_topic("pushed", "unfade_img_pos", "10, 20");
  set_topic("pushed", "delay_to_any_click", "0.2");
  auto screen = make("pushed");
  EXPECT_FLOAT_EQ(screen->skip_timer(), 0.2f);
  screens().push_popup(screen);
  step();
  ASSERT_EQ(top<fh::TutorialScreen>(), screen);
  const float after_first = screen->skip_timer();
  EXPECT_LT(after_first, 0.2f);
  EXPECT_FALSE(screen->control()->modal_fade()) << "the screen darkens what lies below itself";

  // Another popup over it stops the count.
  auto other = make("pushed_over");
  screens().push_popup(other);
  // Several steps pass here so that a timer still running under the other popup would visibly
  // differ from the saved value.
  step(5);
  ASSERT_EQ(top<fh::TutorialScreen>(), other);
  EXPECT_FLOAT_EQ(screen->skip_timer(), after_first);
  screens().pop_top();
  step();
  ASSERT_EQ(top<fh::TutorialScreen>(), screen);

  // These go through the keyboard path of the whole application, unlike the key events handed
  // straight to the root control in the previous test.
  key(platform::window::scancode::Escape);
  key(platform::window::scancode::Return);
  EXPECT_EQ(top<fh::TutorialScreen>(), screen) << "Escape and Enter from the keyboard leave it up";

  // This relies on the few steps taken on top so far adding up to less than the 0.2 delay; adding
  // steps above may break it.
  EXPECT_FALSE(press(*screen, 10, 20)) << "still waiting";
  EXPECT_FALSE(screen->close_requested());
  step(20);
  EXPECT_LT(screen->skip_timer(), 0.0f);
  // The press is reported as unhandled and still closes, because in the cut-out the click also
  // belongs to the control seen through it.
  EXPECT_FALSE(press(*screen, 10, 20));
  ASSERT_TRUE(screen->close_requested());
  // Taken before the step, since the pop happens inside it. The step also clears the request, so
  // the flag alone cannot tell later that the screen was closed.
  const size_t depth = stack().size();
  step();
  EXPECT_FALSE(screen->close_requested());
  EXPECT_EQ(stack().size(), depth - 1);
  EXPECT_NE(top<fh::TutorialScreen>(), screen);
}

TEST_F(TutorialScreenTest, TheFaderIsDrawnOnlyWhileOnTopAndNoCloseIsRequested) {
  set_topic("drawn", "fader_alpha", "1");
  set_topic("drawn", "delay_to_any_click", "0");
  set_topic("drawn", "baloon_pos", "0, 0");
  auto screen = make("drawn");
  screens().push_popup(screen);
  step(40);
  // Far from the balloon, the opaque black fader covers the window.
  const int x = app().mWidth - 20;
  const int y = app().mHeight - 20;
  EXPECT_EQ(frame().at(x, y) & 0x00FFFFFFu, 0u);
  // No step follows, because a step would pop the screen. Drawing the control by hand catches the
  // state between the request and the pop.
  screen->request_close();
  Loom::MemoryImage target;
  target.Create(app().mWidth, app().mHeight);
  // The image starts fully transparent, so alpha 0 at the sampled point afterwards means that
  // nothing was painted there.
  target.Clear();
  {
    // The inner scope ends the Graphics object before the image's bits are read.
    Loom::Graphics g(&target);
    screen->control()->draw_at(&g, 0, 0);
  }
  EXPECT_EQ(target.GetBits()[y * app().mWidth + x] >> 24, 0u) << "a requested close hides the fader";
}

// --- balloon content -----------------------------------------------------------------------------

TEST_F(TutorialScreenTest, FarmTopicsHaveNoCloseButtonAndTheOthersCloseOnIt) {
  set("root/tutorial/close_button", "dimensions", "90, 30", ql::kLangPropertyManagerId);
  set("root/tutorial", "text_dim", "120, 40", ql::kLangPropertyManagerId);
  ql::SelectPressEvent cursor_event(input());
  ql::KeyPressEvent key_event(input(), 65);
  // The farm content takes cursor events itself, having no button to leave them to, and refuses
  // keys. Its height under 30 shows that the 30 high button was not added to the layout.
  for (const char* topic : {"flower", "water"}) {
    auto screen = make(topic);
    boost::shared_ptr<ql::Control> content = screen->balloon()->content();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->filter_event(cursor_event).accepted()) << topic;
    EXPECT_FALSE(content->filter_event(key_event).accepted()) << topic;
    EXPECT_LT(content->dimensions().height, 30) << topic << ": the text's size, no button under it";
  }

  // The long delay makes sure that the close further down comes from the button and not from an
  // expired wait.
  set_topic("helper", "delay_to_any_click", "10");
  auto screen = make("helper");
  boost::shared_ptr<ql::Control> content = screen->balloon()->content();
  EXPECT_FALSE(content->filter_event(cursor_event).accepted());
  const quern::math::Dimensions2<int> size = content->dimensions();
  EXPECT_GE(size.width, 90) << "as wide as the wider of text and button";
  EXPECT_GE(size.height, 30);
  screens().push_popup(screen);
  step(30);
  ASSERT_EQ(top<fh::TutorialScreen>(), screen);
  // The button stands centred under the text, at the bottom of the content.
  const Point2<int> corner = within_balloon(*screen, content->position());
  // Aims at the middle of the button: half the content's width across, and 15 up from the bottom,
  // which is half of the 30 set as its height.
  click(corner.x + size.width / 2, corner.y + size.height - 15);
  // Either result is accepted because the click may already include the step that pops the screen
  // and clears its request.
  EXPECT_TRUE(screen->close_requested() || top<fh::TutorialScreen>() != screen)
      << "the close button closes the screen, delay or not";
  step();
  EXPECT_NE(top<fh::TutorialScreen>(), screen);
}

// --- the trigger -------------------------------------------------------------------------------

class TutorialTriggerOnScreenTest : public TutorialScreenTest {
 protected:
  // The publisher folder is set before the paths are reset, so that profiles are cleared and
  // created under the test's own folder. The cleared profiles matter too: the user must start
  // without flags, or topics would count as seen.
  void SetUp() override {
    TutorialScreenTest::SetUp();
    fh::CommonParam::reset_instance();
    fh::set_publisher_folder("TutorialScreenTest");
    fh::reset_game_paths();
    clear_profiles();
    // The game's map and its comics would outlive this test's skins.
    fh::remove_global_map_screen_maker();
    session_ = std::make_unique<fh::GameSession>(&app());
    user_ = session_->users().create_user("ann");
    session_->set_user(user_);
    session_->start("adventure", true);
  }
  // The session goes first, while the user, the skins and the application it works with still
  // exist. Profiles are cleared before the publisher folder is emptied, so that the clearing still
  // applies to the test's folder.
  void TearDown() override {
    session_.reset();
    user_.reset();
    fh::HighScores::reset_tables();
    fh::CommonParam::reset_instance();
    clear_profiles();
    fh::set_publisher_folder("");
    TutorialScreenTest::TearDown();
  }
  std::unique_ptr<fh::GameSession> session_;
  std::shared_ptr<fh::User> user_;
};

TEST_F(TutorialTriggerOnScreenTest, ASeenTopicIsDroppedAndTheNextIsShownPointedAtItsTarget) {
  ASSERT_TRUE(fh::tutorial_screen_maker().installed()) << "the application installs the real screen";
  fh::Game* game = session_->game();
  ASSERT_NE(game, nullptr);
  fh::TutorialTrigger& trigger = game->tutorial_trigger();
  // The flag named after a topic is the record of its having been seen, which is why "bug" is
  // dropped from the queue without a screen.
  user_->set_flag("bug");
  trigger.add_topic("farm_meadow", "bug");
  trigger.add_topic("farm_meadow", "helper");
  trigger.add_topic("farm_meadow", "first_no_room");
  trigger.set_topic_target("farm_meadow", "helper", {300, 250});

  EXPECT_TRUE(trigger.show_pending(*session_, "farm_meadow"));
  EXPECT_TRUE(user_->has_flag("helper")) << "marked as seen when its screen is made";
  EXPECT_FALSE(user_->has_flag("first_no_room"));
  // Of three queued topics one was dropped and one shown, leaving one. If the queue had no entry
  // for this place, at() would throw and fail the test.
  ASSERT_EQ(trigger.queue().at("farm_meadow").size(), 1u);
  auto* screen = dynamic_cast<fh::TutorialScreen*>(trigger.current_screen().get());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->topic(), "helper");
  const quern::math::Dimensions2<int> size = screen->balloon()->dimensions();
  // The target is the point itself here, with the gap of 20 and no flip, so the balloon's right
  // edge lies at 320 and its bottom at 250.
  EXPECT_EQ(screen->balloon()->position(), (Point2<int>{300 + 20 - size.width, 250 - size.height}));
  step();
  EXPECT_EQ(top<fh::TutorialScreen>().get(), screen);

  // Still held: nothing more while the screen is up; the next call lets go and shows the rest.
  EXPECT_FALSE(trigger.show(*session_, "farm_meadow", "other"));
  // The step pops the screen, but the trigger keeps its pointer until the next call, which has to
  // notice the closing before it can show "first_no_room".
  screen->request_close();
  step();
  EXPECT_TRUE(trigger.show_pending(*session_, "farm_meadow"));
  // Taking the last topic removes the whole entry for the place instead of leaving an empty list
  // behind.
  EXPECT_EQ(trigger.queue().count("farm_meadow"), 0u);
  auto* next = dynamic_cast<fh::TutorialScreen*>(trigger.current_screen().get());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->topic(), "first_no_room");
}

TEST_F(TutorialTriggerOnScreenTest, FarmTopicsDoNothingWithoutATutorialVegetation) {
  fh::Game* game = session_->game();
  // The game is real and its vegetation is cleared, so the topics reach the point where they would
  // use it and must cope with null.
  game->set_tutorial_vegetation(nullptr);
  ql::SelectPressEvent press_event(input());
  for (const char* topic : {"flower", "water"}) {
    // With no delay, a press that does nothing cannot be explained by the wait. any_click_to_skip
    // is left unset, unlike in the press test, so a press on the dark does not close either.
    set_topic(topic, "delay_to_any_click", "0");
    auto screen = boost::shared_ptr<fh::TutorialScreen>(new fh::TutorialScreen(session_.get(), topic));
    screens().push_popup(screen);
    step(30);
    ASSERT_EQ(top<fh::TutorialScreen>(), screen);
    boost::shared_ptr<ql::Control> content = screen->balloon()->content();
    input().set_cursor_position(within_balloon(*screen, content->position()));
    // First the content is asked directly, then a real move and click go through the application
    // at a point 3 pixels inside the balloon's corner; neither may request a close.
    EXPECT_FALSE(content->handle_event(press_event).handled()) << topic;
    EXPECT_FALSE(screen->close_requested()) << topic;
    const Point2<int> near = screen->balloon()->position();
    move(near.x + 3, near.y + 3);
    click(near.x + 3, near.y + 3);
    step();
    EXPECT_FALSE(screen->close_requested()) << topic;
    EXPECT_EQ(top<fh::TutorialScreen>(), screen) << topic << ": no button, no cut-out, no vegetation";
  }
}

// --- seen working --------------------------------------------------------------------------------

TEST_F(TutorialScreenTest, AFrameWithACutOutAndABalloon) {
  set_topic("framed", "unfade_img_path", kCutOutWide);
  // The position is relative to the target, so the cut-out's corner lands at (420 - 30, 330 - 20)
  // = (390, 310).
  set_topic("framed", "unfade_img_pos", "-30, -20");
  set_topic("framed", "baloon_pos", "0, 0");
  set_topic("framed", "fader_alpha", "0.75");
  set("root/tutorial/close_button", "dimensions", "90, 30", ql::kLangPropertyManagerId);
  for (const char* side : {"left", "top", "right", "bottom"}) set("root/tutorial/baloon/border", side, "6");
  auto screen = make("framed");
  screen->set_target({420, 330});
  // The stripes lie under the popup so that the captured frame shows the difference between
  // darkened, cut-out and partly transparent areas.
  screens().push(boost::make_shared<StripedScreen>(app().mWidth, app().mHeight));
  step();
  screens().push_popup(screen);
  step(40);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "tutorial_cut_out_and_balloon"));
}

// With frames that repeat left out, a balloon moved every step is still shown at every step.
TEST_F(TutorialScreenTest, ABalloonMovedEveryStepIsPresentedEveryStep) {
  set_topic("framed", "baloon_pos", "0, 0");
  auto screen = make("framed");
  screen->set_target({300, 330});
  screens().push(boost::make_shared<StripedScreen>(app().mWidth, app().mHeight));
  step();
  screens().push_popup(screen);
  // Enough steps for the picture to settle; the counts below need the balloon's move to be the
  // sole change between frames.
  step(40);
  platform::testing::d3d::Pixels last = frame();
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    // Read before the move, so that the step must add exactly one presented frame. The target runs
    // from 303 to 315 in steps of 3, and the pixels are compared with the previous frame because a
    // count alone would not show that the balloon moved.
    const uint64_t presented = platform::window::headless::frames_presented();
    screen->set_target({300 + 3 * i, 330});
    step();
    EXPECT_EQ(platform::window::headless::frames_presented(), presented + 1);
    const platform::testing::d3d::Pixels now = frame();
    EXPECT_NE(now.argb, last.argb);
    last = now;
  }
  const uint64_t presented = platform::window::headless::frames_presented();
  // The counterpart: with nothing moving, ten steps present no frame, which shows that the frames
  // counted above came from the moves.
  step(10);
  EXPECT_EQ(platform::window::headless::frames_presented(), presented);
}

}  // namespace
