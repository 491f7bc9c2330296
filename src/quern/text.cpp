/*
 * Converts text between wide strings and narrow code pages. The counted forms do the work: they
 * ask Windows for the size, convert into a buffer and return the length written. The other forms
 * measure a terminated string and pass it on. Failure, which includes empty input, gives -1 and
 * leaves the output string as it was.
 */
#include "q/text.h"

#include <cwchar>
#include <cstring>
#include <vector>

#include "win32/text.h"

namespace quern {

int to_narrow(const wchar_t* text, int count, std::string& out, unsigned code_page) {
  if (!text || count <= 0) return -1;
  int size = WideCharToMultiByte(code_page, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return -1;
  // On the heap: the text may be any length.
  std::vector<char> buffer(static_cast<size_t>(size));
  // With an explicit count the call adds no terminator, so n covers just the characters passed in.
  int n = WideCharToMultiByte(code_page, 0, text, count, buffer.data(), size, nullptr, nullptr);
  if (n <= 0 || n > size) return -1;
  out.assign(buffer.data(), static_cast<size_t>(n));
  return n;
}

int to_narrow(const wchar_t* text, std::string& out, unsigned code_page) {
  if (!text) return -1;
  return to_narrow(text, static_cast<int>(std::wcslen(text)), out, code_page);
}

int to_wide(const char* text, int count, std::wstring& out) {
  if (!text || count <= 0) return -1;
  int size = MultiByteToWideChar(CP_ACP, 0, text, count, static_cast<wchar_t*>(nullptr), 0);
  if (size <= 0) return -1;
  std::vector<wchar_t> buffer(static_cast<size_t>(size));
  int n = MultiByteToWideChar(CP_ACP, 0, text, count, buffer.data(), size);
  if (n <= 0 || n > size) return -1;
  out.assign(buffer.data(), static_cast<size_t>(n));
  return n;
}

int to_wide(const char* text, std::wstring& out) {
  if (!text) return -1;
  return to_wide(text, static_cast<int>(std::strlen(text)), out);
}

// An empty result stands for empty input and for a failed conversion alike, as the -1 is dropped.
std::wstring to_wstring(const std::string& text) {
  std::wstring out;
  to_wide(text.data(), static_cast<int>(text.size()), out);
  return out;
}

}  // namespace quern
