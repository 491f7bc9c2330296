// Window records: creation, destruction, showing and activation.
#include <unistd.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/window/window_state.h"
#include "win32/errors.h"
#include "win32/input.h"
#include "win32/threads.h"

namespace platform {
namespace window {

namespace {

// Equals the starting value of next_hwnd. create_ adds 4 before it uses the counter, so the first
// window gets 0x10004 and no window is given the desktop's handle.
const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t{0x10000});

// Carries the texts twice: converted to UTF-16 for the records, and as the caller's own pointers
// for the CREATESTRUCT the window procedure sees. class_name points at a string of the calling
// function, which must live until create_ returns.
struct CreateRequest {
  DWORD ex_style;
  const std::u16string* class_name;  // null: the class is the atom
  ATOM atom;
  std::u16string title;
  DWORD style;
  int x, y, width, height;
  HWND parent;
  HMENU menu;
  HINSTANCE instance;
  LPVOID param;
  bool wide;
  LPCSTR class_a;
  LPCSTR title_a;
  LPCWSTR class_w;
  LPCWSTR title_w;
};

// Puts the record in place under the lock, then releases it and sends WM_NCCREATE, WM_CREATE,
// WM_SIZE and WM_MOVE, and shows the window last. The procedure may destroy the window during any
// of these, so the handle is tested again between steps and null is returned once it is gone.
HWND create_(CreateRequest r) {
  State& s = state();
  HWND hwnd = nullptr;
  // Remembered here because the record starts without WS_VISIBLE. ShowWindow at the end then sees
  // a real change from hidden to shown and does the full work for it.
  const bool visible = (r.style & WS_VISIBLE) != 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    std::shared_ptr<ClassRecord> cls = find_class_locked(s, r.class_name, r.atom);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    const bool child = (r.style & WS_CHILD) != 0;
    const WindowRecord* parent = r.parent ? s.find(r.parent) : nullptr;
    // A child's position is counted from its parent's client area, so it cannot be placed without
    // the parent's record. The desktop has none and is refused here as well.
    if (child && !parent) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Overlapped windows always have a caption.
    if (!child && !(r.style & WS_POPUP)) r.style |= WS_CLIPSIBLINGS | WS_CAPTION;
    const DisplayInfo d = s.backend_locked().display();
    if (!child && !(r.style & WS_POPUP)) {
      // A default x also replaces y, and a default width also replaces height. On a 1920 by 1040
      // work area at (0, 0) the window lands at (32, 32) with a size of 1440 by 780.
      if (r.x == CW_USEDEFAULT) r.x = d.work_area.left + 32, r.y = d.work_area.top + 32;
      if (r.width == CW_USEDEFAULT) {
        r.width = (d.work_area.right - d.work_area.left) * 3 / 4;
        r.height = (d.work_area.bottom - d.work_area.top) * 3 / 4;
      }
    }
    // Popups and children have no default place or size; what is still CW_USEDEFAULT becomes 0,
    // together with its partner value.
    if (r.x == CW_USEDEFAULT) r.x = r.y = 0;
    if (r.width == CW_USEDEFAULT) r.width = r.height = 0;

    WindowRecord w;
    s.next_hwnd += 4;
    hwnd = reinterpret_cast<HWND>(s.next_hwnd);
    w.hwnd = hwnd;
    w.cls = cls;
    w.style = r.style & ~WS_VISIBLE;
    w.ex_style = r.ex_style;
    w.proc = cls->proc;
    w.wide = cls->wide;
    w.instance = r.instance;
    w.parent = r.parent;
    // For a child the menu argument carries its control id.
    if (child) w.id = reinterpret_cast<LONG_PTR>(r.menu);
    w.thread = GetCurrentThreadId();
    w.text = r.title;
    POINT origin = {0, 0};
    if (child) {
      const RECT c = client_rect_on_screen(*parent);
      origin = POINT{c.left, c.top};
    }
    // The rectangle is kept in screen coordinates. A child at (10, 20) sized 80 by 25, in a parent
    // whose client area starts at (200, 150), gets {210, 170, 290, 195}. Negative sizes count as
    // 0.
    w.rect = RECT{origin.x + r.x, origin.y + r.y, origin.x + r.x + std::max(r.width, 0),
                  origin.y + r.y + std::max(r.height, 0)};
    w.normal_rect = w.rect;
    w.z = s.next_z++;
    if (cls->window_extra > 0) w.extra.assign(1, std::vector<uint8_t>(static_cast<size_t>(cls->window_extra), 0));
    // Paired with the decrement in DestroyWindow, which also runs when creation is refused below.
    ++cls->windows;
    s.windows.emplace(hwnd, std::move(w));
    s.creation_order.push_back(hwnd);
    if (!s.ui_thread) s.ui_thread = GetCurrentThreadId();
  }

