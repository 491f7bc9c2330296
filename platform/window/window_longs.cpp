// Window longs (pointer-sized, so procedures and user data keep whole pointers) and window text.
#include <cstring>

#include "platform/text.h"
#include "platform/window/window_state.h"
#include "win32/errors.h"

using platform::window::State;
using platform::window::WindowRecord;
using platform::window::state;

namespace {

// Reads or, with `value`, writes a long; answers the previous value.
LONG_PTR window_long_(HWND hwnd, int index, const LONG_PTR* value, bool wide) {
  State& s = state();
  // Held through every case below, because the record pointer leads into the shared window table
  // and sync_native may start the back-end, which is done under this lock. It is not recursive, so
  // nothing called from here may take it again.
  std::lock_guard<std::mutex> g(s.lock);
  WindowRecord* w = s.find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A previous value of 0 is not a failure: callers tell by the last error.
  if (value) SetLastError(ERROR_SUCCESS);
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      if (value) {
        // A null procedure is refused before anything is written, so the window keeps the one it
        // has.
        if (!*value) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        // Setting a procedure through the W form makes the window wide.
        w->proc = reinterpret_cast<WNDPROC>(*value);
        w->wide = wide;
        // emplace leaves an existing entry alone: DefWindowProcA, registered as not wide at
        // start-up, stays so even when set through the W form, while this window itself turns
        // wide.
        s.procedure_kinds.emplace(w->proc, wide);
      }
      return old;
    case GWL_USERDATA:
      old = w->user_data;
      if (value) w->user_data = *value;
      return old;
    case GWL_ID:
      old = w->id;
      if (value) w->id = *value;
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      if (value) w->instance = reinterpret_cast<HINSTANCE>(*value);
      return old;
    case GWL_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->parent);
      // Only a top-level window takes a new parent here. For a WS_CHILD window the write is
      // dropped and the current parent is still answered.
      if (value && platform::window::is_top_level(*w)) w->parent = reinterpret_cast<HWND>(*value);
      return old;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      if (value) {
        // The frame the style asks for may move the client area, and the children with it.
        const POINT before = s.client_origin(hwnd);
        w->style = static_cast<DWORD>(*value);
        // Needs the origin taken before the style changed: children move by the difference. Adding
        // WS_CAPTION to a bare WS_BORDER style, for instance, widens the frame and lowers the
        // client area, and the children go down with it.
        s.carry_children(hwnd, before);
        s.sync_native(*w);
      }
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->ex_style);
      if (value) {
        // The extended style counts too: WS_EX_CLIENTEDGE adds kClientEdge to each side of the
        // frame, which shifts the client origin.
        const POINT before = s.client_origin(hwnd);
        w->ex_style = static_cast<DWORD>(*value);
        s.carry_children(hwnd, before);
        s.sync_native(*w);
      }
      return old;
    default: break;
  }
  // Extra window bytes: an offset into cbWndExtra.
  const size_t size = w->extra.empty() ? 0 : w->extra[0].size();
  // The whole long must fit: with 16 extra bytes and 8-byte longs, index 8 passes and 9 fails. The
  // sign is tested first, since -1 cast to size_t plus 8 wraps round to 7 and would pass.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > size) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  uint8_t* at = w->extra[0].data() + index;
  // Copied bytewise because the offset need not be aligned for a LONG_PTR.
  std::memcpy(&old, at, sizeof old);
  if (value) std::memcpy(at, value, sizeof *value);
  return old;
}

}  // namespace

// On reads the A and W forms answer alike; the flag matters only when a procedure is set.
LONG_PTR GetWindowLongA(HWND hwnd, int index) { return window_long_(hwnd, index, nullptr, false); }
LONG_PTR GetWindowLongW(HWND hwnd, int index) { return window_long_(hwnd, index, nullptr, true); }
// The value goes by address so that writing 0 differs from a read, which passes null.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) { return window_long_(hwnd, index, &value, false); }
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) { return window_long_(hwnd, index, &value, true); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return window_long_(hwnd, index, nullptr, false); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return window_long_(hwnd, index, nullptr, true); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return window_long_(hwnd, index, &value, false);
}
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return window_long_(hwnd, index, &value, true);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // A null text is sent as an empty string. The last argument tells send_message which character
  // form the pointer holds.
  return static_cast<BOOL>(
      platform::window::send_message(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""), false));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  return static_cast<BOOL>(
      platform::window::send_message(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u""), true));
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
  // The converted copy must outlive the send, so it is held here; a null text becomes empty, as in
  // the other overload.
  const std::u16string t = text ? platform::wide_to_utf16(text) : std::u16string();
  return SetWindowTextW(hwnd, t.c_str());
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated beforehand, so the caller finds an empty string when nothing is written.
  buffer[0] = '\0';
  return static_cast<int>(platform::window::send_message(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                                         reinterpret_cast<LPARAM>(buffer), false));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = u'\0';
  return static_cast<int>(platform::window::send_message(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                                         reinterpret_cast<LPARAM>(buffer), true));
}

int GetWindowTextW(HWND hwnd, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::u16string units(static_cast<size_t>(size), u'\0');
  const int n = GetWindowTextW(hwnd, &units[0], size);
  // Runs to n inclusive to bring the terminator over: "Menu" gives n = 4 and five units copied.
  // This relies on n staying below size, as WM_GETTEXT's count leaves the terminator out.
  for (int i = 0; i <= n; ++i) buffer[i] = static_cast<wchar_t>(units[static_cast<size_t>(i)]);
  return n;
}

// The count excludes the terminator, so a buffer for GetWindowTextA needs one more.
int GetWindowTextLengthA(HWND hwnd) {
  return static_cast<int>(platform::window::send_message(hwnd, WM_GETTEXTLENGTH, 0, 0, false));
}

int GetWindowTextLengthW(HWND hwnd) {
  return static_cast<int>(platform::window::send_message(hwnd, WM_GETTEXTLENGTH, 0, 0, true));
}
