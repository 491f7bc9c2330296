// Editing through the overlay while edit mode is on: drags, keyboard moves and alignment, undo
// and redo, the wheel, picking holders for the property window, and what listeners are told.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/quern/loom/properties/properties.h"
#include "tests/quern/loom/editor/editor_fixture.h"

namespace editor_test {
namespace {

using Steps = std::vector<std::pair<int, int>>;

// Every test starts in edit mode with an empty window call log, so the calls compared later are
// the test's own.
class EditingTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor.enter();
    window.calls.clear();
  }
  Steps undo() const { return offsets(editor.overlay()->undo_steps()); }
  Steps redo() const { return offsets(editor.overlay()->redo_steps()); }
  // Keeps the order of the list, with the newest step last, but drops the set of holders in each
  // step. Tests that care who moved read the step lists directly.
  static Steps offsets(const std::list<ql::MoveStep>& steps) {
    Steps out;
    for (const ql::MoveStep& s : steps) out.emplace_back(s.dx, s.dy);
    return out;
  }
  // Sends a character rather than a key press. Character 26 undoes, or redoes while Shift is held.
  void type(wchar_t c) { widgets().KeyChar(c); }
};

// The press lands inside the holder, and the drag offset (30, -10) is applied to its position: 80
// + 30 and 80 - 10. The step holds that offset, so undo subtracts it and redo adds it again.
TEST_F(EditingTest, ADragMovesTheHolderAndRecordsOneStepThatUndoesAndRedoes) {
  ql::RectanglePropertyHolder* h = add("screens/menu/play", Point{80, 80}, Size{60, 40});
  left_drag({100, 100}, {130, 90});
  EXPECT_EQ(h->position(), (Point{110, 70}));
  EXPECT_EQ(undo(), (Steps{{30, -10}}));
  EXPECT_EQ(overlay().grabbed(), nullptr);
  // No step stays pending after the release: the finished drag has moved to the undo list.
  EXPECT_EQ(overlay().pending(), nullptr);

  type(26);
  EXPECT_EQ(h->position(), (Point{80, 80}));
  EXPECT_EQ(redo(), (Steps{{30, -10}}));
  // Key 16 is Shift. It has to be down while the character arrives, and a redone step goes back
  // from the redo list to the undo list.
  hold(16, true);
  type(26);
  hold(16, false);
  EXPECT_EQ(h->position(), (Point{110, 70}));
  EXPECT_EQ(undo(), (Steps{{30, -10}}));
  EXPECT_TRUE(redo().empty());

  // A click without movement records nothing.
  left_drag({120, 80}, {120, 80});
  // The one step left is the redone drag. The click was at a point the holder covers after the
  // redo, so it did press on the holder.
  EXPECT_EQ(undo().size(), 1u);
}

// Of the 60 pixels the mouse travels, the 40 made with Shift held do not count: 10 before and 10
// after give 20. If the step recorded the mouse's path instead, undo would put the holder at -40.
TEST_F(EditingTest, ShiftDuringADragRecordsOnlyWhatTheHolderMoved) {
  ql::RectanglePropertyHolder* h = add("h", Point{0, 0}, Size{300, 300});
  widgets().MouseMove(100, 100);
  widgets().MouseDown(100, 100, 1);
  widgets().MouseMove(110, 100);
  hold(16, true);
  widgets().MouseMove(150, 100);  // moves the anchor only
  hold(16, false);
  widgets().MouseMove(160, 100);
  widgets().MouseUp(160, 100, 1);
  EXPECT_EQ(h->position(), (Point{20, 0}));
  EXPECT_EQ(undo(), (Steps{{20, 0}}));
  type(26);
  EXPECT_EQ(h->position(), (Point{0, 0}));
}

