#pragma once
// Key codes: USB HID usages to Windows virtual keys and PC scan codes, and the characters a key
// press stands for when the back-end typed none (control characters, posted key messages).
#include <cstdint>
#include <string>

namespace platform {
namespace window {

struct PcScan {
  uint8_t code = 0;
  bool extended = false;
};

// The generic virtual key (VK_SHIFT, not VK_LSHIFT). Letters, digits and punctuation follow the
// layout's key code when it is plain ASCII, anything else the key's US position; the keypad
// follows Num Lock. 0 for keys Windows does not know.
uint8_t virtual_key(uint32_t scancode, uint32_t keycode, uint16_t locks);
PcScan pc_scan(uint32_t scancode);

// The left/right virtual key behind a generic modifier key, else the key itself.
uint8_t specific_virtual_key(uint8_t vk, const PcScan& scan);

// Characters TranslateMessage makes for a key press that typed no text: Backspace 8, Tab 9,
// Enter 13, Escape 27; with Ctrl alone A..Z as 1..26, [ \ ] as 27..29, Enter 10, Backspace 127.
std::u16string control_chars(uint8_t vk, bool ctrl, bool alt);
// The character of the key on a US layout (for key messages that did not come from a keyboard,
// and Alt combinations the back-end typed nothing for); 0 when it has none.
char16_t us_char(uint8_t vk, bool shift, bool caps);

}  // namespace window
}  // namespace platform
