#pragma once
// Where text breaks into lines. Every place that lays text out (the game's own text, the window
// layer's controls and its message boxes) asks here, so a long path breaks alike in all of them.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct LineBreak {
  size_t end = 0;   // the line is [start, end)
  size_t next = 0;  // the next line begins here
};

// Whether a line may end before its first character. The game's text layout moves on one
// character at a time whatever the break, so its lines may end empty; the boxes and the edit
// control go on from where a line ends, so one character at least stays on each of theirs.
enum class EmptyLines { never, allowed };

// Where a line that begins at `start` breaks when the character at `overflow` no longer fits on
// it. A path breaks after a folder separator ('/') of the line's last word, not inside a folder's
// name; a separator that begins its word does not count. Other text breaks at the line's last
// space, which goes on neither line. A word longer than the line breaks before `overflow` or,
// without `break_words`, nowhere: {npos, npos}, and the line grows until a space comes.
// With EmptyLines::never a space that begins the line is no break and one character at least stays
// on it; with EmptyLines::allowed such a space is the break and the line may end empty.
template <class Char>
LineBreak line_break(std::basic_string_view<Char> text, size_t start, size_t overflow, bool break_words = true,
                     EmptyLines empty = EmptyLines::never) {
  constexpr size_t npos = std::basic_string_view<Char>::npos;
  const size_t first_end = empty == EmptyLines::allowed ? start : start + 1;  // the earliest end
  // A space that does not fit is the break itself.
  if (overflow < text.size() && overflow >= first_end && text[overflow] == Char(' ')) return {overflow, overflow + 1};
  size_t word = overflow;  // the line's last word begins here
  while (word > start && text[word - 1] != Char(' ')) --word;
  if (break_words) {
    for (size_t after = overflow; after > word + 1; --after)
      if (text[after - 1] == Char('/')) return {after, after};
  }
  if (word > first_end) return {word - 1, word};
  if (!break_words) return {npos, npos};
  const size_t end = std::max(overflow, first_end);
  return {end, end};
}

// UTF-8 text in lines of at most `columns` characters (code points), broken as line_break does;
// the text's own line ends stay.
std::string wrap_to_columns(std::string_view utf8, size_t columns);

// The text with each path (a word with a folder separator '/') longer than `most` characters
// shortened in its middle to at most `most` (at least 12): its start and its last folders stay and
// "..." stands for the rest, cut after and before a separator where one lies within reach, else
// between two characters. Other words, and paths that fit, stay as they are.
std::string shorten_long_paths(std::string_view utf8, size_t most);
std::u16string shorten_long_paths(std::u16string_view utf16, size_t most);

}  // namespace platform
