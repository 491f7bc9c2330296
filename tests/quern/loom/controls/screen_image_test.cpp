// Screens and controls drawn into memory images: a hidden root control still shows, and a
// control outside every widget manager borrows the application's for its draw.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <memory>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/utils.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/support/memory_image_pixels.h"

namespace control_test {
namespace {

namespace ql = quern::loom;

// Packed as alpha, red, green, blue from the high byte down; serves both as the colour filled and
// as the pixel value expected back.
constexpr uint32_t kYellow = 0xFFFFFF00u;

// Left half red, right half blue.
std::shared_ptr<Loom::MemoryImage> halves(Loom::LoomAppBase* app, int width, int height) {
  auto image = std::make_shared<Loom::MemoryImage>(app);
  image->Create(width, height);
  Loom::Graphics g(image.get());
  g.SetColor(Loom::Color(200, 30, 30, 255));
  g.FillRect(0, 0, width / 2, height);
  g.SetColor(Loom::Color(30, 30, 200, 255));
  // The right part takes the rest, so an odd width is still covered: 41 gives 20 and 21.
  g.FillRect(width / 2, 0, width - width / 2, height);
  return image;
}

// Fills itself yellow and notes the widget manager it was drawn under.
class ProbeControl : public ql::Control {
 public:
  // Stays null until on_draw runs under a manager.
  Loom::WidgetManager* drawn_under = nullptr;

 protected:
  void on_draw(Loom::Graphics* g) override {
    // Read during the draw because a borrowed manager is gone from the widget once the draw ends.
    drawn_under = widget()->GetManager();
    g->SetColor(Loom::Color(kYellow));
    g->FillRect(0, 0, dimensions().width, dimensions().height);
  }
};

class ScreenImageTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ql::set_screen_size(160, 120);
    system = std::make_unique<ql::ScreenSystem>(&widgets(), nullptr);
  }
  void TearDown() override {
    // The system was given the address of the fixture's widget manager, so it is emptied and
    // destroyed before the base tears down.
    system->clear();
    system.reset();
    EditorTest::TearDown();
  }

  Log log;
  std::unique_ptr<ql::ScreenSystem> system;
};

TEST_F(ScreenImageTest, AHiddenRootControlIsDrawnAndLeftHidden) {
  auto screen = boost::make_shared<ql::BasicScreen>();
  const auto background = halves(app.get(), 40, 30);
  screen->control()->set_background_image(background);
  screen->control()->set_dimensions({40, 30});
  // Declared after the screen, so it is destroyed before this function's hold on its parent ends.
  RecordingControl child(&log, "child", screen->control());
  child.set_position({10, 5});
  child.set_dimensions({8, 6});
  child.fill = Loom::Color(kYellow);
  system->push(screen);
  system->calculate();
  // Taken while the control is visible, as the reference that the image of the hidden control must
  // equal.
  const std::unique_ptr<Loom::MemoryImage> shown = ql::create_screen_image(screen.get());
  screen->hide_control();

  const std::unique_ptr<Loom::MemoryImage> image = ql::create_screen_image(screen.get());
  EXPECT_FALSE(screen->control()->is_visible());
  ASSERT_EQ(image->GetWidth(), 40);
  ASSERT_EQ(image->GetHeight(), 30);
  const auto drawn = test_support::pixels_of(*image);
  EXPECT_EQ(drawn.argb, test_support::pixels_of(*shown).argb);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "screen_image", drawn, true));
  // The child covers x 10 to 17 and y 5 to 10, from its position and its 8 by 6 size, so 17, 10 is
  // its last pixel and 18, 10 is background again.
  EXPECT_EQ(drawn.at(10, 5), kYellow);
  EXPECT_EQ(drawn.at(17, 10), kYellow);
  EXPECT_NE(drawn.at(18, 10), kYellow);
}

TEST_F(ScreenImageTest, AControlOutsideTheManagerBorrowsTheApplicationsForItsDraw) {
  ProbeControl control;
  control.set_dimensions({6, 4});
  const std::shared_ptr<Loom::MemoryImage> image = ql::render_control(&control);
  EXPECT_EQ(control.drawn_under, &widgets());
  EXPECT_EQ(control.widget()->GetManager(), nullptr);
  const auto pixels = test_support::pixels_of(*image);
  EXPECT_EQ(pixels.width, 6);
  EXPECT_EQ(pixels.height, 4);
  // The last pixel of a 6 by 4 image, so the fill reached the far corner.
  EXPECT_EQ(pixels.at(5, 3), kYellow);

  // One inside the manager draws under it and stays there.
  widgets().AddWidget(control.widget());
  ql::render_control(&control);
  EXPECT_EQ(control.widget()->GetManager(), &widgets());
  // The control is a local, so the manager must let go of its widget before the test returns.
  widgets().RemoveWidget(control.widget());
}

}  // namespace
}  // namespace control_test
