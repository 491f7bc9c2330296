/*
 * Creates the Flash control through COM, activates it in place and then works with it in two
 * directions. Calls go out through three interfaces of one object: mFlash for playback, mOleObject
 * for its lifetime and size, mWindowless for mouse messages. Calls come back through the site,
 * which gathers the area to repaint in mDirtyRect and mRedraw, and through the sink, which passes
 * script commands on. Update polls for the movie's end and turns mRedraw into MarkDirty, so both
 * depend on it being called regularly. Site and sink are reference counted and can outlive the
 * widget, so their callbacks test mWidget before using it.
 */
#include "framework/shell/flash_widget.h"

#include <algorithm>

#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/string_utils.h"
#include "framework/shell/widget_manager.h"
#include "win32/cursor.h"
#include "win32/input.h"

namespace Loom {

using ShockwaveFlashObjects::CLSID_ShockwaveFlash;
using ShockwaveFlashObjects::DIID__IShockwaveFlashEvents;
using ShockwaveFlashObjects::IID_IShockwaveFlash;
using ShockwaveFlashObjects::IShockwaveFlash;

namespace {

// Signature of the entry point a COM server DLL exports; with it the constructor gets a class
// factory straight from the loaded module, without the registry.
typedef HRESULT(STDMETHODCALLTYPE* DllGetClassObjectFn)(REFCLSID clsid, REFIID riid, void** object);

// The length comes from the BSTR itself, not from a terminator, so embedded zeros are kept and a
// null BSTR gives an empty string.
std::string NarrowBstr(BSTR text) {
  std::wstring wide;
  for (UINT i = 0, n = SysStringLen(text); i < n; ++i) wide.push_back(static_cast<wchar_t>(text[i]));
  return NarrowString(wide);
}

// Copies each wide character into one 16-bit unit, the element type SysAllocString takes here.
std::u16string Utf16Of(const std::string& narrow) {
  const std::wstring wide = WidenBytes(narrow);
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace

// --- ControlSite ------------------------------------------------------------------------------

ControlSite::ControlSite(FlashWidget* widget) : mWidget(widget) {}

// mWidget is null here when the widget was destroyed first; its counter must not be touched then.
ControlSite::~ControlSite() {
  if (mWidget) --mWidget->mBackReferences;
}

// Both base classes derive from IUnknown, so the cast decides which pointer goes out. IUnknown is
// answered through the windowless site each time, which keeps the object's COM identity the same
// for every caller.
HRESULT ControlSite::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  if (riid == IID_IUnknown || riid == IID_IOleWindow || riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx ||
      riid == IID_IOleInPlaceSiteWindowless || riid == DIID__IShockwaveFlashEvents) {
    *object = static_cast<IOleInPlaceSiteWindowless*>(this);
  } else if (riid == IID_IOleClientSite) {
    *object = static_cast<IOleClientSite*>(this);
  } else {
    *object = nullptr;
    return E_NOTIMPL;
  }
  AddRef();
  return S_OK;
}

ULONG ControlSite::AddRef() { return ++mRefs; }

// The count is copied before the delete because the member is gone afterwards. The widget's
// destructor uses the returned value to learn whether someone still holds the site.
ULONG ControlSite::Release() {
  const ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

// Turns position and size into edges: x 10 and width 100 give left 10 and right 110. Without a
// widget the rectangle is empty.
RECT ControlSite::WidgetRect_() const {
  if (!mWidget) return RECT{0, 0, 0, 0};
  return RECT{mWidget->mX, mWidget->mY, mWidget->mX + mWidget->mWidth, mWidget->mY + mWidget->mHeight};
}

// A windowless site has no window handle to give.
HRESULT ControlSite::GetWindow(HWND* window) { return E_FAIL; }
HRESULT ControlSite::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT ControlSite::CanInPlaceActivate() { return S_OK; }
HRESULT ControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT ControlSite::OnUIActivate() { return S_OK; }

HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                      RECT* clip, OLEINPLACEFRAMEINFO* info) {
  if (position) *position = WidgetRect_();
  if (clip) *clip = WidgetRect_();
  // QueryInterface does not list the frame interface, so this sets *frame to null; the call still
  // succeeds without a frame.
  if (frame) QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(frame));
  if (document) *document = nullptr;
  if (info) {
    // The caller fills in cb with the structure's size; it is saved across the clearing and put
    // back.
    const UINT size = info->cb;
    *info = OLEINPLACEFRAMEINFO{};
    info->cb = size;
  }
  return S_OK;
}

HRESULT ControlSite::Scroll(SIZE) { return S_OK; }
HRESULT ControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT ControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT ControlSite::DiscardUndoState() { return S_OK; }
HRESULT ControlSite::DeactivateAndUndo() { return S_OK; }
HRESULT ControlSite::OnPosRectChange(const RECT*) { return S_OK; }
HRESULT ControlSite::OnInPlaceActivateEx(BOOL*, DWORD) { return S_OK; }
HRESULT ControlSite::OnInPlaceDeactivateEx(BOOL) { return S_OK; }
HRESULT ControlSite::RequestUIActivate() { return S_FALSE; }
// This consent lets the control activate without a window, and mWindowless depends on that.
HRESULT ControlSite::CanWindowlessActivate() { return S_OK; }
HRESULT ControlSite::GetCapture() { return S_FALSE; }
// Mouse capture is refused; drags reach the control through the widget's MouseDrag instead.
HRESULT ControlSite::SetCapture(BOOL) { return S_FALSE; }
HRESULT ControlSite::GetFocus() { return S_OK; }
HRESULT ControlSite::SetFocus(BOOL) { return S_OK; }
HRESULT ControlSite::GetDC(const RECT*, DWORD, HDC*) { return E_INVALIDARG; }
HRESULT ControlSite::ReleaseDC(HDC) { return E_INVALIDARG; }

// Grows the pending area while mRedraw is set and otherwise starts a new one; a null rectangle
// means the whole widget. RECT holds edges and ScreenRect holds sizes, so the union is built from
// edges: pending 10,10 sized 20x20 plus edges 25,5,40,15 gives 10,5 sized 30x25.
HRESULT ControlSite::InvalidateRect(const RECT* rect, BOOL) {
  if (!mWidget) return S_OK;
  ScreenRect& dirty = mWidget->mDirtyRect;
  if (!rect) {
    dirty = ScreenRect{mWidget->mX, mWidget->mY, mWidget->mWidth, mWidget->mHeight};
  } else if (mWidget->mRedraw) {
    const int left = std::min<int>(dirty.x, rect->left);
    const int top = std::min<int>(dirty.y, rect->top);
    const int right = std::max<int>(dirty.x + dirty.width, rect->right);
    const int bottom = std::max<int>(dirty.y + dirty.height, rect->bottom);
    dirty = ScreenRect{left, top, right - left, bottom - top};
  } else {
    dirty = ScreenRect{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
  }
  mWidget->mRedraw = true;
  return S_OK;
}

// The region's shape is ignored and the whole widget is marked, which covers at least what was
// asked for.
HRESULT ControlSite::InvalidateRgn(HRGN, BOOL) {
  if (!mWidget) return S_OK;
  mWidget->mDirtyRect = ScreenRect{mWidget->mX, mWidget->mY, mWidget->mWidth, mWidget->mHeight};
  mWidget->mRedraw = true;
  return S_OK;
}

HRESULT ControlSite::ScrollRect(INT, INT, const RECT*, const RECT*) { return S_OK; }
HRESULT ControlSite::AdjustRect(RECT* rect) { return rect ? S_OK : E_INVALIDARG; }
HRESULT ControlSite::OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) { return S_FALSE; }

HRESULT ControlSite::SaveObject() { return S_OK; }

HRESULT ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT ControlSite::GetContainer(IOleContainer** container) {
  // The out pointer is cleared so that the caller is not left with a stale value beside the error.
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT ControlSite::ShowObject() { return E_NOTIMPL; }
HRESULT ControlSite::OnShowWindow(BOOL) { return E_NOTIMPL; }
HRESULT ControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// --- FlashSink --------------------------------------------------------------------------------

FlashSink::~FlashSink() {
  // Balances the increment in Connect; a sink that was never connected, or whose widget is gone,
  // has nothing to undo.
  if (mWidget) --mWidget->mBackReferences;
}

HRESULT FlashSink::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__IShockwaveFlashEvents) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOTIMPL;
}

