// The black-and-white inactive-screen drawer: made on the root control's first update when the
// common skin enables it, a grey copy of the covered screen fading in over it, gone once the
// screen is on top again.
#include "src/quern/loom/gui/inactive_screen_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "framework/media/d3d_seams.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/support/memory_image_pixels.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using Pixels = platform::testing::d3d::Pixels;

// The right half takes width - width / 2, so an odd width leaves no uncovered column. Passing the
// same colour twice gives a plain image.
std::shared_ptr<Loom::MemoryImage> filled(Loom::LoomAppBase* app, int width, int height, const Loom::Color& left,
                                          const Loom::Color& right) {
  auto image = std::make_shared<Loom::MemoryImage>(app);
  image->Create(width, height);
  Loom::Graphics g(image.get());
  g.SetColor(left);
  g.FillRect(0, 0, width / 2, height);
  g.SetColor(right);
  g.FillRect(width / 2, 0, width - width / 2, height);
  return image;
}

// Pixels are packed as ARGB. The channels come back as signed ints, so the differences taken below
// can go negative before std::abs.
int red(uint32_t p) { return int(p >> 16 & 0xFF); }
int green(uint32_t p) { return int(p >> 8 & 0xFF); }

// Each test gets a 160 by 120 screen system with its own skin files. The path given to a screen
// chooses its drawer settings from the common skin: "root/grey" fades in one second, "root/slow"
// in four, and "root/off" has the drawer switched off.
class InactiveScreenDrawerTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ql::set_screen_size(160, 120);
    app->mWidth = 160;
    app->mHeight = 120;
    // The file names must be set before create_skin and create_common_skin below, which build the
    // skins from them.
    ql::set_skin_file(xml_test::write_bytes(folder / "skin.xml", "<root/>").c_str());
    ql::set_language_file(xml_test::write_bytes(folder / "texts.xml", "<root/>").c_str());
    ql::set_common_skin_file(xml_test::write_bytes(folder / "common_skin.xml", R"(<root>
  <grey><InactiveScreenDrawer><BlackAndWhite enabled="true" alpha_inc_time="1.0"/></InactiveScreenDrawer></grey>
  <slow><InactiveScreenDrawer><BlackAndWhite enabled="true" alpha_inc_time="4"/></InactiveScreenDrawer></slow>
  <off><InactiveScreenDrawer><BlackAndWhite enabled="false"/></InactiveScreenDrawer></off>
</root>)").c_str());
    ql::create_skin(&shelf);
    ql::create_common_skin(&shelf);
    // Render targets become plain memory images, so the covered screen can be captured without a
    // graphics device. The lambda holds the fixture's this pointer, so TearDown has to remove it
    // before the fixture goes.
    Loom::SetRenderTargetFactory([this] { return std::make_shared<Loom::MemoryImage>(app.get()); });
    system = std::make_unique<ql::ScreenSystem>(&widgets(), nullptr);
  }
  void TearDown() override {
    // Teardown runs backwards: the screens go first, while the skins and the render target factory
    // still exist, and the application they all use goes last.
    system->clear();
    system.reset();
    Loom::SetRenderTargetFactory(nullptr);
    ql::delete_common_skin();
    ql::delete_skin();
    ql::set_common_skin_file("");
    ql::set_skin_file("");
    ql::set_language_file("");
    EditorTest::TearDown();
  }

  // One frame's update of that many milliseconds.
  void update(int ms) {
    app->mFrameTime = ms;
    widgets().RunUpdate();
  }
  Pixels frame() {
    // Each frame is drawn onto fresh opaque black, so two frames can be compared pixel by pixel
    // without traces of an earlier one.
    Loom::MemoryImage image(app.get());
    image.Create(160, 120);
    {
      Loom::Graphics g(&image);
      g.SetColor(Loom::Color(0, 0, 0, 255));
      g.FillRect(0, 0, 160, 120);
      widgets().DrawTopLevelWidgets(&g);
    }
    return test_support::pixels_of(image);
  }
  // A full-screen screen, red on the left and green on the right.
  boost::shared_ptr<ql::BasicScreen> main_screen(const std::string& path) {
    auto screen = boost::make_shared<ql::BasicScreen>(path);
    screen->control()->set_dimensions({160, 120});
    screen->control()->set_background_image(
        filled(app.get(), 160, 120, Loom::Color(200, 30, 30, 255), Loom::Color(40, 220, 60, 255)));
    return screen;
  }
  // A small popup without the modal fader, so only the drawer changes the screen below.
  boost::shared_ptr<ql::BasicScreen> popup_screen() {
    auto popup = boost::make_shared<ql::BasicScreen>();
    popup->control()->set_background_image(
        filled(app.get(), 40, 30, Loom::Color(250, 250, 250, 255), Loom::Color(250, 250, 250, 255)));
    popup->control()->set_modal_fade(false);
    return popup;
  }
  // The result is null when the screen has no drawer or one of another kind, so tests assert on it
  // first. The pointer is borrowed from the screen's control and must not outlive it.
  ql::InactiveScreenDrawer_BlackAndWhite* drawer_of(ql::BasicScreen& screen) {
    return dynamic_cast<ql::InactiveScreenDrawer_BlackAndWhite*>(screen.control()->inactive_drawer().get());
  }

  test_support::ResourceShelf shelf;
  std::unique_ptr<ql::ScreenSystem> system;
};

