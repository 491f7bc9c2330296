#include "q/guid_text.h"

#include <cstdio>
#include <ostream>
#include <random>

std::ostream& operator<<(std::ostream& out, const GUID& guid) {
  // The registry form is plain ASCII, the same in every ANSI code page, so it is written as is.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return out << text;
}

namespace quern {

GUID random_guid() {
  std::random_device random;
  GUID guid{};
  guid.Data1 = random();
  guid.Data2 = static_cast<uint16_t>(random());
  guid.Data3 = static_cast<uint16_t>((random() & 0x0FFF) | 0x4000);
  for (auto& b : guid.Data4) b = static_cast<unsigned char>(random());
  guid.Data4[0] = static_cast<unsigned char>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}

}  // namespace quern