ULONG FlashSink::AddRef() { return ++mRefs; }

ULONG FlashSink::Release() {
  const ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT FlashSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT FlashSink::GetTypeInfo(UINT, LCID, void**) { return E_NOTIMPL; }
HRESULT FlashSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// Only a script command with exactly two string arguments reaches the listener; other shapes are
// dropped but still answered with S_OK. Both strings are converted to narrow copies for the call.
HRESULT FlashSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) {
  switch (id) {
    case ShockwaveFlashObjects::kDispidFSCommand:
      // The arguments arrive last first: the command is the second entry.
      if (params && params->cArgs == 2 && params->rgvarg[0].vt == VT_BSTR && params->rgvarg[1].vt == VT_BSTR &&
          mWidget && mWidget->mListener) {
        mWidget->mListener->OnMovieCommand(mWidget->mId, NarrowBstr(params->rgvarg[1].bstrVal),
                                           NarrowBstr(params->rgvarg[0].bstrVal));
      }
      return S_OK;
    case ShockwaveFlashObjects::kDispidOnProgress:
    case ShockwaveFlashObjects::kDispidOnReadyStateChange:
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The widget is recorded and counted even when there is no control, so the destructor's decrement
// matches in both cases.
void FlashSink::Connect(FlashWidget* widget, IShockwaveFlash* flash) {
  mWidget = widget;
  ++widget->mBackReferences;
  if (!flash) return;
  IConnectionPointContainer* container = nullptr;
  if (FAILED(flash->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) || !container)
    return;
  if (SUCCEEDED(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &mConnectionPoint)) && mConnectionPoint) {
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      // The connection point takes its own reference to the sink, so the temporary one is released
      // right after. mCookie identifies the connection for Unadvise.
      mConnectionPoint->Advise(dispatch, &mCookie);
      dispatch->Release();
    }
  }
  container->Release();
}