TEST_F(InactiveScreenDrawerTest, ACoveredScreenFadesToGreyAndBackWhenUncovered) {
  auto screen = main_screen("root/grey");
  system->push(screen);
  system->calculate();
  update(16);
  ql::InactiveScreenDrawer_BlackAndWhite* drawer = drawer_of(*screen);
  ASSERT_NE(drawer, nullptr);
  // Placed and sized like the root, directly above it.
  EXPECT_EQ(drawer->dimensions(), screen->control()->dimensions());
  EXPECT_EQ(drawer->position(), screen->control()->position());
  // The manager draws its children in list order, so the next entry lies directly above the root.
  // std::next would be undefined on the end iterator, so this relies on the pushed screen's widget
  // being in the list.
  auto above_root = std::next(std::find(widgets().GetChildren().begin(), widgets().GetChildren().end(),
                                        screen->control()->widget()));
  ASSERT_NE(above_root, widgets().GetChildren().end());
  EXPECT_EQ(*above_root, drawer->widget());
  EXPECT_EQ(drawer->grey_image(), nullptr);
  // This frame, taken with the drawer present but idle, is the baseline for the exact comparison
  // after the popup has gone.
  const Pixels uncovered = frame();

  auto popup = popup_screen();
  system->push_popup(popup);
  system->calculate();
  update(500);
  // Alpha grows by 255 per alpha_inc_time seconds: 0.5 s of 1.0 s gives 127.5.
  EXPECT_FLOAT_EQ(drawer->alpha(), 127.5f);
  const Pixels half = frame();
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "inactive_screen_half", half, false));
  update(500);
  EXPECT_FLOAT_EQ(drawer->alpha(), 255.0f);
  const Pixels full = frame();
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "inactive_screen_full", full, false));
  update(700);
  // A further 0.7 s would take alpha to 433.5, so it has to stop at 255.
  EXPECT_FLOAT_EQ(drawer->alpha(), 255.0f);

  // Blending may take one off a channel. Red (200, 30, 30) greys to 0.3 * 200 + 0.6 * 30 + 0.1 * 30 = 81, green (40, 220, 60) to 150,
  // half of the way at half a second.
  const uint32_t red_full = full.at(5, 5), green_full = full.at(150, 110);
  EXPECT_LE(std::abs(red(red_full) - 81), 1);
  // Grey means equal channels, so red and green must agree within the blending error.
  EXPECT_LE(std::abs(red(red_full) - green(red_full)), 1);
  // The green half works out as 0.3 * 40 + 0.6 * 220 + 0.1 * 60 = 12 + 132 + 6 = 150.
  EXPECT_LE(std::abs(green(green_full) - 150), 1);
  EXPECT_LE(std::abs(red(green_full) - green(green_full)), 1);
  // At alpha 127.5 the pixel lies midway between the original and its grey: about 140 for red 200
  // and 81, and 185 for green 220 and 150. The tolerance is 2 because both the grey and the blend
  // may round.
  EXPECT_LE(std::abs(red(half.at(5, 5)) - (200 + 81) / 2), 2);
  EXPECT_LE(std::abs(green(half.at(150, 110)) - (220 + 150) / 2), 2);
  // The popup itself keeps its colour.
  EXPECT_GE(red(full.at(80, 60)), 249);
  EXPECT_GE(green(full.at(80, 60)), 249);

  system->pop(popup.get());
  system->calculate();
  update(16);
  // The first update after the popup leaves drops the grey copy at once, with no fading out, so
  // the frame must match the baseline exactly.
  EXPECT_EQ(drawer->grey_image(), nullptr);
  EXPECT_EQ(frame().argb, uncovered.argb);

  // A new covering captures the screen again and starts from clear.
  system->push_popup(popup_screen());
  system->calculate();
  update(100);
  EXPECT_NE(drawer->grey_image(), nullptr);
  // 0.1 s of 1.0 s gives 25.5, so the fade restarted from zero and did not carry on from 255.
  EXPECT_FLOAT_EQ(drawer->alpha(), 25.5f);
}

