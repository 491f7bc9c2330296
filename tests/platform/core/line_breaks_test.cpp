// Text broken into lines of a number of characters, as the system's message boxes are: between
// words, a path after a folder separator, a word too long for a line inside it, and the text's own
// line ends kept. A path too long for a box is shortened in its middle.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_breaks.h"
#include "platform/text.h"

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

// A path longer than the box allows keeps where it starts and the folders it ends in, "..." for the
// rest; the words around it, and paths that fit, stay.
TEST(ShortenLongPaths, KeepsAPathsStartAndLastFoldersAndTheWordsAround) {
  struct Case {
    const char* text;
    size_t most;
    const char* shortened;
  };
  const Case cases[] = {
      {"Not saved in /home/farmer/a-long-folder-name/b-long-folder-name/Stonebrook/FernHollow/profiles/0. Sorry.",
       40, "Not saved in /home/.../FernHollow/profiles/0. Sorry."},
      // Fits: as it is, as are long words that are no paths.
      {"Not saved in /home/farmer/profiles/0.", 40, "Not saved in /home/farmer/profiles/0."},
      {"supercalifragilisticexpialidocious-and-more-letters-still", 20,
       "supercalifragilisticexpialidocious-and-more-letters-still"},
      // A folder name longer than the room is cut between its characters, never inside one.
      {"in /ファームファームファームファームファームファームファーム/0", 20, "in /ファーム.../0"},
      {"in /aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 20, "in /aaaa...aaaaaaaaaaaa"},
      // Each path on its own; the line ends stay.
      {"/a/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/c\nand /d/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/f", 12,
       "/a/.../c\nand /d/.../f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string shortened = platform::shorten_long_paths(c.text, c.most);
    EXPECT_EQ(shortened, c.shortened);
    EXPECT_EQ(platform::shorten_long_paths(std::u16string(u"x ") + platform::utf8_to_utf16(c.text), c.most),
              u"x " + platform::utf8_to_utf16(shortened));
  }
}

}  // namespace
