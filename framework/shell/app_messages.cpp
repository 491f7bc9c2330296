// The window procedure and the deferred messages: input and activation are copied into a queue
// that the main loop works through at the start of its next step.
#include <cstdint>
#include <cstdio>

#include "framework/shell/loom_app_base.h"
#include "win32/debug.h"
#include "win32/input.h"
#include "win32/time.h"

namespace Loom {

namespace {

bool IsQueued(UINT message) {
  switch (message) {
    case WM_SIZE:
    case WM_ACTIVATEAPP:
    case WM_MOVE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      return true;
    default:
      // The range takes in mouse moves and the left and right button messages with their double
      // clicks, but ends before the middle button's double click.
      return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
  }
}

bool IsColorOrDisplayChange(UINT message) { return message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE; }

}  // namespace

// The window's user data holds the application. Messages that arrive before it is set go to the
// default procedure of the window's own character width, as there is no application to ask.
LRESULT CALLBACK LoomAppBase::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* app = reinterpret_cast<LoomAppBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!app) {
    return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, message, wparam, lparam)
                                 : DefWindowProcA(hwnd, message, wparam, lparam);
  }
  return app->HandleMessage_(hwnd, message, wparam, lparam);
}

LRESULT LoomAppBase::DefaultProc_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return mUseWideWindowFunctions ? DefWindowProcW(hwnd, message, wparam, lparam)
                                 : DefWindowProcA(hwnd, message, wparam, lparam);
}

// Answers at once what Windows needs an answer to, and passes input, size and activation on to
// QueueMessage_. In screen saver mode the filter comes first and may end the handling with a
// result of its own.
LRESULT LoomAppBase::HandleMessage_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (mScreenSaverMode) {
    LRESULT result = 0;
    if (ScreenSaverFilter(hwnd, message, wparam, lparam, &result)) return result;
  }
  switch (message) {
    case WM_DESTROY: {
      char line[64];
      std::snprintf(line, sizeof line, "DESTROYED HWND: %d\r\n", static_cast<int>(reinterpret_cast<intptr_t>(hwnd)));
      OutputDebugStringA(line);
      return DefaultProc_(hwnd, message, wparam, lparam);
    }
    case WM_SIZE: {
      RECT client;
      // A minimized window has an empty client area; the widget manager then keeps its last usable
      // rectangle.
      if (GetClientRect(hwnd, &client) && client.right - client.left >= 1 && client.bottom - client.top >= 1) {
        mWidgetManager->SetWindowRect(ScreenRect{0, 0, client.right - client.left, client.bottom - client.top});
      }
      return QueueMessage_(hwnd, message, wparam, lparam);
    }
    case WM_ENABLE:
      mWindowDisabled = wparam == 0;
      return DefaultProc_(hwnd, message, wparam, lparam);
    case WM_QUERYOPEN:
      if (!IsWindowFlagClear()) return 0;
      return DefaultProc_(hwnd, message, wparam, lparam);
    case WM_PAINT:
      if (!mInitialized || mHidden) return DefaultProc_(hwnd, message, wparam, lparam);
      {
        // BeginPaint and EndPaint mark the window as painted even when nothing is drawn; without
        // them Windows would keep sending WM_PAINT.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        if (mMainLoopRunning) {
          mWidgetManager->MarkTreeDirty();
          DrawDirtyStuff();
        }
        EndPaint(hwnd, &paint);
      }
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, so Windows does not fill it before the frame is drawn.
      return 1;
    case WM_SETCURSOR:
      if (!mHidden) ApplyCursor();
      // A nonzero answer ends the handling, so the default procedure does not put the window class
      // cursor back.
      return 1;
    case WM_ENDSESSION:
      Shutdown();
      return 0;
    case WM_NCLBUTTONDOWN: {
      const LRESULT result = DefaultProc_(hwnd, message, wparam, lparam);
      // Dragging the window stalls the loop; the stall is not time to catch up on.
      mAccumulatedTime = 0;
      mLastTime = timeGetTime();
      return result;
    }
    case WM_SYSCHAR:
      if (IsReservedAltKey(static_cast<int>(wparam))) return 0;
      return DefaultProc_(hwnd, message, wparam, lparam);
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wparam itself, so they are masked off before the
      // comparison.
      if ((wparam & 0xFFF0) == SC_MONITORPOWER) {
        // The time is noted even when the request is then refused.
        mMonitorPowerTick = GetTickCount();
        if (!mAllowMonitorPowerOff) return 0;
      } else if ((wparam & 0xFFF0) == SC_SCREENSAVE) {
        // Refused in full screen only; a windowed application lets the screen saver start.
        if (!mActualWindowed) return 0;
      }
      return DefaultProc_(hwnd, message, wparam, lparam);
    case WM_ACTIVATEAPP:
      // The flag changes at once, while the reaction to it waits in the queue for
      // ActOnActivation_. During a playback outside loading, live activation does not touch it.
      if (hwnd == mHWnd && !(mPlaying && !mLoadingMode)) mActive = wparam != 0;
      return QueueMessage_(hwnd, message, wparam, lparam);
    default:
      break;
  }
  if (IsQueued(message)) return QueueMessage_(hwnd, message, wparam, lparam);
  // Zero means that no notify message is registered; without that test a WM_NULL, whose number is
  // 0, would match.
  if (mNotifyMessage != 0 && message == mNotifyMessage && hwnd == mHWnd) {
    RestoreFromNotify(wparam, lparam);
    return 0;
  }
  return DefaultProc_(hwnd, message, wparam, lparam);
}

