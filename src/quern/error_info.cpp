/*
 * Turns error descriptions into text in a caller's buffer. The base class writes the cause and
 * then the detail; the derived classes write their own text first and let the base continue in the
 * space left. Text that does not fit is cut, and the result stays terminated.
 */
#include <cstdio>
#include <cstring>
#include <ostream>

#include "q/exception.h"
#include "win32/errors.h"
#include "win32/format_message.h"

namespace quern {

namespace {

// Appends text within the buffer; returns the characters added.
int append(char* buffer, int size, int used, const char* text) {
  // One byte is kept for the terminator. With size 8 and 5 used, "abcd" has room for 2 characters:
  // "ab" is added and 2 returned.
  if (used >= size - 1) return 0;
  int room = size - 1 - used;
  int n = static_cast<int>(std::strlen(text));
  if (n > room) n = room;
  std::memcpy(buffer + used, text, static_cast<size_t>(n));
  buffer[used + n] = 0;
  return n;
}

}  // namespace

ErrorInfo::~ErrorInfo() = default;

int ErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  // Causes format themselves the same way, so a chain unrolls by recursion. A cause "Disk full"
  // with detail "a.txt" gives "Disk full ('a.txt')".
  int used = cause ? cause->format(buffer, size) : 0;
  if (used < 0) used = 0;
  if (used > size - 1) used = size - 1;
  if (detail && *detail) {
    used += append(buffer, size, used, " ('");
    used += append(buffer, size, used, detail);
    used += append(buffer, size, used, "')");
  }
  buffer[used] = 0;
  return used;
}

int TextualErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  int used = append(buffer, size, 0, text ? text : "");
  return used + ErrorInfo::format(buffer + used, size - used);
}

// Code 0 means the calling thread's last error, so build this before another system call can
// replace it.
SystemErrorInfo::SystemErrorInfo(DWORD code, const char* detail, ErrorInfo* cause)
    : ErrorInfo(detail, cause), code(code ? code : GetLastError()) {}

void SystemErrorInfo::set_code(DWORD c) { code = c ? c : GetLastError(); }

int SystemErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  // Through a buffer of its own, so that a short one gets the start of the text, not nothing.
  char text[1024];
  // No arguments are supplied, so placeholders such as %1 must be ignored or the call could fail.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  text[n < sizeof text ? n : 0] = 0;
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = 0;
  int used = append(buffer, size, 0, text);
  return used + ErrorInfo::format(buffer + used, size - used);
}

std::ostream& operator<<(std::ostream& out, const SystemErrorInfo& info) {
  char text[4096];
  info.format(text, sizeof text);
  return out << text;
}

}  // namespace quern