TEST_F(EditingTest, ShiftArrowsMoveTheSelectionOneStepPerReleaseAndAShiftPressGrabsNothing) {
  ql::RectanglePropertyHolder* a = add("a", Point{100, 100}, Size{20, 20});
  ql::RectanglePropertyHolder* b = add("b", Point{200, 100}, Size{20, 20});
  select({a, b});
  hold(16, true);
  // The keyboard's repeat: three downs, one up.
  widgets().KeyDown(37);
  widgets().KeyDown(37);
  widgets().KeyDown(37);
  widgets().KeyUp(37);
  // Each key down moves by one pixel at once, but the three moves gather in one pending step that
  // only the key up records, as (-3, 0).
  EXPECT_EQ(a->position(), (Point{97, 100}));
  EXPECT_EQ(b->position(), (Point{197, 100}));
  EXPECT_EQ(undo(), (Steps{{-3, 0}}));
  press(37);
  press(37);
  press(37);
  // Each press has its own release, so three presses add three separate steps.
  EXPECT_EQ(undo(), (Steps{{-3, 0}, {-1, 0}, {-1, 0}, {-1, 0}}));
  EXPECT_EQ(editor.overlay()->undo_steps().back().holders.size(), 2u);

  // With Shift held a left press keeps the holder under it; the drag moves the selection.
  widgets().MouseMove(100, 105);
  // The selection now starts at x 94 and 194, so this point lies on a. The drag of (2, 4) takes
  // both holders to x 96 and 196, and y 104.
  widgets().MouseDown(100, 105, 1);
  EXPECT_EQ(overlay().grabbed(), nullptr);
  widgets().MouseMove(102, 109);
  widgets().MouseUp(102, 109, 1);
  EXPECT_EQ(a->position(), (Point{96, 104}));
  EXPECT_EQ(b->position(), (Point{196, 104}));
  hold(16, false);  // any key release ends the open step
  EXPECT_EQ(undo().back(), std::make_pair(2, 4));
}

// The first selected holder is the reference and stays put. Key 39 lines up right edges: r ends at
// 200, so t1 goes to 200 - 30 = 170 and t2 to 200 - 60 = 140. Key 40 lines up bottom edges at 150,
// giving 150 - 10 = 140 and 150 - 80 = 70.
TEST_F(EditingTest, CtrlArrowsAlignToTheFirstSelectedWithoutAStep) {
  ql::RectanglePropertyHolder* r = add("r", Point{100, 100}, Size{100, 50});
  ql::RectanglePropertyHolder* t1 = add("t1", Point{10, 200}, Size{30, 10});
  ql::RectanglePropertyHolder* t2 = add("t2", Point{300, 5}, Size{60, 80});
  select({r, t1, t2});
  hold(17, true);
  widgets().KeyDown(39);
  EXPECT_EQ(r->position(), (Point{100, 100}));
  EXPECT_EQ(t1->position(), (Point{170, 200}));
  EXPECT_EQ(t2->position(), (Point{140, 5}));
  widgets().KeyDown(40);
  EXPECT_EQ(t1->position(), (Point{170, 140}));
  EXPECT_EQ(t2->position(), (Point{140, 70}));
  widgets().KeyUp(40);
  hold(17, false);
  // Alignment moves holders by different offsets, while a step has a single offset for its whole
  // set. These moves leave nothing to undo.
  EXPECT_TRUE(undo().empty());
  EXPECT_EQ(overlay().pending(), nullptr);
}

TEST_F(EditingTest, TheWheelCyclesThroughStackedHolders) {
  ql::RectanglePropertyHolder* a = add("a", Point{0, 0}, Size{100, 100});
  ql::RectanglePropertyHolder* b = add("b", Point{10, 10}, Size{100, 100});
  ql::RectanglePropertyHolder* c = add("c", Point{20, 20}, Size{100, 100});
  // Not under the cursor, so it must never turn up in the cycle.
  add("elsewhere", Point{300, 300}, Size{10, 10});
  widgets().MouseMove(50, 50);
  EXPECT_EQ(overlay().hovered(), c);
  std::vector<ql::RectanglePropertyHolderBase*> seen;
  for (int i = 0; i < 3; ++i) {
    widgets().MouseWheel(120);
    seen.push_back(overlay().hovered());
  }
  // The cycle starts from c, the last one added and so the topmost. Turning up goes down the stack
  // and wraps from a back to c; turning the other way from c wraps to a.
  EXPECT_EQ(seen, (std::vector<ql::RectanglePropertyHolderBase*>{b, a, c}));
  widgets().MouseWheel(-120);
  EXPECT_EQ(overlay().hovered(), a);
}

