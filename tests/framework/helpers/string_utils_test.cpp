/*
 * Checks the string helpers at their limits: formatting into a buffer that grows up to a fixed
 * ceiling, conversion between wide and narrow text, case, trimming, thousands grouping and the
 * names of DirectX result codes. The tests share no state.
 */
#include "framework/shell/string_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatString, GrowsPastTheFirstBuffer) {
  std::string out;
  for (int n : {0, 159, 160, 161, 320, 500, 5000}) {
    const std::string expected(static_cast<size_t>(n), 'x');
    EXPECT_EQ(Loom::FormatString(out, "%s", expected.c_str()), expected) << n;
    EXPECT_EQ(out.size(), static_cast<size_t>(n));
  }
  // The string still holds 5000 characters here, so a shorter result must replace it whole. %05.1f
  // pads 3.1 with zeros to five places: 003.1.
  EXPECT_EQ(Loom::FormatString(out, "%d-%05.1f|%x", 42, 3.14159, 255), "42-003.1|ff");
}

TEST(FormatString, LongerThanTheLastBufferIsCut) {
  // 1310720 is 160 doubled thirteen times; 1400000 characters exceed it, and the result is cut
  // there rather than dropped.
  const std::string huge(1400000, 'y');
  std::string out;
  Loom::FormatString(out, "%s", huge.c_str());
  EXPECT_EQ(out.size(), 1310720u);
}

TEST(FormatWString, WideStringConversionIsWide) {
  std::wstring out;
  // In the MS wide family "%s" takes a wide string and "%hs" a narrow one.
  EXPECT_EQ(Loom::FormatWString(out, L"%s/%hs/%d", L"wide", "narrow", 7), L"wide/narrow/7");
  const std::wstring long_text(700, L'z');
  EXPECT_EQ(Loom::FormatWString(out, L"%s", long_text.c_str()), long_text);
}

TEST(Conversion, WidenAndNarrow) {
  // Widening keeps each byte's value as the character code, while narrowing goes through
  // windows-1251, so the two are not inverses.
  EXPECT_EQ(Loom::WidenBytes("a\xE9\xFF"), std::wstring(L"a\u00E9\u00FF"));
  EXPECT_EQ(Loom::NarrowString(L"a\u0416\u044F\u00A9"), "a\xC6\xFF\xA9");
  // A character without a windows-1251 byte converts nothing, not even the part before it.
  EXPECT_EQ(Loom::NarrowString(L"ab\u00E9"), "");
  // Conversion stops at the embedded null, so only two of the five characters count.
  EXPECT_EQ(Loom::NarrowString(std::wstring(L"ab\0cd", 5)), "ab");
}

TEST(Conversion, CaseAndTrim) {
  // 0xC0 is a capital letter in windows-1251 but stays as it is, unlike the ASCII capitals.
  EXPECT_EQ(Loom::ToLowerNarrow("AbC-\xC0"), "abc-\xC0");
  // ASCII and Cyrillic letters (\u0451 is the lower-case form of \u0401); accented Latin stays.
  EXPECT_EQ(Loom::ToUpperWide(L"abZ\u0436\u0451\u00E9"), L"ABZ\u0416\u0401\u00E9");
  EXPECT_EQ(Loom::Trim(" \t\r\n x y \v\f"), "x y");
  EXPECT_EQ(Loom::Trim(" \t "), "");
  // A no-break space, 0xA0, is not trimmed.
  EXPECT_EQ(Loom::Trim("\xA0x"), "\xA0x");
}

TEST(FormatThousands, Table) {
  // 2147483647 is the largest int; a negative number gives an empty string.
  const std::pair<int, const wchar_t*> cases[] = {
      {0, L"0"},         {999, L"999"},         {1000, L"1,000"},
      {1234567, L"1,234,567"}, {100000, L"100,000"}, {2147483647, L"2,147,483,647"},
      {-5, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Loom::FormatThousands(c.first), c.second) << c.first;
}

TEST(StartsLikeLiteral, FirstCharacter) {
  for (const wchar_t* yes : {L"0", L"9x", L"-1", L"+", L"'a'", L"\"q\""})
    EXPECT_TRUE(Loom::StartsLikeLiteral(yes)) << yes;
  for (const wchar_t* no : {L"", L"a1", L" 1", L".5"}) EXPECT_FALSE(Loom::StartsLikeLiteral(no)) << no;
}

TEST(DirectXErrorText, Names) {
  EXPECT_EQ(Loom::DirectXErrorText(static_cast<HRESULT>(0x88760868u)), "D3DERR_DEVICELOST");
  EXPECT_EQ(Loom::DirectXErrorText(static_cast<HRESULT>(0x8876086Cu)), "D3DERR_INVALIDCALL");
  EXPECT_EQ(Loom::DirectXErrorText(static_cast<HRESULT>(0x8878000Au)), "DSERR_ALLOCATED");
  EXPECT_EQ(Loom::DirectXErrorText(E_OUTOFMEMORY), "E_OUTOFMEMORY");
  EXPECT_EQ(Loom::DirectXErrorText(S_OK), "S_OK");
  EXPECT_EQ(Loom::DirectXErrorText(static_cast<HRESULT>(0x80001234u)), "Unknown");
}

}  // namespace