// Copies the message for the main loop and still gives most of them to the default procedure.
// While mSysCursorShown is set nothing is queued, so the widgets see none of this input.
LRESULT LoomAppBase::QueueMessage_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (mSysCursorShown) return DefaultProc_(hwnd, message, wparam, lparam);

  const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
  // Ctrl and Alt are followed as messages arrive, not as the queue is worked through, so
  // HandleDebugKeyEx sees their present state. A key it accepts is neither queued nor passed on.
  if (keyDown || keyUp) {
    if (wparam == VK_CONTROL) mCtrlDown = keyDown;
    if (wparam == VK_MENU) mAltDown = keyDown;
    if (keyDown && HandleDebugKeyEx(static_cast<int>(wparam), mCtrlDown, mAltDown)) return 0;
  }

  // Handled here because HandleQueuedMessages does not act on live messages during a playback, so
  // these keys would have no effect from the queue.
  if (mPlaying && message == WM_CHAR) HandlePlaybackKey(static_cast<int>(wparam));
  if (mPlaying && message == WM_KEYDOWN) HandleDebugKey(static_cast<int>(wparam));

  const UINT last = mDeferredMessages.empty() ? 0 : mDeferredMessages.back().message;
  if (last == WM_CLOSE) {
    // Nothing is queued after a close.
  } else if (message == WM_TIMER && last == WM_TIMER) {
    return DefaultProc_(hwnd, message, wparam, lparam);
  } else if (IsColorOrDisplayChange(message) && HasQueued_(IsColorOrDisplayChange)) {
    // One pending colour or display change covers both.
  } else {
    MSG record = {};
    record.hwnd = hwnd;
    record.message = message;
    record.wParam = wparam;
    record.lParam = lparam;
    mDeferredMessages.push_back(record);
  }

  // Alt+F4 goes to the default procedure, which turns it into a close request. Other system keys
  // stop here, so they do not open the window menu.
  if (message == WM_SYSKEYDOWN) return wparam == VK_F4 ? DefaultProc_(hwnd, message, wparam, lparam) : 0;
  if (message == WM_CLOSE) {
    CloseRequested();
    // The default procedure would destroy the window at once. Instead the queued close leads to
    // Shutdown when the main loop reaches it.
    return 0;
  }
  return DefaultProc_(hwnd, message, wparam, lparam);
}

bool LoomAppBase::HasQueued_(bool (*match)(UINT)) const {
  for (const MSG& m : mDeferredMessages) {
    if (match(m.message)) return true;
  }
  return false;
}

// Works through the queue in order, or takes one message with oneOnly. The result tells whether
// messages remain, so without oneOnly it is false.
bool LoomAppBase::HandleQueuedMessages(bool oneOnly) {
  while (!mDeferredMessages.empty()) {
    const MSG msg = mDeferredMessages.front();
    // Copied and removed before it is acted on, because the handling may run a nested loop that
    // comes back here or queues more.
    mDeferredMessages.pop_front();
    // Recorded before it is acted on, so its record comes before those the handling itself writes.
    if (mRecording) RecordDemoMessage(msg);
    // A playback takes its input from the demo, so live messages are dropped except during
    // loading. The close below still counts.
    if (!mPlaying || mLoadingMode) ActOnMessage_(msg);
    if (msg.message == WM_CLOSE && (msg.hwnd == mHWnd || msg.hwnd == mInvisHWnd)) {
      // Set before Shutdown, because the registry calls of a playback then answer without reading
      // further demo records.
      mClosing = true;
      Shutdown();
    }
    if (oneOnly) break;
  }
  return !mDeferredMessages.empty();
}

