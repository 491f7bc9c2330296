// Picking a position by clicking the game window: the picked offset, Escape, live updates of a
// holder's position, starting again while running, the focus and cursor given back, and where
// the drawing puts its label.
#include "src/quern/loom/position_on_window_selecter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "framework/raster/triangle_rasterizer.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "src/quern/loom/loom_property_holder.h"
#include "support/memory_image_pixels.h"
#include "support/plain_window.h"
#include "support/recording_image.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/dispatch_fixture.h"
#include "win32/input.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using editor_test::Point;
using Selecter = ql::PositionOnWindowPropertyValueSelecter;

// Drives a selecter the way a player would, by feeding mouse and key input to the framework's
// widget manager, then reads the result from the selecter, its control or the property holders.
// Each test makes its own selecter as a local, so it has been destroyed, and its selection
// stopped, by the time TearDown runs.
class PositionSelecterTest : public DispatchTest {
 protected:
  void TearDown() override {
    // The font cache is a singleton and outlives the test, so it is emptied here, before the base
    // fixture takes the application down.
    SysFontCache::instance().clear();
    DispatchTest::TearDown();
  }

  // How many times the framework's widget manager holds the selecter's control widget.
  int hosted(Selecter& s) {
    // Counting rather than finding makes a widget added twice show up as 2. An idle selecter has
    // no control and gives 0.
    const auto& top = widgets().GetChildren();
    return s.control() ? int(std::count(top.begin(), top.end(), s.control()->widget())) : 0;
  }
  void click_at(int x, int y) {
    // The move has to come first: the selecter picks the last cursor move and ignores the
    // coordinates of the press.
    widgets().MouseMove(x, y);
    widgets().MouseDown(x, y, 1);
    widgets().MouseUp(x, y, 1);
  }
  // The common manager's "position" of the set, made with "0; 0" when missing.
  std::string position_of(const std::string& set) {
    return ql::LoomPropertyHolder(set, true).property_text("position", "0; 0", nullptr);
  }

};

TEST_F(PositionSelecterTest, AClickPicksTheLastCursorPositionFromTheOriginAndStopGivesEverythingBack) {
  // Both settings start away from what a selection uses, so the switch to kind 0 and no custom
  // cursors can be seen after start.
  app->SetCustomCursors(true);
  app->SetCursorKind(3);
  auto selecter = ql::make_position_on_window_selecter(Point{100, 200}, "", true);
  selecter->start("5; 6");
  ASSERT_NE(selecter->control(), nullptr);
  EXPECT_EQ(hosted(*selecter), 1);
  EXPECT_EQ(selecter->control()->dimensions(), (quern::math::Dimensions2<int>{640, 480}));
  EXPECT_EQ(selecter->control()->initial(), (Point{5, 6}));
  EXPECT_EQ(selecter->control()->current(), (Point{5, 6}));
  EXPECT_EQ(app->GetCursorKind(), 0);
  EXPECT_FALSE(app->GetCustomCursors());
  EXPECT_FALSE(selecter->is_selected());
  EXPECT_STREQ(selecter->selected_value(), "");

  // With the origin at 100, 200 this move gives 130 - 100 = 30 and 240 - 200 = 40. The press at
  // 400, 400 would have given "300; 200".
  widgets().MouseMove(130, 240);
  // The press comes at another point: only the moves count.
  widgets().MouseDown(400, 400, 1);
  // The press alone completes the selection; no release has been sent yet.
  EXPECT_TRUE(selecter->is_selected());
  EXPECT_STREQ(selecter->selected_value(), "30; 40");
  EXPECT_FALSE(selecter->is_cancelled());

  selecter->stop();
  EXPECT_EQ(selecter->control(), nullptr);
  EXPECT_TRUE(widgets().GetChildren().empty());
  EXPECT_TRUE(app->GetCustomCursors());
  EXPECT_FALSE(selecter->is_selected());
  EXPECT_STREQ(selecter->selected_value(), "");
  // Idle counts as cancelled; stopping again does nothing.
  EXPECT_TRUE(selecter->is_cancelled());
  // The setting is changed by hand between the two stops. A second stop that restored the saved
  // value again would turn custom cursors back on.
  app->SetCustomCursors(false);
  selecter->stop();
  EXPECT_FALSE(app->GetCustomCursors());
}

