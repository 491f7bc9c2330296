// Input routing of the widget manager, checked by call order: widget hooks first, then the
// input processor.
#include <algorithm>

#include "widget_fixture.h"

namespace app_test {
namespace {

TEST_F(WidgetTest, ADisabledWidgetOverAButtonBlocksTheClickButNotTheProcessor) {
  Add("button", 100, 100, 100, 40);
  // Added later, so it lies above the button, and 120,110 is inside both. Being disabled it hears
  // nothing, yet the press does not fall through to the button.
  NamedWidget* cover = Add("cover", 90, 90, 200, 100);
  cover->SetDisabled(true);
  calls().clear();
  manager.MouseDown(120, 110, 1);
  manager.MouseUp(120, 110, 1);
  EXPECT_EQ(calls(), (CallLog{"ip.MouseDown 120,110 1", "ip.MouseUp 120,110 1"}));
}

TEST_F(WidgetTest, TheDownWidgetHoldsTheMouseUntilTheLastButtonGoesUp) {
  NamedWidget* a = Add("a", 0, 0, 100, 100);
  Add("b", 200, 0, 100, 100);
  manager.MouseMove(10, 10);
  calls().clear();
  manager.MouseDown(10, 10, 1);
  manager.MouseMove(250, 20);  // a drag over b
  // Pressed over b but delivered to a, which has held the mouse since the first press. a stands at
  // 0,0 and so gets 250,20, while b, at 200,0, sees the same point as 50,20.
  manager.MouseDown(250, 20, -1);
  manager.MouseUp(250, 20, 1);
  // Button 1 is still down, so releasing button 0 does not free a.
  EXPECT_EQ(manager.GetDownWidget(), a);
  manager.MouseUp(250, 20, -1);
  EXPECT_EQ(manager.GetDownWidget(), nullptr);
  EXPECT_EQ(calls(), (CallLog{
                         "a.MouseDown 10,10 b0 x1", "ip.MouseDown 10,10 1",
                         "a.MouseDrag 250,20", "a.MouseLeave", "ip.MouseMove 250,20",
                         "b.MouseEnter", "b.MouseMove 50,20",      // over tracking of the press
                         "a.MouseDown 250,20 b1 x1", "ip.MouseDown 250,20 -1",
                         "a.MouseUp 250,20 b0 x1", "ip.MouseUp 250,20 1",
                         "a.MouseUp 250,20 b1 x1", "ip.MouseUp 250,20 -1",
                     }));
}

TEST_F(WidgetTest, CtrlTabReachesTheFocusWidgetOnlyAsAKeyDown) {
  NamedWidget* field = Add("field", 0, 0, 100, 20);
  manager.SetFocus(field);
  calls().clear();
  // Code 17 is Ctrl. While it is held, the character and the key-up of Tab are kept from the
  // processor as well as from the widget.
  manager.KeyDown(17);
  manager.KeyDown(9);
  manager.KeyChar(9);
  manager.KeyUp(9);
  EXPECT_EQ(calls(), (CallLog{"field.KeyDown 17", "ip.KeyDown 17", "field.KeyDown 9", "ip.KeyDown 9"}));
  // Without Ctrl the character and the key-up arrive.
  manager.KeyUp(17);
  calls().clear();
  manager.KeyChar(9);
  manager.KeyUp(9);
  EXPECT_EQ(calls(), (CallLog{"field.KeyChar 9", "ip.KeyChar 9", "field.KeyUp 9", "ip.KeyUp 9"}));
  // A key code beyond the table is delivered, not recorded.
  calls().clear();
  manager.KeyDown(300);
  EXPECT_EQ(calls(), (CallLog{"field.KeyDown 300", "ip.KeyDown 300"}));
}

TEST_F(WidgetTest, TabMovesTheFocusAlongItsLinksOnly) {
  NamedWidget* a = Add("a", 0, 0, 10, 10);
  NamedWidget* b = Add("b", 20, 0, 10, 10);
  a->mTabNext = b;
  b->mTabPrev = a;
  manager.SetFocus(a);
  manager.KeyDown(9);
  EXPECT_EQ(manager.GetFocusWidget(), b);
  manager.KeyDown(9);  // b has no next link
  EXPECT_EQ(manager.GetFocusWidget(), b);
  // Code 16 is Shift; holding it makes Tab follow mTabPrev instead of mTabNext.
  manager.KeyDown(16);
  manager.KeyDown(9);
  EXPECT_EQ(manager.GetFocusWidget(), a);
  EXPECT_TRUE(a->mHasFocus);
  EXPECT_FALSE(b->mHasFocus);
}

TEST_F(WidgetTest, AClickOutsideTheTopWidgetRemovesItFirst) {
  Add("under", 0, 0, 800, 600);
  NamedWidget* tip = new NamedWidget("tip", 100, 100, 50, 20);
  // Ownership is taken by hand because Add would also put tip into the tree, which SetTopWidget
  // has to do here.
  owned.emplace_back(tip);
  manager.SetTopWidget(tip);
  manager.MouseDown(110, 110, 1);
  manager.MouseUp(110, 110, 1);
  EXPECT_EQ(manager.GetTopWidget(), tip);
  EXPECT_TRUE(manager.HasWidget(tip));
  calls().clear();
  // 400,400 is outside the tip, which covers 100 to 150 by 100 to 120.
  manager.MouseDown(400, 400, 1);
  EXPECT_EQ(manager.GetTopWidget(), nullptr);
  EXPECT_FALSE(manager.HasWidget(tip));
  EXPECT_EQ(calls().back(), "ip.MouseDown 400,400 1");
  // Removing the tip does not use up the press; the widget beneath still receives it.
  EXPECT_NE(std::find(calls().begin(), calls().end(), "under.MouseDown 400,400 b0 x1"), calls().end());
}

TEST_F(WidgetTest, LosingTheFocusDeliversKeyUpsAndMouseUpAllReleasesTheButtons) {
  NamedWidget* w = Add("w", 0, 0, 100, 100);
  manager.SetFocus(w);
  manager.MouseDown(10, 10, 1);
  // A click count of 3 is a single press of button 2, so two buttons are now held.
  manager.MouseDown(10, 10, 3);
  manager.KeyDown('A');
  manager.KeyDown(17);
  calls().clear();
  manager.LostFocus();
  // The key-ups come in the order of the codes, 17 before 65, although 'A' was pressed first. Each
  // goes to the widget before it is told that the focus is lost.
  EXPECT_EQ(calls(), (CallLog{"w.KeyUp 17", "ip.KeyUp 17", "w.KeyUp 65", "ip.KeyUp 65", "w.LostFocus"}));
  // Losing the focus does not touch the mouse; the buttons stay held until MouseUpAll.
  EXPECT_EQ(manager.GetDownWidget(), w);
  calls().clear();
  manager.MouseUpAll();
  // Each held button gets its own release at the last known position, and the processor is not
  // told.
  EXPECT_EQ(calls(), (CallLog{"w.MouseUp 10,10 b0 x1", "w.MouseUp 10,10 b2 x1"}));
  EXPECT_EQ(manager.GetDownWidget(), nullptr);
  EXPECT_EQ(manager.mHeldButtons, 0);
  calls().clear();
  // The manager remembered which widget had the focus, so w gets it back without SetFocus.
  manager.GotFocus();
  EXPECT_EQ(calls(), (CallLog{"w.GotFocus"}));
}

TEST_F(WidgetTest, DisablingTheWidgetUnderTheMouseForgetsItAndEnablingFindsItAgain) {
  NamedWidget* w = Add("w", 0, 0, 100, 100);
  manager.MouseMove(50, 50);
  manager.SetFocus(w);
  manager.MouseDown(50, 50, -1);
  calls().clear();
  // Disabling ends everything the widget was engaged in: the mouse leaves, the held button is
  // released and the focus is taken, in that order.
  w->SetDisabled(true);
  EXPECT_EQ(calls(), (CallLog{"w.MouseLeave", "w.MouseUp 50,50 b1 x1", "w.LostFocus"}));
  EXPECT_EQ(manager.GetOverWidget(), nullptr);
  manager.MouseUp(50, 50, -1);
  calls().clear();
  // The widget under the last mouse position is looked up again, so w is entered without a new
  // MouseMove from the test.
  w->SetDisabled(false);
  EXPECT_EQ(manager.GetOverWidget(), w);
  EXPECT_EQ(calls(), (CallLog{"w.MouseEnter", "w.MouseMove 50,50"}));
}

TEST_F(WidgetTest, ModalRootsMaskWhatLiesBelowAndPopBackThroughRemovedRecords) {
  NamedWidget* page = Add("page", 0, 0, 800, 600);
  NamedWidget* dialog = Add("dialog", 100, 100, 200, 200);
  NamedWidget* inner = Add("inner", 300, 300, 100, 100);
  manager.SetFocus(page);
  manager.PushModalRoot(dialog);
  EXPECT_EQ(manager.GetFocusWidget(), nullptr);  // focus below the modal widget is taken
  calls().clear();
  manager.MouseDown(10, 10, 1);  // on the page, below the modal dialog
  manager.MouseUp(10, 10, 1);
  // The page is masked while the dialog is modal, but the processor still hears both operations.
  EXPECT_EQ(calls(), (CallLog{"ip.MouseDown 10,10 1", "ip.MouseUp 10,10 1"}));
  manager.MouseDown(150, 150, 1);
  EXPECT_EQ(manager.GetDownWidget(), dialog);
  manager.MouseUp(150, 150, 1);

  // A second modal level, after which the first one's widget leaves the tree.
  manager.PushModalRoot(inner);
  // dialog is no longer the modal widget, so its removal leaves inner in charge; the record made
  // when inner was pushed still names dialog.
  manager.RemoveWidget(dialog);
  manager.PopModalRoot(dialog);  // not on top: nothing
  EXPECT_EQ(manager.GetModalWidget(), inner);
  manager.PopModalRoot(inner);
  // The record that saved the removed dialog is discarded too; the page has its focus back.
  EXPECT_EQ(manager.GetModalWidget(), nullptr);
  EXPECT_EQ(manager.GetFocusWidget(), page);
  // The masks are gone as well: the page takes the press that was refused above.
  manager.MouseDown(10, 10, 1);
  EXPECT_EQ(manager.GetDownWidget(), page);
}

TEST_F(WidgetTest, MapMouseScalesAndClampsIntoTheVirtualRectangle) {
  Loom::WidgetManager fresh(nullptr);
  int x = 400;
  int y = 300;
  fresh.MapMouse(x, y);  // no transform yet
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  fresh.SetMouseTransform(Loom::ScreenRect{0, 0, 800, 600}, Loom::ScreenRect{100, 50, 400, 300});
  // The manager's width comes from the first rectangle, not from the one the mouse moves in.
  EXPECT_EQ(fresh.mWidth, 800);
  struct Row {
    int x, y, mx, my;
  };
  // The offset is removed, the result doubled (800/400 and 600/300), then clamped. 301,201 becomes
  // 201*2, 151*2 = 402,302. 0,0 would be negative and ends at 0,0, and 5000,5000 ends at the last
  // pixel, 799,599.
  for (const Row& r : {Row{100, 50, 0, 0}, Row{300, 200, 400, 300}, Row{301, 201, 402, 302}, Row{0, 0, 0, 0},
                       Row{5000, 5000, 799, 599}, Row{499, 349, 798, 598}}) {
    int mx = r.x;
    int my = r.y;
    fresh.MapMouse(mx, my);
    EXPECT_EQ(mx, r.mx) << r.x;
    EXPECT_EQ(my, r.my) << r.y;
  }
  // A letterboxed virtual rectangle widens the manager.
  fresh.SetMouseTransform(Loom::ScreenRect{10, 20, 800, 600}, Loom::ScreenRect{0, 0, 800, 600});
  // The offset counts on both sides: 800+2*10 = 820 wide and 600+2*20 = 640 high.
  EXPECT_EQ(fresh.mWidth, 820);
  EXPECT_EQ(fresh.mHeight, 640);
}

}  // namespace
}  // namespace app_test

