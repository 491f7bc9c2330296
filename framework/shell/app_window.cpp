// The main window: creation in windowed or full-screen mode, the 3D device behind it, mode
// switches, focus and the notify message of a second instance.
#include <algorithm>
#include <string>

#include "framework/shell/loom_app_base.h"
#include "framework/media/dsound_manager.h"
#include "framework/shell/os_version.h"
#include "q/log.h"
#include "win32/handles.h"
#include "win32/input.h"
#include "win32/modules.h"
#include "win32/msgbox.h"
#include "win32/sysinfo.h"
#include "win32/time.h"

namespace Loom {

// Device failures in a row. It is static and outlives a single CreateAppWindow call, so
// HandleDeviceFailure_ can tell a first failure from a repeated one; a device that opens sets it
// back to 0.
int LoomAppBase::sDeviceFailures = 0;

namespace {

constexpr DWORD kWindowedStyle = 0x82CA0000u;

// Keeps code units below 256 as single bytes and turns the others into '?', so the result has one
// byte for each unit of the title.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c < 256 ? c : '?');
  return out;
}

}  // namespace

// Must run before CreateWindow_, which reads mUseWideWindowFunctions to pick the matching wide or
// ANSI call. CS_DBLCLKS is set for MainWindow alone, because Windows sends double-click messages
// just to classes that have it.
void LoomAppBase::RegisterWindowClasses_() {
  mUseWideWindowFunctions = !IsWindows9x();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (mUseWideWindowFunctions) {
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = u"MainWindow";
    RegisterClassW(&wc);
    wc.style = 0;
    wc.lpszClassName = u"InvisWindow";
    RegisterClassW(&wc);
  } else {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "MainWindow";
    RegisterClassA(&wc);
    wc.style = 0;
    wc.lpszClassName = "InvisWindow";
    RegisterClassA(&wc);
  }
}

