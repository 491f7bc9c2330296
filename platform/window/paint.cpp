// Painting: whole-window update regions; an invalid window is painted once its queue is empty.
#include <cstring>

#include "platform/window/window_state.h"
#include "win32/errors.h"

namespace platform {
namespace window {

// Painting runs off one needs_paint flag per window. Invalidating sets the flag, the message queue
// makes a WM_PAINT while it is set, and BeginPaint clears it before any drawing, so a window
// invalidated while it paints is painted again. The hooks given to set_paint_hooks supply, and at
// EndPaint finish, the device context. The flags and hooks are guarded by s.lock, which is dropped
// before hooks or window procedures run, since those may call back into these functions.
void invalidate_locked(State& s, HWND hwnd, bool erase) {
  WindowRecord* w = s.find(hwnd);
  if (!w) return;
  w->needs_paint = true;
  // An erase request sticks: a later invalidation without erase does not cancel it before the next
  // paint.
  w->erase = w->erase || erase;
}

void set_paint_hooks(PaintHooks hooks) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.paint_hooks = std::move(hooks);
}

}  // namespace window
}  // namespace platform

using platform::window::State;
using platform::window::WindowRecord;
using platform::window::state;

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!hwnd) {
      for (auto& [h, w] : s.windows) platform::window::invalidate_locked(s, h, erase != FALSE);
    } else if (!s.find(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    } else {
      platform::window::invalidate_locked(s, hwnd, erase != FALSE);
    }
  }
  platform::window::wake_waiters();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  WindowRecord* w = s.find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  w->needs_paint = false;
  w->erase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  if (rect) {
    // Screen coordinates become client ones: a client area from (100,80) to (740,560) yields
    // {0,0,640,480}.
    const RECT c = platform::window::client_rect_on_screen(*w);
    *rect = w->needs_paint ? RECT{0, 0, c.right - c.left, c.bottom - c.top} : RECT{0, 0, 0, 0};
  }
  return w->needs_paint ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  if (!paint) return nullptr;
  std::memset(paint, 0, sizeof *paint);
  bool erase = false;
  std::function<HDC(HWND)> begin;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    const RECT c = platform::window::client_rect_on_screen(*w);
    paint->rcPaint = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    erase = w->erase;
    w->needs_paint = false;
    w->erase = false;
    // Counts nested paints; EndPaint takes one off.
    ++w->painting;
    // The hook is copied so that it can run after the lock is released.
    begin = s.paint_hooks.begin;
  }
  paint->hdc = begin ? begin(hwnd) : nullptr;
  // The background is erased first; fErase tells the painter it still has to.
  if (erase) {
    // An answer of 0 means nobody erased, so fErase becomes true.
    paint->fErase = platform::window::send_message(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0,
                                                   true) == 0;
  }
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  std::function<void(HWND, HDC)> end;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    end = s.paint_hooks.end;
  }
  if (end && paint && paint->hdc) end(hwnd, paint->hdc);
  // Only now, with its picture presented, is the paint over.
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  WindowRecord* w = s.find(hwnd);
  // The window may have been destroyed by its painter, and an EndPaint without a BeginPaint must
  // not drive the count below zero.
  if (w && w->painting > 0) --w->painting;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool needs = false;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const WindowRecord* w = s.find(hwnd);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    needs = w->needs_paint;
  }
  // Sent directly, so the paint does not wait for the queue to empty.
  if (needs) platform::window::send_message(hwnd, WM_PAINT, 0, 0, true);
  return TRUE;
}
