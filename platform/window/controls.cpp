// The built-in child controls: "EDIT" and "BUTTON", registered in every window system state the
// first time a window of theirs is made.
#include <map>

#include "platform/text.h"
#include "platform/window/headless.h"
#include "platform/window/window_state.h"
#include "win32/controls.h"
#include "win32/input.h"

namespace platform {
namespace window {

namespace {

// Implements the two built-in controls as window procedures, creates their class records on
// demand, and gives tests ways to list and drive them. Font and pressed state live in a map by
// window handle under a lock of its own, while the text stays with the window. Neither that lock
// nor the window state's lock is held while the other is taken, and messages are sent only after
// both are released.
struct ControlState {
  WPARAM font = 0;
  bool pressed = false;
};

std::mutex g_lock;
std::map<HWND, ControlState> g_controls;

// Creates an empty entry for a new handle, so g_lock must be held.
ControlState& control_(HWND hwnd) { return g_controls[hwnd]; }

// Runs first in both procedures. When `handled` comes back true the result is final; otherwise the
// message goes on to the control's own code.
LRESULT common_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool* handled) {
  *handled = true;
  switch (message) {
    case WM_SETFONT: {
      {
        // The inner scope frees the lock before InvalidateRect: std::mutex is not recursive, and a
        // message coming back to this control would need it.
        std::lock_guard<std::mutex> g(g_lock);
        control_(hwnd).font = wparam;
      }
      if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> g(g_lock);
      return static_cast<LRESULT>(control_(hwnd).font);
    }
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> g(g_lock);
      g_controls.erase(hwnd);
      // Leaves `handled` false, so the default procedure sees the message too.
      break;
    }
    default: break;
  }
  *handled = false;
  return 0;
}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  const LRESULT r = common_(hwnd, message, wparam, lparam, &handled);
  if (handled) return r;
  if (message == WM_LBUTTONDOWN) {
    SetFocus(hwnd);
    return 0;
  }
  if (message == WM_CHAR && !(GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY)) {
    char text[8192] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    std::string now = text;
    if (wparam == 8) {
      if (!now.empty()) now.pop_back();
    } else if (wparam >= 32 || wparam == '\r' || wparam == '\t') {
      now += static_cast<char>(wparam);
      if (wparam == '\r') now += '\n';
    }
    SetWindowTextA(hwnd, now.c_str());
    return 0;
  }
  return def_window_proc(hwnd, message, wparam, lparam, false);
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  const LRESULT r = common_(hwnd, message, wparam, lparam, &handled);
  if (handled) return r;
  if (message == WM_LBUTTONDOWN) {
    std::lock_guard<std::mutex> g(g_lock);
    control_(hwnd).pressed = true;
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    bool was_pressed = false;
    {
      std::lock_guard<std::mutex> g(g_lock);
      was_pressed = control_(hwnd).pressed;
      control_(hwnd).pressed = false;
    }
    // A click needs a press before the release, and a button disabled in between stays silent. The
    // lock is already free, since the parent's handler may send messages to this button.
    if (was_pressed && IsWindowEnabled(hwnd)) {
      const int id = static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID));
      SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
    }
    return 0;
  }
  return def_window_proc(hwnd, message, wparam, lparam, false);
}

}  // namespace

// Called with the state's lock held, when the table has no such name. The record is stored there,
// so later lookups find it directly; other names give null.
std::shared_ptr<ClassRecord> system_class_locked(State& s, const std::u16string& folded) {
  WNDPROC proc = nullptr;
  std::u16string name;
  if (folded == utf16_fold(u"EDIT")) {
    proc = edit_proc;
    name = u"EDIT";
  } else if (folded == utf16_fold(u"BUTTON")) {
    proc = button_proc;
    name = u"BUTTON";
  } else {
    return nullptr;
  }
  auto c = std::make_shared<ClassRecord>();
  c->name = name;
  c->atom = s.next_atom++;
  c->proc = proc;
  s.classes[folded] = c;
  s.procedure_kinds.emplace(proc, false);
  return c;
}

namespace headless {

std::vector<Control> controls(HWND parent) {
  std::vector<Control> out;
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    for (HWND h : s.creation_order) {
      const WindowRecord* w = s.find(h);
      if (!w || w->parent != parent || !(w->style & WS_CHILD) || !w->cls) continue;
      Control c;
      c.hwnd = h;
      c.class_name = utf16_to_utf8(w->cls->name);
      c.text = utf16_to_utf8(w->text);
      c.style = w->style;
      c.id = static_cast<int>(w->id);
      const RECT origin = client_rect_on_screen(*s.find(parent));
      // Turns screen coordinates into the parent's client coordinates: a left edge at 110 with the
      // client area starting at 100 gives 10.
      c.rect = {w->rect.left - origin.left, w->rect.top - origin.top, w->rect.right - origin.left,
                w->rect.bottom - origin.top};
      out.push_back(c);
    }
  }
  std::lock_guard<std::mutex> g(g_lock);
  for (Control& c : out) {
    // Uses find, not control_, so that listing adds no entries.
    auto it = g_controls.find(c.hwnd);
    c.font = it == g_controls.end() ? 0 : it->second.font;
  }
  return out;
}

std::vector<HWND> windows() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<HWND> out;
  for (HWND h : s.creation_order) {
    const WindowRecord* w = s.find(h);
    if (w && is_top_level(*w)) out.push_back(h);
  }
  return out;
}

bool click(HWND control) {
  if (!IsWindow(control) || !IsWindowEnabled(control) || !IsWindowVisible(control)) return false;
  // Posted, not sent: the click takes effect only once the control's thread handles its messages.
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageA(control, WM_LBUTTONUP, 0, 0);
  return true;
}

bool type_text(HWND control, const std::string& cp1251) {
  if (!IsWindow(control)) return false;
  // The unsigned type keeps Cyrillic bytes from being sign-extended: 0xE0 arrives as 224. For a
  // line break pass '\r', as the edit control ignores a lone '\n'.
  for (unsigned char ch : cp1251) PostMessageA(control, WM_CHAR, ch, 1);
  return true;
}

}  // namespace headless

}  // namespace window
}  // namespace platform