  // Built after the defaults were resolved, so the procedure sees the real position and size, and
  // the style with the added caption bits and WS_VISIBLE. Only the structure of the caller's kind
  // is passed; the text pointers of the other are null.
  CREATESTRUCTA ca = {r.param, r.instance, r.menu, r.parent, r.height, r.width, r.y, r.x,
                      static_cast<LONG>(r.style), r.title_a, r.class_a, r.ex_style};
  CREATESTRUCTW cw = {r.param, r.instance, r.menu, r.parent, r.height, r.width, r.y, r.x,
                      static_cast<LONG>(r.style), r.title_w, r.class_w, r.ex_style};
  const LPARAM cs = r.wide ? reinterpret_cast<LPARAM>(&cw) : reinterpret_cast<LPARAM>(&ca);
  // A zero answer to WM_NCCREATE refuses the window, while WM_CREATE refuses with -1.
  // DestroyWindow then removes the record and its messages are still sent.
  if (!send_message(hwnd, WM_NCCREATE, 0, cs, r.wide)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  if (send_message(hwnd, WM_CREATE, 0, cs, r.wide) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;

  RECT client = {0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  // WM_MOVE reports the client area's origin: on the screen for a top-level window, in the
  // parent's client area for a child.
  POINT at = {0, 0};
  ClientToScreen(hwnd, &at);
  if (r.parent && (r.style & WS_CHILD)) ScreenToClient(r.parent, &at);
  send_message(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom), r.wide);
  // Each coordinate is cut to 16 bits with its sign kept, so -8 travels as 0xFFF8.
  send_message(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<SHORT>(at.x), static_cast<SHORT>(at.y)), r.wide);
  if (visible && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The window to activate when `leaving` gives activation up: the highest visible, not
// minimised top-level window of the program.
HWND next_active_locked_(State& s, HWND leaving) {
  HWND best = nullptr;
  uint64_t best_z = 0;
  for (HWND h : s.top_level_windows()) {
    const WindowRecord* w = s.find(h);
    if (h == leaving || !(w->style & WS_VISIBLE) || w->show == ShowState::Minimized) continue;
    if (!best || w->z > best_z) best = h, best_z = w->z;
  }
  return best;
}

}  // namespace

HWND desktop_window() { return kDesktop; }

// Does nothing for children and unknown handles. The translator works out the messages under the
// lock, and they are delivered only after it is released, because window procedures may call back
// into this layer.
void activate_window(HWND hwnd) {
  std::vector<OutMessage> out;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w || !is_top_level(*w)) return;
    // The new highest z also makes this window the first choice of next_active_locked_ later.
    w->z = s.next_z++;
    out = s.translator.activate(hwnd);
    s.backend_locked().raise_window(hwnd);
  }
  deliver(std::move(out));
}

void lose_activation(HWND hwnd) {
  std::vector<OutMessage> out;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Makes the call harmless for a window that is not active, so callers need not check first.
    if (s.translator.active() != hwnd) return;
    const HWND next = next_active_locked_(s, hwnd);
    out = next ? s.translator.activate(next) : s.translator.deactivate_app();
  }
  deliver(std::move(out));
}

}  // namespace window
}  // namespace platform

