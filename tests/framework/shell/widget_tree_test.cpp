// The widget tree: z-order insertion, walks that survive removal, dirty marking and the hit test.
#include <map>

#include "widget_fixture.h"

namespace app_test {
namespace {

// Each row builds a small tree from nothing, may apply one call to it, and compares the names from
// Order, which run from the bottom widget to the top one.
TEST_F(WidgetTest, ZOrderInsertionFollowsTheTable) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, int>> added;  // name, z-order
    // Rows that test adding alone leave this null.
    std::function<void(std::map<std::string, NamedWidget*>&, Loom::WidgetManager&)> then;
    const char* order;
  };
  const Row rows[] = {
      {"equal z-orders keep the order of adding", {{"a", 0}, {"b", 0}, {"c", 0}}, nullptr, "a b c"},
      {"a lower z-order added last ends below", {{"a", 0}, {"b", 0}, {"low", -1}}, nullptr, "low a b"},
      {"groups sort, each in adding order", {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 0}}, nullptr, "b d a c"},
      {"to the back of its own group only", {{"a", 0}, {"b", 1}, {"c", 1}},
       [](auto& w, auto& m) { m.BringToBack(w["c"]); }, "a c b"},
      {"to the front", {{"a", 0}, {"b", 0}, {"c", 0}}, [](auto& w, auto& m) { m.BringToFront(w["a"]); }, "b c a"},
      {"below a reference", {{"a", 0}, {"b", 0}, {"c", 0}}, [](auto& w, auto& m) { m.PlaceBelow(w["c"], w["a"]); },
       "c a b"},
      {"above a reference", {{"a", 0}, {"b", 0}, {"c", 0}}, [](auto& w, auto& m) { m.PlaceAbove(w["a"], w["b"]); },
       "b a c"},
      {"above the last one", {{"a", 0}, {"b", 0}, {"c", 0}}, [](auto& w, auto& m) { m.PlaceAbove(w["a"], w["c"]); },
       "b c a"},
      {"the z-order wins over the reference", {{"a", 0}, {"b", 0}, {"x", 2}},
       [](auto& w, auto& m) { m.PlaceBelow(w["x"], w["a"]); }, "a b x"},
      {"a stranger is left alone", {{"a", 0}, {"b", 0}},
       [](auto& w, auto& m) {
         // This widget has no place in the manager, so both calls must leave "a b" as it was.
         static NamedWidget stranger("s", 0, 0, 1, 1);
         m.BringToFront(&stranger);
         m.RemoveWidget(&stranger);
       },
       "a b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // With the first flag false the widgets are detached but not destroyed. They leave the manager
    // before the fixture's own list is cleared, so the tree holds no pointers from the row before.
    manager.RemoveAllWidgets(false, true);
    owned.clear();
    std::map<std::string, NamedWidget*> byName;
    for (const auto& [name, z] : row.added) byName[name] = Add(name, 0, 0, 10, 10, z);
    // Calling an empty std::function throws, so rows without a step must skip it.
    if (row.then) row.then(byName, manager);
    EXPECT_EQ(Order(manager), row.order);
  }
}

// A widget removes itself or a sibling from inside its own update. A sibling that is still to come
// drops out of the walk (a removes b: a, c), while one already updated changes nothing (b removes
// a: a, b, c).
TEST_F(WidgetTest, RemovalDuringUpdateSkipsNothingElse) {
  struct Row {
    const char* remover;
    const char* removed;
    CallLog updated;
  };
  const Row rows[] = {
      {"a", "a", {"a.Update", "b.Update", "c.Update"}},
      {"a", "b", {"a.Update", "c.Update"}},
      {"b", "a", {"a.Update", "b.Update", "c.Update"}},
      {"b", "c", {"a.Update", "b.Update"}},
      {"c", "c", {"a.Update", "b.Update", "c.Update"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.remover) + " removes " + row.removed);
    manager.RemoveAllWidgets(false, true);
    owned.clear();
    std::map<std::string, NamedWidget*> w{{"a", Add("a", 0, 0, 10, 10)}, {"b", Add("b", 0, 0, 10, 10)},
                                          {"c", Add("c", 0, 0, 10, 10)}};
    // The callback takes a copy of this pointer, as it stays on the widget after the map has gone
    // out of scope.
    NamedWidget* removed = w[row.removed];
    w[row.remover]->onUpdate = [this, removed] { manager.RemoveWidget(removed); };
    // Drops whatever was logged during set-up, so the comparison sees the update walk alone.
    calls().clear();
    manager.RunUpdate();
    EXPECT_EQ(calls(), row.updated);
    EXPECT_FALSE(manager.HasWidget(removed));
    EXPECT_EQ(removed->GetManager(), nullptr);
  }
}

