#pragma once
// The root of the widget tree: decides which widget is under the mouse, which holds the mouse
// button and which has the keyboard focus, calls their hooks, and then hands every event
// unchanged to the installed input processor.
#include <list>
#include <memory>

#include "framework/shell/app_services.h"
#include "framework/shell/input_processor.h"
#include "framework/shell/widget.h"

namespace Loom {

class LoomAppBase;

class WidgetManager : public WidgetContainer {
public:
  explicit WidgetManager(LoomAppBase* app);
  // Releases the processor and the modal stack; the widgets stay, detached from a manager that
  // no longer exists.
  ~WidgetManager() override;

  void ForgetWidget(Widget* widget) override;
  void SetFocus(Widget* widget) override;

  void SetMouseTransform(const ScreenRect& virtualRect, const ScreenRect& windowRect);
  void MapMouse(int& x, int& y) const;
  void SetInputProcessor(std::shared_ptr<InputProcessorBase> processor) { mInputProcessor = std::move(processor); }
  void SetTopWidget(Widget* widget);
  void RemoveTopWidget();
  void SetModalRoot(Widget* widget, const FlagMasks& masks);
  void PushModalRoot(Widget* widget, const FlagMasks& masks);
  void PushModalRoot(Widget* widget) { PushModalRoot(widget, mDefaultBelowModalMasks); }
  void PopModalRoot(Widget* widget);
  void GetModalFlags(TreeFlags& flags) const;
  bool RunUpdate();
  bool RunFractionalUpdate(float fraction);

  bool MouseMove(int x, int y);
  bool MouseDown(int x, int y, int clickCount);
  bool MouseUp(int x, int y, int clickCount);
  bool MouseWheel(int delta);
  bool MouseHover(int x, int y);
  bool MouseLeave();
  bool LeaveAll();
  bool KeyDown(int key);
  bool KeyUp(int key);
  bool KeyChar(wchar_t c);
  void GotFocus();
  void LostFocus();
  void MouseUpAll();
  void RefreshMouseOver();
  void MouseMoveTo(int x, int y);

  LoomAppBase* GetApp() const { return mApp; }
  Widget* GetFocusWidget() const { return mFocusWidget; }
  Widget* GetDownWidget() const { return mDownWidget; }
  Widget* GetOverWidget() const { return mOverWidget; }
  Widget* GetModalWidget() const { return mModalWidget; }
  Widget* GetTopWidget() const { return mTopWidget; }
  const FlagMasks& GetBelowModalMasks() const { return mBelowModalMasks; }

  Widget* mCommandPopup = nullptr;
  Graphics* mCurrentGraphics = nullptr;
  bool mAppHasFocus = true;
  FlagMasks mLostFocusMasks;
  FlagMasks mDefaultBelowModalMasks{0, kWidgetAllowMouse | kWidgetAllowFocus};
  ScreenRect mVirtualRect;
  ScreenRect mWindowRect;
  bool mMouseIn = false;
  int mLastMouseX = 0;
  int mLastMouseY = 0;
  int mHeldButtons = 0;
  int mPhysicalButtons = 0;
  bool mKeyDown[255] = {};
  int mWidgetFlags = 0x3D;

private:
  friend class WidgetContainer;

  struct ModalRecord {
    Widget* modal = nullptr;
    Widget* savedModal = nullptr;
    Widget* savedFocus = nullptr;
    FlagMasks savedMasks;
  };

  TreeFlags StartingFlags_() const;
  int HitFlags_() const;
  Widget* HitTest_(int x, int y, int* localX, int* localY);
  void Leave_(Widget* widget);
  void Enter_(Widget* widget);
  void SendMouseUps_(Widget* widget, int mask);
  void DeliverKeyUp_(int key);

  LoomAppBase* mApp;
  Widget* mTopWidget = nullptr;
  Widget* mFocusWidget = nullptr;
  Widget* mDownWidget = nullptr;
  Widget* mOverWidget = nullptr;
  Widget* mModalWidget = nullptr;
  Widget* mFaderTarget = nullptr;
  FlagMasks mBelowModalMasks;
  std::list<ModalRecord> mModalStack;
  std::shared_ptr<InputProcessorBase> mInputProcessor;
};

}  // namespace Loom
