/*
 * Translates keys between USB HID usages, Windows virtual keys, PC scan codes and characters by
 * looking them up in constant tables. A key press takes two separate paths from its usage:
 * virtual_key follows the keyboard layout and Num Lock, while pc_scan depends on the physical key
 * alone. The virtual key can then be turned into a control character or a US character, and
 * specific_virtual_key joins both results to tell left from right. The functions keep no state, so
 * lock and modifier states come in as arguments.
 */
#include "platform/window/keymap.h"

#include "platform/window/events.h"
#include "win32/input.h"

namespace platform {
namespace window {

namespace {

// One physical key. The same vk may stand in several rows: VK_RETURN is both the main Enter and
// the keypad's, which differ only in the extended bit.
struct KeyRow {
  uint8_t vk;
  uint8_t scan;
  bool extended;
  char us;  // unshifted character on a US layout, 0 for none
};

// Indexed by HID usage 0..101.
const KeyRow kMain[] = {
    {0, 0, false, 0}, {0, 0, false, 0}, {0, 0, false, 0}, {0, 0, false, 0},
    {'A', 0x1E, false, 'a'}, {'B', 0x30, false, 'b'}, {'C', 0x2E, false, 'c'}, {'D', 0x20, false, 'd'},
    {'E', 0x12, false, 'e'}, {'F', 0x21, false, 'f'}, {'G', 0x22, false, 'g'}, {'H', 0x23, false, 'h'},
    {'I', 0x17, false, 'i'}, {'J', 0x24, false, 'j'}, {'K', 0x25, false, 'k'}, {'L', 0x26, false, 'l'},
    {'M', 0x32, false, 'm'}, {'N', 0x31, false, 'n'}, {'O', 0x18, false, 'o'}, {'P', 0x19, false, 'p'},
    {'Q', 0x10, false, 'q'}, {'R', 0x13, false, 'r'}, {'S', 0x1F, false, 's'}, {'T', 0x14, false, 't'},
    {'U', 0x16, false, 'u'}, {'V', 0x2F, false, 'v'}, {'W', 0x11, false, 'w'}, {'X', 0x2D, false, 'x'},
    {'Y', 0x15, false, 'y'}, {'Z', 0x2C, false, 'z'},
    {'1', 0x02, false, '1'}, {'2', 0x03, false, '2'}, {'3', 0x04, false, '3'}, {'4', 0x05, false, '4'},
    {'5', 0x06, false, '5'}, {'6', 0x07, false, '6'}, {'7', 0x08, false, '7'}, {'8', 0x09, false, '8'},
    {'9', 0x0A, false, '9'}, {'0', 0x0B, false, '0'},
    {VK_RETURN, 0x1C, false, 0}, {VK_ESCAPE, 0x01, false, 0}, {VK_BACK, 0x0E, false, 0},
    {VK_TAB, 0x0F, false, 0}, {VK_SPACE, 0x39, false, ' '},
    {VK_OEM_MINUS, 0x0C, false, '-'}, {VK_OEM_PLUS, 0x0D, false, '='}, {VK_OEM_4, 0x1A, false, '['},
    {VK_OEM_6, 0x1B, false, ']'}, {VK_OEM_5, 0x2B, false, '\\'}, {VK_OEM_5, 0x2B, false, '\\'},
    {VK_OEM_1, 0x27, false, ';'}, {VK_OEM_7, 0x28, false, '\''}, {VK_OEM_3, 0x29, false, '`'},
    {VK_OEM_COMMA, 0x33, false, ','}, {VK_OEM_PERIOD, 0x34, false, '.'}, {VK_OEM_2, 0x35, false, '/'},
    {VK_CAPITAL, 0x3A, false, 0},
    {VK_F1, 0x3B, false, 0}, {VK_F2, 0x3C, false, 0}, {VK_F3, 0x3D, false, 0}, {VK_F4, 0x3E, false, 0},
    {VK_F5, 0x3F, false, 0}, {VK_F6, 0x40, false, 0}, {VK_F7, 0x41, false, 0}, {VK_F8, 0x42, false, 0},
    {VK_F9, 0x43, false, 0}, {VK_F10, 0x44, false, 0}, {VK_F11, 0x57, false, 0}, {VK_F12, 0x58, false, 0},
    {VK_SNAPSHOT, 0x37, true, 0}, {VK_SCROLL, 0x46, false, 0}, {VK_PAUSE, 0x45, false, 0},
    {VK_INSERT, 0x52, true, 0}, {VK_HOME, 0x47, true, 0}, {VK_PRIOR, 0x49, true, 0},
    {VK_DELETE, 0x53, true, 0}, {VK_END, 0x4F, true, 0}, {VK_NEXT, 0x51, true, 0},
    {VK_RIGHT, 0x4D, true, 0}, {VK_LEFT, 0x4B, true, 0}, {VK_DOWN, 0x50, true, 0}, {VK_UP, 0x48, true, 0},
    {VK_NUMLOCK, 0x45, true, 0}, {VK_DIVIDE, 0x35, true, '/'}, {VK_MULTIPLY, 0x37, false, '*'},
    {VK_SUBTRACT, 0x4A, false, '-'}, {VK_ADD, 0x4E, false, '+'}, {VK_RETURN, 0x1C, true, 0},
    {VK_NUMPAD1, 0x4F, false, '1'}, {VK_NUMPAD2, 0x50, false, '2'}, {VK_NUMPAD3, 0x51, false, '3'},
    {VK_NUMPAD4, 0x4B, false, '4'}, {VK_NUMPAD5, 0x4C, false, '5'}, {VK_NUMPAD6, 0x4D, false, '6'},
    {VK_NUMPAD7, 0x47, false, '7'}, {VK_NUMPAD8, 0x48, false, '8'}, {VK_NUMPAD9, 0x49, false, '9'},
    {VK_NUMPAD0, 0x52, false, '0'}, {VK_DECIMAL, 0x53, false, '.'},
    {VK_OEM_102, 0x56, false, '\\'}, {VK_APPS, 0x5D, true, 0},
};
constexpr uint32_t kMainCount = sizeof(kMain) / sizeof(kMain[0]);
// Rows are found by position, so a row left out would shift all that follow. This catches a wrong
// count but not two rows swapped.
static_assert(kMainCount == scancode::Application + 1, "one row per HID usage up to the menu key");

// F13..F24 (HID 104..115).
const uint8_t kF13Scans[] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};

// Modifiers (HID 224..231).
const KeyRow kModifiers[] = {
    {VK_CONTROL, 0x1D, false, 0}, {VK_SHIFT, 0x2A, false, 0}, {VK_MENU, 0x38, false, 0},
    {VK_LWIN, 0x5B, true, 0},     {VK_CONTROL, 0x1D, true, 0}, {VK_SHIFT, 0x36, false, 0},
    {VK_MENU, 0x38, true, 0},     {VK_RWIN, 0x5C, true, 0},
};

// The keypad digits and point without Num Lock: the editing keys, without the extended bit.
uint8_t keypad_navigation(uint32_t scancode) {
  // 0 means that the key is not affected by Num Lock, and the caller goes on to the tables. Kp1 +
  // 4 is the 5 in the middle of the pad.
  switch (scancode) {
    case scancode::Kp1: return VK_END;
    case scancode::Kp1 + 1: return VK_DOWN;
    case scancode::Kp1 + 2: return VK_NEXT;
    case scancode::Kp1 + 3: return VK_LEFT;
    case scancode::Kp1 + 4: return VK_CLEAR;
    case scancode::Kp1 + 5: return VK_RIGHT;
    case scancode::Kp1 + 6: return VK_HOME;
    case scancode::Kp1 + 7: return VK_UP;
    case scancode::Kp1 + 8: return VK_PRIOR;
    case scancode::Kp0: return VK_INSERT;
    case scancode::KpPeriod: return VK_DELETE;
    default: return 0;
  }
}

// Takes the unshifted character of a key. Capitals and shifted signs such as '!' give 0, which
// sends virtual_key back to the US position.
uint8_t vk_of_ascii(uint32_t c) {
  // Virtual keys of letters are the capital ASCII codes, so 'q' (0x71) becomes 0x51.
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c);
  switch (c) {
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    default: return 0;
  }
}

bool in_character_area(uint32_t scancode) {
  // The usages between N0 and Minus are left out: Enter, Escape, Backspace, Tab and Space take
  // their virtual key from the table whatever the layout says.
  return (scancode >= scancode::A && scancode <= scancode::N0) ||
         (scancode >= scancode::Minus && scancode <= scancode::Slash) ||
         scancode == scancode::NonUsBackslash;
}

}  // namespace

