#pragma once
// A 256-entry key state table as GetKeyState reads it: 0x80 down, 0x01 toggled. Generic modifier
// keys are down while either side is.
#include <cstdint>

#include "win32/base.h"

namespace platform {
namespace window {

class KeyTable {
 public:
  // A key message's key: wparam's virtual key and lparam's scan code and extended bit.
  void key(uint8_t vk, uint8_t scan, bool extended, bool down);
  void button(uint8_t vk, bool down);
  bool down(uint8_t vk) const { return (state_[vk] & 0x80) != 0; }
  SHORT query(int vk) const;
  void copy_to(BYTE* out) const;
  void clear();

 private:
  void set_(uint8_t vk, bool down);
  uint8_t state_[256] = {};
};

}  // namespace window
}  // namespace platform