using platform::window::CreateRequest;
using platform::window::State;
using platform::window::WindowRecord;
using platform::window::state;

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // A class name whose value fits in 16 bits is an atom and must not be read as text. Null falls
  // in this case too, as atom 0.
  const bool atom = IS_INTRESOURCE(class_name);
  const std::u16string name = atom || !class_name ? std::u16string() : platform::cp1251_to_utf16(class_name);
  // The atom field is filled even when a name is given, but it counts only when the name pointer
  // is null.
  return platform::window::create_(CreateRequest{
      ex_style, atom ? nullptr : &name, static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(class_name)),
      window_name ? platform::cp1251_to_utf16(window_name) : std::u16string(), style, x, y, width, height, parent,
      menu, instance, param, false, class_name, window_name, nullptr, nullptr});
}

// The text is UTF-16 already, so it is only copied. The wide flag makes create_ pass a
// CREATESTRUCTW.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  const bool atom = IS_INTRESOURCE(class_name);
  const std::u16string name = atom || !class_name ? std::u16string() : std::u16string(class_name);
  return platform::window::create_(CreateRequest{
      ex_style, atom ? nullptr : &name, static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(class_name)),
      window_name ? std::u16string(window_name) : std::u16string(), style, x, y, width, height, parent, menu,
      instance, param, true, nullptr, nullptr, class_name, window_name});
}

// For callers whose literals are wchar_t, which is 32 bits wide on some platforms: the texts are
// converted to UTF-16 and handed to the overload above.
HWND CreateWindowExW(DWORD ex_style, const wchar_t* class_name, const wchar_t* window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // An atom goes through unchanged; converting it would read memory at a tiny address.
  if (IS_INTRESOURCE(class_name)) {
    const std::u16string title = window_name ? platform::wide_to_utf16(window_name) : std::u16string();
    return CreateWindowExW(ex_style, reinterpret_cast<LPCWSTR>(class_name), title.c_str(), style, x, y, width,
                           height, parent, menu, instance, param);
  }
  // The procedure's CREATESTRUCTW points into these copies, so they must stay alive until the call
  // below returns.
  const std::u16string cls = class_name ? platform::wide_to_utf16(class_name) : std::u16string();
  const std::u16string title = window_name ? platform::wide_to_utf16(window_name) : std::u16string();
  return CreateWindowExW(ex_style, class_name ? cls.c_str() : nullptr, window_name ? title.c_str() : nullptr,
                         style, x, y, width, height, parent, menu, instance, param);
}

