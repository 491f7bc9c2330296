#include "framework/shell/widget.h"

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"

namespace Loom {

Widget::~Widget() {
  if (mParent) mParent->RemoveWidget(this);
}

void Widget::Update() {
  EnsureActivated();
  ++mUpdateCount;
}

void Widget::EnsureActivated() {
  if (!mActivated) {
    mActivated = true;
    Activate();
  }
  for (Widget* child : mChildren) child->Activate();
}

void Widget::EnsureDeactivated() {
  if (mActivated) {
    mActivated = false;
    Deactivate();
  }
  for (Widget* child : mChildren) child->Deactivate();
}

void Widget::SetVisible(bool visible) {
  if (visible == mVisible) return;
  mVisible = visible;
  if (visible) MarkDirty();
  else MarkDirtyDeep();
  if (mManager) mManager->RefreshMouseOver();
}

void Widget::Resize(int x, int y, int width, int height) {
  if (x == mX && y == mY && width == mWidth && height == mHeight) return;
  MarkDirtyDeep();
  mX = x;
  mY = y;
  mWidth = width;
  mHeight = height;
  MarkDirty();
  if (mManager) mManager->RefreshMouseOver();
}

void Widget::SetDisabled(bool disabled) {
  if (disabled == mDisabled) return;
  mDisabled = disabled;
  if (disabled && mManager) mManager->ForgetWidget(this);
  MarkDirty();
  if (!disabled && mManager) {
    // The manager's last mouse position is in its own coordinates: the widget's parent's only
    // for a top-level widget, so compare in absolute terms.
    const POINT at = GetAbsolutePosition();
    const int x = mManager->mLastMouseX;
    const int y = mManager->mLastMouseY;
    if (x >= at.x && y >= at.y && x < at.x + mWidth && y < at.y + mHeight) mManager->MouseMoveTo(x, y);
  }
}

void Widget::ShowHandCursor(bool on) {
  if (mManager && mManager->GetApp()) mManager->GetApp()->SetCursorKind(on ? 1 : 0);
}

void Widget::KeyDown(int key) {
  if (key != 9 || !mManager) return;
  Widget* target = mManager->mKeyDown[16] ? mTabPrev : mTabNext;
  if (target) mManager->SetFocus(target);
}

namespace {

void ButtonOf(int clickCount, int* button, int* count) {
  if (clickCount == 3) {
    *button = 2;
    *count = 1;
  } else if (clickCount < 0) {
    *button = 1;
    *count = -clickCount;
  } else {
    *button = 0;
    *count = clickCount;
  }
}

}  // namespace

void Widget::MouseDown(int x, int y, int clickCount) {
  int button;
  int count;
  ButtonOf(clickCount, &button, &count);
  MouseDownButton(x, y, button, count);
}

void Widget::MouseUp(int x, int y, int clickCount) {
  MouseUpXY(x, y);
  int button;
  int count;
  ButtonOf(clickCount, &button, &count);
  MouseUpButton(x, y, button, count);
}

bool Widget::Contains(int x, int y) const { return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight; }

RECT Widget::GetInnerRect() const {
  return RECT{mX + mInsetLeft, mY + mInsetTop, mX + mWidth - mInsetRight, mY + mHeight - mInsetBottom};
}

}  // namespace Loom
