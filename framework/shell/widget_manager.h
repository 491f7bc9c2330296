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
class WidgetsFaderEffect;

class WidgetManager : public WidgetContainer, public AppWidgetManager {
public:
  explicit WidgetManager(LoomAppBase* app);
  // Releases the processor and the modal stack; the widgets stay, detached from a manager that
  // no longer exists.
  ~WidgetManager() override;

  void ForgetWidget(Widget* widget) override;
  void SetFocus(Widget* widget) override;

  void SetMouseTransform(const ScreenRect& virtualRect, const ScreenRect& windowRect) override;
  void SetWindowRect(const ScreenRect& windowRect) override { mWindowRect = windowRect; }
  void MapMouse(int& x, int& y) const override;
  // The image each frame is drawn on; the application sets it whenever it makes its window.
  void SetScreenImage(Image* image) override { mScreenImage = image; }
  Image* GetScreenImage() const { return mScreenImage; }
  void MarkTreeDirty() override { WidgetContainer::MarkTreeDirty(); }
  void SystemColorsChangedTree() override { WidgetContainer::SystemColorsChangedTree(); }
  void RemoveWidget(Widget* widget) override { WidgetContainer::RemoveWidget(widget); }
  // While the fader is active, everything drawn before the target goes into its capture.
  void SetEditOverlay(Widget* target, std::shared_ptr<WidgetsFaderEffect> fader);
  WidgetsFaderEffect* GetFaderEffect() const { return mFaderEffect.get(); }
  Widget* GetFaderTarget() const { return mFaderTarget; }
  bool RenderScreen() override;
  void DrawTopLevelWidgets(Graphics* g);
  void SetInputProcessor(std::shared_ptr<InputProcessorBase> processor) { mInputProcessor = std::move(processor); }
  InputProcessorBase* GetInputProcessor() const { return mInputProcessor.get(); }
  void SetTopWidget(Widget* widget);
  void RemoveTopWidget();
  void SetModalRoot(Widget* widget, const FlagMasks& masks);
  void PushModalRoot(Widget* widget, const FlagMasks& masks);
  void PushModalRoot(Widget* widget) { PushModalRoot(widget, mDefaultBelowModalMasks); }
  void PopModalRoot(Widget* widget);
  void GetModalFlags(TreeFlags& flags) const;
  bool RunUpdate() override;
  bool RunFractionalUpdate(float fraction) override;

  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y, int clickCount) override;
  bool MouseUp(int x, int y, int clickCount) override;
  bool MouseWheel(int delta) override;
  bool MouseHover(int x, int y) override;
  bool MouseLeave() override;
  bool LeaveAll() override;
  bool KeyDown(int key) override;
  bool KeyUp(int key) override;
  bool KeyChar(wchar_t c) override;
  void GotFocus() override;
  void LostFocus() override;
  void MouseUpAll() override;
  int GetHeldButtons() override { return mHeldButtons; }
  bool* GetKeyTable() override { return mKeyDown; }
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
  std::shared_ptr<WidgetsFaderEffect> mFaderEffect;
  Image* mScreenImage = nullptr;
  FlagMasks mBelowModalMasks;
  std::list<ModalRecord> mModalStack;
  std::shared_ptr<InputProcessorBase> mInputProcessor;
};

}  // namespace Loom
