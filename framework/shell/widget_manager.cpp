/*
 * Routes mouse, keyboard and focus events to single widgets of the tree and starts the tree's
 * update and draw passes. The mouse calls share the over widget, the down widget and the
 * held-button bits: a press captures its widget, drags and the release go there whatever lies
 * under the pointer, and releasing the last button ends the capture. Modal roots, focus changes
 * and forgotten widgets drop the part of this state that no longer applies and call the hooks that
 * end it.
 */
#include "framework/shell/widget_manager.h"

#include <algorithm>

#include "framework/media/fader_effect.h"
#include "framework/media/graphics.h"

namespace Loom {

namespace {

// The held-button bit of a click count: negative right, 3 middle, otherwise left.
int ButtonBit(int clickCount) {
  if (clickCount < 0) return 2;
  if (clickCount == 3) return 4;
  return 1;
}

}  // namespace

WidgetManager::WidgetManager(LoomAppBase* app) : mApp(app) { mManager = this; }

WidgetManager::~WidgetManager() {
  // The widgets outlive the manager: none may reach back into it.
  std::list<Widget*> pending(mChildren.begin(), mChildren.end());
  // Walks the tree breadth first. A widget's children are queued only while it still points here,
  // and its pointer is cleared before that, so a widget met twice is expanded once.
  while (!pending.empty()) {
    Widget* widget = pending.front();
    pending.pop_front();
    if (widget->mManager == this) {
      widget->mManager = nullptr;
      pending.insert(pending.end(), widget->GetChildren().begin(), widget->GetChildren().end());
    }
  }
}

// The root's size is the virtual rectangle plus its offset on both sides: x 80 and width 640 give
// mWidth 800.
void WidgetManager::SetMouseTransform(const ScreenRect& virtualRect, const ScreenRect& windowRect) {
  mWidth = virtualRect.width + 2 * virtualRect.x;
  mHeight = virtualRect.height + 2 * virtualRect.y;
  mVirtualRect = virtualRect;
  mWindowRect = windowRect;
}

// Converts window coordinates to virtual ones in place. With a window 1600 wide at x 100 and a
// virtual width of 800 at x 0, an x of 500 becomes 400 * 800 / 1600 = 200.
void WidgetManager::MapMouse(int& x, int& y) const {
  const ScreenRect& v = mVirtualRect;
  const ScreenRect& r = mWindowRect;
  // Before a window rectangle is known there is nothing to map into.
  if (r.width <= 0 || r.height <= 0 || v.width <= 0 || v.height <= 0) {
    x = 0;
    y = 0;
    return;
  }
  // The product is taken in 64 bits because an int could overflow before the division. The check
  // above keeps the divisors positive and the upper clamp bounds at 0 or more.
  x = static_cast<int>(static_cast<int64_t>(x - r.x) * v.width / r.width) + v.x;
  y = static_cast<int>(static_cast<int64_t>(y - r.y) * v.height / r.height) + v.y;
  x = std::clamp(x, 0, v.width - 1);
  y = std::clamp(y, 0, v.height - 1);
}

// The lost-focus masks come first and the modal masks work on their result. With no modal widget
// there is none to reach, so passedModal starts out true.
TreeFlags WidgetManager::StartingFlags_() const {
  TreeFlags flags;
  flags.above = mAppHasFocus ? mWidgetFlags : mLostFocusMasks.Apply(mWidgetFlags);
  flags.below = mBelowModalMasks.Apply(flags.above);
  flags.passedModal = mModalWidget == nullptr;
  return flags;
}

void WidgetManager::GetModalFlags(TreeFlags& flags) const { flags = StartingFlags_(); }

int WidgetManager::HitFlags_() const {
  return mAppHasFocus ? mWidgetFlags : mLostFocusMasks.Apply(mWidgetFlags);
}

Widget* WidgetManager::HitTest_(int x, int y, int* localX, int* localY) {
  Widget* hit = FindWidgetAt(x, y, HitFlags_(), nullptr, localX, localY);
  // A disabled widget gives no hit, and the search is not repeated for what lies beneath it, so it
  // still blocks the mouse.
  return hit && hit->mDisabled ? nullptr : hit;
}

bool WidgetManager::RunUpdate() {
  TreeFlags flags = StartingFlags_();
  if (mFaderEffect) mFaderEffect->Update();
  ++mUpdateCount;
  mLastUpdateCount = mUpdateCount;
  UpdateTree(flags);
  return mDirty;
}

bool WidgetManager::RunFractionalUpdate(float fraction) {
  TreeFlags flags = StartingFlags_();
  UpdateFractionTree(flags, fraction);
  return mDirty;
}

void WidgetManager::SetEditOverlay(Widget* target, std::shared_ptr<WidgetsFaderEffect> fader) {
  mFaderTarget = target;
  mFaderEffect = std::move(fader);
}

bool WidgetManager::RenderScreen() {
  // This object lives only for the call; DrawTopLevelWidgets resets mCurrentGraphics before it
  // returns, so the pointer does not outlast it.
  Graphics g(mScreenImage);
  mCurrentGraphics = &g;
  g.SetQuickScaling(false);
  g.SetBlendFlag(true);
  DrawTopLevelWidgets(&g);
  return true;
}

void WidgetManager::DrawTopLevelWidgets(Graphics* g) {
  mCurrentGraphics = g;
  TreeFlags flags = StartingFlags_();
  if (mFaderEffect) mFaderEffect->Activate();
  DrawChildren_(flags, g, false);
  mCurrentGraphics = nullptr;
}

// The over state is cleared before the hook runs, so code called from MouseLeave no longer finds
// this widget as the over widget.
void WidgetManager::Leave_(Widget* widget) {
  mOverWidget = nullptr;
  widget->mIsOver = false;
  widget->MouseLeave();
  if (widget->mHandCursor) widget->ShowHandCursor(false);
}

void WidgetManager::Enter_(Widget* widget) {
  mOverWidget = widget;
  widget->mIsOver = true;
  widget->MouseEnter();
  if (widget->mHandCursor) widget->ShowHandCursor(true);
}

// A widget newly under the pointer gets MouseEnter and then MouseMove even if the coordinates are
// the old ones. While the widget stays the same, MouseMove is sent only on a real change, so
// repeating the last position is silent unless the hit differs.
void WidgetManager::MouseMoveTo(int x, int y) {
  const bool moved = x != mLastMouseX || y != mLastMouseY;
  mLastMouseX = x;
  mLastMouseY = y;
  int localX = 0;
  int localY = 0;
  Widget* hit = HitTest_(x, y, &localX, &localY);
  if (hit != mOverWidget) {
    if (mOverWidget) Leave_(mOverWidget);
    if (hit) {
      Enter_(hit);
      hit->MouseMove(localX, localY);
    }
    return;
  }
  if (moved && hit) hit->MouseMove(localX, localY);
}

bool WidgetManager::MouseMove(int x, int y) {
  if (mHeldButtons) {
    // A drag.
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget && mOverWidget != mDownWidget) Leave_(mOverWidget);
    if (Widget* down = mDownWidget) {
      // The drag is given relative to the down widget and may lie outside it: a widget at (100,
      // 50) with the mouse at (90, 60) gets (-10, 10).
      const POINT at = down->GetAbsolutePosition();
      down->MouseDrag(x - at.x, y - at.y);
      // During a drag only the down widget can be the over widget; others are not entered until
      // the buttons are released.
      if (HitTest_(x, y, nullptr, nullptr) == down) {
        if (!mOverWidget) Enter_(down);
      } else if (mOverWidget) {
        Leave_(mOverWidget);
      }
    }
  } else {
    mMouseIn = true;
    MouseMoveTo(x, y);
  }
  if (mInputProcessor) mInputProcessor->MouseMove(x, y);
  return true;
}

