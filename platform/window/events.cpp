/*
 * Builds Event values, each function filling in a few fields and leaving the rest at the struct's
 * defaults, such as repeat false and locks 0. us_key looks its key code up with us_keycode and
 * hands the rest to key_event, so a change to key_event reaches both.
 */
#include "platform/window/events.h"

namespace platform {
namespace window {

// The direction lives in kind alone: Event::down stays false even for a key press, as that field
// belongs to mouse buttons.
Event key_event(HWND window, bool down, uint32_t scancode, uint32_t keycode, std::string text) {
  Event e;
  e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
  e.window = window;
  e.scancode = scancode;
  e.keycode = keycode;
  e.text = std::move(text);
  return e;
}

Event us_key(HWND window, bool down, uint32_t scancode, std::string text) {
  return key_event(window, down, scancode, us_keycode(scancode), std::move(text));
}

Event text_event(HWND window, std::string utf8) {
  Event e;
  e.kind = EventKind::Text;
  e.window = window;
  e.text = std::move(utf8);
  return e;
}

Event mouse_move(HWND window, int x, int y) {
  Event e;
  e.kind = EventKind::MouseMove;
  e.window = window;
  e.x = x;
  e.y = y;
  return e;
}

Event mouse_button(HWND window, int button, bool down, int x, int y, int clicks) {
  Event e;
  e.kind = EventKind::MouseButton;
  e.window = window;
  e.button = button;
  e.down = down;
  e.x = x;
  e.y = y;
  e.clicks = clicks;
  return e;
}

Event mouse_wheel(HWND window, float notches, int x, int y) {
  Event e;
  e.kind = EventKind::MouseWheel;
  e.window = window;
  e.wheel = notches;
  e.x = x;
  e.y = y;
  return e;
}

Event window_event(HWND window, EventKind kind, int x, int y) {
  Event e;
  e.kind = kind;
  e.window = window;
  e.x = x;
  e.y = y;
  return e;
}

}  // namespace window
}  // namespace platform
