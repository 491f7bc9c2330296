/*
 * Formats registry errors as readable text: both overrides build their own message in a local
 * array, and format_with_base puts it ahead of the base class's part.
 */
#include "q/io/registry_errors.h"

#include <cstdio>

namespace quern {
namespace io {

namespace {

// The own text, cut to the buffer, then the base part after it.
int format_with_base(const ErrorInfo& info, const char* text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
  if (n < 0) n = 0;
  // snprintf returns the uncut length: a 40-character text in 10 bytes gives 40, cut here to 9, so
  // the base part starts on the terminator with 1 byte left.
  if (n > size - 1) n = size - 1;
  return n + info.ErrorInfo::format(buffer + n, size - n);
}

}  // namespace

int InvalidFactoryNameLengthError::format(char* buffer, int size) const {
  char text[64];
  std::snprintf(text, sizeof text, "Invalid factory name length (%u).", length);
  return format_with_base(*this, text, buffer, size);
}

int InvalidFactoryIdError::format(char* buffer, int size) const {
  char text[160];
  std::snprintf(text, sizeof text,
                "Invalid factory id (%u) while loading object. There are %u factories loaded at this time.",
                id, count);
  return format_with_base(*this, text, buffer, size);
}

}  // namespace io
}  // namespace quern