bool WidgetManager::MouseDown(int x, int y, int clickCount) {
  const int bit = ButtonBit(clickCount);
  mPhysicalButtons |= bit;
  // Brings the over widget up to date first, so MouseEnter precedes the press.
  MouseMoveTo(x, y);
  if (mTopWidget && !mTopWidget->Contains(x, y)) {
    // A press outside the top widget dismisses it. The field is cleared before the removal, and
    // the hit test comes after it because the tree has changed.
    Widget* top = mTopWidget;
    mTopWidget = nullptr;
    RemoveWidget(top);
  }
  int localX = 0;
  int localY = 0;
  Widget* target = HitTest_(x, y, &localX, &localY);
  // A second button pressed while one is held goes to the widget that already has the capture, not
  // to the one under the pointer.
  if (mDownWidget) {
    target = mDownWidget;
    const POINT at = target->GetAbsolutePosition();
    localX = x - at.x;
    localY = y - at.y;
  }
  mHeldButtons |= bit;
  mDownWidget = target;
  if (target) {
    if (target->AcceptsFocus()) SetFocus(target);
    target->mIsDown = true;
    target->MouseDown(localX, localY, clickCount);
  }
  if (mInputProcessor) mInputProcessor->MouseDown(x, y, clickCount);
  return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCount) {
  const int bit = ButtonBit(clickCount);
  mPhysicalButtons &= ~bit;
  if (Widget* down = mDownWidget; down && (mHeldButtons & bit)) {
    mHeldButtons &= ~bit;
    // The capture ends before the hook runs, but only with the last button: held bits 1 and 2
    // become 2 after a left release, and the widget stays captured.
    if (!mHeldButtons) mDownWidget = nullptr;
    down->mIsDown = false;
    down->MouseUp(x - down->mX, y - down->mY, clickCount);
  } else {
    mHeldButtons &= ~bit;
  }
  // With the capture gone, this enters the widget now under the pointer.
  MouseMoveTo(x, y);
  if (mInputProcessor) mInputProcessor->MouseUp(x, y, clickCount);
  return true;
}