TEST_F(InactiveScreenDrawerTest, TheFadeTimeComesFromTheSkin) {
  auto screen = main_screen("root/slow");
  system->push(screen);
  // Both screens are pushed before any update, so the single update below both makes the drawer
  // and starts its fade with the full 1000 ms: 255 * 1 / 4 = 63.75.
  system->push_popup(popup_screen());
  system->calculate();
  update(1000);
  ASSERT_NE(drawer_of(*screen), nullptr);
  EXPECT_FLOAT_EQ(drawer_of(*screen)->alpha_inc_time(), 4.0f);
  EXPECT_FLOAT_EQ(drawer_of(*screen)->alpha(), 63.75f);
}

TEST_F(InactiveScreenDrawerTest, NoDrawerUnlessTheSkinEnablesOneAndNoSecondAsking) {
  // "root/off" has an entry that says false, while "root/plain" has no entry in the common skin at
  // all. Both must end without a drawer.
  for (const char* path : {"root/off", "root/plain"}) {
    auto screen = main_screen(path);
    system->push(screen);
    system->calculate();
    update(16);
    EXPECT_EQ(screen->control()->inactive_drawer(), nullptr) << path;
    // Enabled afterwards: the root control does not ask again.
    ql::common_skin().set_value(std::string(path) + "/InactiveScreenDrawer/BlackAndWhite/@enabled", L"true");
    // If the root read the setting on each update, this second one would create the drawer.
    update(16);
    EXPECT_EQ(screen->control()->inactive_drawer(), nullptr) << path;
    // The screen is popped so that the next path starts with an empty system.
    system->pop(screen.get());
    system->calculate();
  }
}

TEST_F(InactiveScreenDrawerTest, ADisabledDrawerIsHidden) {
  auto screen = main_screen("root/grey");
  system->push(screen);
  system->calculate();
  update(16);
  ASSERT_NE(drawer_of(*screen), nullptr);
  // Disabling keeps the drawer object and only hides and disables it, so it can still be reached
  // here and enabled again below.
  screen->control()->disable_inactive_drawer();
  EXPECT_FALSE(drawer_of(*screen)->is_visible());
  EXPECT_FALSE(drawer_of(*screen)->is_enabled());
  screen->control()->enable_inactive_drawer();
  EXPECT_TRUE(drawer_of(*screen)->is_visible());
  EXPECT_TRUE(drawer_of(*screen)->is_enabled());
}

// Lies over the whole screen and must not take its presses.
TEST_F(InactiveScreenDrawerTest, PressesPassThroughTheDrawer) {
  // Counting in on_click shows that a press and release reached the screen itself.
  struct Clicked : ql::BasicScreen {
    explicit Clicked(const std::string& path) : BasicScreen(path) {}
    void on_click() override { ++clicks; }
    int clicks = 0;
  };
  auto screen = boost::make_shared<Clicked>("root/grey");
  screen->control()->set_dimensions({160, 120});
  system->push(screen);
  system->calculate();
  // The drawer is made in this update, so it already covers the point (20, 20) when the mouse
  // arrives.
  update(16);
  ASSERT_NE(drawer_of(*screen), nullptr);
  widgets().MouseMove(20, 20);
  widgets().MouseDown(20, 20, 1);
  widgets().MouseUp(20, 20, 1);
  EXPECT_EQ(screen->clicks, 1);
  // Hovering passes through as well: the manager finds the root's widget under the cursor,
  // although the drawer lies above it.
  EXPECT_EQ(widgets().GetOverWidget(), screen->control()->widget());
}

TEST(ConvertToGreyTest, WeightsPointThreePointSixPointOneAndAlphaKept) {
  Loom::MemoryImage image(nullptr);
  // The three pixels have alpha 0x80, 0xFF and 0x00, so a conversion that touched alpha would show
  // in at least one of them.
  const uint32_t bits[3] = {0x8000FF00u, 0xFF64C832u /* (100, 200, 50) */, 0x00FFFFFFu};
  image.SetBits(bits, 3, 1, true);
  ql::convert_to_grey(&image);
  // The image is converted in place, so the result is read from the same bits.
  const uint32_t* grey = image.GetBits();
  // Pure green is 0.6 * 255 = 153; the television weight would give 149.
  EXPECT_EQ(grey[0], 0x80999999u);
  // 0.3 * 100 + 0.6 * 200 + 0.1 * 50 = 30 + 120 + 5 = 155, which is 0x9B.
  EXPECT_EQ(grey[1], 0xFF9B9B9Bu);  // 155
  // The weights add up to 1, so white stays white, and a fully transparent pixel keeps its zero
  // alpha.
  EXPECT_EQ(grey[2], 0x00FFFFFFu);
}

}  // namespace
}  // namespace control_test
