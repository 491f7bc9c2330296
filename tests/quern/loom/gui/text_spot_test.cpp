// The text spot's escapes, its lazy layout with a fixed-width font (10 pixels a character), the
// placement of lines and block, and the partial reveal, read from the font's DrawString calls.
#include "src/quern/loom/gui/text_spot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "support/recording_image.h"
#include "tests/quern/loom/gui/fixed_font.h"

namespace {

namespace ql = quern::loom;
using Size = quern::math::Dimensions2<int>;
using Point = quern::math::Point2<int>;
using Draws = std::vector<std::string>;

struct Line {
  std::wstring text;
  int x, y;
  bool operator==(const Line& o) const { return text == o.text && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "('" << std::string(l.text.begin(), l.text.end()) << "' " << l.x << "," << l.y << ")";
}

// A text laid out in a spot of the width given, and the lines and block it gives.
struct LayoutCase {
  std::wstring text;
  int width;
  bool break_words;
  Point paragraph;
  std::vector<Line> lines;
  Size block;
};

class TextSpotTest : public ::testing::Test {
 protected:
  TextSpotTest() { spot.set_font(font); }

  // Lays the case out in a spot of its own.
  void expect_layout(const LayoutCase& c) {
    SCOPED_TRACE(::testing::Message() << std::string(c.text.begin(), c.text.end()) << " " << c.width << " "
                                      << c.break_words << " " << c.paragraph.x);
    ql::TextSpot fresh;
    fresh.set_font(font);
    fresh.set_dimensions({c.width, 50});
    fresh.set_break_words(c.break_words);
    fresh.set_paragraph_offset(c.paragraph);
    fresh.set_text(c.text);
    std::vector<Line> got;
    for (int i = 0; i < fresh.line_count(); ++i)
      got.push_back({fresh.line_text(i), fresh.line_offset(i).x, fresh.line_offset(i).y});
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(fresh.text_size(), c.block);
  }

  std::vector<Line> lines() {
    std::vector<Line> out;
    for (int i = 0; i < spot.line_count(); ++i) {
      const Point offset = spot.line_offset(i);
      out.push_back({spot.line_text(i), offset.x, offset.y});
    }
    return out;
  }

