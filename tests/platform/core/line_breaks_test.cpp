// Text broken into lines of a number of characters, as the system's message boxes are: between
// words, a path after a folder separator, a word too long for a line inside it, and the text's own
// line ends kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_breaks.h"

namespace {

TEST(WrapToColumns, BreaksBetweenWordsAndAPathAfterItsSeparators) {
  struct Case {
    const char* text;
    size_t columns;
    const char* lines;
  };
  const Case cases[] = {
      {"the quick brown fox jumps", 10, "the quick\nbrown fox\njumps"},
      // The separator that begins the path does not count; each line ends on a folder's name's '/'.
      {"Saved in /home/farmer/.local/share/Stonebrook/FernHollow/profiles/0/adventure.game now", 24,
       "Saved in /home/farmer/\n.local/share/Stonebrook/\nFernHollow/profiles/0/\nadventure.game now"},
      // Without a '/', a word longer than the line breaks where the line is full.
      {"see C:\\Games\\FernHollow\\saves", 10, "see\nC:\\Games\\F\nernHollow\\\nsaves"},
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
      // The text's own line ends, empty lines and a last one among them, stay.
      {"one two three\n\nfour five six seven\n", 10, "one two\nthree\n\nfour five\nsix seven\n"},
      // A space that does not fit is the break, on neither line.
      {"abcde fghij", 5, "abcde\nfghij"},
      // A space that begins a line is no break: a box's line never ends empty.
      {" abcdefghij", 5, " abcd\nefghi\nj"},
      {"short", 10, "short"},
      // Characters, not bytes.
      {"Ферма в лесу", 5, "Ферма\nв\nлесу"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::wrap_to_columns(c.text, c.columns), c.lines);
  }
}

}  // namespace