void LoomAppBase::ActOnMessage_(const MSG& msg) {
  switch (msg.message) {
    case WM_MOVE:
      if (msg.hwnd == mHWnd && mActualWindowed) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        // Only the position of a normally shown window is kept, so a minimized or maximized one
        // does not replace it. SaveSettings stores these two values.
        if (GetWindowPlacement(mHWnd, &placement) &&
            (placement.showCmd == SW_SHOWNORMAL || placement.showCmd == SW_SHOW)) {
          mPreferredX = placement.rcNormalPosition.left;
          mPreferredY = placement.rcNormalPosition.top;
        }
      }
      return;
    case WM_SIZE:
      if (msg.hwnd != mHWnd || mShutdown) return;
      SetMinimized_(msg.wParam == SIZE_MINIMIZED);
      UpdateFocusState();
      // Maximizing the window is taken as a request for full screen.
      if (msg.wParam == SIZE_MAXIMIZED) SwitchScreenModeWindowed(false);
      return;
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
      mWidgetManager->SystemColorsChangedTree();
      mWidgetManager->MarkTreeDirty();
      return;
    case WM_ACTIVATEAPP:
      if (msg.hwnd != mHWnd || mHidden || mShutdown) return;
      ActOnActivation_();
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      ActOnKeyDown_(msg);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The input time is that of the last timer message acted on, not a fresh clock reading, so
      // it is only as fine as the timer.
      mLastInputTick = mLastTimerTick;
      mWidgetManager->KeyUp(static_cast<int>(msg.wParam));
      return;
    case WM_CHAR:
      mLastInputTick = mLastTimerTick;
      mWidgetManager->KeyChar(static_cast<wchar_t>(msg.wParam));
      return;
    case WM_TIMER:
      if (!mHidden && mMainLoopRunning) ActOnTimer_();
      return;
    case WM_MOUSEWHEEL:
      // Converts the wheel distance to notches: 240 gives 2 and -120 gives -1, while less than a
      // whole notch gives 0.
      mWidgetManager->MouseWheel(static_cast<signed char>(GET_WHEEL_DELTA_WPARAM(msg.wParam) / WHEEL_DELTA));
      return;
    case WM_MOUSEHOVER: {
      int x = GET_X_LPARAM(msg.lParam);
      int y = GET_Y_LPARAM(msg.lParam);
      mWidgetManager->MapMouse(x, y);
      mWidgetManager->MouseHover(x, y);
      return;
    }
    case WM_MOUSELEAVE:
      mWidgetManager->MouseLeave();
      return;
    default:
      // WM_CLOSE also ends up here and is passed over; HandleQueuedMessages deals with it.
      if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP && !mHidden) ActOnMouse_(msg);
      return;
  }
}

void LoomAppBase::SetMinimized_(bool minimized) {
  // Repeated size messages must not mute or unmute twice, as the two calls have to stay in pairs.
  if (minimized == mMinimized) return;
  mMinimized = minimized;
  if (minimized) {
    if (mMuteOnFocusLoss) Mute(true);
  } else {
    if (mMuteOnFocusLoss) Unmute(true);
    mWidgetManager->MarkTreeDirty();
  }
}

void LoomAppBase::ActOnActivation_() {
  UpdateFocusState();
  if (mActive && !mActualWindowed) mWidgetManager->MarkTreeDirty();
  // Losing the activation while a URL is pending is taken as the sign that it opened in another
  // program.
  if (mUrlPending && !mActive) OnUrlOpened(mUrl);
}

void LoomAppBase::ActOnKeyDown_(const MSG& msg) {
  mLastInputTick = mLastTimerTick;
  const int key = static_cast<int>(msg.wParam);
  if (msg.message == WM_SYSKEYDOWN && key == VK_RETURN && !mWindowedFailed && !mFullScreenFailed) {
    // Only a new press switches: Enter held (its repeats, or a key still down when the re-created
    // window gains focus) would switch back and forth for as long as it stays down.
    const bool wasDown = (static_cast<uint32_t>(msg.lParam) & (1u << 30)) != 0;
    if (!wasDown) {
      SwitchScreenModeWindowed(!mWindowed);
      ResetKeyStates();
    }
    return;
  }
  const bool* keys = mWidgetManager->GetKeyTable();
  // These combinations do not return, so the key still goes on to the debug keys and the widgets.
  // Ctrl+Alt+D has already changed mDebugKeysOn by then.
  if (keys[VK_CONTROL] && keys[VK_MENU]) {
    if (key == VK_RETURN) {
      if (!(mRecording && mLoadingMode)) {
        mAltSizeOn = !mAltSizeOn;
        SwitchScreenMode(mWindowed, true, true);
      }
    } else if (key == 'D') {
      mDebugKeysOn = !mDebugKeysOn;
      // Switching the debug keys either way also writes the recording so far to its file; the
      // recording goes on.
      if (mRecording) {
        WriteDemoRecord(kDemoFiller, nullptr);
        WriteDemoFile();
      }
    }
  }
  if (mDebugKeysOn && HandleDebugKey(key)) return;
  mWidgetManager->KeyDown(key);
}

