/*
 * Turns the back-end's keyboard, mouse and window events into Win32 messages, keeping the focus,
 * activation, capture, cursor and hover state those messages depend on. `translate` picks a
 * handler by event kind, and the handler appends messages to a list handed back to the caller;
 * nothing is delivered here, each message only says whether it is input, posted or sent. Messages
 * copy the cursor and key state as they are built, so the input handlers update that state first.
 * Hovering depends on time as well as events: `track` arms it, mouse movement restarts it,
 * `next_deadline` tells when it is due and `poll` reports it.
 */
#include "platform/window/translator.h"

#include <cstdlib>

#include "platform/text.h"
#include "platform/window/keymap.h"
#include "win32/input.h"
#include "win32/messages.h"

namespace platform {
namespace window {

namespace {

constexpr DWORD kDefaultHoverTime = 400;
// Half the 4-pixel hover rectangle.
constexpr int kHoverSlack = 2;

// Each coordinate keeps its low 16 bits, so negative ones survive for a reader that sign-extends
// them: x = -1 is 0xFFFF in the low word.
LPARAM point_lparam(int x, int y) {
  return MAKELPARAM(static_cast<SHORT>(x), static_cast<SHORT>(y));
}

// The low word is a repeat count, here 1 even for a repeated key. Releasing scan code 0x1E without
// Alt gives 0xC01E0001: count 1, the code from bit 16, and the previous and up bits set.
LPARAM key_lparam(const PcScan& scan, bool context, bool previous, bool up) {
  uint32_t bits = 1u | (static_cast<uint32_t>(scan.code) << 16) | (scan.extended ? 1u << 24 : 0u) |
                  (context ? 1u << 29 : 0u) | (previous ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u);
  return static_cast<LPARAM>(bits);
}

// What a button needs to become a message. `xbutton` ends up in the high word of wparam, where it
// tells apart the two X buttons that share their messages; it is 0 for the others.
struct ButtonInfo {
  uint8_t vk;
  UINT down_message;  // up is +1, double click +2
  WORD xbutton;
};

bool button_info(int button, ButtonInfo* info) {
  switch (button) {
    case kButtonLeft: *info = {VK_LBUTTON, WM_LBUTTONDOWN, 0}; return true;
    case kButtonRight: *info = {VK_RBUTTON, WM_RBUTTONDOWN, 0}; return true;
    case kButtonMiddle: *info = {VK_MBUTTON, WM_MBUTTONDOWN, 0}; return true;
    case kButtonX1: *info = {VK_XBUTTON1, WM_XBUTTONDOWN, XBUTTON1}; return true;
    case kButtonX2: *info = {VK_XBUTTON2, WM_XBUTTONDOWN, XBUTTON2}; return true;
    default: return false;
  }
}

}  // namespace

// The cursor is stamped from `cursor_` at this moment, so a handler must move it before pushing.
void Translator::push_(std::vector<OutMessage>& out, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                       Delivery delivery, DWORD now) const {
  OutMessage m;
  m.hwnd = hwnd;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.delivery = delivery;
  m.time = now;
  m.pt = cursor_;
  out.push_back(std::move(m));
}

// Reads the tracked key state, which `mouse_` updates before calling this: a left press therefore
// carries MK_LBUTTON and its release does not.
WPARAM Translator::mouse_keys() const {
  WPARAM mk = 0;
  if (keys_.down(VK_LBUTTON)) mk |= MK_LBUTTON;
  if (keys_.down(VK_RBUTTON)) mk |= MK_RBUTTON;
  if (keys_.down(VK_SHIFT)) mk |= MK_SHIFT;
  if (keys_.down(VK_CONTROL)) mk |= MK_CONTROL;
  if (keys_.down(VK_MBUTTON)) mk |= MK_MBUTTON;
  if (keys_.down(VK_XBUTTON1)) mk |= MK_XBUTTON1;
  if (keys_.down(VK_XBUTTON2)) mk |= MK_XBUTTON2;
  return mk;
}

HWND Translator::keyboard_target_() const { return focus_ ? focus_ : active_; }

// The result can be negative or beyond the client area when a capturing window gets the mouse from
// outside itself.
POINT Translator::client_point_(HWND hwnd) const {
  const POINT origin = windows_.client_origin(hwnd);
  return POINT{cursor_.x - origin.x, cursor_.y - origin.y};
}

std::vector<OutMessage> Translator::translate(const Event& event, DWORD now) {
  std::vector<OutMessage> out;
  switch (event.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp: key_(event, now, out); break;
    case EventKind::Text: text_(event, now, out); break;
    case EventKind::MouseMove:
    case EventKind::MouseButton: mouse_(event, now, out); break;
    case EventKind::MouseWheel: wheel_(event, now, out); break;
    case EventKind::MouseEnter: enter_(event.window, now, out); break;
    case EventKind::MouseLeave:
      // A leave that names a window the pointer is no longer in is ignored, or it would undo an
      // enter already handled for another window.
      if (!event.window || event.window == under_cursor_) enter_(nullptr, now, out);
      break;
    default: window_(event, now, out); break;
  }
  return out;
}

void Translator::key_(const Event& event, DWORD now, std::vector<OutMessage>& out) {
  const uint8_t vk = virtual_key(event.scancode, event.keycode, event.locks);
  // A key without a virtual key is dropped before it touches any state.
  if (!vk) return;
  const PcScan scan = pc_scan(event.scancode);
  const bool down = event.kind == EventKind::KeyDown;
  // Must be read before `keys_.key` records this press, or every press would look like a repeat. A
  // release always reports the key as previously down.
  const bool previous = down ? (event.repeat || keys_.down(specific_virtual_key(vk, scan))) : true;
  // The key is recorded even if no window takes the message, so modifiers held meanwhile are still
  // known later.
  keys_.key(vk, scan.code, scan.extended, down);
  last_input_ = now;

  const bool alt = keys_.down(VK_MENU);
  const bool ctrl = keys_.down(VK_CONTROL);
  // Ctrl turns off the system form: Alt+F is a system key, Ctrl+Alt+F an ordinary one. F10 is a
  // system key even without Alt.
  bool sys = !ctrl && (alt || vk == VK_F10);
  if (down) {
    // Any other key pressed while Alt is held clears this, as does a mouse button, so the release
    // of Alt then comes as WM_KEYUP.
    alt_alone_ = vk == VK_MENU;
  } else if (vk == VK_MENU) {
    // Releasing Alt that was pressed alone is a system key; after a combination it is not.
    sys = alt_alone_ && !ctrl;
    alt_alone_ = false;
  }

  const HWND target = keyboard_target_();
  if (!target) return;
  // The target is then the active window standing in for a missing focus, and its keys come as
  // system keys.
  if (!focus_) sys = true;

  const UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  push_(out, target, message, vk, key_lparam(scan, alt, previous, !down), Delivery::Input, now);
  if (!down) return;

  // Only a key press gets this far. The text comes from the first source that has some: the event
  // itself, then the control characters, then, for Alt without Ctrl, the US layout. `has_chars` is
  // set even if all of them stay empty.
  OutMessage& m = out.back();
  m.has_chars = true;
  if (!event.text.empty()) m.chars = utf8_to_utf16(event.text);
  if (m.chars.empty()) m.chars = control_chars(vk, ctrl, alt);
  if (m.chars.empty() && sys && alt && !ctrl) {
    // The low bit of the Caps Lock state is its toggle, not whether the key is held.
    if (char16_t c = us_char(vk, keys_.down(VK_SHIFT), (keys_.query(VK_CAPITAL) & 1) != 0)) m.chars.assign(1, c);
  }
}

void Translator::text_(const Event& event, DWORD now, std::vector<OutMessage>& out) {
  const HWND target = keyboard_target_();
  if (!target) return;
  // One message per UTF-16 unit: a character outside the basic plane arrives as two WM_CHARs, its
  // surrogates in order.
  for (char16_t unit : utf8_to_utf16(event.text)) push_(out, target, WM_CHAR, unit, 1, Delivery::Input, now);
}

// Moves the pointer from one window to another, null meaning none of them. Tracking ends with the
// leave: the old window's record is erased, its pending hover included, and it must call `track`
// again to hear more.
void Translator::enter_(HWND window, DWORD now, std::vector<OutMessage>& out) {
  if (window == under_cursor_) return;
  const HWND old = under_cursor_;
  under_cursor_ = window;
  auto it = tracking_.find(old);
  if (it == tracking_.end()) return;
  const bool leave = it->second.leave;
  tracking_.erase(it);
  if (leave && windows_.is_window(old)) push_(out, old, WM_MOUSELEAVE, 0, 0, Delivery::Post, now);
}

void Translator::mouse_(const Event& event, DWORD now, std::vector<OutMessage>& out) {
  HWND over = nullptr;
  if (event.window && windows_.is_window(event.window)) {
    // With a window, the event's position is relative to its client area; without one it is taken
    // as a screen position. With the client origin at (100, 50), an event at (-5, 10) puts the
    // cursor at (95, 60), and as that is outside the client area, the window there is looked up.
    const POINT origin = windows_.client_origin(event.window);
    const SIZE size = windows_.client_size(event.window);
    cursor_ = POINT{origin.x + event.x, origin.y + event.y};
    const bool inside = event.x >= 0 && event.y >= 0 && event.x < size.cx && event.y < size.cy;
    over = inside ? event.window : windows_.window_at(cursor_);
  } else {
    cursor_ = POINT{event.x, event.y};
    over = windows_.window_at(cursor_);
  }
  last_input_ = now;
  // Comes before the tracking lookup below, since it may erase a record, and before the push, so a
  // WM_MOUSELEAVE for the old window precedes the new window's message.
  enter_(over, now, out);

  auto tracked = tracking_.find(over);
  if (tracked != tracking_.end() && tracked->second.hover) {
    Tracking& t = tracked->second;
    // The distance is from where the hover started, not from the last event: 2 pixels away keeps
    // the clock running, 3 restarts it. Slow drift therefore restarts it too.
    if (std::abs(cursor_.x - t.hover_point.x) > kHoverSlack || std::abs(cursor_.y - t.hover_point.y) > kHoverSlack) {
      t.hover_start = now;
      t.hover_point = cursor_;
    }
  }

  ButtonInfo info{};
  const bool is_button = event.kind == EventKind::MouseButton;
  if (is_button) {
    if (!button_info(event.button, &info)) return;
    // Recorded before any target is looked for, so that `mouse_keys` below includes this change.
    keys_.button(info.vk, event.down);
    alt_alone_ = false;
  }

  // Capture redirects only the message; enter, leave and hover above still follow the window
  // really under the pointer.
  const HWND target = capture_ ? capture_ : over;
  if (!target) return;
  const POINT client = client_point_(target);
  const LPARAM lparam = point_lparam(client.x, client.y);
  if (!is_button) {
    push_(out, target, WM_MOUSEMOVE, mouse_keys(), lparam, Delivery::Input, now);
    return;
  }
  UINT message = info.down_message;
  if (!event.down) {
    message += 1;
  } else if (event.clicks > 0 && event.clicks % 2 == 0 && windows_.double_clicks(target)) {
    message += 2;
  }
  push_(out, target, message, mouse_keys() | (static_cast<WPARAM>(info.xbutton) << 16), lparam, Delivery::Input,
        now);
}

void Translator::wheel_(const Event& event, DWORD now, std::vector<OutMessage>& out) {
  if (event.window && windows_.is_window(event.window)) {
    const POINT origin = windows_.client_origin(event.window);
    cursor_ = POINT{origin.x + event.x, origin.y + event.y};
  }
  last_input_ = now;
  // Precise deltas add up to whole notches; turning back drops what was left over.
  if ((wheel_rest_ > 0 && event.wheel < 0) || (wheel_rest_ < 0 && event.wheel > 0)) wheel_rest_ = 0;
  wheel_rest_ += event.wheel;
  // The cast drops the fraction toward zero in both directions. Three deltas of 0.4 give nothing,
  // nothing, then one notch with about 0.2 left over; -1.5 gives one notch back and leaves -0.5.
  const int notches = static_cast<int>(wheel_rest_);
  wheel_rest_ -= static_cast<float>(notches);
  // The wheel follows the keyboard, not the pointer; the window under the cursor gets it only when
  // none has focus or is active.
  HWND target = keyboard_target_();
  if (!target) target = under_cursor_;
  if (!target) return;
  const SHORT delta = static_cast<SHORT>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
  // Each notch is a message of its own, never one with a larger delta. With no whole notch the
  // loop does not run, so the sign chosen above does not matter.
  for (int i = 0; i < std::abs(notches); ++i) {
    push_(out, target, WM_MOUSEWHEEL, MAKEWPARAM(mouse_keys(), delta), point_lparam(cursor_.x, cursor_.y),
          Delivery::Input, now);
  }
}

void Translator::window_(const Event& event, DWORD now, std::vector<OutMessage>& out) {
  const HWND w = event.window;
  // Handled before the window check, as it concerns every top-level window and not the event's
  // own. The 32 is the colour depth in bits per pixel.
  if (event.kind == EventKind::DisplayChanged) {
    for (HWND t : windows_.top_level_windows()) {
      push_(out, t, WM_DISPLAYCHANGE, 32, point_lparam(event.x, event.y), Delivery::Send, now);
    }
    return;
  }
  if (!w || !windows_.is_window(w)) return;
  SIZE size = windows_.client_size(w);
  switch (event.kind) {
    case EventKind::FocusGained: {
      auto msgs = activate(w);
      out.insert(out.end(), msgs.begin(), msgs.end());
      break;
    }
    case EventKind::FocusLost:
      // If another window of the program has already gained focus, `active_` names that one, and
      // this late loss must not deactivate the program.
      if (active_ == w) {
        auto msgs = deactivate_app();
        out.insert(out.end(), msgs.begin(), msgs.end());
      }
      break;
    case EventKind::Minimized:
      // An event that only confirms the recorded state says nothing new and gives no message; the
      // cases below do the same.
      if (windows_.show_state(w) == ShowState::Minimized) break;
      windows_.set_show_state(w, ShowState::Minimized);
      push_(out, w, WM_SIZE, SIZE_MINIMIZED, 0, Delivery::Send, now);
      break;
    case EventKind::Restored:
      if (windows_.show_state(w) == ShowState::Normal) break;
      windows_.set_show_state(w, ShowState::Normal);
      // Read again, as the change of show state may have changed the client size read above.
      size = windows_.client_size(w);
      push_(out, w, WM_SIZE, SIZE_RESTORED, point_lparam(size.cx, size.cy), Delivery::Send, now);
      break;
    case EventKind::Maximized:
      if (windows_.show_state(w) == ShowState::Maximized) break;
      windows_.set_show_state(w, ShowState::Maximized);
      size = windows_.client_size(w);
      push_(out, w, WM_SIZE, SIZE_MAXIMIZED, point_lparam(size.cx, size.cy), Delivery::Send, now);
      break;
    case EventKind::Moved: {
      const POINT origin = windows_.client_origin(w);
      if (origin.x == event.x && origin.y == event.y) break;
      windows_.set_client_origin(w, POINT{event.x, event.y});
      push_(out, w, WM_MOVE, 0, point_lparam(event.x, event.y), Delivery::Send, now);
      break;
    }
    case EventKind::Resized: {
      if (size.cx == event.x && size.cy == event.y) break;
      windows_.set_client_size(w, SIZE{event.x, event.y});
      // A resize while maximized must not tell the window that it was restored.
      const WPARAM type = windows_.show_state(w) == ShowState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
      push_(out, w, WM_SIZE, type, point_lparam(event.x, event.y), Delivery::Send, now);
      break;
    }
    case EventKind::CloseRequested:
      // Closing is only asked for: the window gets the command as if from its system menu, and
      // nothing is destroyed here.
      push_(out, w, WM_SYSCOMMAND, SC_CLOSE, point_lparam(cursor_.x, cursor_.y), Delivery::Post, now);
      break;
    default: break;
  }
}

// Gives the messages in the order they must arrive: the old window goes inactive, the program
// becomes active if it was not, the new window goes active, then the focus moves. A null, unknown
// or already active window gives none.
std::vector<OutMessage> Translator::activate(HWND hwnd) {
  std::vector<OutMessage> out;
  if (!hwnd || hwnd == active_ || !windows_.is_window(hwnd)) return out;
  // No event time is passed in, so these messages carry the time of the last input.
  const DWORD now = last_input_;
  const HWND previous = active_;
  if (previous && windows_.is_window(previous)) {
    const WORD minimized = windows_.show_state(previous) == ShowState::Minimized;
    push_(out, previous, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd), Delivery::Send, now);
    push_(out, previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized), reinterpret_cast<LPARAM>(hwnd),
          Delivery::Send, now);
  }
  // Sent only when the program as a whole becomes active; moving between its own windows skips it.
  if (!app_active_) {
    app_active_ = true;
    for (HWND t : windows_.top_level_windows()) push_(out, t, WM_ACTIVATEAPP, TRUE, 0, Delivery::Send, now);
  }
  active_ = hwnd;
  const bool minimized = windows_.show_state(hwnd) == ShowState::Minimized;
  push_(out, hwnd, WM_NCACTIVATE, TRUE, 0, Delivery::Send, now);
  push_(out, hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous),
        Delivery::Send, now);
  // A minimised active window keeps no focus: its keys come as system keys.
  HWND ignored = nullptr;
  auto focus = set_focus(minimized ? nullptr : hwnd, &ignored);
  out.insert(out.end(), focus.begin(), focus.end());
  return out;
}

