/*
 * Keeps the widget tree in z-order and runs the update, draw and hit-test walks over it. Adding
 * and removing keep parent and manager pointers in step with the child lists, and removal clears
 * the manager's references before a widget leaves. Dirty marking climbs to the root, where
 * overlapping siblings are marked too. Update and draw walks share one member iterator per node,
 * which erasing adjusts, and pass one TreeFlags object through the whole tree, so the order of
 * visits decides which flags apply.
 */
#include "framework/shell/widget_container.h"

#include <algorithm>
#include <iterator>

#include "framework/media/fader_effect.h"
#include "framework/media/graphics.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"

namespace Loom {

namespace {

// Applies a node's masks to both flag words for the node's own walk and puts the words back
// afterwards, also when an exception passes.
class MaskScope {
public:
  MaskScope(TreeFlags& flags, const FlagMasks& masks) : flags_(flags), above_(flags.above), below_(flags.below) {
    flags.above = masks.Apply(flags.above);
    flags.below = masks.Apply(flags.below);
  }
  // Leaves passedModal alone: once the modal widget has been met, nodes visited later must still
  // see it, even outside this subtree.
  ~MaskScope() {
    flags_.above = above_;
    flags_.below = below_;
  }
  MaskScope(const MaskScope&) = delete;
  MaskScope& operator=(const MaskScope&) = delete;

private:
  TreeFlags& flags_;
  int above_;
  int below_;
};

}  // namespace

WidgetContainer::~WidgetContainer() {
  // The children outlive their list; they must not reach back into it.
  for (Widget* child : mChildren) child->mParent = nullptr;
}

RECT WidgetContainer::GetRect() const { return RECT{mX, mY, mX + mWidth, mY + mHeight}; }

// Rectangles that merely touch do not intersect: one spanning x 0 to 10 and another starting at 10
// are apart.
bool WidgetContainer::Intersects(const WidgetContainer& other) const {
  return mX < other.mX + other.mWidth && other.mX < mX + mWidth && mY < other.mY + other.mHeight &&
         other.mY < mY + mHeight;
}

WidgetContainer::ChildList::iterator WidgetContainer::Find_(const Widget* widget) {
  return std::find(mChildren.begin(), mChildren.end(), widget);
}

bool WidgetContainer::HasWidget(const Widget* widget) const {
  return std::find(mChildren.begin(), mChildren.end(), widget) != mChildren.end();
}

// Z-order always wins; the hint only decides the place among equals. With z values 0, 1, 1, 2 and
// a new 1, a hint at the beginning puts it before both equals, a hint at the end puts it after
// both.
void WidgetContainer::InsertByZOrder_(Widget* widget, ChildList::iterator hint) {
  const int z = widget->mZOrder;
  ChildList::iterator it = hint;
  while (it != mChildren.end() && (*it)->mZOrder < z) ++it;
  if (it != mChildren.end() && (it == mChildren.begin() || (*it)->mZOrder == z)) {
    mChildren.insert(it, widget);
    return;
  }
  // The scan stopped at the end or at a higher z, so step back to the last entry not above the
  // widget and insert after it.
  ChildList::iterator p = it;
  while (p != mChildren.begin()) {
    --p;
    if ((*p)->mZOrder <= z) {
      mChildren.insert(std::next(p), widget);
      return;
    }
  }
  mChildren.push_front(widget);
}

void WidgetContainer::EraseChild_(ChildList::iterator at) {
  // The walk's iterator would dangle here. It takes the following entry instead, and the flag
  // tells WalkChildren_ not to advance again, which would skip a child.
  if (at == mUpdateIterator) {
    mUpdateIterator = mChildren.erase(at);
    mIteratorMoved = true;
    return;
  }
  mChildren.erase(at);
}

void WidgetContainer::AddWidget(Widget* widget) {
  if (HasWidget(widget)) return;
  // The end hint places a new child in front of those with equal z. The pointers are set before
  // OnAttached so that hooks can use them.
  InsertByZOrder_(widget, mChildren.end());
  widget->mManager = mManager;
  widget->mParent = this;
  if (mManager) {
    widget->OnAttached(mManager);
    widget->MarkDirtyDeep();
    mManager->RefreshMouseOver();
  }
  MarkDirty();
}

// Detaches a subtree, children before their parent. It runs while mParent is still set, because
// the dirty marking needs the way up. Without a manager there is nothing to undo.
void WidgetContainer::RemovalWalk_(Widget* widget) {
  WidgetManager* manager = widget->mManager;
  if (!manager) return;
  for (Widget* child : widget->mChildren) widget->RemovalWalk_(child);
  manager->ForgetWidget(widget);
  // Modal records remember widgets to return to; a removed one must not be among them.
  for (WidgetManager::ModalRecord& record : manager->mModalStack) {
    if (record.savedModal == widget) record.savedModal = nullptr;
    if (record.savedFocus == widget) record.savedFocus = nullptr;
  }
  widget->OnDetached(manager);
  // Passing the widget to itself amounts to its MarkDirtyDeep: the call climbs to the parent, then
  // stops because the widget still has one.
  widget->MarkChildDirtyDeep(widget);
  widget->mManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget) {
  ChildList::iterator at = Find_(widget);
  if (at == mChildren.end()) return;
  RemovalWalk_(widget);
  widget->mParent = nullptr;
  // Looked up afresh: hooks run by the walk may have reordered the list and left the first
  // iterator dangling.
  EraseChild_(Find_(widget));
}

void WidgetContainer::RemoveAllWidgets(bool destroy, bool recursive) {
  // Restarts from the front each time, so changes that removal hooks make to the list do no harm
  // to the loop.
  while (!mChildren.empty()) {
    Widget* widget = mChildren.front();
    RemoveWidget(widget);
    // Must precede the delete, since the grandchildren are reached through the widget's list. With
    // destroy but not recursive, they are left without a parent and are not deleted.
    if (recursive) widget->RemoveAllWidgets(destroy, recursive);
    if (destroy) delete widget;
  }
}

// Moves the widget to the front of its equals only; siblings with a higher mZOrder stay above it.
void WidgetContainer::BringToFront(Widget* widget) {
  ChildList::iterator at = Find_(widget);
  if (at == mChildren.end()) return;
  EraseChild_(at);
  InsertByZOrder_(widget, mChildren.end());
  widget->ZOrderChanged();
}

void WidgetContainer::BringToBack(Widget* widget) {
  ChildList::iterator at = Find_(widget);
  if (at == mChildren.end()) return;
  EraseChild_(at);
  InsertByZOrder_(widget, mChildren.begin());
  widget->ZOrderChanged();
}

void WidgetContainer::PlaceBelow(Widget* widget, Widget* reference) {
  ChildList::iterator at = Find_(widget);
  if (at == mChildren.end()) return;
  EraseChild_(at);
  // With equal z the widget lands directly before the reference. A reference that is not a child
  // gives the end as hint, so the widget goes in front of its equals.
  InsertByZOrder_(widget, Find_(reference));
  widget->ZOrderChanged();
}

void WidgetContainer::PlaceAbove(Widget* widget, Widget* reference) {
  ChildList::iterator at = Find_(widget);
  if (at == mChildren.end()) return;
  EraseChild_(at);
  ChildList::iterator ref = Find_(reference);
  // The hint is the entry after the reference; the end has no successor and is passed as it is.
  InsertByZOrder_(widget, ref == mChildren.end() ? ref : std::next(ref));
  widget->ZOrderChanged();
}

namespace {

// Depth first, each child before its own children: 1 when a comes first, -1 when b does.
int FirstMet(const std::list<Widget*>& children, const Widget* a, const Widget* b) {
  for (const Widget* child : children) {
    if (child == a) return 1;
    if (child == b) return -1;
    if (const int met = FirstMet(child->GetChildren(), a, b)) return met;
  }
  return 0;
}

}  // namespace

// True when a is met first, which is also the drawing order, so a parent precedes its descendants.
// False when neither is in the tree.
bool WidgetContainer::PrecedesInTree(const Widget* a, const Widget* b) const { return FirstMet(mChildren, a, b) > 0; }

// Sums the offsets up to and including the root: a widget at (5, 5) in a parent at (100, 40) under
// a root at the origin gives (105, 45).
POINT WidgetContainer::GetAbsolutePosition() const {
  POINT p = {mX, mY};
  if (mParent) {
    const POINT q = mParent->GetAbsolutePosition();
    p.x += q.x;
    p.y += q.y;
  }
  return p;
}

void WidgetContainer::MarkDirty() {
  // The cast holds because only AddWidget sets a parent, and it takes a Widget.
  if (mParent) mParent->MarkChildDirty(static_cast<Widget*>(this));
  else mDirty = true;
}

void WidgetContainer::MarkDirtyDeep() {
  if (mParent) mParent->MarkChildDirtyDeep(static_cast<Widget*>(this));
  else mDirty = true;
}

void WidgetContainer::MarkChildDirty(Widget* child) {
  // Ends the recursion between overlapping siblings that mark one another.
  if (child->mDirty) return;
  MarkDirty();
  child->mDirty = true;
  // Only the root compares siblings; lower nodes have already passed the mark upwards.
  if (mParent) return;
  // Whatever lies behind shows through a child with alpha, so it has to be repainted as well.
  if (child->mHasAlpha) {
    MarkChildDirtyDeep(child);
    return;
  }
  ChildList::iterator at = Find_(child);
  if (at == mChildren.end()) return;
  // Later siblings are drawn over the child, so repainting it means repainting those that overlap
  // it.
  for (++at; at != mChildren.end(); ++at) {
    Widget* above = *at;
    if (above->mVisible && above->Intersects(*child)) MarkChildDirty(above);
  }
}

void WidgetContainer::MarkChildDirtyDeep(Widget* child) {
  MarkDirtyDeep();
  // Set before the sibling loops, so that marking which comes back to this child stops in
  // MarkChildDirty.
  child->mDirty = true;
  if (mParent) return;
  ChildList::iterator at = Find_(child);
  if (at == mChildren.end()) return;
  // The corners of the child's area within this node.
  const int left = std::max(child->mX, 0);
  const int top = std::max(child->mY, 0);
  // Clipped to the node, with inclusive corners: a child at x 90 with width 30 in a node 100 wide
  // gives 90 to 99, so a sibling filling the node counts as covering it.
  const int right = std::min(child->mX + child->mWidth, mWidth) - 1;
  const int bottom = std::min(child->mY + child->mHeight, mHeight) - 1;
  for (ChildList::iterator below = at; below != mChildren.begin();) {
    Widget* sibling = *--below;
    if (!sibling->mVisible) continue;
    // An opaque sibling that holds both corners hides everything further down, so the search ends
    // with it.
    if (!sibling->mHasAlpha && !sibling->mHasTransparencies && sibling->Contains(left, top) &&
        sibling->Contains(right, bottom)) {
      sibling->MarkDirty();
      break;
    }
    if (sibling->Intersects(*child)) MarkChildDirty(sibling);
  }
  for (ChildList::iterator above = at; above != mChildren.end(); ++above) {
    Widget* sibling = *above;
    if (sibling->mVisible && sibling->Intersects(*child)) MarkChildDirty(sibling);
  }
}

void WidgetContainer::MarkTreeDirty() {
  MarkDirty();
  for (Widget* child : mChildren) {
    // With the flag already set, the child's own MarkDirty returns at once in MarkChildDirty and
    // no sibling search starts.
    child->mDirty = true;
    child->MarkTreeDirty();
  }
}

// An override must call this version, or the descendants stay without a manager.
void WidgetContainer::OnAttached(WidgetManager* manager) {
  for (Widget* child : mChildren) {
    child->mManager = manager;
    child->OnAttached(manager);
  }
  MarkDirty();
}

// The manager is a parameter because RemovalWalk_ has already cleared the children's own pointers.
void WidgetContainer::OnDetached(WidgetManager* manager) {
  for (Widget* child : mChildren) {
    manager->ForgetWidget(child);
    child->OnDetached(manager);
    child->mManager = nullptr;
  }
  if (manager->mTopWidget == this) manager->mTopWidget = nullptr;
}

template <class Fn>
void WidgetContainer::WalkChildren_(TreeFlags& flags, bool markModal, Fn fn) {
  const Widget* modal = mManager ? mManager->mModalWidget : nullptr;
  for (mUpdateIterator = mChildren.begin(); mUpdateIterator != mChildren.end();) {
    mIteratorMoved = false;
    Widget* child = *mUpdateIterator;
    // Tested before the visit, so the modal widget itself already uses the flags above.
    if (markModal && child == modal) flags.passedModal = true;
    fn(child);
    if (!mIteratorMoved) ++mUpdateIterator;
  }
  // If a child's callback walked this same node again, the iterator now stands at the end; the
  // flag keeps the outer walk from stepping past it.
  mIteratorMoved = true;
}

void WidgetContainer::UpdateTree(TreeFlags& flags) {
  MaskScope scope(flags, mMasks);
  const int inForce = flags.InForce();
  if (inForce & kWidgetMarkDirty) MarkDirty();
  if (!mManager) return;
  // The count lets Update run once per manager update, even if the node is moved further along the
  // list and visited again.
  if ((inForce & kWidgetUpdate) && mManager->mUpdateCount != mLastUpdateCount) {
    mLastUpdateCount = mManager->mUpdateCount;
    Update();
  }
  WalkChildren_(flags, true, [&flags](Widget* child) { child->UpdateTree(flags); });
}

void WidgetContainer::UpdateFractionTree(TreeFlags& flags, float fraction) {
  MaskScope scope(flags, mMasks);
  if (flags.InForce() & kWidgetUpdate) UpdateFraction(fraction);
  WalkChildren_(flags, true, [&flags, fraction](Widget* child) { child->UpdateFractionTree(flags, fraction); });
}

void WidgetContainer::DrawChildren_(TreeFlags& flags, Graphics* g, bool markModal) {
  WalkChildren_(flags, markModal, [&flags, g](Widget* child) {
    if (!child->mVisible) return;
    // A copy per child keeps its translation and clip from reaching the next sibling.
    Graphics copy(*g);
    copy.Translate(child->mX, child->mY);
    if (!child->mActivated) {
      child->mActivated = true;
      child->Activate();
    }
    for (Widget* grandchild : child->GetChildren()) grandchild->Activate();
    child->DrawTree(flags, &copy);
    // Cleared last, so marks the child receives while drawing are dropped. The child must still
    // exist at this point.
    child->mDirty = false;
  });
}

void WidgetContainer::DrawTree(TreeFlags& flags, Graphics* g) {
  MaskScope scope(flags, mMasks);
  const int inForce = flags.InForce();
  if (mClip && (inForce & kWidgetClip)) g->SetClipRect(0, 0, mWidth, mHeight);
  WidgetsFaderEffect* fader = mManager ? mManager->mFaderEffect.get() : nullptr;
  Widget* target = mManager ? mManager->mFaderTarget : nullptr;
  Widget* self = dynamic_cast<Widget*>(this);
  // The effect is drawn when the walk reaches its target, before the target itself is handled
  // below.
  if (fader && fader->IsActive() && target && target == self && target->mVisible) {
    g->PushState();
    fader->Draw(g);
    g->PopState();
  }
  if (fader && fader->IsActive() && target && target->mVisible) {
    // Everything before the target in the walk goes into the fader's capture.
    if ((inForce & kWidgetDraw) && self) fader->DrawWidget(self);
  } else if (inForce & kWidgetDraw) {
    // Keeps state changes made by Draw from reaching the children; a leaf needs no such bracket.
    const bool bracket = !mChildren.empty();
    if (bracket) g->PushState();
    Draw(g);
    if (bracket) g->PopState();
  }
  DrawChildren_(flags, g, true);
}

void WidgetContainer::SystemColorsChangedTree() {
  OnSystemColorsChanged();
  for (Widget* child : mChildren) child->SystemColorsChangedTree();
}

Widget* WidgetContainer::FindWidgetAt(int x, int y, int flags, bool* found, int* localX, int* localY) {
  flags = mMasks.Apply(flags);
  bool passed = false;
  // Runs from front to back, the reverse of drawing, so the topmost hit wins. Children met after
  // the modal widget lie below it and get the manager's extra masks.
  for (ChildList::reverse_iterator it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
    Widget* child = *it;
    int childFlags = child->mMasks.Apply(flags);
    if (passed && mManager) childFlags = mManager->mBelowModalMasks.Apply(childFlags);
    if ((childFlags & kWidgetAllowMouse) && child->mVisible) {
      bool inner = false;
      // Descendants are tried before the child's own rectangle, so one reaching outside it can
      // still be hit. A point at x 120 becomes 20 inside a child at 100.
      if (Widget* hit = child->FindWidgetAt(x - child->mX, y - child->mY, childFlags, &inner, localX, localY)) {
        if (found) *found = true;
        return hit;
      }
      const RECT r = child->GetInnerRect();
      if (child->mMouseVisible && x >= r.left && y >= r.top && x < r.right && y < r.bottom) {
        if (found) *found = true;
        // When the widget refuses the point, the search goes on to the siblings behind it.
        if (child->HitTestPoint(x - child->mX, y - child->mY)) {
          if (localX) *localX = x - child->mX;
          if (localY) *localY = y - child->mY;
          return child;
        }
      }
    }
    if (mManager && child == mManager->mModalWidget) passed = true;
  }
  if (found) *found = false;
  return nullptr;
}

}  // namespace Loom
