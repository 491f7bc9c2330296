// The editor's registry, edit mode with the cursor given back, and the overlay's drawing: frame
// styles and label placement by the font's metrics, and the whole look against reviewed goldens.
#include "src/quern/loom/visual_holders_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "support/recording_image.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/editor/control_double.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "win32/cursor.h"

namespace editor_test {
namespace {

// The display counter of ShowCursor.
int cursor_count() {
  // ShowCursor reports the counter only while changing it, so one step up and one down read it
  // without altering it: from -1 the first call gives 0 and the second returns -1.
  ShowCursor(TRUE);
  return ShowCursor(FALSE);
}

class ManagerTest : public EditorTest {};

TEST_F(ManagerTest, RegisteringAgainMovesToTheTopAndForgetsStepsAndListeners) {
  ql::RectanglePropertyHolder* a = add("a", Point{0, 0}, Size{100, 100});
  ql::RectanglePropertyHolder* b = add("b", Point{50, 50}, Size{100, 100});
  // Both holders cover this point, and the one registered last wins.
  EXPECT_EQ(editor.holder_at(60, 60), b);
  EXPECT_EQ(editor.holder_at(10, 10), a);
  EXPECT_EQ(editor.holder_at(150, 60), nullptr);  // right and bottom edges are outside
  // b starts at 50 and is 100 wide, so 149 is its last pixel and 150 is already outside.
  EXPECT_EQ(editor.holder_at(149, 149), b);

  editor.add_listener(a, std::make_shared<CountingListener>(&told));
  editor.enter();
  select({a});
  hold(16, true);
  press(40);
  hold(16, false);
  ASSERT_EQ(overlay().undo_steps().size(), 1u);
  // Registering a known holder treats it as new: it goes to the top of the stack, and the steps
  // and listeners tied to its earlier registration are dropped.
  editor.register_holder(a);
  EXPECT_EQ(editor.holder_at(60, 60), a);
  EXPECT_TRUE(overlay().undo_steps().empty());
  told.clear();
  widgets().KeyDown(65);
  EXPECT_TRUE(told.empty());
}

TEST_F(ManagerTest, HiddenHoldersAreNeverHitButStillFramedWhenSelected) {
  test_support::EditableControl hidden_control;
  hidden_control.set_dimensions({100, 100});
  hidden_control.hide();
  ql::PropertyControlHolder hidden(&hidden_control, "hidden", Point{0, 0}, Size{100, 100}, true);
  ql::RectanglePropertyHolder* below = add("below", Point{0, 0}, Size{40, 40});
  // Only the hidden holder covers this point, so the null answer proves it was skipped. At (20,
  // 20) the other holder was registered later and would win in any case.
  EXPECT_EQ(editor.holder_at(50, 50), nullptr);
  EXPECT_EQ(editor.holder_at(20, 20), below);

  select({&hidden});
  test_support::RecordingImage image(640, 480);
  Loom::Graphics g(&image);
  overlay().Draw(&g);
  // The frame ends at 99 because the far corner is the last covered pixel of a 100 x 100 holder,
  // not the first one outside.
  EXPECT_EQ(std::count(image.log.begin(), image.log.end(), "DrawRect 0,0,99,99 rgba(0,0,255,255)"), 1);
}

TEST_F(ManagerTest, ADestroyedHolderLeavesNoGrabbedHoveredOrStepBehind) {
  ql::RectanglePropertyHolder* a = add("a", Point{0, 0}, Size{100, 100});
  ql::RectanglePropertyHolder* b = add("b", Point{200, 0}, Size{100, 100});
  editor.enter();
  select({a, b});
  hold(16, true);
  // The first step holds both a and b, the second only a. Destroying a therefore has to shrink one
  // and remove the other.
  press(39);
  select({a});
  press(39);
  hold(16, false);
  ASSERT_EQ(overlay().undo_steps().size(), 2u);
  widgets().MouseMove(50, 50);
  widgets().MouseDown(50, 50, 1);
  widgets().MouseMove(60, 50);
  ASSERT_EQ(overlay().grabbed(), a);
  ASSERT_EQ(overlay().hovered(), a);
  // This destroys a, the first holder added, in the middle of its drag: the button is still down
  // and a step is pending. The overlay must drop its pointers at once rather than wait for the
  // release.
  holders.erase(holders.begin());
  EXPECT_EQ(overlay().grabbed(), nullptr);
  EXPECT_EQ(overlay().hovered(), nullptr);
  EXPECT_EQ(overlay().pending(), nullptr);
  // The step of both keeps b; the step of a alone is gone.
  ASSERT_EQ(overlay().undo_steps().size(), 1u);
  EXPECT_EQ(overlay().undo_steps().front().holders, (std::set<ql::RectanglePropertyHolderBase*>{b}));
  widgets().MouseUp(60, 50, 1);
  // The late release has no holder to finish with and must not record the abandoned drag.
  EXPECT_EQ(overlay().undo_steps().size(), 1u);
}

TEST_F(ManagerTest, EditModeCoversTheWindowAndGivesTheCursorBack) {
  app->SetCursorKind(2);
  app->SetCustomCursors(true);
  // Windows shows the cursor while this counter is at least 0, so the test lowers it first to make
  // edit mode start from a hidden cursor.
  ShowCursor(FALSE);
  const int hidden = cursor_count();
  ql::RectanglePropertyHolder* a = add("a", Point{0, 0}, Size{10, 10});
  editor.add_listener(a, std::make_shared<CountingListener>(&told));
  select({a});

  editor.enter();
  EXPECT_TRUE(ql::is_visual_edit_mode());
  EXPECT_TRUE(widgets().HasWidget(&overlay()));
  EXPECT_EQ(widgets().GetFocusWidget(), &overlay());
  EXPECT_EQ(overlay().GetRect().right, app->mWidth);
  EXPECT_EQ(overlay().GetRect().bottom, app->mHeight);
  EXPECT_EQ(app->GetCursorKind(), 0);
  EXPECT_FALSE(app->mCustomCursors);
  // Edit mode raises the counter by just what is needed to show the cursor, one step here, and
  // leave() must take the same amount back.
  EXPECT_EQ(cursor_count(), hidden + 1);
  CURSORINFO info{};
  // GetCursorInfo fails unless the size of the structure is filled in first.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_TRUE(info.flags & CURSOR_SHOWING);
  EXPECT_EQ(told, (std::vector<std::string>{"selected a"}));

  const size_t children = widgets().GetChildren().size();
  // Entering twice must change nothing. A second overlay, a second rise of the counter or a
  // repeated notice would not be balanced by the single leave() below.
  editor.enter();
  EXPECT_EQ(widgets().GetChildren().size(), children);
  EXPECT_EQ(cursor_count(), hidden + 1);
  EXPECT_EQ(told.size(), 1u);

  hold(16, true);
  select({a});
  // Records a step so that the check after leave() can show that the undo list was emptied.
  press(37);
  hold(16, false);
  ASSERT_FALSE(overlay().undo_steps().empty());
  editor.leave();
  EXPECT_FALSE(ql::is_visual_edit_mode());
  EXPECT_FALSE(widgets().HasWidget(&overlay()));
  EXPECT_EQ(app->GetCursorKind(), 2);
  EXPECT_TRUE(app->mCustomCursors);
  EXPECT_EQ(cursor_count(), hidden);
  EXPECT_EQ(told.back(), "deselected a");
  EXPECT_TRUE(overlay().undo_steps().empty());
  // Leaving twice must not lower the counter again, or the cursor would end up hidden deeper than
  // before edit mode.
  editor.leave();
  EXPECT_EQ(cursor_count(), hidden);

  // A showing cursor stays at its count too.
  ShowCursor(TRUE);
  // Raising the counter also makes up for the ShowCursor(FALSE) at the start, so the test ends
  // with the counter where it found it.
  const int showing = cursor_count();
  editor.enter();
  editor.leave();
  EXPECT_EQ(cursor_count(), showing);
}

TEST_F(ManagerTest, WithoutAPublishedEditorThereIsNoEditMode) {
  editor.enter();
  ql::set_visual_holders_manager(nullptr);
  EXPECT_FALSE(ql::is_visual_edit_mode());
  ql::set_visual_holders_manager(&editor);
  // Edit mode is asked of the published editor, which stayed entered while it was unpublished, so
  // no second enter() is needed.
  EXPECT_TRUE(ql::is_visual_edit_mode());
}

// Label boxes and texts where the font's metrics put them.
class LabelTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The expected boxes are computed from this font, so its name and size must match what the
    // overlay draws its labels with.
    font = SysFontCache::instance().font("Courier New", 8);
    fh = font->GetHeight();
    asc = font->GetAscent();
  }
  void TearDown() override {
    // The test's own reference goes first, as a font still held here would outlive the cleared
    // cache.
    font.reset();
    SysFontCache::instance().clear();
    EditorTest::TearDown();
  }
  // The label fills, in drawing order.
  std::vector<std::string> boxes(ql::RectanglePropertyHolderBase* holder) {
    test_support::RecordingImage image(640, 480);
    Loom::Graphics g(&image);
    editor.enter();
    // Hovers the holder one pixel inside its corner, because labels are drawn for the hovered
    // holder. Any other holder on top at that point would be measured instead.
    widgets().MouseMove(holder->window_position().x + 1, holder->window_position().y + 1);
    overlay().Draw(&g);
    // Label fills are recognised by their colour, and the name of the drawing call before the
    // first space is cut off so that each line compares with box().
    std::vector<std::string> out;
    for (const std::string& line : image.log)
      if (line.find("rgba(0,0,0,180)") != std::string::npos) out.push_back(line.substr(line.find(' ') + 1));
    // Draw must hand the graphics back with the default colour it received.
    EXPECT_EQ(g.GetColor(), Loom::Color());
    return out;
  }
  std::string box(int x, int y, int w, int h) const {
    return test_support::Str(Loom::Rect(x, y, w, h)) + " rgba(0,0,0,180)";
  }
  int sw(const std::wstring& text) const { return font->StringWidth(text); }