// Leaves the program with no active window and no focus. Each part runs only if there was
// something to give up, so calling it again straight away gives no messages.
std::vector<OutMessage> Translator::deactivate_app() {
  std::vector<OutMessage> out;
  const DWORD now = last_input_;
  const HWND previous = active_;
  active_ = nullptr;
  if (previous && windows_.is_window(previous)) {
    const WORD minimized = windows_.show_state(previous) == ShowState::Minimized;
    push_(out, previous, WM_NCACTIVATE, FALSE, 0, Delivery::Send, now);
    push_(out, previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized), 0, Delivery::Send, now);
  }
  if (app_active_) {
    app_active_ = false;
    for (HWND t : windows_.top_level_windows()) push_(out, t, WM_ACTIVATEAPP, FALSE, 0, Delivery::Send, now);
  }
  if (focus_) {
    const HWND old = focus_;
    focus_ = nullptr;
    if (windows_.is_window(old)) push_(out, old, WM_KILLFOCUS, 0, 0, Delivery::Send, now);
  }
  return out;
}

// `previous` must not be null: it is written even when nothing changes or the window is refused. A
// null `hwnd` takes the focus away from all windows. The state changes at once, while the
// messages, the loser's first, are left to the caller.
std::vector<OutMessage> Translator::set_focus(HWND hwnd, HWND* previous) {
  std::vector<OutMessage> out;
  *previous = focus_;
  if (hwnd == focus_) return out;
  if (hwnd && !windows_.is_window(hwnd)) return out;
  const DWORD now = last_input_;
  const HWND old = focus_;
  focus_ = hwnd;
  if (old && windows_.is_window(old)) {
    push_(out, old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, Delivery::Send, now);
  }
  if (hwnd) push_(out, hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, Delivery::Send, now);
  return out;
}

