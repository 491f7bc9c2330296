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

constexpr char32_t kEllipsis[] = U"...";
constexpr size_t kEllipsisLength = 3;

// The start of a long path, at most `room` characters: up to and with a separator when one lies
// within the room past the path's first character (so "/" alone is not its start).
size_t path_head(std::u32string_view path, size_t room) {
  for (size_t end = room; end > 1; --end)
    if (path[end - 1] == U'/') return end;
  return room;
}

// The length of its end, at most `room` characters: from a separator when one lies within the room.
size_t path_tail(std::u32string_view path, size_t room) {
  for (size_t begin = path.size() - room; begin < path.size(); ++begin)
    if (path[begin] == U'/') return path.size() - begin;
  return room;
}

std::u32string shortened_path(std::u32string_view path, size_t most) {
  const size_t room = most - kEllipsisLength;
  // A third for where the path starts, the rest for the folders it ends in, which tell it apart.
  const size_t head = path_head(path, room / 3);
  const size_t tail = path_tail(path, room - head);
  std::u32string out(path.substr(0, head));
  out += kEllipsis;
  out += path.substr(path.size() - tail);
  return out;
}

std::u32string shorten_long_paths(std::u32string_view text, size_t most) {
  most = std::max<size_t>(most, 12);
  std::u32string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != U' ' && text[end] != U'\n') ++end;
    const std::u32string_view word = text.substr(start, end - start);
    if (word.size() > most && word.find(U'/') != std::u32string_view::npos) {
      out += shortened_path(word, most);
    } else {
      out += word;
    }
    if (end < text.size()) out += text[end];
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string shorten_long_paths(std::string_view utf8, size_t most) {
  return utf8_of(shorten_long_paths(code_points(utf8), most));
}

std::u16string shorten_long_paths(std::u16string_view utf16, size_t most) {
  return utf8_to_utf16(shorten_long_paths(utf16_to_utf8(utf16), most));
}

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