  std::shared_ptr<Loom::SysFont> font;
  int fh = 0;
  int asc = 0;
};

TEST_F(LabelTest, LabelsSitAboveAndBelowTheFrame) {
  ql::RectanglePropertyHolder* h = add("screens/menu/play_button", Point{100, 200}, Size{300, 60});
  const int name_w = sw(L"play_button");
  // Every label is its text plus 4 wide and fh + 2 high. The position starts at the frame's left,
  // the name is centred by its text width without the padding, and the size ends at the right
  // edge, x 400. The upper two end exactly at y 200 and the size starts at 260, so none overlaps
  // the frame.
  EXPECT_EQ(boxes(h), (std::vector<std::string>{
                          box(100, 200 - fh - 2, sw(L"100; 200") + 4, fh + 2),
                          box(100 + (300 - name_w) / 2, 200 - fh - 2, name_w + 4, fh + 2),
                          box(100 + 300 - sw(L"300 x 60") - 4, 260, sw(L"300 x 60") + 4, fh + 2),
                      }));
}

TEST_F(LabelTest, NearTheWindowEdgesLabelsGoInsideAndTheNameMakesWayForThePosition) {
  // The name is cut at its last slash; centred, it would start on the position label.
  ql::RectanglePropertyHolder* h = add("screens/x/ok", Point{30, 5}, Size{80, 470});
  const int position_right = 31 + sw(L"30; 5") + 4;
  // At y 5 there is no room above and the frame's end at 475 leaves too little below, so the
  // labels move inside, one pixel clear of the edges. The size label thus ends at x 109 and y 474.
  EXPECT_EQ(boxes(h), (std::vector<std::string>{
                          box(31, 6, sw(L"30; 5") + 4, fh + 2),
                          box(position_right + 1, 6, sw(L"ok") + 4, fh + 2),
                          box(30 + 80 - sw(L"80 x 470") - 5, 5 + 470 - fh - 3, sw(L"80 x 470") + 4, fh + 2),
                      }));
  // A name ending in a slash has no label.
  ql::RectanglePropertyHolder* unnamed = add("screens/", Point{200, 200}, Size{50, 50});
  // The position and the size remain. The two holders do not overlap, so the hover point belongs
  // to this one.
  EXPECT_EQ(boxes(unnamed).size(), 2u);
}

