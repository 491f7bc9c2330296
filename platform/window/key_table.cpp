/*
 * Keeps the down and toggle bits of 256 virtual keys. Key messages and mouse buttons both end in
 * set_, and query and copy_to read the result.
 */
#include "platform/window/key_table.h"

#include <cstring>

#include "platform/window/keymap.h"
#include "win32/input.h"

namespace platform {
namespace window {

// For a key starting at 0x00, a press gives 0x81, a repeat leaves 0x81, the release gives 0x01 and
// the next press 0x80.
void KeyTable::set_(uint8_t vk, bool is_down) {
  if (is_down) {
    // A fresh press flips the lock keys' toggle.
    if (!(state_[vk] & 0x80)) state_[vk] ^= 0x01;
    state_[vk] |= 0x80;
  } else {
    state_[vk] &= static_cast<uint8_t>(~0x80);
  }
}

void KeyTable::key(uint8_t vk, uint8_t scan, bool extended, bool is_down) {
  const uint8_t side = specific_virtual_key(vk, PcScan{scan, extended});
  if (side == vk) {
    set_(vk, is_down);
    return;
  }
  // The side goes first, since the generic key is worked out from both sides: releasing left Shift
  // while right Shift is held keeps VK_SHIFT down.
  set_(side, is_down);
  uint8_t left = 0, right = 0;
  switch (vk) {
    case VK_SHIFT: left = VK_LSHIFT, right = VK_RSHIFT; break;
    case VK_CONTROL: left = VK_LCONTROL, right = VK_RCONTROL; break;
    default: left = VK_LMENU, right = VK_RMENU; break;
  }
  set_(vk, down(left) || down(right));
}

void KeyTable::button(uint8_t vk, bool is_down) { set_(vk, is_down); }

SHORT KeyTable::query(int vk) const {
  if (vk < 0 || vk > 255) return 0;
  const uint8_t s = state_[vk];
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

void KeyTable::copy_to(BYTE* out) const { std::memcpy(out, state_, sizeof(state_)); }

void KeyTable::clear() { std::memset(state_, 0, sizeof(state_)); }

}  // namespace window
}  // namespace platform