// Tears down in a fixed order: owned windows, hiding and activation, WM_DESTROY, children,
// WM_NCDESTROY, and last the record. The record outlives the messages so that procedures can still
// use the handle. The lock is released around every message and every recursive call.
BOOL DestroyWindow(HWND hwnd) {
  State& s = state();
  std::vector<HWND> children, owned;
  bool visible = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // The flag is set just before WM_DESTROY, so a procedure that calls DestroyWindow on itself
    // from there does not start a second round.
    if (w->destroying) return TRUE;
    visible = (w->style & WS_VISIBLE) != 0;
    // The handles are copied out first, because destroying these windows changes creation_order
    // and needs the lock free.
    for (HWND h : s.creation_order) {
      const WindowRecord* o = s.find(h);
      if (o && o->parent == hwnd) ((o->style & WS_CHILD) ? children : owned).push_back(h);
    }
  }
  for (HWND h : owned) DestroyWindow(h);
  // Hidden first, so activation moves on before WM_DESTROY.
  if (visible) {
    {
      std::lock_guard<std::mutex> g(s.lock);
      if (WindowRecord* w = s.find(hwnd)) {
        w->style &= ~WS_VISIBLE;
        // Only the native window goes here; the record stays, so the messages below still reach
        // the procedure.
        if (platform::window::is_top_level(*w) && s.backend) s.backend->destroy_window(hwnd);
      }
    }
    platform::window::lose_activation(hwnd);
  }
  {
    std::lock_guard<std::mutex> g(s.lock);
    // From here on child_windows and shows_painting skip the window.
    if (WindowRecord* w = s.find(hwnd)) w->destroying = true;
  }
  platform::window::send_message(hwnd, WM_DESTROY, 0, 0, true);
  for (HWND h : children) DestroyWindow(h);
  platform::window::send_message(hwnd, WM_NCDESTROY, 0, 0, true);

  std::lock_guard<std::mutex> g(s.lock);
  // Looked up again, since the lock was free while the procedures ran and the earlier pointer may
  // be stale.
  WindowRecord* w = s.find(hwnd);
  if (!w) return TRUE;
  // Asked before forget, while the translator still knows which window holds the mouse.
  if (s.translator.capture() == hwnd && s.backend) s.backend->capture_mouse(false);
  s.translator.forget(hwnd);
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                [&](const platform::window::Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
  // Every thread's queue is searched, so no posted or input message for the dead handle is
  // retrieved later.
  for (auto& [thread, q] : s.queues) {
    auto gone = [&](const platform::window::QueuedMessage& m) { return m.msg.hwnd == hwnd; };
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), gone), q->posted.end());
    q->input.erase(std::remove_if(q->input.begin(), q->input.end(), gone), q->input.end());
  }
  if (platform::window::is_top_level(*w) && s.backend) s.backend->destroy_window(hwnd);
  // Must come before the erase below, which ends the life of w.
  --w->cls->windows;
  s.windows.erase(hwnd);
  s.creation_order.erase(std::remove(s.creation_order.begin(), s.creation_order.end(), hwnd),
                         s.creation_order.end());
  return TRUE;
}

// Works in stages: the command is decoded under the lock, WM_SHOWWINDOW is sent without it, the
// change is applied under it again, and then messages, activation and repainting follow. The
// result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
  using platform::window::EventKind;
  using platform::window::ShowState;
  State& s = state();
  bool was_visible = false, top = false, activate = false, leave = false;
  // Every command except SW_HIDE makes the window visible, the minimising ones included.
  bool want_visible = command != SW_HIDE;
  bool change_state = false;
  ShowState target = ShowState::Normal;
  {
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    was_visible = (w->style & WS_VISIBLE) != 0;
    top = platform::window::is_top_level(*w);
    // Starts from the current state, so SW_SHOW and SW_SHOWNA show a maximised window as
    // maximised.
    target = w->show;
    switch (command) {
      case SW_HIDE: leave = true; break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
      case SW_SHOWDEFAULT: target = ShowState::Normal, activate = true; break;
      case SW_SHOWNOACTIVATE: target = ShowState::Normal; break;
      case SW_SHOW: activate = true; break;
      case SW_SHOWNA: break;
      case SW_SHOWMINIMIZED: target = ShowState::Minimized, activate = true; break;
      case SW_MINIMIZE:
      // Gives activation up, whereas SW_SHOWMINIMIZED keeps the window active and
      // SW_SHOWMINNOACTIVE moves no activation at all.
      case SW_FORCEMINIMIZE: target = ShowState::Minimized, leave = true; break;
      case SW_SHOWMINNOACTIVE: target = ShowState::Minimized; break;
      case SW_SHOWMAXIMIZED: target = ShowState::Maximized, activate = true; break;
      default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    change_state = target != w->show;
  }
  // Sent only on a real change: SW_SHOW on a visible window sends nothing here.
  if (want_visible != was_visible) platform::window::send_message(hwnd, WM_SHOWWINDOW, want_visible, 0, true);
  std::vector<platform::window::OutMessage> out;
  {
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    // The procedure may have destroyed the window while it handled WM_SHOWWINDOW.
    if (!w) return was_visible;
    if (want_visible) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~WS_VISIBLE;
    }
    if (change_state) {
      const EventKind kind = target == ShowState::Minimized   ? EventKind::Minimized
                             : target == ShowState::Maximized ? EventKind::Maximized
                                                              : EventKind::Restored;
      // The change goes through the translator as if the back-end had reported it, so a program's
      // own call and a user's action give messages by the same route.
      out = s.translator.translate(platform::window::window_event(hwnd, kind), platform::window::tick_now());
    }
    // Comes after the style and the state change, so the back-end gets both at once.
    s.sync_native(*w);
  }
  platform::window::deliver(std::move(out));
  if (top && leave) platform::window::lose_activation(hwnd);
  if (top && activate && want_visible) platform::window::activate_window(hwnd);
  // A window that just became visible needs its whole client area painted, background included.
  if (want_visible && !was_visible) InvalidateRect(hwnd, nullptr, TRUE);
  return was_visible;
}

