/*
 * Tables of accepted and refused text for the number parsers, with the value each leaves in its
 * output. The parsers report success separately from the value, and what they write on failure
 * differs: the int and double parsers write 0, while ParseHex keeps what it had added up.
 * ParseIntList reports no failure and puts 0 for an item it cannot read.
 */
#include "framework/shell/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(ParseInt, Table) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Odd forms that must stay as they are: a lone "-" or "0x" is a valid 0, and "-x1F" is -31 while
  // "-0x1F" fails. Large values wrap to 32 bits: 4294967297 is 2^32 + 1 and gives 1.
  const Case cases[] = {
      {"-12", true, -12},  {"12a", false, 0}, {"0X10", true, 16}, {"1x5", false, 0},
      {"0x1F", true, 31},  {"0x1f", true, 31}, {"x1", false, 0},  {"-0x1F", false, 0},
      {"-x1F", true, -31}, {"-", true, 0},     {"0x", true, 0},   {"", false, 0},
      {"4294967297", true, 1}, {"0xFFFFFFFF", true, -1}, {"+5", false, 0}, {" 5", false, 0},
  };
  for (const Case& c : cases) {
    // 77 is no expected value, so a parser that left its output unwritten on failure would be
    // noticed.
    int out = 77;
    EXPECT_EQ(Loom::ParseInt(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
    int wideOut = 77;
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(Loom::ParseIntWide(wide, wideOut), c.ok) << c.text;
    EXPECT_EQ(wideOut, c.value) << c.text;
  }
}

TEST(ParseIntWide, NonAsciiCharacterFails) {
  int out = 5;
  // U+0661 is a digit in Unicode but is refused, and the 1 already read before it is dropped.
  EXPECT_FALSE(Loom::ParseIntWide(std::wstring(L"1") + wchar_t(0x0661), out));
  EXPECT_EQ(out, 0);
}

TEST(ParseDoubleWide, Table) {
  struct Case {
    const wchar_t* text;
    bool ok;
    double value;
  };
  // One decimal point is allowed, with digits missing on either side or both; exponents and a
  // leading plus are refused.
  const Case cases[] = {
      {L"3.25", true, 3.25}, {L"-0.5", true, -0.5}, {L"1e3", false, 0}, {L"1.2.3", false, 0},
      {L".", true, 0},       {L"", false, 0},       {L"+1", false, 0}, {L"12", true, 12},
      {L".5", true, 0.5},    {L"7.", true, 7},
  };
  for (const Case& c : cases) {
    double out = 99;
    EXPECT_EQ(Loom::ParseDoubleWide(c.text, out), c.ok);
    EXPECT_DOUBLE_EQ(out, c.value);
  }
  double negZero = 1;
  EXPECT_TRUE(Loom::ParseDoubleWide(L"-", negZero));
  // -0.0 compares equal to 0.0, so the sign needs the separate signbit check.
  EXPECT_EQ(negZero, 0.0);
  EXPECT_TRUE(std::signbit(negZero));
}

TEST(ParseHex, Table) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Each digit is weighted by its place in the whole text: in "1G" the 1 is worth 16 before the G
  // fails. Eight digits may set the sign bit, so DEADBEEF is negative.
  const Case cases[] = {
      {"ff", true, 255},
      {"FF", true, 255},
      {"1G", false, 16},  // the leading 1 was already added
      {"", true, 0},
      {"7fffffff", true, 0x7FFFFFFF},
      {"DEADBEEF", true, static_cast<int>(0xDEADBEEFu)},
      // Digits above the eighth position would shift out of 32 bits: they add nothing.
      {"123456789", true, 0x23456789},
      {"F00000001", true, 1},
      {"0x1", false, 0},
  };
  for (const Case& c : cases) {
    int out = 77;
    EXPECT_EQ(Loom::ParseHex(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST(ParseIntList, StartAndAfterEveryComma) {
  std::vector<int> out = {9, 9};
  Loom::ParseIntList(L"", out);
  // The old contents are replaced, and empty text still gives one item, as there is always a
  // start.
  EXPECT_EQ(out, std::vector<int>{0});
  Loom::ParseIntList(L"10, 20,-3,,x,7", out);
  EXPECT_EQ(out, (std::vector<int>{10, 20, -3, 0, 0, 7}));
  // Out-of-range items are held at the int limits instead of wrapping as in ParseInt.
  Loom::ParseIntList(L"99999999999,-99999999999", out);
  EXPECT_EQ(out, (std::vector<int>{2147483647, -2147483647 - 1}));
}

}  // namespace
