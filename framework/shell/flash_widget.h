#pragma once
// A Shockwave Flash movie hosted in the widget tree as a windowless in-place control: the
// widget is the control's container (ControlSite), receives its events (FlashSink), forwards
// its own mouse input to it, pauses it while the application lacks the focus and tells a
// listener when the movie ends or sends a script command.
#include <string>

#include "flash/shockwave_flash.h"
#include "framework/media/color.h"
#include "framework/shell/app_services.h"
#include "framework/shell/widget.h"
#include "win32/modules.h"

namespace Loom {

class FlashWidget;

class FlashWidgetListener {
public:
  virtual ~FlashWidgetListener() = default;

  virtual void OnMovieFinished(int id) {}
  virtual void OnMovieCommand(int id, const std::string& command, const std::string& arguments) {}
};

// The container side of the control: its in-place windowless site first, its client site second.
class ControlSite final : public IOleInPlaceSiteWindowless, public IOleClientSite {
public:
  explicit ControlSite(FlashWidget* widget);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                             RECT* clip, OLEINPLACEFRAMEINFO* info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL noRedraw) override;
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override;
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override;
  HRESULT STDMETHODCALLTYPE GetCapture() override;
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL capture) override;
  HRESULT STDMETHODCALLTYPE GetFocus() override;
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL focus) override;
  HRESULT STDMETHODCALLTYPE GetDC(const RECT* rect, DWORD flags, HDC* dc) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;
  HRESULT STDMETHODCALLTYPE InvalidateRect(const RECT* rect, BOOL erase) override;
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN region, BOOL erase) override;
  HRESULT STDMETHODCALLTYPE ScrollRect(INT dx, INT dy, const RECT* scroll, const RECT* clip) override;
  HRESULT STDMETHODCALLTYPE AdjustRect(RECT* rect) override;
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override;
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

  FlashWidget* mWidget;

private:
  ~ControlSite();
  RECT WidgetRect_() const;

  ULONG mRefs = 1;
};

// Receives the control's events.
class FlashSink final : public IDispatch {
public:
  FlashSink() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, void** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   void* exception, UINT* badArgument) override;

  // Connects to the control's event point; the widget is pointed at from then on.
  void Connect(FlashWidget* widget, ShockwaveFlashObjects::IShockwaveFlash* flash);
  void Disconnect();

  FlashWidget* mWidget = nullptr;
  IConnectionPoint* mConnectionPoint = nullptr;
  DWORD mCookie = 0;

private:
  ~FlashSink();

  ULONG mRefs = 1;
};

class FlashWidget : public Widget {
public:
  enum PlayState { kNotPlaying = 0, kPlaying = 1, kFinished = 2 };

  FlashWidget(int id, FlashWidgetListener* listener);
  ~FlashWidget() override;

  // The movie file, made absolute against the current folder; false when the control refuses
  // to play it.
  bool StartMovie(const std::string& path);
  void PauseMovie();
  void ResumeMovie();

  // The widget's own Draw stays empty; the owner draws the background where it wants it.
  virtual void DrawBackground(Graphics* g);

  void Update() override;
  void Resize(int x, int y, int width, int height) override;
  void OnSystemColorsChanged() override;
  void MouseMove(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;
  void MouseLeave() override;

  int mPlayState = kNotPlaying;
  int mId;
  FlashWidgetListener* mListener;
  HMODULE mFlashModule = nullptr;
  ControlSite* mSite = nullptr;
  FlashSink* mSink = nullptr;
  ShockwaveFlashObjects::IShockwaveFlash* mFlash = nullptr;
  IOleObject* mOleObject = nullptr;
  IOleInPlaceObjectWindowless* mWindowless = nullptr;
  int mBackReferences = 0;
  int mPauseCount = 0;
  bool mPausedForFocusLoss = false;
  ScreenRect mDirtyRect;
  bool mRedraw = true;
  bool mCustomCursorShown = false;
  bool mPauseOnFocusLoss = true;
  // The movie's picture as the owner supplies it, limited to the source when that has a size.
  Image* mPicture = nullptr;
  Rect mPictureSource;
  Color mBackgroundColor{0, 0, 0, 255};
  bool mDrawBackground = false;

protected:
  void ForwardMouse_(UINT message, WPARAM keys, int x, int y);
  void UpdateCursor_();
};

}  // namespace Loom
