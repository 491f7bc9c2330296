// Calling window procedures: A/W conversion of character and text parameters, and the default
// procedure.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/text.h"
#include "platform/window/window_state.h"
#include "win32/cursor.h"
#include "win32/errors.h"
#include "win32/input.h"

namespace platform {
namespace window {

namespace {

// Window procedures and their callers may differ in character width, and this code bridges the two
// and supplies default answers. call_procedure passes a call straight through when the widths
// agree; otherwise call_converted_ rebuilds characters, text and creation structures in the other
// encoding for the length of the call. def_window_proc holds the default behaviour, and some of
// its cases send further messages to a parent or the top-level window. The state lock is dropped
// before a procedure or paint hook runs, because either can re-enter this code.
std::u16string narrow_to_u16(const char* s) { return s ? cp1251_to_utf16(s) : std::u16string(); }
std::string u16_to_narrow(const char16_t* s) { return s ? utf16_to_cp1251(s) : std::string(); }

// A class name may be an atom rather than a string.
template <class Char>
bool is_atom(const Char* p) {
  return IS_INTRESOURCE(p);
}

// Called only when the widths differ, so proc_wide also tells that the incoming parameters are
// narrow, and the reverse. A message without a case here reaches the procedure with its parameters
// unchanged.
LRESULT call_converted_(WNDPROC proc, bool proc_wide, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (is_char_message(message)) {
    if (proc_wide) return proc(hwnd, message, cp1251_char_to_utf16(static_cast<unsigned char>(wparam)), lparam);
    // A negative result marks a character that code page 1251 lacks; the replacement character is
    // passed instead.
    const int b = utf16_char_to_cp1251(static_cast<char16_t>(wparam));
    return proc(hwnd, message, static_cast<unsigned char>(b < 0 ? kCp1251Replacement : b), lparam);
  }
  switch (message) {
    case WM_SETTEXT: {
      if (!lparam) break;
      if (proc_wide) {
        // The converted text lives only until the procedure returns, so a procedure that wants to
        // keep it has to copy it.
        const std::u16string text = narrow_to_u16(reinterpret_cast<const char*>(lparam));
        return proc(hwnd, message, wparam, reinterpret_cast<LPARAM>(text.c_str()));
      }
      const std::string text = u16_to_narrow(reinterpret_cast<const char16_t*>(lparam));
      return proc(hwnd, message, wparam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case WM_GETTEXT: {
      if (!lparam || wparam == 0) break;
      // The room counts characters, not bytes, and includes the terminating null.
      const size_t room = wparam;
      if (proc_wide) {
        // Filled with zeros, so a procedure that writes nothing leaves an empty string rather than
        // garbage to convert.
        std::u16string buffer(room, u'\0');
        proc(hwnd, message, room, reinterpret_cast<LPARAM>(&buffer[0]));
        std::string text = utf16_to_cp1251(buffer.c_str());
        // One place is kept for the null: a room of 8 gives at most 7 characters. A room of 0 has
        // left the switch already, so the subtraction cannot wrap.
        text.resize(std::min(text.size(), room - 1));
        std::memcpy(reinterpret_cast<char*>(lparam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
      }
      std::string buffer(room, '\0');
      proc(hwnd, message, room, reinterpret_cast<LPARAM>(&buffer[0]));
      std::u16string text = cp1251_to_utf16(buffer.c_str());
      text.resize(std::min(text.size(), room - 1));
      // The size is in bytes and includes the null: 3 characters copy (3 + 1) * 2 = 8 bytes.
      std::memcpy(reinterpret_cast<char16_t*>(lparam), text.c_str(), (text.size() + 1) * sizeof(char16_t));
      return static_cast<LRESULT>(text.size());
    }
    case WM_NCCREATE:
    case WM_CREATE: {
      if (!lparam) break;
      if (proc_wide) {
        const CREATESTRUCTA& a = *reinterpret_cast<const CREATESTRUCTA*>(lparam);
        const std::u16string name = narrow_to_u16(a.lpszName);
        // An atom is a small number in a pointer's place and must not be read as a string; the
        // structure below carries it over unchanged.
        const std::u16string cls = is_atom(a.lpszClass) ? std::u16string() : narrow_to_u16(a.lpszClass);
        // The fields are filled by position, in the order CREATESTRUCT declares them: height
        // before width and y before x.
        CREATESTRUCTW w = {a.lpCreateParams, a.hInstance, a.hMenu, a.hwndParent,
                           a.cy, a.cx, a.y, a.x, a.style, name.c_str(),
                           is_atom(a.lpszClass) ? reinterpret_cast<LPCWSTR>(a.lpszClass) : cls.c_str(),
                           a.dwExStyle};
        return proc(hwnd, message, wparam, reinterpret_cast<LPARAM>(&w));
      }
      const CREATESTRUCTW& w = *reinterpret_cast<const CREATESTRUCTW*>(lparam);
      const std::string name = u16_to_narrow(w.lpszName);
      const std::string cls = is_atom(w.lpszClass) ? std::string() : u16_to_narrow(w.lpszClass);
      CREATESTRUCTA a = {w.lpCreateParams, w.hInstance, w.hMenu, w.hwndParent, w.cy, w.cx, w.y, w.x, w.style,
                         name.c_str(), is_atom(w.lpszClass) ? reinterpret_cast<LPCSTR>(w.lpszClass) : cls.c_str(),
                         w.dwExStyle};
      return proc(hwnd, message, wparam, reinterpret_cast<LPARAM>(&a));
    }
    default: break;
  }
  return proc(hwnd, message, wparam, lparam);
}

// Climbs the parents until a top-level window or one without a parent. An unknown handle comes
// back as it was given.
HWND top_level_of_(HWND hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  while (w && !is_top_level(*w) && w->parent) {
    hwnd = w->parent;
    w = s.find(hwnd);
  }
  return hwnd;
}

LRESULT set_cursor_default_(HWND hwnd, WPARAM wparam, LPARAM lparam, bool wide) {
  HWND parent = nullptr;
  HCURSOR cursor = nullptr;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const WindowRecord* w = s.find(hwnd);
    if (!w) return FALSE;
    if (!is_top_level(*w)) parent = w->parent;
    if (w->cls) cursor = w->cls->cursor;
  }
  // A parent may decide for its children.
  if (parent && send_message(parent, WM_SETCURSOR, wparam, lparam, wide)) return TRUE;
  // The hit-test code is read as signed because some codes, such as HTTRANSPARENT, are negative.
  const SHORT hit = static_cast<SHORT>(LOWORD(lparam));
  if (hit == HTCLIENT) {
    // A class without a cursor leaves the current one alone and reports the message as not
    // handled.
    if (!cursor) return FALSE;
    SetCursor(cursor);
    return TRUE;
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return FALSE;
}

}  // namespace

LRESULT call_procedure(WNDPROC proc, bool proc_wide, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                       bool caller_wide) {
  if (!proc) return 0;
  // With equal widths no text is copied, and the procedure sees the caller's own pointers.
  if (proc_wide == caller_wide) return proc(hwnd, message, wparam, lparam);
  return call_converted_(proc, proc_wide, hwnd, message, wparam, lparam);
}

LRESULT def_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool wide) {
  switch (message) {
    case WM_NCCREATE:
    case WM_NCACTIVATE:
    case WM_QUERYOPEN:
    // For WM_NCCREATE, TRUE lets the creation go on; for WM_QUERYENDSESSION it agrees to the end
    // of the session.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a WM_SYSCOMMAND are not part of the command: 0xF063 & 0xFFF0 gives
      // 0xF060, which is SC_CLOSE.
      switch (wparam & 0xFFF0u) {
        // WM_CLOSE is sent rather than the window destroyed, so its procedure can still refuse or
        // ask the user.
        case SC_CLOSE: send_message(top_level_of_(hwnd), WM_CLOSE, 0, 0, wide); return 0;
        case SC_MINIMIZE: ShowWindow(top_level_of_(hwnd), SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(top_level_of_(hwnd), SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(top_level_of_(hwnd), SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window.
      if (wparam == VK_F4 && (static_cast<DWORD>(lparam) & (1u << 29))) {
        // Going through WM_SYSCOMMAND lets a procedure intercept the command before it becomes
        // WM_CLOSE.
        send_message(top_level_of_(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0, wide);
      }
      return 0;
    case WM_SETCURSOR: return set_cursor_default_(hwnd, wparam, lparam, wide);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Needed even when nothing is drawn: it clears needs_paint, without which the queue would
      // produce WM_PAINT for this window again and again.
      BeginPaint(hwnd, &ps);
      std::function<void(HWND, HDC)> draw;
      {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        const WindowRecord* w = s.find(hwnd);
        if (w && (w->style & WS_CHILD)) draw = s.paint_hooks.draw;
      }
      if (draw && ps.hdc) draw(hwnd, ps.hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      std::function<void(HWND, HDC, HBRUSH)> erase;
      {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        const WindowRecord* w = s.find(hwnd);
        if (w && w->cls) brush = w->cls->background;
        erase = s.paint_hooks.erase;
      }
      // Without a class brush the answer is 0, which BeginPaint hands to the painter as a true
      // fErase.
      if (!brush) return 0;
      if (erase && wparam) erase(hwnd, reinterpret_cast<HDC>(wparam), brush);
      return 1;
    }
    case WM_SETTEXT: {
      std::u16string text;
      if (lparam) {
        // Window text is stored as UTF-16 whichever form it arrives in; a null pointer stores an
        // empty text.
        text = wide ? std::u16string(reinterpret_cast<const char16_t*>(lparam))
                    : cp1251_to_utf16(reinterpret_cast<const char*>(lparam));
      }
      State& s = state();
      std::lock_guard<std::mutex> g(s.lock);
      WindowRecord* w = s.find(hwnd);
      if (!w) return FALSE;
      w->text = std::move(text);
      s.sync_native(*w);
      // A control shows its text; a top-level window's title is the back-end's to draw.
      if (w->style & WS_CHILD) invalidate_locked(s, hwnd, true);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      std::u16string text;
      {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        const WindowRecord* w = s.find(hwnd);
        if (!w) return 0;
        // Copied so that conversion and the write into the caller's buffer happen outside the
        // lock.
        text = w->text;
      }
      if (wide) {
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        if (!lparam || wparam == 0) return 0;
        // With a wparam of 4, "title" is cut to "tit" plus the null, and 3 is returned.
        text.resize(std::min<size_t>(text.size(), wparam - 1));
        std::memcpy(reinterpret_cast<char16_t*>(lparam), text.c_str(), (text.size() + 1) * sizeof(char16_t));
        return static_cast<LRESULT>(text.size());
      }
      std::string narrow = utf16_to_cp1251(text);
      // The length is that of the converted text, since a narrow caller sizes its buffer by it.
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(narrow.size());
      if (!lparam || wparam == 0) return 0;
      narrow.resize(std::min<size_t>(narrow.size(), wparam - 1));
      std::memcpy(reinterpret_cast<char*>(lparam), narrow.c_str(), narrow.size() + 1);
      return static_cast<LRESULT>(narrow.size());
    }
    default: return 0;
  }
}

}  // namespace window
}  // namespace platform

using platform::window::call_procedure;
using platform::window::def_window_proc;
using platform::window::State;
using platform::window::state;

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return def_window_proc(hwnd, message, wparam, lparam, false);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return def_window_proc(hwnd, message, wparam, lparam, true);
}

namespace {
LRESULT call_window_proc_(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool wide) {
  if (!proc) return 0;
  // A procedure with no entry in procedure_kinds is taken to have the caller's width, so its
  // parameters pass unconverted.
  bool proc_wide = wide;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.procedure_kinds.find(proc);
    if (it != s.procedure_kinds.end()) proc_wide = it->second;
  }
  return call_procedure(proc, proc_wide, hwnd, message, wparam, lparam, wide);
}
}  // namespace

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return call_window_proc_(proc, hwnd, message, wparam, lparam, false);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return call_window_proc_(proc, hwnd, message, wparam, lparam, true);
}
