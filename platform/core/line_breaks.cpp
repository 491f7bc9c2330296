#include "platform/line_breaks.h"

#include "platform/text.h"

namespace platform {

namespace {

// One element a character, so a line never ends inside one.
std::u32string code_points(std::string_view utf8) {
  const std::u16string units = utf8_to_utf16(utf8);
  std::u32string points;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
      points += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points += u;
    }
  }
  return points;
}

std::string utf8_of(std::u32string_view points) {
  std::u16string units;
  for (char32_t p : points) {
    if (p < 0x10000) {
      units += static_cast<char16_t>(p);
    } else {
      units += static_cast<char16_t>(0xD800 + ((p - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((p - 0x10000) & 0x3FF));
    }
  }
  return utf16_to_utf8(units);
}

}  // namespace

std::string wrap_to_columns(std::string_view utf8, size_t columns) {
  if (columns == 0) return std::string(utf8);
  const std::u32string text = code_points(utf8);
  const std::u32string_view all(text);
  std::u32string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    while (end - start > columns) {
      const LineBreak at = line_break(all, start, start + columns);
      out.append(all.substr(start, at.end - start)).push_back(U'\n');
      start = at.next;
    }
    out.append(all.substr(start, end - start));
    if (end < text.size()) out.push_back(U'\n');
    start = end + 1;
  }
  return utf8_of(out);
}

}  // namespace platform
