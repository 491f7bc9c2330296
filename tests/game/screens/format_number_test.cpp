// Prices and amounts with the skin's digit-group separator.
#include <gtest/gtest.h>

#include <climits>

#include "game/screens/format_number.h"
#include "src/quern/loom/gui/skin.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace {

namespace fh = quern::fern_hollow;

// Checks how whole numbers are split into groups of three digits, first with the separator passed
// in and then with one looked up in the skin. The lookup test changes the skin's text between
// calls to show when the separator is read again.
TEST(FormatNumberTest, DigitGroupsFromTheRightWithTheSeparatorsFirstCharacter) {
  struct Case {
    int value;
    const wchar_t* separator;
    const wchar_t* text;
  };
  // A negative value comes back ungrouped, and a two-character separator gives only its first, so
  // 1234567 with ".," has two dots.
  const Case cases[] = {
      {0, L",", L"0"},
      {999, L",", L"999"},
      {1000, L",", L"1,000"},
      {1234567, L",", L"1,234,567"},
      {-1234, L",", L"-1234"},
      {1000000000, L" ", L"1 000 000 000"},
      {INT_MAX, L",", L"2,147,483,647"},
      {1234567, L".,", L"1.234.567"},
      {1234567, L"", L"1234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fh::format_number_with(c.value, c.separator), c.text);
  }
}

TEST(FormatNumberTest, TheSeparatorIsReadOncePerSkinPath) {
  test_support::ResourceShelf shelf;
  quern::loom::create_skin(&shelf);
  quern::loom::Skin& skin = quern::loom::skin();
  skin.set_value("root/format/first/@separator", L",");
  skin.set_value("root/format/second/@separator", L"'");
  EXPECT_EQ(fh::format_number(12345, "root/format/first/@separator"), L"12,345");
  // The same path keeps the separator it read, even when the skin's text changes.
  skin.set_value("root/format/first/@separator", L".");
  EXPECT_EQ(fh::format_number(12345, "root/format/first/@separator"), L"12,345");
  EXPECT_EQ(fh::format_number(12345, "root/format/second/@separator"), L"12'345");
  // Asking for the second path replaced the remembered one, so the first is read afresh and gives
  // the dot set above.
  EXPECT_EQ(fh::format_number(12345, "root/format/first/@separator"), L"12.345");
  quern::loom::delete_skin();
}

}  // namespace