namespace app_test {
namespace {

// The held-key table as the application layer's editor reads it (Shift 16, Ctrl 17).
TEST_F(WidgetTest, TheHeldKeyTableIsSetBeforeTheFocusWidgetHearsOfAKey) {
  // Reads the manager's table from inside the hooks, because only there can it be seen whether the
  // entry changed before or after the call.
  struct Probe : NamedWidget {
    using NamedWidget::NamedWidget;
    void KeyDown(int key) override { heldAtDown = key < 255 && mManager->mKeyDown[key]; }
    void KeyUp(int key) override { heldAtUp = key < 255 && mManager->mKeyDown[key]; }
    bool heldAtDown = false;
    // Starts as true, the opposite of the expected result, so a KeyUp that never arrives fails the
    // test.
    bool heldAtUp = true;
  };
  Probe probe("probe", 0, 0, 10, 10);
  manager.AddWidget(&probe);
  manager.SetFocus(&probe);
  // Points into the manager's own table, so later key events show through it without asking again.
  bool* keys = manager.GetKeyTable();
  manager.KeyDown(16);
  manager.KeyDown(17);
  EXPECT_TRUE(probe.heldAtDown);
  EXPECT_TRUE(keys[16] && keys[17]);
  manager.KeyUp(16);
  EXPECT_FALSE(probe.heldAtUp);
  EXPECT_FALSE(keys[16]);
  EXPECT_TRUE(keys[17]);
  manager.KeyUp(17);
  manager.KeyDown(300);  // outside the table: no entry, and nothing else changes
  // Counts all 255 entries, so a stray write for code 300 anywhere in the table would be noticed.
  EXPECT_EQ(std::count(keys, keys + 255, true), 0);
  // probe is a local and not in owned, so it must leave the tree before the test returns and
  // destroys it.
  manager.RemoveWidget(&probe);
}

}  // namespace
}  // namespace app_test