// Turns held-button bits back into click counts, the reverse of ButtonBit: a mask of 5 sends one
// MouseUp with 1 and one with 3.
void WidgetManager::SendMouseUps_(Widget* widget, int mask) {
  static const int kButtons[][2] = {{1, 1}, {2, -1}, {4, 3}};
  for (const auto& b : kButtons) {
    if (!(mask & b[0])) continue;
    widget->mIsDown = false;
    widget->MouseUp(mLastMouseX - widget->mX, mLastMouseY - widget->mY, b[1]);
  }
}

void WidgetManager::MouseUpAll() {
  if (!mDownWidget || !mHeldButtons) return;
  // The state is copied and reset before the hooks, so a nested call finds nothing held and
  // returns at once.
  Widget* down = mDownWidget;
  const int held = mHeldButtons;
  mHeldButtons = 0;
  mDownWidget = nullptr;
  SendMouseUps_(down, held);
}

bool WidgetManager::MouseWheel(int delta) {
  // The wheel follows the keyboard focus, not the pointer.
  if (mFocusWidget) mFocusWidget->MouseWheel(delta);
  if (mInputProcessor) mInputProcessor->MouseWheel(delta);
  return true;
}

bool WidgetManager::MouseHover(int x, int y) {
  if (mInputProcessor) mInputProcessor->MouseHover(x, y);
  return true;
}

bool WidgetManager::MouseLeave() {
  if (mInputProcessor) mInputProcessor->MouseLeave();
  return true;
}

bool WidgetManager::LeaveAll() {
  // Keeps RefreshMouseOver from entering a widget again at the last position; the next MouseMove
  // sets the flag back.
  mMouseIn = false;
  if (mOverWidget) Leave_(mOverWidget);
  return true;
}

void WidgetManager::RefreshMouseOver() {
  if (mDownWidget) {
    // While a widget holds the capture, a refresh can only take the over state away, never give it
    // to another widget.
    if (mOverWidget && HitTest_(mLastMouseX, mLastMouseY, nullptr, nullptr) != mDownWidget) Leave_(mOverWidget);
  } else if (mMouseIn) {
    MouseMoveTo(mLastMouseX, mLastMouseY);
  }
}

bool WidgetManager::KeyDown(int key) {
  // The table has 255 entries, so only keys 0 to 254 are recorded; other keys are still delivered.
  if (key >= 0 && key <= 254) mKeyDown[key] = true;
  if (mFocusWidget) mFocusWidget->KeyDown(key);
  if (mInputProcessor) mInputProcessor->KeyDown(key);
  return true;
}

void WidgetManager::DeliverKeyUp_(int key) {
  // Key 9 released while key 17 is down reaches neither the focus widget nor the processor,
  // matching KeyChar, which keeps character 9 for the command popup in that state.
  if (key == 9 && mKeyDown[17]) return;
  if (mFocusWidget) mFocusWidget->KeyUp(key);
  if (mInputProcessor) mInputProcessor->KeyUp(key);
}

bool WidgetManager::KeyUp(int key) {
  if (key >= 0 && key <= 254) mKeyDown[key] = false;
  DeliverKeyUp_(key);
  return true;
}

bool WidgetManager::KeyChar(wchar_t c) {
  if (c == 9 && mKeyDown[17]) {
    if (mCommandPopup) mCommandPopup->KeyChar(9);
    return true;
  }
  if (mFocusWidget) mFocusWidget->KeyChar(c);
  if (mInputProcessor) mInputProcessor->KeyChar(c);
  return true;
}