HWND LoomAppBase::CreateWindow_(const char* className, DWORD exStyle, DWORD style, int x, int y, int width,
                                int height) {
  if (mUseWideWindowFunctions) {
    // Widens the class name character by character, which is enough for the plain ASCII names
    // registered above.
    const std::wstring wideClass(className, className + std::char_traits<char>::length(className));
    return CreateWindowExW(exStyle, wideClass.c_str(), mTitle.c_str(), style, x, y, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  return CreateWindowExA(exStyle, className, Narrow(mTitle).c_str(), style, x, y, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Builds the window and its device from scratch, and serves mode switches as well as the first
// start. The order matters: settle the size, create the window, open the device on it, then
// rebuild the images that depend on the device.
void LoomAppBase::CreateAppWindow() {
  if (mHWnd) {
    // DestroyWindow sends messages while it runs; with the user data cleared first, they no longer
    // carry a pointer to this object.
    SetWindowLongPtrW(mHWnd, GWLP_USERDATA, 0);
    DestroyWindow(mHWnd);
    mHWnd = nullptr;
    mWidgetManager->SetScreenImage(nullptr);
  }

  mFullScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  mFullScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  // A desired size is used once: it moves into mWidth and mHeight and is then zeroed, so later
  // calls keep the current size.
  if (mDesiredWidth > 0) {
    mWidth = mDesiredWidth;
    mDesiredWidth = 0;
  }
  if (mDesiredHeight > 0) {
    mHeight = mDesiredHeight;
    mDesiredHeight = 0;
  }
  mScreenOffsetX = 0;
  mScreenOffsetY = 0;
  // The alternative size replaces the normal one for this window. The normal size goes back into
  // the desired fields, so the next creation starts from it again. The offsets centre one in the
  // other: 800x600 with an alternative of 1024x768 gives -112 and -84.
  if (mAltWidth > 0 && mAltHeight > 0 && mAltSizeOn) {
    mDesiredWidth = mWidth;
    mDesiredHeight = mHeight;
    mScreenOffsetX = (mWidth - mAltWidth) / 2;
    mScreenOffsetY = (mHeight - mAltHeight) / 2;
    mWidth = mAltWidth;
    mHeight = mAltHeight;
  }

  if (mWindowed || mPlaying) {
    const DWORD style = kWindowedStyle | (mAllowMaximize ? WS_MAXIMIZEBOX : 0u);
    // mWidth and mHeight describe the client area, so the frame and caption are added before the
    // window is placed.
    RECT outer = {0, 0, mWidth, mHeight};
    AdjustWindowRect(&outer, style, FALSE);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    RECT work = {0, 0, 0, 0};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int x = 64;
    int y = 64;
    // An mPreferredX of -1 means no saved position. Otherwise the window is kept 4 pixels inside
    // the work area: with a right edge of 1920, an outer width of 806 and a preferred x of 1500, x
    // becomes 1916 - 806 = 1110. The right and bottom limits come last and win when the window is
    // too large for both.
    if (mPreferredX != -1) {
      x = std::max(mPreferredX, static_cast<int>(work.left) + 4);
      y = std::max(mPreferredY, static_cast<int>(work.top) + 4);
      if (x + outerWidth >= work.right - 4) x = work.right - 4 - outerWidth;
      if (y + outerHeight >= work.bottom - 4) y = work.bottom - 4 - outerHeight;
    }
    mHWnd = CreateWindow_("MainWindow", 0, style, x, y, outerWidth, outerHeight);
    // Without a saved position the window is centred across, with 38.2% of the spare height above
    // it: 400 spare pixels put it 152 below the top of the work area.
    if (mPreferredX == -1 && mHWnd) {
      x = work.left + (work.right - work.left - outerWidth) / 2;
      y = work.top + static_cast<int>(0.382 * (work.bottom - work.top - outerHeight));
      MoveWindow(mHWnd, x, y, outerWidth, outerHeight, FALSE);
    }
    mActualWindowed = true;
  } else {
    // With the wide functions the window covers the whole desktop, and InitDevice3D centres the
    // device's picture using the logical size; otherwise the window takes the logical size itself.
    const int width = mUseWideWindowFunctions ? mFullScreenWidth : mWidth;
    const int height = mUseWideWindowFunctions ? mFullScreenHeight : mHeight;
    mHWnd = CreateWindow_("MainWindow", WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 0, 0, width, height);
    mActualWindowed = false;
  }

  if (mHWnd) SetWindowLongPtrW(mHWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (!InitDevice3D() && !mShutdown) {
    HandleDeviceFailure_();
    if (mShutdown) return;
  } else {
    sDeviceFailures = 0;
  }
  if (mShutdown) return;

  mActive = GetActiveWindow() == mHWnd;
  // The new window is not minimized, so a flag left from the old one is cleared before
  // UpdateFocusState works out the focus.
  if (mMinimized) {
    if (mMuteOnFocusLoss) Unmute(true);
    mMinimized = false;
    UpdateFocusState();
  }

  // InitDevice3D freed the images' device-side data, so it is rebuilt now that the new device is
  // open. The screen image is fetched again for the same reason.
  RebuildImages();
  mWidgetManager->SetScreenImage(mD3DInterface ? mD3DInterface->GetScreen() : nullptr);
  mWidgetManager->MarkTreeDirty();
  // A timer belongs to its window and went away with the old one.
  SetTimer(mHWnd, kWindowTimerId, static_cast<UINT>(mFrameTime), nullptr);
}

void LoomAppBase::HandleDeviceFailure_() {
  const int previous = sDeviceFailures++;
  if (previous == 1) {
    // The second failure in a row: this mode is out, try the other one.
    if (mWindowed) mWindowedFailed = true;
    else mFullScreenFailed = true;
    SwitchScreenModeWindowed(!mWindowed);
  }
  // A count of 0 here means that the switch above reached CreateAppWindow and opened a device, so
  // there is nothing left to handle.
  if (sDeviceFailures <= 0 || mShutdown) return;
  mWindowedFailed = false;
  mFullScreenFailed = true;
  SwitchScreenModeWindowed(true);
  // A nested attempt that already told the user has shut down; one box is enough.
  if (mShutdown) return;
  MessageBoxW(nullptr, u"This application requires 3D Acceleration to run.", u"You need 3D Acceleration",
              MB_OK | MB_ICONERROR);
  mShutdown = true;
}

// Image data made for the old device is freed before that device is released. Without a Direct3D
// interface the answer is false, which the caller treats as a device failure.
bool LoomAppBase::InitDevice3D() {
  FreeImageNativeData();
  bool ok = false;
  if (mD3DInterface) {
    mD3DInterface->ReleaseDevice();
    ok = mD3DInterface->OpenDevice(mHWnd, mActualWindowed);
  }
  RecordScreenSettings();
  if (ok) {
    const int width = mD3DInterface->GetWidth();
    const int height = mD3DInterface->GetHeight();
    // Centres the device's picture in the logical size: 1024 against a device width of 800 leaves
    // 112 at the left. The mouse mapping uses the same rectangle.
    mPresentRect = ScreenRect{(mWidth - width) / 2, (mHeight - height) / 2, width, height};
    mWidgetManager->SetMouseTransform(mPresentRect, mD3DInterface->GetWindowRect());
  }
  return ok;
}

void LoomAppBase::RecordScreenSettings() {
  // A device that does not know its refresh rate yet keeps the rate the loop had: a rate of 0
  // would make the variable-step loop wait for ever.
  if (mD3DInterface && mD3DInterface->GetRefreshRate() > 0) mRate = mD3DInterface->GetRefreshRate();
  if (mRecording && !mLoadingMode) WriteDemoRecord(kDemoScreenSettings, nullptr);
}

void LoomAppBase::SwitchScreenMode(bool windowed, bool is3d, bool force) {
  if (mShutdown) return;
  quern::log_info.record() << "LoomAppBase::SwitchScreenMode(" << (windowed ? 1 : 0) << ", " << (is3d ? 1 : 0)
                           << ", " << (force ? 1 : 0) << ")";
  // Once windowed mode has failed, a request for it becomes full screen. Playback overrides both
  // and stays windowed.
  const bool wanted = mWindowedFailed ? false : windowed;
  if (wanted == mWindowed && !force) return;
  mWindowed = mPlaying ? true : wanted;
  CreateAppWindow();
  // While a URL is being opened the window is shown without activation, so that it does not take
  // the foreground from the browser.
  if (mUrlPending) {
    ShowWindow(mHWnd, SW_SHOWNOACTIVATE);
  } else {
    ShowWindow(mHWnd, SW_SHOWNORMAL);
    SetForegroundWindow(mHWnd);
  }
  // The old window handle is gone after CreateAppWindow, so the sound manager needs the new one.
  if (mSoundManager) mSoundManager->SetOwnerWindow(mHWnd, mActualWindowed);
}

// Acts on changes of focus alone, so repeated activation messages do not mute or notify twice.
// mHasFocus is stored before the callbacks, so a nested call with the same state returns at once.
void LoomAppBase::UpdateFocusState() {
  const bool focus = mActive && !mMinimized;
  if (focus == mHasFocus) return;
  mHasFocus = focus;
  if (focus) {
    if (mMuteOnFocusLoss) Unmute(true);
    mWidgetManager->GotFocus();
    OnAppFocusGained();
  } else {
    if (mMuteOnFocusLoss) Mute(true);
    mWidgetManager->LostFocus();
    OnAppFocusLost();
    // A button released over another window may never be reported here, so the capture is dropped
    // and held buttons are released by hand.
    ReleaseCapture();
    mWidgetManager->MouseUpAll();
  }
}

void LoomAppBase::ResetKeyStates() {
  bool* keys = mWidgetManager->GetKeyTable();
  // The table has 255 entries, for key codes 0 to 254; one more would write past its end.
  std::fill(keys, keys + 255, false);
  mCtrlDown = false;
  mAltDown = false;
}

void LoomAppBase::RestoreFromNotify(WPARAM wparam, LPARAM lparam) {
  if (wparam != 0) return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  // Restores just a minimized window, because SW_RESTORE would also shrink a maximized one to its
  // normal size.
  if (GetWindowPlacement(mHWnd, &placement) && placement.showCmd == SW_SHOWMINIMIZED) ShowWindow(mHWnd, SW_RESTORE);
  SetForegroundWindow(mHWnd);
}

}  // namespace Loom
