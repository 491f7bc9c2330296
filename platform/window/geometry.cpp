// Window geometry: rectangles, frames, placement, the work area and coordinate mapping.
#include <cstring>

#include "platform/window/window_state.h"
#include "win32/errors.h"
#include "win32/input.h"

using platform::window::State;
using platform::window::WindowRecord;
using platform::window::state;

namespace {

// Callers test this ahead of State::find, so the desktop is answered without a window record.
bool desktop_(HWND hwnd) { return hwnd == platform::window::desktop_window(); }

// Reads the display through backend_locked() and takes no lock itself, so the caller must already
// hold State::lock.
RECT screen_rect_() {
  State& s = state();
  const platform::window::DisplayInfo d = s.backend_locked().display();
  return RECT{0, 0, d.width, d.height};
}

}  // namespace

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (desktop_(hwnd)) {
    *rect = screen_rect_();
    return TRUE;
  }
  const WindowRecord* w = s.find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // A minimised window has no client area.
  if (w->show == platform::window::ShowState::Minimized) {
    *rect = RECT{0, 0, 0, 0};
    return TRUE;
  }
  // The client area is shifted to the origin: 100,130-740,610 on the screen becomes 0,0-640,480.
  const RECT c = platform::window::client_rect_on_screen(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (desktop_(hwnd)) {
    *rect = screen_rect_();
    return TRUE;
  }
  const WindowRecord* w = s.find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  *rect = w->rect;
  return TRUE;
}

BOOL GetWindowInfo(HWND hwnd, WINDOWINFO* info) {
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  const RECT in = platform::window::frame_insets(w->style, w->ex_style, false);
  info->cbSize = sizeof(WINDOWINFO);
  info->rcWindow = w->rect;
  info->rcClient = platform::window::client_rect_on_screen(*w);
  info->dwStyle = w->style;
  info->dwExStyle = w->ex_style;
  info->dwWindowStatus = s.translator.active() == hwnd ? 1u : 0u;  // WS_ACTIVECAPTION
  // The border height comes from the bottom inset, since the top edge is also where a caption
  // sits.
  info->cxWindowBorders = static_cast<UINT>(in.left);
  info->cyWindowBorders = static_cast<UINT>(in.bottom);
  info->atomWindowType = w->cls ? w->cls->atom : 0;
  info->wCreatorVersion = 0x0400;
  return TRUE;
}

// Pure arithmetic on the wanted client area, with no window or lock involved. With insets of 8
// left, 31 top, 8 right and 8 bottom, 0,0-640,480 grows to -8,-31-648,488.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const RECT in = platform::window::frame_insets(style, ex_style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Works in two stages. The record is changed under State::lock, and what the messages need is
// copied into locals; then the lock is dropped before ShowWindow, send_message and
// activate_window. Window procedures run by those calls may come back into functions of this file,
// which take the same non-recursive mutex and would deadlock if it were still held.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  using platform::window::ShowState;
  State& s = state();
  bool moved = false, sized = false, top = false, visible = false, child = false;
  POINT origin_msg = {0, 0};
  SIZE size = {0, 0};
  WPARAM size_type = SIZE_RESTORED;
  {
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    top = platform::window::is_top_level(*w);
    child = !top;
    // Stays 0,0 for a top-level window, whose x and y are screen coordinates. A child's x and y
    // count from its parent's client area, while the records hold screen coordinates, so the
    // parent's origin is added.
    POINT parent_origin = {0, 0};
    if (child) {
      if (const WindowRecord* p = s.find(w->parent)) {
        const RECT pc = platform::window::client_rect_on_screen(*p);
        parent_origin = POINT{pc.left, pc.top};
      }
    }
    // A minimised window keeps its place for when it is restored.
    RECT& r = w->show == ShowState::Minimized ? w->normal_rect : w->rect;
    // Must be read before r is assigned below: r is a reference into the record, so afterwards the
    // old client area can no longer be worked out.
    const RECT before_client = platform::window::client_rect_on_screen(*w);
    RECT next = r;
    // A move alone keeps the size: 10,10-110,60 moved to 30,40 becomes 30,40-130,90.
    if (!(flags & SWP_NOMOVE)) {
      next = RECT{parent_origin.x + x, parent_origin.y + y, parent_origin.x + x + (r.right - r.left),
                  parent_origin.y + y + (r.bottom - r.top)};
    }
    // Measured from next, so a new size applies at the new corner if the window also moves.
    // Negative sizes count as zero, which keeps the rectangle from turning inside out.
    if (!(flags & SWP_NOSIZE)) {
      next.right = next.left + (cx > 0 ? cx : 0);
      next.bottom = next.top + (cy > 0 ? cy : 0);
    }
    r = next;
    // In the normal state both rectangles agree. GetWindowPlacement relies on normal_rect once the
    // window is minimised or maximised.
    if (w->show == ShowState::Normal) w->normal_rect = w->rect;
    // Child rectangles are in screen coordinates and do not follow the parent by themselves. The
    // old client origin is passed along because the record already holds the new position.
    s.carry_children(hwnd, POINT{before_client.left, before_client.top});
    if (!(flags & SWP_NOZORDER)) {
      if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      // HWND_BOTTOM gets 0, while next_z grows with each use, so a window raised later has a
      // higher value than those raised before it.
      w->z = insert_after == HWND_BOTTOM ? 0 : s.next_z++;
    }
    const RECT after_client = platform::window::client_rect_on_screen(*w);
    // Both flags compare client areas rather than window rectangles, so a call that leaves the
    // client area as it was sends neither WM_MOVE nor WM_SIZE.
    moved = after_client.left != before_client.left || after_client.top != before_client.top;
    sized = (after_client.right - after_client.left) != (before_client.right - before_client.left) ||
            (after_client.bottom - after_client.top) != (before_client.bottom - before_client.top);
    // Back to the parent's terms for WM_MOVE: a client area at 150,120 in a parent whose client
    // area starts at 100,100 is reported as 50,20.
    origin_msg = POINT{after_client.left - parent_origin.x, after_client.top - parent_origin.y};
    size = SIZE{after_client.right - after_client.left, after_client.bottom - after_client.top};
    size_type = w->show == ShowState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    visible = (w->style & WS_VISIBLE) != 0;
    if (sized && !(flags & SWP_NOREDRAW)) platform::window::invalidate_locked(s, hwnd, true);
    s.sync_native(*w);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (moved) {
    // The coordinates travel as signed 16-bit words, so -8 is sent as 0xFFF8 and the receiver has
    // to sign-extend it.
    platform::window::send_message(hwnd, WM_MOVE, 0,
                                   MAKELPARAM(static_cast<SHORT>(origin_msg.x), static_cast<SHORT>(origin_msg.y)),
                                   true);
  }
  if (sized) platform::window::send_message(hwnd, WM_SIZE, size_type, MAKELPARAM(size.cx, size.cy), true);
  // visible was read before the ShowWindow calls above, so a window that was hidden until now
  // leaves its activation to ShowWindow.
  if (top && visible && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) platform::window::activate_window(hwnd);
  return TRUE;
}

