#pragma once
// The node of the framework's widget tree: children in ascending z-order, a rectangle, flag
// masks and dirty marking, and the walks the widget manager starts (update, fractional update,
// draw and hit test). Children are not owned.
#include <list>

#include "win32/base.h"

namespace Loom {

class Graphics;
class Widget;
class WidgetManager;

// Widget flag bits.
enum WidgetFlag : int {
  kWidgetUpdate = 0x01,
  kWidgetMarkDirty = 0x02,
  kWidgetDraw = 0x04,
  kWidgetClip = 0x08,
  kWidgetAllowMouse = 0x10,
  kWidgetAllowFocus = 0x20,
};

struct FlagMasks {
  int add = 0;
  int remove = 0;

  int Apply(int flags) const { return (flags | add) & ~remove; }
};

// Handed down every walk. Nodes at or after the modal widget use the flags above, the others
// the flags below.
struct TreeFlags {
  int above = 0;
  int below = 0;
  bool passedModal = false;

  int InForce() const { return passedModal ? above : below; }
};

class WidgetContainer {
public:
  WidgetContainer() = default;
  WidgetContainer(const WidgetContainer&) = delete;
  WidgetContainer& operator=(const WidgetContainer&) = delete;
  virtual ~WidgetContainer();

  virtual RECT GetRect() const;  // left, top, right, bottom in the parent's coordinates
  virtual bool Intersects(const WidgetContainer& other) const;
  virtual void AddWidget(Widget* widget);
  virtual void RemoveWidget(Widget* widget);
  virtual bool HasWidget(const Widget* widget) const;
  virtual void ForgetWidget(Widget* widget) {}
  virtual void RemoveAllWidgets(bool destroy, bool recursive);
  virtual void SetFocus(Widget* widget) {}
  virtual bool PrecedesInTree(const Widget* a, const Widget* b) const;
  virtual void MarkTreeDirty();
  virtual void BringToFront(Widget* widget);
  virtual void BringToBack(Widget* widget);
  virtual void PlaceBelow(Widget* widget, Widget* reference);
  virtual void PlaceAbove(Widget* widget, Widget* reference);
  virtual POINT GetAbsolutePosition() const;
  virtual void MarkChildDirty(Widget* child);
  virtual void MarkDirty();
  virtual void MarkChildDirtyDeep(Widget* child);
  virtual void MarkDirtyDeep();
  virtual void OnAttached(WidgetManager* manager);
  virtual void OnDetached(WidgetManager* manager);
  virtual void Update() { ++mUpdateCount; }
  virtual void UpdateTree(TreeFlags& flags);
  virtual void UpdateFraction(float fraction) {}
  virtual void UpdateFractionTree(TreeFlags& flags, float fraction);
  virtual void Draw(Graphics* g) {}
  // Draws this node and its visible children, each through a copy of g at its position.
  virtual void DrawTree(TreeFlags& flags, Graphics* g);
  virtual void SystemColorsChangedTree();
  virtual void OnSystemColorsChanged() {}

  // The hit test in this node's coordinates; local x and y (when given) receive the hit's own.
  Widget* FindWidgetAt(int x, int y, int flags, bool* found, int* localX, int* localY);

  const std::list<Widget*>& GetChildren() const { return mChildren; }
  WidgetManager* GetManager() const { return mManager; }
  // Adding and removing set it; this is for drawing a tree that lies outside every manager.
  void SetManager(WidgetManager* manager) { mManager = manager; }
  WidgetContainer* GetParent() const { return mParent; }
  bool IsDirty() const { return mDirty; }
  // The flag bits this node adds to and removes from what its parent hands down.
  FlagMasks& GetFlagMasks() { return mMasks; }

  int mX = 0;
  int mY = 0;
  int mWidth = 0;
  int mHeight = 0;
  bool mHasAlpha = false;
  bool mClip = true;
  FlagMasks mMasks;
  // Read when the node is inserted or moved; changing it later does not reorder the list.
  int mZOrder = 0;
  bool mDirty = false;
  int mUpdateCount = 0;
  int mLastUpdateCount = 0;

protected:
  friend class WidgetManager;
  using ChildList = std::list<Widget*>;

  // Inserts in z-order, scanning from the hint.
  void InsertByZOrder_(Widget* widget, ChildList::iterator hint);
  // Erases an entry; a walk standing on it moves on to the next one.
  void EraseChild_(ChildList::iterator at);
  ChildList::iterator Find_(const Widget* widget);
  void RemovalWalk_(Widget* widget);
  // Walks the children through the member iterator, so a child may leave during the walk.
  // Passing the modal widget switches to the flags above unless told not to.
  template <class Fn>
  void WalkChildren_(TreeFlags& flags, bool markModal, Fn fn);
  // Each visible child through a copy of g at its position; a child is activated on its first
  // drawing, its own children on every one.
  void DrawChildren_(TreeFlags& flags, Graphics* g, bool markModal);

  ChildList mChildren;
  WidgetManager* mManager = nullptr;
  WidgetContainer* mParent = nullptr;
  bool mIteratorMoved = false;
  ChildList::iterator mUpdateIterator = mChildren.end();
};

}  // namespace Loom