// Null releases the capture. Only the window losing it is told, with the new holder, or 0, in
// lparam.
std::vector<OutMessage> Translator::set_capture(HWND hwnd, HWND* previous) {
  std::vector<OutMessage> out;
  *previous = capture_;
  if (hwnd == capture_) return out;
  const HWND old = capture_;
  capture_ = hwnd;
  if (old && windows_.is_window(old)) {
    push_(out, old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd), Delivery::Send, last_input_);
  }
  return out;
}

// Requests add up: asking for leave after hover keeps both, and a cancel clears only the flags it
// names, dropping the record once neither is left.
std::vector<OutMessage> Translator::track(HWND hwnd, DWORD flags, DWORD hover_time, DWORD now) {
  std::vector<OutMessage> out;
  if (flags & TME_CANCEL) {
    auto it = tracking_.find(hwnd);
    if (it == tracking_.end()) return out;
    if (flags & TME_HOVER) it->second.hover = false;
    if (flags & TME_LEAVE) it->second.leave = false;
    if (!it->second.hover && !it->second.leave) tracking_.erase(it);
    return out;
  }
  const bool inside = under_cursor_ == hwnd;
  if ((flags & TME_LEAVE) && !inside) {
    // Asking to hear of a leave while already outside: it has happened.
    push_(out, hwnd, WM_MOUSELEAVE, 0, 0, Delivery::Post, now);
  }
  // Only the window under the cursor can be tracked, so a hover asked for from outside is dropped.
  if (!inside) return out;
  Tracking& t = tracking_[hwnd];
  if (flags & TME_LEAVE) t.leave = true;
  if (flags & TME_HOVER) {
    t.hover = true;
    t.hover_time = hover_time == HOVER_DEFAULT ? kDefaultHoverTime : hover_time;
    // Asking again restarts the wait from now and from the present cursor position.
    t.hover_start = now;
    t.hover_point = cursor_;
  }
  return out;
}