// Unadvise makes the control give up its reference, which normally lets the widget's later Release
// delete the sink. A second call finds no connection point and does nothing.
void FlashSink::Disconnect() {
  if (!mConnectionPoint) return;
  if (mCookie) mConnectionPoint->Unadvise(mCookie);
  mCookie = 0;
  mConnectionPoint->Release();
  mConnectionPoint = nullptr;
}

// --- FlashWidget ------------------------------------------------------------------------------

FlashWidget::FlashWidget(int id, FlashWidgetListener* listener) : mId(id), mListener(listener) {
  // A widget made while the application lacks the focus counts as already paused, though
  // mPauseCount stays 0. Update therefore does not call PauseMovie for this focus loss.
  mPausedForFocusLoss = CurrentApp && !CurrentApp->mHasFocus;
  CoInitialize(nullptr);
  // The site starts with one reference, which belongs to the widget until its destructor releases
  // it.
  mSite = new ControlSite(this);
  ++mBackReferences;

  // A flash.ocx that can be loaded takes precedence; the registered control is used only when
  // loading fails. If no object results, mOleObject and the interfaces derived from it stay null,
  // and later code checks for that.
  mFlashModule = LoadLibraryA("flash.ocx");
  if (mFlashModule) {
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(mFlashModule, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (getClassObject &&
        SUCCEEDED(getClassObject(CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
        factory) {
      factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&mOleObject));
      factory->Release();
    }
  } else {
    CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                     reinterpret_cast<void**>(&mOleObject));
  }

  IOleClientSite* clientSite = nullptr;
  mSite->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&clientSite));
  if (mOleObject) {
    // The site must be in place before the activation below, since the control negotiates
    // windowless mode with it.
    mOleObject->SetClientSite(clientSite);
    mOleObject->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&mFlash));
  }
  if (mFlash) {
    // The window mode is chosen before activation; transparent mode lets what is drawn behind the
    // movie show through.
    BSTR mode = SysAllocString(u"Transparent");
    mFlash->put_WMode(mode);
    SysFreeString(mode);
  }
  if (mOleObject) mOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, nullptr, nullptr);
  if (clientSite) clientSite->Release();
  // Asked for after the activation, once the control has settled how it runs in place.
  if (mOleObject) mOleObject->QueryInterface(IID_IOleInPlaceObjectWindowless, reinterpret_cast<void**>(&mWindowless));

  mSink = new FlashSink;
  mSink->Connect(this, mFlash);
}