// The old widget hears LostFocus while it is still recorded as the focus. Null, or a widget of
// another manager, leaves nothing focused. Without app focus the new widget is only recorded, and
// GotFocus() calls its hook later.
void WidgetManager::SetFocus(Widget* widget) {
  if (widget == mFocusWidget) return;
  if (mFocusWidget) mFocusWidget->LostFocus();
  if (widget && widget->mManager == this) {
    mFocusWidget = widget;
    if (mAppHasFocus) widget->GotFocus();
  } else {
    mFocusWidget = nullptr;
  }
}

void WidgetManager::GotFocus() {
  if (mAppHasFocus) return;
  mAppHasFocus = true;
  if (mFocusWidget) mFocusWidget->GotFocus();
}

void WidgetManager::LostFocus() {
  if (!mAppHasFocus) return;
  mPhysicalButtons = 0;
  // Held keys are released while the focus widget can still receive them. Keys go in ascending
  // order, so with 9 and 17 both held, 9 is dropped because 17 is still marked down, and then 17
  // is delivered. mFocusWidget is kept for the return of the focus.
  for (int key = 0; key <= 254; ++key) {
    if (!mKeyDown[key]) continue;
    mKeyDown[key] = false;
    DeliverKeyUp_(key);
  }
  mAppHasFocus = false;
  if (mFocusWidget) mFocusWidget->LostFocus();
}

void WidgetManager::SetTopWidget(Widget* widget) {
  mTopWidget = widget;
  AddWidget(widget);
}

void WidgetManager::RemoveTopWidget() {
  if (!mTopWidget) return;
  Widget* top = mTopWidget;
  mTopWidget = nullptr;
  RemoveWidget(top);
}

void WidgetManager::SetModalRoot(Widget* widget, const FlagMasks& masks) {
  mModalWidget = widget;
  mBelowModalMasks = masks;
  // Mouse and focus state is dropped only if the masks withdraw that permission, and only from
  // widgets that precede the new root in the tree. Fields are cleared before the button and focus
  // hooks run.
  if (masks.remove & kWidgetAllowMouse) {
    if (mOverWidget && PrecedesInTree(mOverWidget, widget)) Leave_(mOverWidget);
    if (mDownWidget && PrecedesInTree(mDownWidget, widget)) {
      Widget* down = mDownWidget;
      const int held = mHeldButtons;
      mDownWidget = nullptr;
      mHeldButtons = 0;
      SendMouseUps_(down, held);
    }
  }
  if ((masks.remove & kWidgetAllowFocus) && mFocusWidget && PrecedesInTree(mFocusWidget, widget)) {
    Widget* focus = mFocusWidget;
    mFocusWidget = nullptr;
    focus->LostFocus();
  }
}

void WidgetManager::PushModalRoot(Widget* widget, const FlagMasks& masks) {
  // The record must be made first, since SetModalRoot may clear the focus it saves.
  mModalStack.push_back(ModalRecord{widget, mModalWidget, mFocusWidget, mBelowModalMasks});
  SetModalRoot(widget, masks);
}

void WidgetManager::PopModalRoot(Widget* widget) {
  if (mModalStack.empty() || mModalStack.back().modal != widget) return;
  // Unwinds until a record names an earlier modal widget. If the first root was forgotten before
  // the second was pushed, the second record saved null, so popping it also unwinds the first.
  while (!mModalStack.empty()) {
    // Copied by value, because savedModal is still read after pop_back destroys the entry.
    const ModalRecord record = mModalStack.back();
    SetModalRoot(record.savedModal, record.savedMasks);
    if (!mFocusWidget && record.savedFocus) {
      mFocusWidget = record.savedFocus;
      mFocusWidget->GotFocus();
    }
    mModalStack.pop_back();
    if (record.savedModal) break;
  }
}

// The hooks are called on the widget itself, so it must still be alive here.
void WidgetManager::ForgetWidget(Widget* widget) {
  if (widget == mOverWidget) Leave_(widget);
  if (widget == mDownWidget) {
    const int held = mHeldButtons;
    mDownWidget = nullptr;
    SendMouseUps_(widget, held);
    mHeldButtons = 0;
  }
  if (widget == mFocusWidget) {
    mFocusWidget = nullptr;
    widget->LostFocus();
  }
  if (widget == mModalWidget) mModalWidget = nullptr;
  if (widget == mFaderTarget) mFaderTarget = nullptr;
}

}  // namespace Loom