// Without repaint only the invalidation in SetWindowPos is skipped; WM_MOVE and WM_SIZE are still
// sent when the client area changes.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  using platform::window::ShowState;
  if (!placement) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Placement rectangles are relative to the work area of top-level windows.
  POINT work = {0, 0};
  if (platform::window::is_top_level(*w)) {
    const RECT area = s.backend_locked().display().work_area;
    work = POINT{area.left, area.top};
  }
  // A minimised or maximised window reports the place it would be restored to, not the one it has
  // now.
  const RECT n = w->show == ShowState::Normal ? w->rect : w->normal_rect;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  placement->showCmd = w->show == ShowState::Minimized   ? SW_SHOWMINIMIZED
                       : w->show == ShowState::Maximized ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // With a work area starting at 0,30, a window whose top is at 100 reports 70. SetWindowPlacement
  // adds the same offset back, so a saved placement returns to the same spot.
  placement->rcNormalPosition = RECT{n.left - work.x, n.top - work.y, n.right - work.x, n.bottom - work.y};
  return TRUE;
}

// The lock covers just the lookup and the work area; ShowWindow and SetWindowPos are called after
// it is released, since SetWindowPos locks the same mutex.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (!placement) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  POINT work = {0, 0};
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    if (platform::window::is_top_level(*w)) {
      const RECT area = s.backend_locked().display().work_area;
      work = POINT{area.left, area.top};
    }
  }
  const RECT& n = placement->rcNormalPosition;
  // The order matters. SetWindowPos updates both rect and normal_rect only in the normal state; on
  // a maximised window it would change rect alone and the restore position would be lost. The
  // requested state is therefore applied last, on top of the new rectangle.
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  SetWindowPos(hwnd, nullptr, n.left + work.x, n.top + work.y, n.right - n.left, n.bottom - n.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

// Answers a handful of queries, the work area from the display and the others with constants.
// pvparam is the output for each of them, so null is refused before the action is looked at.
BOOL SystemParametersInfoA(UINT action, UINT, LPVOID pvparam, UINT) {
  if (!pvparam) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  switch (action) {
    case SPI_GETWORKAREA: {
      State& s = state();
      std::lock_guard<std::mutex> g(s.lock);
      *static_cast<RECT*>(pvparam) = s.backend_locked().display().work_area;
      return TRUE;
    }
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(pvparam) = 400; return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(pvparam) = 4; return TRUE;
    case SPI_GETSCREENSAVEACTIVE: *static_cast<BOOL*>(pvparam) = FALSE; return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

// Can share the A version because none of the actions handled there carries text.
BOOL SystemParametersInfoW(UINT action, UINT uparam, LPVOID pvparam, UINT winini) {
  return SystemParametersInfoA(action, uparam, pvparam, winini);
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  if (!point) return FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (desktop_(hwnd)) return TRUE;
  if (!s.find(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // With a client origin of 100,130, the screen point 150,200 becomes 50,70; ClientToScreen adds
  // the same origin back. The desktop returned earlier with the point unchanged, as its origin is
  // 0,0.
  const POINT o = s.client_origin(hwnd);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  if (!point) return FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (desktop_(hwnd)) return TRUE;
  if (!s.find(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  const POINT o = s.client_origin(hwnd);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The search starts from the window State::window_at reports; no hit there skips the loop and
  // returns null.
  HWND hit = s.window_at(point);
  // Down through visible children containing the point.
  for (bool deeper = hit != nullptr; deeper;) {
    deeper = false;
    // Each pass goes down one level and then scans again from the start, because hit is now the
    // parent to match. Among overlapping siblings the one created first wins.
    for (HWND h : s.creation_order) {
      const WindowRecord* c = s.find(h);
      if (!c || c->parent != hit || !(c->style & WS_CHILD) || !(c->style & WS_VISIBLE)) continue;
      // Left and top edges count as inside, right and bottom do not, so adjoining children never
      // both claim a point.
      if (point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top && point.y < c->rect.bottom) {
        hit = h;
        deeper = true;
        break;
      }
    }
  }
  return hit;
}