TEST_F(PositionSelecterTest, EscapeCancelsOtherKeysDoNotAndTheWindowGetsTheFocusBackOnAsking) {
  auto selecter = ql::make_position_on_window_selecter(Point{0, 0}, "", true);
  // Text that does not parse as a pair leaves the initial position at 0, 0 instead of failing the
  // start.
  selecter->start("not a pair");
  EXPECT_EQ(selecter->control()->initial(), (Point{0, 0}));
  widgets().KeyDown(13);
  widgets().KeyUp(13);
  HWND other = test_support::make_plain_window(u"PositionSelecterOther", u"other", 0, 0, 100, 100);
  SetFocus(other);
  // This query has a side effect the next line relies on: asking whether the selection is
  // cancelled moves the focus from the other window back to the main one. It also shows that key
  // 13 did not cancel.
  EXPECT_FALSE(selecter->is_cancelled());
  EXPECT_EQ(GetFocus(), main_window);

  widgets().KeyDown(27);
  EXPECT_TRUE(selecter->is_cancelled());
  EXPECT_FALSE(selecter->is_selected());
  DestroyWindow(other);
}

TEST_F(PositionSelecterTest, OnlyANamedHolderWithAPositionFollowsTheCursor) {
  // Besides checking the start value, this read creates the property. The selecter updates only a
  // position that already exists, so the first case depends on it.
  ASSERT_EQ(position_of("root/farm/bug"), "0; 0");
  struct Case {
    const char* holder;
    const char* watched;
    const char* expected;
  };
  // The cursor goes to 43, 65 with the origin at 50, 50, hence -7 and 15. With an empty holder
  // name the same move must leave the set untouched.
  const Case cases[] = {
      {"root/farm/bug", "root/farm/bug", "-7; 15"},
      {"", "root/farm/bug", "0; 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    auto selecter = ql::make_position_on_window_selecter(Point{50, 50}, c.holder, true);
    selecter->start("0; 0");
    widgets().MouseMove(43, 65);
    // The value is read before any click, since the holder follows each move while the selection
    // runs.
    EXPECT_EQ(position_of(c.watched), c.expected);
    selecter->stop();
    // Puts the value back so that the second case does not read the first one's "-7; 15".
    ql::LoomPropertyHolder(c.watched, true).find_or_add_property("position", "", nullptr)->set_value("0; 0");
  }
  // A set without a position gets none.
  auto selecter = ql::make_position_on_window_selecter(Point{0, 0}, "root/farm/crow", true);
  selecter->start("");
  widgets().MouseMove(10, 10);
  // A running control shows that the missing property below is not due to a selection that never
  // started.
  ASSERT_NE(selecter->control(), nullptr);
  ql::LoomPropertyHolder crow("root/farm/crow", true);
  // Looked up directly, because position_of would create the very property that must be absent.
  EXPECT_EQ(crow.properties()->property("position"), nullptr);
}

TEST_F(PositionSelecterTest, StartingAgainWhileSelectingStopsTheFirstSelection) {
  app->SetCustomCursors(true);
  auto selecter = ql::make_position_on_window_selecter(Point{0, 0}, "", true);
  selecter->start("1; 1");
  // Leaves the first selection already picked, so the check after the restart shows that the pick
  // is dropped too.
  click_at(20, 30);
  selecter->start("2; 2");
  ASSERT_NE(selecter->control(), nullptr);
  EXPECT_EQ(widgets().GetChildren().size(), 1u);
  EXPECT_EQ(hosted(*selecter), 1);
  EXPECT_FALSE(selecter->is_selected());
  selecter->stop();
  EXPECT_TRUE(widgets().GetChildren().empty());
  // The setting found at the first start comes back, not the one the selection had switched off.
  EXPECT_TRUE(app->GetCustomCursors());
}

TEST_F(PositionSelecterTest, TheDestructorStopsARunningSelection) {
  auto selecter = ql::make_position_on_window_selecter(Point{0, 0}, "", true);
  selecter->start("0; 0");
  // No stop is called first: the destructor itself must take the control's widget out of the
  // manager.
  selecter.reset();
  EXPECT_TRUE(widgets().GetChildren().empty());
}

// The label's background box, by the font's metrics, for cursors in the middle and near each edge.
TEST_F(PositionSelecterTest, TheLabelStaysInsideTheWindow) {
  // The expected boxes are worked out from this font's metrics, so face and size must match those
  // the label is drawn with.
  std::shared_ptr<Loom::SysFont> font = SysFontCache::instance().font("Courier New", 12);
  const int h = font->GetHeight();
  const int asc = font->GetAscent();
  struct Case {
    Point cursor;
    const wchar_t* label;
    // The box's left edge; -1: centred on the cursor, -2: ending at the window's right edge.
    int x;
    int baseline;
  };
  // The label shows the cursor minus the origin of 100, 100. Its baseline is normally 10 above the
  // cursor, so 200 gives 190. At y = 7 that would leave the window, so the box goes below with its
  // top at 17 and its baseline one ascent further down.
  const Case cases[] = {
      {{300, 200}, L"200; 100", -1, 190},
      {{8, 200}, L"-92; 100", 0, 190},
      {{300, 7}, L"200; -93", -1, 7 + asc + 10},
      {{634, 200}, L"534; 100", -2, 190},
  };
  auto selecter = ql::make_position_on_window_selecter(Point{100, 100}, "", true);
  selecter->start("10; 20");
  auto at = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
  for (const Case& c : cases) {
    SCOPED_TRACE(at(c.cursor.x, c.cursor.y));
    widgets().MouseMove(c.cursor.x, c.cursor.y);
    const int w = font->StringWidth(c.label);
    const int x = c.x == -1 ? c.cursor.x - w / 2 : c.x == -2 ? 640 - w : c.x;
    test_support::RecordingImage image(640, 480);
    Loom::Graphics g(&image);
    // An unlikely colour, so that the check at the end of the loop shows draw_at restoring what it
    // found.
    g.SetColor(Loom::Color(1, 2, 3, 4));
    selecter->control()->draw_at(&g, 0, 0);
    std::vector<std::string> shapes;
    // Only boxes and lines are compared, in drawing order; other logged calls, such as those for
    // text, are left out.
    for (const std::string& line : image.log)
      if (line.rfind("FillRect", 0) == 0 || line.rfind("DrawLine", 0) == 0) shapes.push_back(line);
    const Point p = c.cursor;
    // The veil comes first, then the label's box. The black cross marks the initial position, 100
    // + 10 and 100 + 20, so it spans 105 to 115 across and 115 to 125 down; the red one follows
    // the cursor.
    EXPECT_EQ(shapes, (std::vector<std::string>{
                          "FillRect 0,0,640,480 rgba(255,255,255,100)",
                          "FillRect " + test_support::Str(Loom::Rect(x, c.baseline - asc, w, h)) +
                              " rgba(255,255,255,255)",
                          "DrawLine 105,115,115,125 rgba(0,0,0,255)",
                          "DrawLine 115,115,105,125 rgba(0,0,0,255)",
                          "DrawLine " + at(p.x - 5, p.y - 5) + "," + at(p.x + 5, p.y + 5) + " rgba(255,0,0,255)",
                          "DrawLine " + at(p.x + 5, p.y - 5) + "," + at(p.x - 5, p.y + 5) + " rgba(255,0,0,255)",
                      }));
    EXPECT_EQ(g.GetColor(), Loom::Color(1, 2, 3, 4));
  }
}

// The whole look on a memory image: the veil, the mode text, the label and both crosses.
TEST_F(PositionSelecterTest, TheWholeLook) {
  TriangleRasterizer::InitDrawTable();
  // The size is set before the selection starts, so that the control covers exactly the picture
  // drawn below.
  app->mWidth = 320;
  app->mHeight = 200;
  auto selecter = ql::make_position_on_window_selecter(Point{40, 30}, "", true);
  // The initial cross lands at 40 + 20 = 60 across and 30 + 20 = 50 down, well away from the
  // cursor at 150, 150, whose label reads "110; 120".
  selecter->start("20; 20");
  widgets().MouseMove(150, 150);
  Loom::MemoryImage image(app.get());
  image.Create(320, 200);
  {
    Loom::Graphics g(&image);
    // An opaque coloured ground lets the half-transparent veil show its blending.
    g.SetColor(Loom::Color(40, 60, 40, 255));
    g.FillRect(0, 0, 320, 200);
    selecter->control()->draw_at(&g, 0, 0);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "position_selecter", test_support::pixels_of(image),
                                          false));
}

}  // namespace
}  // namespace control_test