  std::shared_ptr<test_support::FixedFont> font = std::make_shared<test_support::FixedFont>(10, 12, 9, 2);
  ql::TextSpot spot;
  test_support::RecordingImage screen{800, 600, "screen"};
  Loom::Graphics g{&screen};
};

TEST_F(TextSpotTest, LaysTextOutAsWrittenInTheLanguageFiles) {
  const LayoutCase cases[] = {
      {L"a\\nb", 100, true, {0, 0}, {{L"a", 0, 0}, {L"b", 0, 0}}, {10, 26}},
      {L"a\\tb &quot;c&quot;", 100, true, {0, 0}, {{L"a b \"c\"", 0, 0}}, {70, 12}},
      {L"abc\n", 100, true, {0, 0}, {{L"abc", 0, 0}}, {30, 12}},
      {L"abcdefghij", 45, false, {0, 0}, {{L"abcdefghij", 0, 0}}, {100, 12}},
      {L"abcdefghij", 45, true, {0, 0}, {{L"abcd", 0, 0}, {L"efgh", 0, 0}, {L"ij", 0, 0}}, {40, 40}},
      // The breaking space belongs to no line; the last word comes from the consumed count.
      {L"aa bb cc", 45, true, {0, 0}, {{L"aa", 0, 0}, {L"bb", 0, 0}, {L"cc", 0, 0}}, {20, 40}},
      {L"aa b", 45, true, {0, 0}, {{L"aa b", 0, 0}}, {40, 12}},
      // First lines of paragraphs are indented, lines after a newline lowered; wrapped ones not.
      {L"aa bb\ncc", 45, true, {5, 3}, {{L"aa", 5, 0}, {L"bb", 0, 0}, {L"cc", 5, 3}}, {25, 43}},
      {L"ab\n\ncd", 100, true, {5, 3}, {{L"ab", 5, 0}, {L"", 5, 3}, {L"cd", 5, 3}}, {25, 12 + 14 + 3 + 14 + 3}},
      // A path breaks after its last folder separator that fits, the name after the last one as
      // any word; a separator that begins its word does not count, nor do any without breaking.
      {L"/usr/share/games/fern", 75, true, {0, 0}, {{L"/usr/", 0, 0}, {L"share/", 0, 0}, {L"games/", 0, 0},
       {L"fern", 0, 0}}, {60, 54}},
      {L"at /ab/cdefgh", 75, true, {0, 0}, {{L"at /ab/", 0, 0}, {L"cdefgh", 0, 0}}, {70, 26}},
      {L"at /abcdefg", 75, true, {0, 0}, {{L"at", 0, 0}, {L"/abcdef", 0, 0}, {L"g", 0, 0}}, {70, 40}},
      {L"/abcdefghij", 45, true, {0, 0}, {{L"/abc", 0, 0}, {L"defg", 0, 0}, {L"hij", 0, 0}}, {40, 40}},
      {L"at /ab/cdefgh", 45, false, {0, 0}, {{L"at", 0, 0}, {L"/ab/cdefgh", 0, 0}}, {100, 26}},
  };
  for (const LayoutCase& c : cases) expect_layout(c);
  EXPECT_EQ(spot.line_count(), 0);
  EXPECT_EQ(spot.line_text(0), L"");
  EXPECT_EQ(spot.line_offset(-1), (Point{0, 0}));
  EXPECT_EQ(spot.text_size(), (Size{0, 0}));
}

// A line may break before its first character: at a space that begins it, which goes on no line,
// or, with break words on, before a first character that does not fit; the line left is empty.
TEST_F(TextSpotTest, ALineMayBreakBeforeItsFirstCharacter) {
  const LayoutCase cases[] = {
      // A space that begins a line, before a word that overflows.
      {L" abcdef", 45, true, {0, 0}, {{L"", 0, 0}, {L"abcd", 0, 0}, {L"ef", 0, 0}}, {40, 40}},
      {L" abcdef", 45, false, {0, 0}, {{L"", 0, 0}, {L"abcdef", 0, 0}}, {60, 26}},
      {L"ab\n abcdef", 45, true, {5, 3}, {{L"ab", 5, 0}, {L"", 5, 3}, {L"abcd", 0, 0}, {L"ef", 0, 0}}, {40, 57}},
      {L"abcd  efgh", 45, true, {0, 0}, {{L"abcd", 0, 0}, {L"", 0, 0}, {L"efgh", 0, 0}}, {40, 40}},
      // That space does not fit itself.
      {L" ab", 45, true, {50, 0}, {{L"", 50, 0}, {L"ab", 0, 0}}, {50, 26}},
      {L" ab", 45, false, {50, 0}, {{L"", 50, 0}, {L"ab", 0, 0}}, {50, 26}},
      // A first character that does not fit; without breaking words the line grows.
      {L"abc", 45, true, {50, 0}, {{L"", 50, 0}, {L"abc", 0, 0}}, {50, 26}},
      {L"abc", 45, false, {50, 0}, {{L"abc", 50, 0}}, {80, 12}},
      {L"ab\ncd", 45, true, {50, 3}, {{L"", 50, 0}, {L"ab", 0, 0}, {L"", 50, 3}, {L"cd", 0, 0}}, {50, 57}},
      {L"abc", 5, true, {0, 0}, {{L"", 0, 0}, {L"a", 0, 0}, {L"b", 0, 0}, {L"c", 0, 0}}, {10, 54}},
  };
  for (const LayoutCase& c : cases) expect_layout(c);
}

TEST_F(TextSpotTest, WithoutAFontNothingIsLaidOutOrDrawn) {
  ql::TextSpot bare;
  bare.set_dimensions({100, 50});
  bare.set_text(L"abc");
  EXPECT_EQ(bare.line_count(), 0);
  EXPECT_EQ(bare.text_size(), (Size{0, 0}));
  bare.draw(&g);
  bare.fit_to_text();
  EXPECT_EQ(bare.dimensions(), (Size{0, 0}));
}

TEST_F(TextSpotTest, LinesAreDroppedOnlyByTextFontAndSize) {
  spot.set_dimensions({45, 50});
  spot.set_text(L"aa bb cc");
  ASSERT_EQ(spot.line_count(), 3);
  spot.draw(&g);
  spot.set_break_words(false);
  spot.set_paragraph_offset({10, 30});
  spot.set_position({7, 7});
  spot.set_shown_chars(2);
  EXPECT_EQ(lines(), (std::vector<Line>{{L"aa", 0, 0}, {L"bb", 0, 0}, {L"cc", 0, 0}}));
  spot.set_dimensions({100, 50});
  EXPECT_EQ(lines(), (std::vector<Line>{{L"aa bb cc", 10, 0}}));
  spot.set_paragraph_offset({0, 0});
  spot.set_font(font);
  EXPECT_EQ(lines(), (std::vector<Line>{{L"aa bb cc", 0, 0}}));
  spot.set_paragraph_offset({30, 0});
  spot.set_text(L"aa bb cc");  // equal: the layout stays
  EXPECT_EQ(spot.line_count(), 1);
  spot.set_text(L"aaaaaa");
  EXPECT_EQ(lines(), (std::vector<Line>{{L"aaaaaa", 30, 0}}));

  spot.fit_to_text();
  EXPECT_EQ(spot.dimensions(), (Size{90, 12}));
  spot.set_text(L"a\nb");
  spot.apply_text_size();  // the old block, not laid out again
  EXPECT_EQ(spot.dimensions(), (Size{90, 12}));
}

TEST_F(TextSpotTest, AnEqualTextKeepsTheRevealAndCallsNoCallback) {
  int calls = 0;
  spot.set_text_changed_callback([&] { ++calls; });
  spot.set_text(L"abc");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(spot.shown_chars(), 3);
  spot.set_shown_chars(1);
  spot.set_text(L"abc");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(spot.shown_chars(), 1);
  // The count is the given text's length, escapes included.
  spot.set_text(L"a\\nb");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(spot.shown_chars(), 4);
  EXPECT_EQ(spot.text(), L"a\nb");
}

TEST_F(TextSpotTest, PlacesEachLineOrTheWholeBlock) {
  spot.set_rectangle(10, 5, 110, 55);
  spot.set_text(L"aaaa\\nbb");
  struct Case {
    int align, hor, ver;
    Draws draws;
  } cases[] = {
      {0, 0, 0, {"10,14 'aaaa' 0,0,0,255 clip 10,5,101,51", "10,28 'bb' 0,0,0,255 clip 10,5,101,51"}},
      {1, 0, 0, {"40,14 'aaaa' 0,0,0,255 clip 10,5,101,51", "50,28 'bb' 0,0,0,255 clip 10,5,101,51"}},
      {2, 2, 0, {"70,14 'aaaa' 0,0,0,255 clip 10,5,101,51", "90,28 'bb' 0,0,0,255 clip 10,5,101,51"}},
      // With align 0 the block moves as a whole; its lines stay left-aligned within it.
      {0, 1, 1, {"40,26 'aaaa' 0,0,0,255 clip 10,5,101,51", "40,40 'bb' 0,0,0,255 clip 10,5,101,51"}},
      {0, 2, 2, {"70,38 'aaaa' 0,0,0,255 clip 10,5,101,51", "70,52 'bb' 0,0,0,255 clip 10,5,101,51"}},
      {1, 1, 7, {"40,14 'aaaa' 0,0,0,255 clip 10,5,101,51", "50,28 'bb' 0,0,0,255 clip 10,5,101,51"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.align << c.hor << c.ver);
    spot.set_align(c.align);
    spot.set_rect_alignment_hor(c.hor);
    spot.set_rect_alignment_ver(c.ver);
    font->draws.clear();
    spot.draw(&g);
    EXPECT_EQ(font->draws, c.draws);
  }
}

TEST_F(TextSpotTest, RevealsAPrefixThenAFadedRun) {
  font->kerning[{L'o', L' '}] = -2;
  spot.set_rectangle(10, 20, 210, 70);
  spot.set_color({10, 20, 30, 200});
  spot.set_text(L"hello world");
  spot.set_shown_chars(5);
  spot.set_appearing_chars(3, 0.5f);
  g.Translate(3, 4);
  spot.draw(&g);
  // The faded run starts where the space would be kerned after the "o".
  EXPECT_EQ(font->draws, (Draws{"10,29 'hello' 10,20,30,200 clip 13,24,201,51",
                                "58,29 ' wo' 10,20,30,100 clip 13,24,201,51"}));

  struct Case {
    int shown, appearing;
    Draws draws;
  } cases[] = {
      {3, 2, {"10,29 'ab' 10,20,30,200 clip 13,24,201,51", "10,43 'c' 10,20,30,200 clip 13,24,201,51",
              "20,43 'd' 10,20,30,100 clip 13,24,201,51"}},
      // A run that starts with a line starts at its left edge.
      {2, 1, {"10,29 'ab' 10,20,30,200 clip 13,24,201,51", "10,43 'c' 10,20,30,100 clip 13,24,201,51"}},
      {0, 9, {"10,29 'ab' 10,20,30,100 clip 13,24,201,51", "10,43 'cd' 10,20,30,100 clip 13,24,201,51"}},
      {0, 0, {}},
      {-1, 5, {}},
  };
  spot.set_text(L"ab\\ncd");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shown << "," << c.appearing);
    spot.set_shown_chars(c.shown);
    spot.set_appearing_chars(c.appearing, 0.5f);
    font->draws.clear();
    spot.draw(&g);
    EXPECT_EQ(font->draws, c.draws);
  }
}

}  // namespace