TEST_F(EditingTest, RightClicksPickHoldersForThePropertyWindow) {
  ql::RectanglePropertyHolder* a = add("a", Point{10, 10}, Size{50, 50});
  ql::RectanglePropertyHolder* b = add("b", Point{100, 10}, Size{50, 50});
  editor.add_listener(a, std::make_shared<CountingListener>(&told));
  editor.add_listener(b, std::make_shared<CountingListener>(&told));

  // A plain right click selects and opens the window at the screen point.
  right_click({20, 30});
  // The click at (20, 30) is reported shifted by (100, 50), since the property window is placed in
  // screen coordinates.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"select", "show_at 120,80"}));
  ASSERT_FALSE(window.last.empty());
  EXPECT_EQ(window.last.front(), a->properties());

  // Ctrl adds to the selection without opening the window.
  select({a});
  told.clear();
  window.calls.clear();
  hold(17, true);
  // Cleared a second time because the Ctrl press itself may be told to the listener of a.
  told.clear();
  right_click({110, 20});
  hold(17, false);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"add_to_selection"}));
  EXPECT_EQ(window.last.front(), b->properties());
  EXPECT_EQ(told, (std::vector<std::string>{"deselected a", "selected a"}));

  // Nothing under the click clears the selection; those selected before are told.
  select({a, b});
  told.clear();
  window.calls.clear();
  right_click({400, 400});
  EXPECT_EQ(window.calls, (std::vector<std::string>{"clear_selection"}));
  // The notices come in two passes: all the deselections first, then all the selections, not in
  // pairs per holder.
  EXPECT_EQ(told, (std::vector<std::string>{"deselected a", "deselected b", "selected a", "selected b"}));
}

TEST_F(EditingTest, ListenersHearKeysOfSelectedHoldersAndTheModifierStateOfAll) {
  ql::RectanglePropertyHolder* a = add("a", Point{10, 10}, Size{50, 50});
  ql::RectanglePropertyHolder* b = add("b", Point{100, 10}, Size{50, 50});
  auto la = std::make_shared<CountingListener>(&told);
  auto lb = std::make_shared<CountingListener>(&told);
  editor.add_listener(a, la);
  // If the repeated add were kept, each key line expected at the end would appear twice.
  editor.add_listener(a, la);  // once per holder
  editor.add_listener(b, lb);
  select({a});
  hold(17, true);
  EXPECT_TRUE(la->ctrl_down());
  // b is not selected, yet its listener follows the modifiers. Only ordinary keys and characters
  // are limited to selected holders.
  EXPECT_TRUE(lb->ctrl_down());
  // A listener added while Ctrl is held starts with it.
  auto late = std::make_shared<CountingListener>(&told);
  editor.add_listener(b, late);
  EXPECT_TRUE(late->ctrl_down());
  hold(17, false);
  EXPECT_FALSE(lb->ctrl_down());
  hold(16, true);
  EXPECT_TRUE(lb->shift_down());
  hold(16, false);
  told.clear();
  widgets().KeyDown(65);
  type(L'a');
  EXPECT_EQ(told, (std::vector<std::string>{"key_down 65 a", "char 97 a"}));
}

TEST_F(EditingTest, UndoAndRedoSkipHoldersThatAreGone) {
  ql::RectanglePropertyHolder* a = add("a", Point{100, 100}, Size{20, 20});
  ql::RectanglePropertyHolder* b = add("b", Point{200, 100}, Size{20, 20});
  select({a, b});
  hold(16, true);
  press(39);
  // Shift must be up before character 26 is sent, or it would redo instead of undo.
  hold(16, false);
  EXPECT_EQ(undo(), (Steps{{1, 0}}));
  // The fixture owns the holders, so erasing the entry destroys b. The pointer is only compared
  // while searching and must not be used afterwards, so the selection is set again without it.
  holders.erase(std::find_if(holders.begin(), holders.end(), [b](const auto& h) { return h.get() == b; }));
  select({a});
  type(26);
  EXPECT_EQ(a->position(), (Point{100, 100}));
  ASSERT_EQ(editor.overlay()->redo_steps().size(), 1u);
  // The step survives with a alone, because a destroyed holder is taken out of it.
  EXPECT_EQ(editor.overlay()->redo_steps().back().holders.size(), 1u);
}

}  // namespace
}  // namespace editor_test
