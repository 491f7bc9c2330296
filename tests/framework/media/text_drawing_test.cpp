// Text on the drawing context: justified lines with colour codes, wrapped blocks, their height.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "support/recording_image.h"

using Loom::Color;
using Loom::Rect;
using Lines = std::vector<std::string>;

namespace {

// Every character 5 pixels wide but 'W' (6); ascent 10, padding 2, height 14 (descent 4), line
// spacing 15. Logs each drawing as "text@x,y r,g,b,a".
class FixedWidthFont : public Loom::Font {
public:
  FixedWidthFont() {
    mAscent = 10;
    mAscentPadding = 2;
    mHeight = 14;
    mLineSpacingOffset = 1;
  }
  int CharWidth(wchar_t ch) override { return ch == L'W' ? 6 : 5; }
  int StringWidth(const std::wstring& text) override {
    int w = 0;
    for (wchar_t c : text) w += CharWidth(c);
    return w;
  }
  void DrawString(Loom::Graphics*, int x, int y, const std::wstring& text, const Color& c, const Rect&) override {
    draws.push_back(std::string(text.begin(), text.end()) + "@" + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(c.mRed) + "," + std::to_string(c.mGreen) + "," + std::to_string(c.mBlue) + "," +
                    std::to_string(c.mAlpha));
  }
  Font* Clone() override { return new FixedWidthFont(*this); }

  Lines draws;
};

class TextDrawingTest : public ::testing::Test {
protected:
  TextDrawingTest() : image(200, 200), g(&image), font(std::make_shared<FixedWidthFont>()) {
    g.SetFont(font);
    g.SetColor(Color(10, 20, 30, 200));
  }