// The order matters: the outgoing interfaces and the event connection go first, then the object is
// closed while its site still exists, then the site is released. The module goes last because the
// control's code lives in it.
FlashWidget::~FlashWidget() {
  if (mWindowless) mWindowless->Release();
  mWindowless = nullptr;
  if (mFlash) mFlash->Release();
  mFlash = nullptr;
  // A site or sink the control still holds must not point at a widget that is gone.
  mSink->Disconnect();
  FlashSink* sink = mSink;
  mSink = nullptr;
  // At 0 the sink has deleted itself and must not be touched; above 0 it lives on, so its pointer
  // to this widget is cut.
  if (sink->Release() != 0) sink->mWidget = nullptr;
  if (mOleObject) {
    mOleObject->Close(OLECLOSE_NOSAVE);
    mOleObject->Release();
    mOleObject = nullptr;
  }
  ControlSite* site = mSite;
  mSite = nullptr;
  if (site->Release() != 0) site->mWidget = nullptr;
  if (mFlashModule) FreeLibrary(mFlashModule);
}

// A refused Play returns before mPlayState changes. Without a control the call still succeeds, and
// a later Update then finds nothing playing and reports the end.
bool FlashWidget::StartMovie(const std::string& path) {
  if (mFlash) {
    const std::u16string full = Utf16Of(GetFullPath(path));
    BSTR movie = SysAllocString(full.c_str());
    mFlash->put_Movie(movie);
    SysFreeString(movie);
    if (mPauseCount == 0 && FAILED(mFlash->Play())) return false;
  }
  WidgetManager* manager = GetManager();
  if (manager && mIsOver) {
    const POINT at = GetAbsolutePosition();
    // Replays the last pointer position so that the new movie knows the mouse is over it: pointer
    // 300,200 with the widget at 250,150 becomes 50,50.
    MouseMove(manager->mLastMouseX - at.x, manager->mLastMouseY - at.y);
  }
  mPlayState = kPlaying;
  return true;
}

// Pauses nest: only the first one stops the control, and two pauses need two resumes. A finished
// movie keeps its state, so a later resume does not start it again.
void FlashWidget::PauseMovie() {
  const bool first = mPauseCount++ == 0;
  if (mPlayState != kFinished) mPlayState = kNotPlaying;
  if (first && mPlayState != kFinished && mFlash) mFlash->StopPlay();
}

void FlashWidget::ResumeMovie() {
  // A resume without a pause (the focus came back to a widget made while it was away) leaves
  // the count at 0, so the movie can still play and report its end.
  if (mPauseCount == 0) return;
  if (--mPauseCount == 0 && mPlayState != kFinished) {
    mPlayState = kPlaying;
    if (mFlash) mFlash->Play();
  }
}

void FlashWidget::Update() {
  if (mPauseOnFocusLoss && CurrentApp) {
    if (!CurrentApp->mHasFocus) {
      if (!mPausedForFocusLoss) {
        PauseMovie();
        mPausedForFocusLoss = true;
      }
      // Leaves before the end check, because a movie stopped for the lost focus would otherwise be
      // taken for a finished one.
      return;
    }
    if (mPausedForFocusLoss) {
      ResumeMovie();
      mPausedForFocusLoss = false;
    }
  }
  if (mPlayState == kPlaying) {
    // Without a control there is nothing to play: the movie has ended.
    VARIANT_BOOL playing = VARIANT_FALSE;
    if (mFlash) mFlash->IsPlaying(&playing);
    if (playing == VARIANT_FALSE) {
      // The state changes before the listener is called, so the end is reported once and a
      // listener that starts another movie from the callback keeps its new kPlaying state.
      mPlayState = kFinished;
      if (mListener && mPauseCount == 0) mListener->OnMovieFinished(mId);
    }
  }
  if (mRedraw) MarkDirty();
}

