// Key tables, capture, focus, activation, mouse tracking and the cursor position.
#include "platform/window/window_state.h"
#include "win32/errors.h"
#include "win32/input.h"
#include "win32/threads.h"

using platform::window::OutMessage;
using platform::window::State;
using platform::window::WindowRecord;
using platform::window::state;

// Reads the table of the calling thread's own queue, so two threads may get different answers for
// one key. GetAsyncKeyState reads the translator's single table instead.
SHORT GetKeyState(int virtual_key) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.queue(GetCurrentThreadId()).keys.query(virtual_key);
}

SHORT GetAsyncKeyState(int virtual_key) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.translator.keys().query(virtual_key);
}

BOOL GetKeyboardState(BYTE* out) {
  if (!out) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The caller's buffer must hold 256 bytes, the size of the whole key table.
  s.queue(GetCurrentThreadId()).keys.copy_to(out);
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = nullptr;
  std::vector<OutMessage> out;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Null is refused here as well unless find knows it; giving up the capture goes through
    // ReleaseCapture.
    if (!s.find(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    out = s.translator.set_capture(hwnd, &previous);
    s.backend_locked().capture_mouse(true);
  }
  // Delivered after the lock is released: s.lock is a plain mutex, so a handler that called back
  // into a function here on this thread would otherwise lock it twice.
  platform::window::deliver(std::move(out));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = nullptr;
  std::vector<OutMessage> out;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    out = s.translator.set_capture(nullptr, &previous);
    // Only a capture that was really held is released at the back-end, and only if a back-end
    // exists. The call returns TRUE either way.
    if (previous && s.backend) s.backend->capture_mouse(false);
  }
  platform::window::deliver(std::move(out));
  return TRUE;
}

HWND GetCapture() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.translator.capture();
}

// Works in separate locked steps, because activate_window and deliver must run without s.lock.
// State may therefore change between the steps. A null hwnd takes the focus away and activates
// nothing.
HWND SetFocus(HWND hwnd) {
  HWND top = hwnd;
  bool activate = false;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (hwnd) {
      const WindowRecord* w = s.find(hwnd);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // Climbs the parents to the top-level window. For a button in a panel in a dialog, top goes
      // from button to panel to dialog, and the dialog is compared with the active window.
      while (w && !platform::window::is_top_level(*w)) {
        top = w->parent;
        w = s.find(top);
      }
      activate = s.translator.active() != top;
    }
  }
  // Focus goes with activation: a window of an inactive top-level window activates it first.
  HWND previous = nullptr;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Read before the activation, which may move the focus itself. The caller must get the window
    // that had it when the call began.
    previous = s.translator.focus();
  }
  if (activate) platform::window::activate_window(top);
  std::vector<OutMessage> out;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    HWND ignored = nullptr;
    // The previous window reported here is the one after activation, so it is dropped in favour of
    // the value saved above.
    out = s.translator.set_focus(hwnd, &ignored);
  }
  platform::window::deliver(std::move(out));
  return previous;
}

HWND GetFocus() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.translator.focus();
}

HWND GetActiveWindow() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.translator.active();
}

HWND GetLastActivePopup(HWND owner) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.find(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const HWND active = s.translator.active();
  const WindowRecord* popup = active ? s.find(active) : nullptr;
  // The active window counts only if it is owned directly by owner and is no child window. In
  // other cases, such as no active window or a popup of a popup, the answer is owner itself.
  return popup && popup->parent == owner && !(popup->style & WS_CHILD) ? active : owner;
}

HWND SetActiveWindow(HWND hwnd) {
  // Taken before activate_window changes it. GetActiveWindow locks for itself, so this function
  // must not hold s.lock here.
  const HWND previous = GetActiveWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  platform::window::activate_window(hwnd);
  return previous;
}

// The structure is both input and output: with TME_QUERY its flags and hover time are overwritten
// and no tracking is changed. A cbSize that differs from the structure's size is refused before
// any other field is read.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::vector<OutMessage> out;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (track->dwFlags & TME_QUERY) {
      // Reports the window under the cursor's tracking, if any.
      DWORD hover = HOVER_DEFAULT;
      const HWND hwnd = track->hwndTrack;
      const DWORD flags = hwnd ? s.translator.tracked_flags(hwnd, &hover) : 0;
      track->dwFlags = flags;
      track->dwHoverTime = flags ? hover : 0;
      return TRUE;
    }
    // Checked before the non-client case, so an unknown window fails even for a request that would
    // otherwise be accepted without effect.
    if (!s.find(track->hwndTrack)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    // Only client-area tracking exists here.
    if (track->dwFlags & TME_NONCLIENT) return TRUE;
    out = s.translator.track(track->hwndTrack, track->dwFlags, track->dwHoverTime, platform::window::tick_now());
  }
  platform::window::deliver(std::move(out));
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  *point = s.translator.cursor();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Stored at once, so a GetCursorPos right after this call gives the new point without waiting
  // for the back-end's event.
  s.translator.set_cursor(POINT{x, y});
  // The back-end reports the move as an event, as a real mouse move would be.
  s.backend_locked().warp_cursor(POINT{x, y});
  return TRUE;
}

BOOL GetLastInputInfo(LASTINPUTINFO* info) {
  // The size must match exactly, and dwTime is left untouched on failure.
  if (!info || info->cbSize != sizeof(LASTINPUTINFO)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  info->dwTime = s.translator.last_input();
  return TRUE;
}
