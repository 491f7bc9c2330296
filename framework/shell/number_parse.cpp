/*
 * Converts text to numbers one character at a time. The narrow and wide integer entry points share
 * one template, and both hexadecimal paths share one digit lookup. The single-value parsers fail
 * on a stray character, whereas the list parser stores a number for each comma-separated piece
 * whatever it holds.
 */
#include "framework/shell/number_parse.h"

#include <cstdint>

namespace Loom {
namespace {

int HexValue_(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

template <typename Text>
bool ParseIntText_(const Text& text, int& out) {
  out = 0;
  if (text.empty()) return false;
  uint32_t value = 0;  // wraps like the 32-bit original
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  bool hex = false;
  for (; i < text.size(); ++i) {
    // A negative char becomes a huge unsigned value here, so it matches no digit range and the
    // text is rejected.
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (!hex && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
    } else if (hex && HexValue_(c) >= 0) {
      value = value * 16 + static_cast<uint32_t>(HexValue_(c));
    } else if ((c == 'x' || c == 'X') && i == 1 && value == 0) {
      hex = true;
    } else {
      return false;
    }
  }
  // Unsigned negation is defined for all values, so "-2147483648" comes out as the lowest int.
  if (negative) value = 0u - value;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParseInt(std::string text, int& out) { return ParseIntText_(text, out); }

bool ParseIntWide(std::wstring text, int& out) { return ParseIntText_(text, out); }

bool ParseDoubleWide(std::wstring text, double& out) {
  out = 0;
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == L'-') {
    negative = true;
    i = 1;
  }
  double value = 0;
  bool fraction = false;
  double factor = 0.1;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      const int digit = c - L'0';
      if (fraction) {
        // For "2.75" this adds 7 * 0.1 and then 5 * 0.01 to the 2 already read.
        value += digit * factor;
        factor /= 10;
      } else {
        value = value * 10 + digit;
      }
    } else if (c == L'.' && !fraction) {
      fraction = true;
    } else {
      return false;
    }
  }
  out = negative ? -value : value;
  return true;
}

bool ParseHex(std::string text, int& out) {
  out = 0;
  uint32_t value = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const int digit = HexValue_(static_cast<unsigned char>(text[i]));
    if (digit < 0) return false;
    const size_t shift = 4 * (n - i - 1);
    // Shifting a 32-bit value by 32 or more is undefined, so higher digits are checked but not
    // added.
    if (shift < 32) value += static_cast<uint32_t>(digit) << shift;
    // Stored on every pass, which leaves the partial sum on failure: "12G" fails with 0x120,
    // because places are counted over the full length.
    out = static_cast<int>(value);
  }
  return true;
}

void ParseIntList(const std::wstring& text, std::vector<int>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    // wcstol: leading white space, a sign, decimal digits, clamped to the 32-bit range.
    size_t i = start;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    int64_t value = 0;
    bool clamped = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
      // Accumulation stops once the value passes 0x80000000, so a long run of digits cannot
      // overflow the 64-bit total.
      if (!clamped) value = value * 10 + (text[i] - L'0');
      if (value > 0x80000000LL) clamped = true;
    }
    if (negative) value = -value;
    if (clamped || value > INT32_MAX) value = negative ? INT32_MIN : INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    out.push_back(static_cast<int>(value));
    // The search restarts from the piece's beginning, so unparsed characters are skipped: "5x,,7"
    // gives 5, 0, 7. Empty text gives a single 0.
    const size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
}

}  // namespace Loom
