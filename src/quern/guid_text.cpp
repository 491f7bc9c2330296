#include "q/guid_text.h"

#include <cstdio>
#include <ostream>

std::ostream& operator<<(std::ostream& out, const GUID& guid) {
  // The registry form is plain ASCII, the same in every ANSI code page, so it is written as is.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return out << text;
}