// Tries the layout first, then the keypad, then the fixed tables; the first match wins. The tables
// must come last because they hold an answer for nearly every key and would hide the other two.
uint8_t virtual_key(uint32_t scancode, uint32_t keycode, uint16_t locks) {
  // A key in the US Q position whose layout types 'a' gives 'A' here, not 'Q'. A character outside
  // the ASCII list, such as an accented letter, falls through to the row of its position. A
  // keycode with the kScancodeKeycode bit carries no character and is not tried.
  if (in_character_area(scancode) && !(keycode & kScancodeKeycode)) {
    if (uint8_t vk = vk_of_ascii(keycode)) return vk;
  }
  // Must precede kMain, whose keypad rows hold the Num Lock values: Kp1 gives VK_END with the lock
  // off and VK_NUMPAD1 with it on.
  if (!(locks & kNumLock)) {
    if (uint8_t vk = keypad_navigation(scancode)) return vk;
  }
  // Usages 0 to 3 have empty rows, so they return 0 like an unknown key.
  if (scancode < kMainCount) return kMain[scancode].vk;
  if (scancode >= scancode::F13 && scancode < scancode::F13 + 12) {
    return static_cast<uint8_t>(VK_F13 + (scancode - scancode::F13));
  }
  // The rows follow the HID order, so the distance from LCtrl is the index: RCtrl is 4 further on
  // and finds the second VK_CONTROL row.
  if (scancode >= scancode::LCtrl && scancode <= scancode::RGui) return kModifiers[scancode - scancode::LCtrl].vk;
  return 0;
}