// Returns 0 and leaves `hover_time` unwritten for a window that is not tracked.
DWORD Translator::tracked_flags(HWND hwnd, DWORD* hover_time) const {
  auto it = tracking_.find(hwnd);
  if (it == tracking_.end()) return 0;
  *hover_time = it->second.hover_time;
  return (it->second.hover ? TME_HOVER : 0) | (it->second.leave ? TME_LEAVE : 0);
}

std::vector<OutMessage> Translator::poll(DWORD now) {
  std::vector<OutMessage> out;
  for (auto& [hwnd, t] : tracking_) {
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (!t.hover || hwnd != under_cursor_ || now - t.hover_start < t.hover_time) continue;
    // A hover is reported once per request. The record stays, as erasing it would upset this loop
    // and a leave may still be wanted.
    t.hover = false;
    const POINT client = client_point_(hwnd);
    push_(out, hwnd, WM_MOUSEHOVER, mouse_keys(), point_lparam(client.x, client.y), Delivery::Post, now);
  }
  return out;
}

// Writes `deadline` only when it returns true.
bool Translator::next_deadline(DWORD now, DWORD* deadline) const {
  bool any = false;
  DWORD best_wait = 0;
  for (const auto& [hwnd, t] : tracking_) {
    if (!t.hover || hwnd != under_cursor_) continue;
    const DWORD elapsed = now - t.hover_start;
    // Waits are compared, not absolute times, which would sort wrongly across a clock wrap. Of a
    // 400 hover time with 150 elapsed, 250 remains; an overdue one gives 0, making the deadline
    // now.
    const DWORD wait = elapsed >= t.hover_time ? 0 : t.hover_time - elapsed;
    if (!any || wait < best_wait) best_wait = wait;
    any = true;
  }
  if (any) *deadline = now + best_wait;
  return any;
}

// Drops every reference to a window without any message. `app_active_` stays as it was, so
// activating another window afterwards does not announce the program again.
void Translator::forget(HWND hwnd) {
  if (focus_ == hwnd) focus_ = nullptr;
  if (active_ == hwnd) active_ = nullptr;
  if (capture_ == hwnd) capture_ = nullptr;
  if (under_cursor_ == hwnd) under_cursor_ = nullptr;
  tracking_.erase(hwnd);
}

// Back to the starting state without telling any window; the window records themselves are not
// touched.
void Translator::reset() {
  keys_.clear();
  cursor_ = POINT{0, 0};
  under_cursor_ = capture_ = focus_ = active_ = nullptr;
  app_active_ = false;
  alt_alone_ = false;
  wheel_rest_ = 0;
  last_input_ = 0;
  tracking_.clear();
}

}  // namespace window
}  // namespace platform