TEST_F(WidgetTest, AWidgetIsUpdatedOncePerManagerUpdateAndHiddenOnesToo) {
  NamedWidget* parent = Add("p", 0, 0, 100, 100);
  NamedWidget* child = Add("c", 0, 0, 10, 10, 0, parent);
  child->SetVisible(false);
  calls().clear();
  manager.RunUpdate();
  Loom::TreeFlags again{0x3D, 0x3D, true};
  manager.UpdateTree(again);  // a second walk within the same manager update
  // One entry each, parent first: hiding the child does not stop its updates, and the second walk
  // adds nothing.
  EXPECT_EQ(calls(), (CallLog{"p.Update", "c.Update"}));
  EXPECT_TRUE(parent->mActivated);
}

TEST_F(WidgetTest, DirtyMarkingReachesOverlapsAboveAndCoveringWidgetsBelow) {
  NamedWidget* base = Add("base", 0, 0, 800, 600);
  NamedWidget* glass = Add("glass", 50, 50, 400, 400);
  NamedWidget* mid = Add("mid", 100, 100, 200, 200);
  NamedWidget* top = Add("top", 150, 150, 100, 100);
  NamedWidget* far = Add("far", 600, 400, 50, 50);
  // Lets the downward marking pass through glass instead of ending there.
  glass->mHasTransparencies = true;
  const auto dirty = [&] {
    std::string out;
    for (NamedWidget* w : {base, glass, mid, top, far})
      if (w->IsDirty()) out += (out.empty() ? "" : " ") + w->name;
    return out;
  };

  ClearDirty();
  mid->MarkDirty();
  // The rectangle of mid spans 100 to 300 both ways and that of top 150 to 250, so top is redrawn
  // over it. Glass and base lie under an opaque widget and stay clean.
  EXPECT_EQ(dirty(), "mid top");
  EXPECT_TRUE(manager.IsDirty());

  // With alpha, what lies under it is redrawn too, down to the first widget that covers it
  // without transparencies; that one takes along whatever overlaps it above.
  ClearDirty();
  mid->mHasAlpha = true;
  mid->MarkDirty();
  // Far does not touch mid; it is marked because base, where the downward walk ends, is redrawn
  // beneath it.
  EXPECT_EQ(dirty(), "base glass mid top far");

  // Hidden widgets take no part.
  ClearDirty();
  top->SetVisible(false);
  // Clears again, so that marks left by hiding top cannot mix with those from mid.
  ClearDirty();
  mid->mHasAlpha = false;
  mid->MarkDirty();
  EXPECT_EQ(dirty(), "mid");

  // Removing a widget marks the area it covered.
  ClearDirty();
  manager.RemoveWidget(top);
  // Top is visible and would overlap mid, but it is out of the tree and so must not show up in the
  // last check.
  top->SetVisible(true);
  ClearDirty();
  manager.RemoveWidget(mid);
  // Mid is opaque here, and marking it would leave base and glass alone. Removing it uncovers
  // them, and base again takes far along.
  EXPECT_EQ(dirty(), "base glass mid far");
}