// Ignores layout and Num Lock, so keypad 1 has code 0x4F in either state. An unknown usage gives
// code 0 without the extended bit.
PcScan pc_scan(uint32_t scancode) {
  const KeyRow* row = nullptr;
  if (scancode < kMainCount) {
    row = &kMain[scancode];
  } else if (scancode >= scancode::F13 && scancode < scancode::F13 + 12) {
    // Looked up, not computed, because the last code, 0x76, does not continue the run from 0x64 to
    // 0x6E.
    return {kF13Scans[scancode - scancode::F13], false};
  } else if (scancode >= scancode::LCtrl && scancode <= scancode::RGui) {
    row = &kModifiers[scancode - scancode::LCtrl];
  }
  if (!row) return {};
  return {row->scan, row->extended};
}

uint8_t specific_virtual_key(uint8_t vk, const PcScan& scan) {
  switch (vk) {
    // Neither Shift has the extended bit, so the scan code decides. The two Ctrl keys share 0x1D
    // and the two Alt keys 0x38, so for them the extended bit decides.
    case VK_SHIFT: return scan.code == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return scan.extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return scan.extended ? VK_RMENU : VK_LMENU;
    default: return vk;
  }
}

std::u16string control_chars(uint8_t vk, bool ctrl, bool alt) {
  if (ctrl && !alt) {
    // Ctrl+C gives 'C' - 'A' + 1 = 3.
    if (vk >= 'A' && vk <= 'Z') return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
    switch (vk) {
      case VK_OEM_4: return u"\x1b";
      case VK_OEM_5: return u"\x1c";
      case VK_OEM_6: return u"\x1d";
      case VK_RETURN: return u"\n";
      case VK_BACK: return u"\x7f";
      case VK_TAB: return u"\t";
      case VK_ESCAPE: return u"\x1b";
      default: return {};
    }
  }
  // Only Ctrl together with Alt gets here, and that makes no control character. Alt alone goes on
  // to the plain keys below, so Alt+Backspace still gives 8.
  if (ctrl) return {};
  switch (vk) {
    case VK_BACK: return u"\b";
    case VK_TAB: return u"\t";
    case VK_RETURN: return u"\r";
    case VK_ESCAPE: return u"\x1b";
    default: return {};
  }
}

char16_t us_char(uint8_t vk, bool shift, bool caps) {
  // Shift and Caps Lock cancel each other out: either one alone gives a capital, both together a
  // small letter. Caps Lock has no effect on the digits and signs below.
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>((shift != caps) ? vk : vk - 'A' + 'a');
  // The string is indexed by the digit and so starts with the sign above 0: Shift+2 picks entry 2,
  // '@'.
  if (vk >= '0' && vk <= '9') return static_cast<char16_t>(shift ? ")!@#$%^&*("[vk - '0'] : vk);
  // Shift is ignored for keypad digits, which reach this point only as VK_NUMPAD codes.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char16_t>('0' + vk - VK_NUMPAD0);
  static const struct {
    uint8_t vk;
    char plain;
    char shifted;
  } kPunctuation[] = {
      {VK_SPACE, ' ', ' '},     {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
      {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},
      {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
      {VK_OEM_102, '\\', '|'},  {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},      {VK_SUBTRACT, '-', '-'},
      {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},
  };
  for (const auto& p : kPunctuation) {
    if (p.vk == vk) return static_cast<char16_t>(shift ? p.shifted : p.plain);
  }
  // Keys without a printable character end here, Enter and Tab among them; control_chars covers
  // those.
  return 0;
}

// Gives the keycode a US layout would report for a usage, in the form virtual_key expects.
uint32_t us_keycode(uint32_t code) {
  // The range test comes first because it guards the table index. Keypad keys are kept out
  // although their rows have characters, so keypad '/' is not mistaken for the main one and gets
  // the marked form below.
  if (code < kMainCount && kMain[code].us && code != scancode::KpDivide && code != scancode::KpMultiply &&
      code != scancode::KpMinus && code != scancode::KpPlus && (code < scancode::Kp1 || code > scancode::KpPeriod)) {
    return static_cast<uint32_t>(kMain[code].us);
  }
  switch (code) {
    case scancode::Return: return '\r';
    case scancode::Escape: return 0x1B;
    case scancode::Backspace: return '\b';
    case scancode::Tab: return '\t';
    // The added bit marks a usage in place of a character, so that virtual_key does not read a
    // small number as ASCII.
    default: return code | kScancodeKeycode;
  }
}

}  // namespace window
}  // namespace platform