void LoomAppBase::ActOnTimer_() {
  const DWORD now = GetTickCount();
  // A gap of more than 500 ms between timers starts a new streak. The URL is judged only after 5
  // seconds of steady timers, so a stalled program does not count its own pause as waiting.
  if (now - mLastTimerTick > 500) mTimerStreakStart = now;
  mLastTimerTick = now;
  if (mUrlPending && now - mTimerStreakStart > 5000) {
    // After 8 seconds an inactive application takes the URL as opened. If it is still active,
    // nothing is decided at 10 seconds, and past 12 the opening counts as failed.
    if (now - mUrlOpenTick > 8000 && !mActive) OnUrlOpened(mUrl);
    else if (now - mUrlOpenTick > 12000 && mActive) OnUrlOpenFailed(mUrl);
  }

  POINT screen = {0, 0};
  GetCursorPos(&screen);
  POINT client = screen;
  ScreenToClient(mHWnd, &client);
  int width = 0;
  int height = 0;
  if (mD3DInterface) {
    width = mD3DInterface->GetClientWidth();
    height = mD3DInterface->GetClientHeight();
  }
  // Asking for the window under the pointer makes a spot covered by another window count as
  // outside. Without a display interface the size is 0 by 0, so the mouse is outside.
  const bool inside = WindowFromPoint(screen) == mHWnd && client.x >= 0 && client.y >= 0 && client.x < width &&
                      client.y < height;
  if (inside == mMouseIn) return;
  // The crossing comes from polling the live cursor and not from a queued message, so it needs a
  // record of its own.
  if (mRecording && !mLoadingMode && !mShutdown) WriteDemoRecord(inside ? kDemoMouseEnter : kDemoMouseLeave, nullptr);
  if (!inside) mWidgetManager->LeaveAll();
  mMouseIn = inside;
  ApplyCursor();
}

void LoomAppBase::ActOnMouse_(const MSG& msg) {
  int x = GET_X_LPARAM(msg.lParam);
  int y = GET_Y_LPARAM(msg.lParam);
  mWidgetManager->MapMouse(x, y);
  mLastInputTick = mLastTimerTick;
  // The move goes first, so the widget manager knows the new position before it handles a button.
  mWidgetManager->MouseMove(x, y);
  if (!mMouseIn) {
    if (mRecording) WriteDemoRecord(kDemoMouseEnter, nullptr);
    mMouseIn = true;
    ApplyCursor();
  }

  // The sign and size of clicks tell the buttons apart: 1 and 2 are a left click and double click,
  // -1 and -2 the same for the right button, 3 the middle one.
  struct Button {
    UINT message;
    bool down;
    int clicks;
    int bit;  // the widget manager's held-button bit
  };
  static const Button kButtons[] = {
      {WM_LBUTTONDOWN, true, 1, 1},    {WM_LBUTTONDBLCLK, true, 2, 1}, {WM_RBUTTONDOWN, true, -1, 2},
      {WM_RBUTTONDBLCLK, true, -2, 2}, {WM_MBUTTONDOWN, true, 3, 4},   {WM_LBUTTONUP, false, 1, 1},
      {WM_RBUTTONUP, false, -1, 2},    {WM_MBUTTONUP, false, 3, 4},
  };
  // A plain mouse move matches no entry, so its handling ends with the move above.
  for (const Button& b : kButtons) {
    if (b.message != msg.message) continue;
    if (b.down) {
      // With the mouse captured, the release reaches this window even when it happens outside it.
      SetCapture(mHWnd);
      mWidgetManager->MouseDown(x, y, b.clicks);
    } else {
      // The button's own bit is masked off because MouseUp has not cleared it yet. With left and
      // right held the bits are 3: releasing left leaves 2 and keeps the capture, releasing right
      // then leaves 0 and ends it.
      if ((mWidgetManager->GetHeldButtons() & ~b.bit) == 0) ReleaseCapture();
      mWidgetManager->MouseUp(x, y, b.clicks);
    }
    return;
  }
}

}  // namespace Loom
