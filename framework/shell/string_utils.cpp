/*
 * Formats, converts and trims text for the framework. The four formatting functions end in one
 * growing-buffer template, and the narrow and wide versions differ only in character type and in
 * the formatter they pass. NarrowString and FormatThousands answer with an empty string when they
 * cannot convert their input.
 */
#include "framework/shell/string_utils.h"

#include <vector>

#include "platform/crt.h"
#include "platform/text.h"

namespace Loom {
namespace {

constexpr size_t kFirstFormatSize = 160;
constexpr size_t kFormatSizeLimit = 1000000;

// Formats into a buffer of `size` units plus a terminator, doubling the size while the text
// does not fit and the size is below the limit. A text too long even for the last size comes
// back cut to that size.
template <typename Char, typename Format>
std::basic_string<Char> FormatGrowing_(const Char* format, va_list args, Format vformat) {
  size_t size = kFirstFormatSize;
  std::vector<Char> buffer;
  for (;;) {
    buffer.assign(size + 1, Char(0));
    // An attempt may use up its argument list, so each round works on a fresh copy.
    va_list copy;
    va_copy(copy, args);
    const int written = vformat(buffer.data(), size, format, copy);
    va_end(copy);
    if (written >= 0 && static_cast<size_t>(written) <= size)
      return std::basic_string<Char>(buffer.data(), static_cast<size_t>(written));
    // Checked before doubling, so the sizes run 160, 320 and on to 1310720, the first one past the
    // limit and the last tried.
    if (size >= kFormatSizeLimit) break;
    size *= 2;
  }
  buffer[size] = Char(0);
  return std::basic_string<Char>(buffer.data());
}

bool IsCSpace_(unsigned c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string FormatStringV(const char* format, va_list args) {
  return FormatGrowing_<char>(format, args, [](char* b, size_t n, const char* f, va_list a) {
    return platform::crt::_vsnprintf(b, n, f, a);
  });
}

std::string& FormatString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The text is complete before out is replaced, so an argument may point into out itself.
  out = FormatStringV(format, args);
  va_end(args);
  return out;
}

std::wstring FormatWStringV(const wchar_t* format, va_list args) {
  return FormatGrowing_<wchar_t>(format, args, [](wchar_t* b, size_t n, const wchar_t* f, va_list a) {
    return platform::crt::_vsnwprintf(b, n, f, a);
  });
}

std::wstring& FormatWString(std::wstring& out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  out = FormatWStringV(format, args);
  va_end(args);
  return out;
}

std::wstring WidenBytes(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  // Each byte keeps its number and no code page is applied; the unsigned step keeps bytes from
  // 0x80 up from turning negative.
  for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

std::string NarrowString(const std::wstring& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) {
    if (c == 0) break;  // wcstombs stops at the terminator
    const int byte = static_cast<uint32_t>(c) > 0xFFFF ? -1 : platform::utf16_char_to_cp1251(static_cast<char16_t>(c));
    // One character without a windows-1251 byte empties the whole result, not just its own place.
    if (byte < 0) return std::string();
    narrow.push_back(static_cast<char>(byte));
  }
  return narrow;
}

std::string ToLowerNarrow(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::wstring ToUpperWide(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out)
    if (static_cast<uint32_t>(c) <= 0xFFFF) c = static_cast<wchar_t>(platform::utf16_fold(static_cast<char16_t>(c)));
  return out;
}

std::string Trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsCSpace_(static_cast<unsigned char>(text[first]))) ++first;
  // Stopping at first makes all-blank text come out empty.
  size_t last = text.size();
  while (last > first && IsCSpace_(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

std::wstring FormatThousands(int value) {
  if (value < 0) return std::wstring();
  const std::wstring digits = std::to_wstring(value);
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one before the 2
    // and one before the 5, giving 1,234,567.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(L',');
    out.push_back(digits[i]);
  }
  return out;
}

bool StartsLikeLiteral(const std::wstring& text) {
  if (text.empty()) return false;
  const wchar_t c = text[0];
  return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'\'' || c == L'"';
}

}  // namespace Loom
