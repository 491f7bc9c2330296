#pragma once
// Back-end-neutral input and window events. Back-ends report what happened in these terms; the
// translator turns them into the window messages the program reads. Key events carry the USB HID
// usage of the physical key (the values SDL uses for its scancodes) and the layout's key code.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace platform {
namespace window {

enum class EventKind : uint8_t {
  KeyDown,
  KeyUp,
  Text,          // typed text that belongs to no key press (input methods)
  MouseMove,
  MouseButton,
  MouseWheel,
  MouseEnter,
  MouseLeave,
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  Maximized,
  Moved,         // x, y: the client area's new top-left corner on the screen
  Resized,       // x, y: the client area's new width and height
  CloseRequested,
  Exposed,
  FilesDropped,
  DisplayChanged,
};

// Lock-key states reported with key events.
enum KeyLocks : uint16_t {
  kCapsLock = 1,
  kNumLock = 2,
  kScrollLock = 4,
};

// A key code with this bit holds a scancode: the key types no character.
constexpr uint32_t kScancodeKeycode = 1u << 30;

enum MouseButton : int {
  kButtonLeft = 1,
  kButtonMiddle = 2,
  kButtonRight = 3,
  kButtonX1 = 4,
  kButtonX2 = 5,
};

struct Event {
  EventKind kind = EventKind::MouseMove;
  // The top-level window the event happened in. Mouse events without a window are in screen
  // coordinates and go to the window under the point.
  HWND window = nullptr;

  uint32_t scancode = 0;
  uint32_t keycode = 0;
  bool repeat = false;
  uint16_t locks = 0;
  std::string text;  // UTF-8: what the key press typed, or the Text event's text

  int x = 0;
  int y = 0;
  int button = 0;
  bool down = false;  // MouseButton: pressed, or released
  int clicks = 1;    // the back-end's click count: even counts are double clicks
  float wheel = 0;   // notches, positive away from the user; fractions add up

  std::vector<std::string> files;  // UTF-8 paths
};

// USB HID usages of the keys the program and its tests name.
namespace scancode {
constexpr uint32_t A = 4;  // ... Z = 29
constexpr uint32_t letter(char c) { return A + static_cast<uint32_t>((c | 0x20) - 'a'); }
constexpr uint32_t N1 = 30;  // ... N9 = 38
constexpr uint32_t N0 = 39;
constexpr uint32_t Return = 40;
constexpr uint32_t Escape = 41;
constexpr uint32_t Backspace = 42;
constexpr uint32_t Tab = 43;
constexpr uint32_t Space = 44;
constexpr uint32_t Minus = 45;
constexpr uint32_t Equals = 46;
constexpr uint32_t LeftBracket = 47;
constexpr uint32_t RightBracket = 48;
constexpr uint32_t Backslash = 49;
constexpr uint32_t NonUsHash = 50;
constexpr uint32_t Semicolon = 51;
constexpr uint32_t Apostrophe = 52;
constexpr uint32_t Grave = 53;
constexpr uint32_t Comma = 54;
constexpr uint32_t Period = 55;
constexpr uint32_t Slash = 56;
constexpr uint32_t CapsLock = 57;
constexpr uint32_t F1 = 58;  // ... F12 = 69
constexpr uint32_t PrintScreen = 70;
constexpr uint32_t ScrollLock = 71;
constexpr uint32_t Pause = 72;
constexpr uint32_t Insert = 73;
constexpr uint32_t Home = 74;
constexpr uint32_t PageUp = 75;
constexpr uint32_t Delete = 76;
constexpr uint32_t End = 77;
constexpr uint32_t PageDown = 78;
constexpr uint32_t Right = 79;
constexpr uint32_t Left = 80;
constexpr uint32_t Down = 81;
constexpr uint32_t Up = 82;
constexpr uint32_t NumLock = 83;
constexpr uint32_t KpDivide = 84;
constexpr uint32_t KpMultiply = 85;
constexpr uint32_t KpMinus = 86;
constexpr uint32_t KpPlus = 87;
constexpr uint32_t KpEnter = 88;
constexpr uint32_t Kp1 = 89;  // ... Kp9 = 97
constexpr uint32_t Kp0 = 98;
constexpr uint32_t KpPeriod = 99;
constexpr uint32_t NonUsBackslash = 100;
constexpr uint32_t Application = 101;
constexpr uint32_t F13 = 104;  // ... F24 = 115
constexpr uint32_t LCtrl = 224;
constexpr uint32_t LShift = 225;
constexpr uint32_t LAlt = 226;
constexpr uint32_t LGui = 227;
constexpr uint32_t RCtrl = 228;
constexpr uint32_t RShift = 229;
constexpr uint32_t RAlt = 230;
constexpr uint32_t RGui = 231;
}  // namespace scancode

// The key code a US layout gives the key: its unshifted character, or the scancode flagged.
uint32_t us_keycode(uint32_t scancode);

// Event builders for back-ends and test scripts.
Event key_event(HWND window, bool down, uint32_t scancode, uint32_t keycode, std::string text = {});
// A key of the US layout; text is what it typed (key-downs only).
Event us_key(HWND window, bool down, uint32_t scancode, std::string text = {});
Event text_event(HWND window, std::string utf8);
Event mouse_move(HWND window, int x, int y);
Event mouse_button(HWND window, int button, bool down, int x, int y, int clicks = 1);
Event mouse_wheel(HWND window, float notches, int x, int y);
Event window_event(HWND window, EventKind kind, int x = 0, int y = 0);

}  // namespace window
}  // namespace platform