// The control needs its own copy of the geometry, as edges rather than sizes; position and clip
// are the same rectangle, so nothing of the widget's area is cut off.
void FlashWidget::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  mDirtyRect = ScreenRect{x, y, width, height};
  IOleInPlaceObject* inPlace = nullptr;
  if (mOleObject && SUCCEEDED(mOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
      inPlace) {
    const RECT rect{x, y, x + width, y + height};
    inPlace->SetObjectRects(&rect, &rect);
    inPlace->Release();
  }
}

// Coordinates are relative to the widget. The colour goes down first, under the picture; a source
// rectangle with zero width or height selects the whole picture.
void FlashWidget::DrawBackground(Graphics* g) {
  if (mDrawBackground) {
    g->SetColor(mBackgroundColor);
    g->FillRect(0, 0, mWidth, mHeight);
  }
  if (!mPicture) return;
  if (mPictureSource.mWidth && mPictureSource.mHeight) {
    g->DrawImage(mPicture, 0, 0, mPictureSource);
  } else {
    g->DrawImage(mPicture, 0, 0);
  }
}

void FlashWidget::OnSystemColorsChanged() {
  mRedraw = true;
  mDirtyRect = ScreenRect{mX, mY, mWidth, mHeight};
  MarkDirty();
}

// The control expects coordinates in the container's space, so the widget's absolute position is
// added: 5,7 in a widget at 100,50 is sent as 105,57. MAKELPARAM keeps 16 bits of each.
void FlashWidget::ForwardMouse_(UINT message, WPARAM keys, int x, int y) {
  if (!mWindowless) return;
  const POINT at = GetAbsolutePosition();
  LRESULT result = 0;
  mWindowless->OnWindowMessage(message, keys, MAKELPARAM(x + at.x, y + at.y), &result);
}

// The control sets the system cursor while it handles a mouse message, so this has to run after
// ForwardMouse_. An arrow removes the override, another cursor is handed to the application as the
// override, and a null cursor changes nothing.
void FlashWidget::UpdateCursor_() {
  LoomAppBase* app = CurrentApp;
  if (!app) return;
  const HCURSOR current = GetCursor();
  if (current == LoadCursorA(nullptr, IDC_ARROW)) {
    mCustomCursorShown = false;
    app->mOverrideCursor = nullptr;
    app->SetCursorKind(0);
  } else if (current) {
    app->mOverrideCursor = current;
    mCustomCursorShown = true;
    app->SetCursorKind(1);
  }
}

void FlashWidget::MouseMove(int x, int y) {
  ForwardMouse_(WM_MOUSEMOVE, 0, x, y);
  if (mIsOver) UpdateCursor_();
}

void FlashWidget::MouseDrag(int x, int y) {
  WidgetManager* manager = GetManager();
  // Only drags with the left button held are passed on, which matches the MK_LBUTTON flag sent
  // with them.
  if (!manager || !(manager->mPhysicalButtons & 1)) return;
  ForwardMouse_(WM_MOUSEMOVE, MK_LBUTTON, x, y);
  UpdateCursor_();
}

void FlashWidget::MouseDownButton(int x, int y, int button, int) {
  // Only button 0 is forwarded, as the left button; MouseUpButton applies the same test, so
  // presses and releases stay paired.
  if (button != 0) return;
  ForwardMouse_(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
  UpdateCursor_();
}

void FlashWidget::MouseUpButton(int x, int y, int button, int) {
  if (button != 0) return;
  ForwardMouse_(WM_LBUTTONUP, 0, x, y);
  UpdateCursor_();
}

// The point -1,-1 lies just outside the widget's top left corner, which tells the control that the
// pointer has left. The cursor is reset afterwards because that move can itself install an
// override.
void FlashWidget::MouseLeave() {
  MouseMove(-1, -1);
  if (CurrentApp) {
    CurrentApp->mOverrideCursor = nullptr;
    CurrentApp->SetCursorKind(0);
  }
}

}  // namespace Loom