// The whole look on a memory image: selection frames, the hovered and the grabbed holder.
class GoldenTest : public EditorTest {
 protected:
  void TearDown() override {
    SysFontCache::instance().clear();
    EditorTest::TearDown();
  }
  ::testing::AssertionResult drawn_matches(const std::string& name) {
    Loom::MemoryImage image(app.get());
    image.Create(320, 200);
    {
      // Scoped so that the graphics object is gone before the pixels are read back.
      Loom::Graphics g(&image);
      // An opaque, known background keeps the translucent label fills repeatable, since they blend
      // with what lies below.
      g.SetColor(Loom::Color(40, 60, 40, 255));
      g.FillRect(0, 0, 320, 200);
      overlay().Draw(&g);
    }
    const platform::testing::d3d::Pixels pixels = test_support::pixels_of(image);
    return d3d9_golden::matches_golden(FH_VISUAL_HOLDERS_GOLDENS, name, pixels, false);
  }
};

TEST_F(GoldenTest, SelectedAndHoveredHolders) {
  // Set before enter(), because the overlay takes its size from the application. The values match
  // the 320 x 200 image, so labels near the edges are placed for what is really drawn.
  app->mWidth = 320;
  app->mHeight = 200;
  ql::RectanglePropertyHolder* top = add("screens/menu/play_button", Point{20, 4}, Size{150, 40});
  ql::RectanglePropertyHolder* s1 = add("screens/menu/s1", Point{30, 80}, Size{60, 30});
  ql::RectanglePropertyHolder* s2 = add("screens/menu/s2", Point{200, 90}, Size{90, 50});
  select({s1, s2});
  editor.enter();
  widgets().MouseMove(60, 20);
  ASSERT_EQ(overlay().hovered(), top);
  EXPECT_TRUE(drawn_matches("selected_and_hovered"));
}

TEST_F(GoldenTest, GrabbedHolderAtTheBottomEdge) {
  app->mWidth = 320;
  app->mHeight = 200;
  add("screens/shop/panel", Point{60, 100}, Size{180, 70});
  editor.enter();
  widgets().MouseMove(100, 120);
  widgets().MouseDown(100, 120, 1);
  // The drag moves the panel's bottom from 170 to 190, only 10 pixels above the window's edge, and
  // the picture is taken with the button still down.
  widgets().MouseMove(100, 140);
  ASSERT_NE(overlay().grabbed(), nullptr);
  EXPECT_TRUE(drawn_matches("grabbed_at_bottom"));
  widgets().MouseUp(100, 140, 1);
}

}  // namespace
}  // namespace editor_test