  test_support::RecordingImage image;
  Loom::Graphics g;
  std::shared_ptr<FixedWidthFont> font;
};

TEST_F(TextDrawingTest, JustifiedStrings) {
  struct Case {
    const wchar_t* text;
    bool markup;
    int justification;
    int width;
    Lines draws;
    Color after;
  };
  const Color start(10, 20, 30, 200);
  const Case cases[] = {
      // A code draws the segment before it and changes red, green and blue, not alpha.
      {L"ab^FF0000^cd", true, -1, 0, {"ab@7,50 10,20,30,200", "cd@17,50 255,0,0,200"}, Color(255, 0, 0, 200)},
      {L"^ff00Zz^x", true, -1, 0, {"@7,50 10,20,30,200", "x@7,50 255,0,0,200"}, Color(255, 0, 0, 200)},
      {L"a^^b", true, -1, 0, {"a^b@7,50 10,20,30,200"}, start},
      {L"^FF0000^", false, -1, 0, {"^FF0000^@7,50 10,20,30,200"}, start},
      // Fewer than eight characters from the caret: the rest is dropped.
      {L"ab^12", true, -1, 0, {"ab@7,50 10,20,30,200"}, start},
      {L"a^otherx^b", true, -1, 0, {"a@7,50 10,20,30,200", "b@12,50 0,0,0,200"}, Color(0, 0, 0, 200)},
      // 41 pixels centred in 100 start 29 in; right-aligned 59.
      {L"abcdefgW", true, 0, 100, {"abcdefgW@36,50 10,20,30,200"}, start},
      {L"abcdefgW", true, 1, 100, {"abcdefgW@66,50 10,20,30,200"}, start},
  };
  for (const Case& c : cases) {
    font->draws.clear();
    g.SetColor(start);
    g.SetColorMarkup(c.markup);
    const int width = g.DrawJustifiedString(c.text, 7, 50, c.width, c.justification, true, 0, -1, -1);
    int expected = 0;
    for (const std::string& d : c.draws) expected += font->StringWidth(std::wstring(d.begin(), d.begin() + d.find('@')));
    EXPECT_EQ(font->draws, c.draws) << std::wstring(c.text).size();
    EXPECT_EQ(width, expected);
    EXPECT_EQ(g.GetColor(), c.after);
  }
  g.SetColorMarkup(true);
  g.SetColor(start);

  // Measuring draws nothing; offset and length pick a part.
  font->draws.clear();
  EXPECT_EQ(g.DrawJustifiedString(L"abcdef", 0, 0, 0, -1, false, 2, 3, -1), 15);
  EXPECT_EQ(g.DrawJustifiedString(L"abcdef", 0, 0, 0, -1, false, 4, 99, -1), 10);
  EXPECT_TRUE(font->draws.empty());

  // "oldclr" takes red, green and blue of the old colour given.
  g.DrawJustifiedString(L"^oldclr^a", 0, 0, 0, -1, true, 0, -1, 0x00112233);
  EXPECT_EQ(g.GetColor(), Color(0x11, 0x22, 0x33, 200));
}

TEST_F(TextDrawingTest, WrappedText) {
  struct Case {
    const wchar_t* text;
    int width;
    int maxChars;
    Lines draws;
    int height;  // lines drawn, in line spacings beyond the first
  };
  // Lines start at 20 + ascent 10 - padding 2; each line is 15 lower.
  const Case cases[] = {
      {L"aa bb cc", 12, -1, {"aa@10,28 10,20,30,200", "bb@10,43 10,20,30,200", "cc@10,58 10,20,30,200"}, 2},
      // A word too long for the line breaks at the character that does not fit.
      {L"abcdefgh", 22, -1, {"abcd@10,28 10,20,30,200", "efgh@10,43 10,20,30,200"}, 1},
      // A character wider than the line still makes a line of its own.
      {L"ab", 3, -1, {"a@10,28 10,20,30,200", "b@10,43 10,20,30,200"}, 1},
      // Spaces after a break are skipped.
      {L"aa   bb", 12, -1, {"aa@10,28 10,20,30,200", "bb@10,43 10,20,30,200"}, 1},
      {L"a\nb", 100, -1, {"a@10,28 10,20,30,200", "b@10,43 10,20,30,200"}, 1},
      {L"abcdef", 100, 3, {"abc@10,28 10,20,30,200"}, 0},
      // The second line is cut to one character and the last has none left.
      {L"aa bb cc", 12, 4, {"aa@10,28 10,20,30,200", "b@10,43 10,20,30,200"}, 1},
      // A code between words changes the colour and the old colour comes back.
      {L"^FF0000^a ^oldclr^b", 100, -1, {"@10,28 10,20,30,200", "a @10,28 255,0,0,200", "b@20,28 10,20,30,200"}, 0},
  };
  for (const Case& c : cases) {
    font->draws.clear();
    int widest = -1;
    const int height = g.DrawWrappedText(Rect(10, 20, c.width, 0), c.text, -1, -1, &widest, c.maxChars, nullptr);
    EXPECT_EQ(font->draws, c.draws) << std::wstring(c.text).size();
    EXPECT_EQ(height, 8 + 15 * c.height + 4) << std::wstring(c.text).size();
    EXPECT_EQ(g.GetColor(), Color(10, 20, 30, 200));
  }
}

TEST_F(TextDrawingTest, WrappedTextContinuesLinesAndCountsSkippedOnes) {
  // The first line goes on from x 10 where an earlier one stopped.
  int last = 10;
  int widest = 0;
  EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 22, 0), L"abc", -1, -1, &widest, -1, &last), 8 + 15 + 4);
  EXPECT_EQ(font->draws, (Lines{"ab@10,8 10,20,30,200", "c@0,23 10,20,30,200"}));
  EXPECT_EQ(last, 5);
  EXPECT_EQ(widest, 10);

  // A trailing newline adds a line and leaves nothing to continue.
  font->draws.clear();
  last = 7;
  EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 100, 0), L"ab\n", 20, -1, nullptr, -1, &last), 8 + 20 + 20 + 4 - 20);
  EXPECT_EQ(font->draws, (Lines{"ab@7,8 10,20,30,200"}));
  EXPECT_EQ(last, 0);

  // Lines broken at a space outside [clip y, clip y + clip height + spacing) are counted, not
  // drawn; the last line is always drawn.
  font->draws.clear();
  g.Translate(0, 5);
  // The clip is row 20 after the translation: of the broken lines at rows 13, 28 and 43 only
  // 28 lies below 20 + 1 + 15.
  g.SetClipRect(0, 15, 100, 1);
  EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 12, 0), L"aa bb cc dd", -1, -1, nullptr, -1, nullptr), 8 + 45 + 4);
  EXPECT_EQ(font->draws, (Lines{"bb@0,23 10,20,30,200", "dd@0,53 10,20,30,200"}));
}

TEST_F(TextDrawingTest, HeightIsMeasuredWithoutDrawingOnTheContext) {
  EXPECT_EQ(g.GetWrappedTextHeight(100, L"", -1, nullptr), 10 - 2 + 4 - 15);
  EXPECT_EQ(g.GetWrappedTextHeight(100, L"", 20, nullptr), 10 - 2 + 4 - 20);
  int widest = 0;
  image.log.clear();
  EXPECT_EQ(g.GetWrappedTextHeight(12, L"aa bb cc", -1, &widest), 8 + 30 + 4);
  EXPECT_EQ(widest, 15);
  EXPECT_TRUE(image.log.empty());
}

// Without a font the three operations draw nothing and give 0.
TEST(TextDrawingWithoutFont, GivesZero) {
  test_support::RecordingImage image(50, 50);
  Loom::Graphics g(&image);
  int widest = 3;
  EXPECT_EQ(g.DrawJustifiedString(L"abc", 0, 0, 10, 0, true, 0, -1, -1), 0);
  EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 10, 0), L"abc", -1, -1, &widest, -1, nullptr), 0);
  EXPECT_EQ(g.GetWrappedTextHeight(10, L"abc", -1, &widest), 0);
  EXPECT_EQ(widest, 3);
}

}  // namespace