BOOL IsWindow(HWND hwnd) {
  // The desktop has no record, so the lookup below would not find it.
  if (hwnd == platform::window::desktop_window()) return TRUE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.find(hwnd) != nullptr;
}

namespace {
// Runs f on the record with the lock held, so f must not call anything that takes the lock. An
// unknown handle gives FALSE and sets no error.
template <class F>
BOOL query_(HWND hwnd, F f) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  return w && f(*w) ? TRUE : FALSE;
}
}  // namespace

BOOL IsWindowVisible(HWND hwnd) {
  // Visible means this window and every parent have WS_VISIBLE.
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    // The walk ends at the top-level window: a hidden owner does not make the windows it owns
    // count as invisible.
    if (platform::window::is_top_level(*w)) return TRUE;
    w = s.find(w->parent);
  }
  return FALSE;
}
BOOL IsWindowUnicode(HWND hwnd) { return query_(hwnd, [](const WindowRecord& w) { return w.wide; }); }
BOOL IsIconic(HWND hwnd) {
  return query_(hwnd, [](const WindowRecord& w) { return w.show == platform::window::ShowState::Minimized; });
}
BOOL IsZoomed(HWND hwnd) {
  return query_(hwnd, [](const WindowRecord& w) { return w.show == platform::window::ShowState::Maximized; });
}
// Looks at the window's own style only; a disabled parent does not change the answer.
BOOL IsWindowEnabled(HWND hwnd) {
  return query_(hwnd, [](const WindowRecord& w) { return !(w.style & WS_DISABLED); });
}

// Returns whether the window was disabled before the call, so FALSE can also mean that it was
// enabled already.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled = false;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    WindowRecord* w = s.find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    was_disabled = (w->style & WS_DISABLED) != 0;
    // Nothing to do when the state already fits: enabling an enabled window compares false with
    // false and returns without WM_ENABLE.
    if (was_disabled == !enable) return was_disabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  platform::window::send_message(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0, true);
  if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) InvalidateRect(hwnd, nullptr, TRUE);
  return was_disabled;
}

HWND GetParent(HWND hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // For a top-level window this is its owner. Null without an error set means it has neither
  // parent nor owner.
  return w->parent;
}

HWND GetDesktopWindow() { return platform::window::desktop_window(); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // All recorded windows belong to this process. For an unknown handle the output is left
  // untouched.
  if (process_id) *process_id = static_cast<DWORD>(getpid());
  return w->thread;
}

BOOL SetForegroundWindow(HWND hwnd) {
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const WindowRecord* w = s.find(hwnd);
    // Tested here only to give the caller an answer, since activate_window returns none. The lock
    // must be released before that call, which takes it again.
    if (!w || !platform::window::is_top_level(*w)) return FALSE;
  }
  platform::window::activate_window(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The translator can still name an active window while another program is in front, so
  // app_active decides first.
  return s.translator.app_active() ? s.translator.active() : nullptr;
}

BOOL BringWindowToTop(HWND hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  WindowRecord* w = s.find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Changes the stacking order only and sends no activation messages. A child moves above its
  // siblings in the order child_windows reports; the back-end is told about top-level windows
  // only.
  w->z = s.next_z++;
  if (platform::window::is_top_level(*w)) s.backend_locked().raise_window(hwnd);
  return TRUE;
}