// Child positions are relative to the panel at 100,100: inner covers 110 to 160 both ways, and
// outside starts at 400,100.
TEST_F(WidgetTest, HitTestHonoursVisibilityMasksAndMouseVisibility) {
  NamedWidget* panel = Add("panel", 100, 100, 200, 200);
  NamedWidget* inner = Add("inner", 10, 10, 50, 50, 0, panel);
  NamedWidget* outside = Add("outside", 300, 0, 20, 20, 0, panel);  // beyond the panel's own rectangle
  const auto hit = [&](int x, int y) {
    const Loom::Widget* w = manager.FindWidgetAt(x, y, 0x3D, nullptr, nullptr, nullptr);
    return w ? static_cast<const NamedWidget*>(w)->name : std::string("-");
  };
  EXPECT_EQ(hit(115, 115), "inner");
  EXPECT_EQ(hit(200, 200), "panel");
  EXPECT_EQ(hit(405, 105), "outside");  // a child is found outside its parent
  EXPECT_EQ(hit(50, 50), "-");

  // This flag concerns the panel alone; its child is still hit.
  panel->mMouseVisible = false;
  EXPECT_EQ(hit(115, 115), "inner");
  EXPECT_EQ(hit(200, 200), "-");
  panel->mMouseVisible = true;

  // Unlike the flag above, a removed mask bit also reaches the children, so neither inner nor the
  // panel behind it is found.
  panel->mMasks.remove = Loom::kWidgetAllowMouse;
  EXPECT_EQ(hit(115, 115), "-");
  panel->mMasks.remove = 0;

  panel->SetVisible(false);
  EXPECT_EQ(hit(115, 115), "-");
  EXPECT_EQ(hit(405, 105), "-");
  panel->SetVisible(true);

  // The point at 110 is 10 into the panel and falls in the inset; 125 is 25 in and hits. The local
  // result counts from the panel's edge, not from the inset: 125 - 100 = 25 and 250 - 100 = 150.
  panel->mInsetLeft = 20;
  int lx = 0;
  int ly = 0;
  EXPECT_EQ(manager.FindWidgetAt(110, 250, 0x3D, nullptr, &lx, &ly), nullptr);
  EXPECT_EQ(manager.FindWidgetAt(125, 250, 0x3D, nullptr, &lx, &ly), panel);
  EXPECT_EQ(lx, 25);
  EXPECT_EQ(ly, 150);
  (void)inner;
  (void)outside;
}

TEST_F(WidgetTest, RemoveAllWidgetsDestroysTheSubtreeChildFirstOut) {
  struct Noisy : NamedWidget {
    using NamedWidget::NamedWidget;
    // A destructor's body runs before those of its bases, so "~a1" ahead of "~a" proves the child
    // was gone before its parent began to be destroyed.
    ~Noisy() override { calls().push_back("~" + name); }
  };
  auto* a = new Noisy("a", 0, 0, 10, 10);
  auto* a1 = new Noisy("a1", 0, 0, 5, 5);
  a->AddWidget(a1);
  manager.AddWidget(a);
  manager.AddWidget(new Noisy("b", 0, 0, 10, 10));
  calls().clear();
  manager.RemoveAllWidgets(true, true);
  EXPECT_EQ(calls(), (CallLog{"~a1", "~a", "~b"}));
  EXPECT_TRUE(manager.GetChildren().empty());
}

TEST_F(WidgetTest, AWidgetDestroyedWhileAttachedLeavesTheTree) {
  auto* w = new NamedWidget("w", 0, 0, 10, 10);
  manager.AddWidget(w);
  // The point lies inside w, so the manager now refers to it as the widget under the mouse as well
  // as a child, and next as the focus. Deleting it must clear all three, or dangling pointers
  // remain.
  manager.MouseMove(5, 5);
  manager.SetFocus(w);
  delete w;
  EXPECT_TRUE(manager.GetChildren().empty());
  EXPECT_EQ(manager.GetOverWidget(), nullptr);
  EXPECT_EQ(manager.GetFocusWidget(), nullptr);
}

}  // namespace
}  // namespace app_test
