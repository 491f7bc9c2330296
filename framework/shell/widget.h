#pragma once
// The base of every visible element of the widget tree: visibility, enabling, the input state
// the widget manager keeps (focus, over, down), hit-test insets, tab neighbours and the input
// hooks the manager calls. Mouse coordinates handed to the hooks are local to the widget.
#include "framework/shell/widget_container.h"

namespace Loom {

class Widget : public WidgetContainer {
public:
  Widget() = default;
  // A widget still in a tree takes itself out first.
  ~Widget() override;

  void Update() override;
  void EnsureActivated();
  void EnsureDeactivated();

  virtual void ZOrderChanged() {}
  virtual void SetVisible(bool visible);
  virtual void SetDisabled(bool disabled);
  virtual void ShowHandCursor(bool on);
  virtual void Resize(int x, int y, int width, int height);
  virtual void Move(int x, int y) { Resize(x, y, mWidth, mHeight); }
  virtual bool AcceptsFocus() { return mWantsFocus; }
  virtual void ForwardNotify(int a, int b) { Notify(a); }
  virtual void Notify(int a) {}
  virtual void GotFocus() { mHasFocus = true; }
  virtual void LostFocus() { mHasFocus = false; }
  virtual void KeyChar(wchar_t c) {}
  virtual void KeyDown(int key);
  virtual void KeyUp(int key) {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseMove(int x, int y) {}
  // Buttons: 0 left, 1 right, 2 middle.
  virtual void MouseDownButton(int x, int y, int button, int clickCount) {}
  virtual void MouseDown(int x, int y, int clickCount);
  virtual void MouseUpButton(int x, int y, int button, int clickCount) {}
  virtual void MouseUp(int x, int y, int clickCount);
  virtual void MouseUpXY(int x, int y) {}
  virtual void MouseDrag(int x, int y) {}
  virtual void MouseWheel(int delta) {}
  virtual bool HitTestPoint(int x, int y) { return true; }
  // In the parent's coordinates.
  virtual bool Contains(int x, int y) const;
  virtual RECT GetInnerRect() const;
  virtual void Activate() {}
  virtual void Deactivate() {}

  bool mVisible = true;
  bool mMouseVisible = true;
  bool mDisabled = false;
  bool mHasFocus = false;
  bool mIsDown = false;
  bool mIsOver = false;
  bool mHasTransparencies = false;
  int mInsetLeft = 0;
  int mInsetTop = 0;
  int mInsetRight = 0;
  int mInsetBottom = 0;
  bool mHandCursor = false;
  bool mWantsFocus = false;
  Widget* mTabPrev = nullptr;
  Widget* mTabNext = nullptr;
  bool mActivated = false;
};

}  // namespace Loom
