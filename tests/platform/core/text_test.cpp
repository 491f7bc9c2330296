#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

TEST(Cp1251, AllBytesRoundTripThroughUtf16) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::u16string wide = platform::cp1251_to_utf16(all);
  ASSERT_EQ(wide.size(), 256u);
  bool replaced = true;
  EXPECT_EQ(platform::utf16_to_cp1251(wide, &replaced), all);
  EXPECT_FALSE(replaced);
  // And through UTF-8, the form the kernel sees.
  EXPECT_EQ(platform::utf8_to_cp1251(platform::cp1251_to_utf8(all)), all);
}

TEST(Cp1251, KnownCodePoints) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  } cases[] = {
      {0x41, u'A'},    {0x80, 0x0402}, {0x88, 0x20AC}, {0x98, 0x0098}, {0xA0, 0x00A0}, {0xA8, 0x0401},
      {0xB8, 0x0451},  {0xB9, 0x2116}, {0xC0, 0x0410}, {0xDF, 0x042F}, {0xE0, 0x0430}, {0xFF, 0x044F},
      {0x96, 0x2013},  {0xB4, 0x0491},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::cp1251_char_to_utf16(c.byte), c.unit) << int(c.byte);
    EXPECT_EQ(platform::utf16_char_to_cp1251(c.unit), int(c.byte)) << int(c.byte);
  }
  // "Привет" as the game's data files hold it.
  EXPECT_EQ(platform::cp1251_to_utf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(Cp1251, CharactersWithoutAFormBecomeTheReplacement) {
  bool replaced = false;
  // é, a CJK character, a pair for U+1F600 (one character, one replacement) and a lone surrogate.
  std::u16string text = u"a\u00E9b\u4E2D";
  text += char16_t(0xD83D);
  text += char16_t(0xDE00);
  text += char16_t(0xDC00);
  EXPECT_EQ(platform::utf16_to_cp1251(text, &replaced), "a?b???");
  EXPECT_TRUE(replaced);
  EXPECT_EQ(platform::utf16_char_to_cp1251(0x00E9), -1);
}

TEST(Cp1251, EscapesCarryWhatTheCodePageLacksAndOtherConversionsLeaveThemAsTheyAre) {
  // é, a CJK character, a pair for U+1F600, a lone surrogate and U+0098 itself.
  std::u16string text = u"a\u00E9b\u4E2D";
  text += char16_t(0xD83D);
  text += char16_t(0xDE00);
  text += char16_t(0xDC00);
  text += char16_t(0x0098);
  const std::string narrow = platform::escaped_cp1251(text);
  EXPECT_EQ(narrow, "a\x98" "00E9b\x98" "4E2D\x98" "D83D\x98" "DE00\x98" "DC00\x98" "0098");
  EXPECT_EQ(platform::escaped_cp1251(u"\u041F1"), "\xCF" "1");
  // Through wide and UTF-8 forms and back, nothing changes.
  EXPECT_EQ(platform::utf16_to_cp1251(platform::cp1251_to_utf16(narrow)), narrow);
  EXPECT_EQ(platform::utf8_to_cp1251(platform::cp1251_to_utf8(narrow)), narrow);
  EXPECT_EQ(platform::wide_to_cp1251(platform::cp1251_to_wide(narrow)), narrow);
  // Read back for a person: everything as it was, the lone surrogate as U+FFFD.
  std::u16string shown = text;
  shown[shown.size() - 2] = 0xFFFD;
  EXPECT_EQ(platform::shown_utf16(narrow), shown);
}

TEST(Cp1251, WordsShowEveryEscapeAndNoByteThatIsNotALetter) {
  EXPECT_EQ(platform::shown_utf8(std::string_view("jos\x98" "00E9 \x98" "005C \x98" "DCE9 \xCF")),
            "jos\xC3\xA9 \\ \xEF\xBF\xBD \xD0\x9F");
  EXPECT_EQ(platform::shown_utf16("\x98" "D83D\x98" "DE00"), u"\U0001F600");
}

TEST(FileNameBytes, EveryNameHasAFormThatLeadsBackToItsBytes) {
  const std::string names[] = {"plain", "jos\xC3\xA9", "\xD0\x9F", "\xF0\x9F\x8C\xBB", "caf\xE9\xFF\xC3",
                               "a\\b:c", "\xC2\x98" "00E9", "\xED\xA0\x80"};
  for (const std::string& name : names) {
    EXPECT_EQ(platform::utf16_to_native(platform::native_to_utf16(name)), name) << name;
    const std::string narrow = platform::cp1251_path_from_native(name);
    EXPECT_EQ(narrow.find_first_of("\\:"), std::string::npos) << name;
    EXPECT_EQ(platform::native_from_path_name(platform::cp1251_to_utf16(narrow)), name) << name;
    EXPECT_EQ(platform::native_from_path_name(platform::utf16_path_from_native(name)), name) << name;
    EXPECT_EQ(platform::utf8_to_cp1251(platform::cp1251_to_utf8(narrow)), narrow) << name;
  }
  // A Cyrillic name stays plain windows-1251, as the files already saved have it.
  EXPECT_EQ(platform::cp1251_path_from_native("\xD0\x9F\xD1\x91"), "\xCF\xB8");
  EXPECT_EQ(platform::cp1251_path_from_native("caf\xE9"), "caf\x98" "DCE9");
}

// An escape no encoder writes is no escape: read back, it would give a name other than the one
// its caller checked (a "..", a separator, a name cut at a NUL).
TEST(FileNameBytes, OnlyTheEncodersEscapesAreReadBack) {
  struct Case {
    const char* what;
    std::string narrow;
    std::string native;  // what the kernel gets
  } cases[] = {
      {"lower-case digits", "jos\x98" "00e9", "jos\xC2\x98" "00e9"},
      {"a dot", "\x98" "002E", "\xC2\x98" "002E"},
      {"two dots", "\x98" "002E\x98" "002E", "\xC2\x98" "002E\xC2\x98" "002E"},
      {"a slash", "a\x98" "002Fb", "a\xC2\x98" "002Fb"},
      {"NUL", "outside.txt\x98" "0000.tmp", "outside.txt\xC2\x98" "0000.tmp"},
      {"a letter with a byte of its own", "\x98" "0041", "\xC2\x98" "0041"},
      {"a Cyrillic letter", "\x98" "041F", "\xC2\x98" "041F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::native_from_path_name(platform::cp1251_to_utf16(c.narrow)), c.native);
    EXPECT_EQ(platform::shown_utf8(std::string_view(c.narrow)), c.native);
  }
  // Beside one, the encoder's own escape still reads back.
  EXPECT_EQ(platform::native_from_path_name(platform::cp1251_to_utf16("\x98" "002E\x98" "00E9")), "\xC2\x98" "002E\xC3\xA9");
  // Every unit an encoder escapes still reads back: what lacks a byte, and what a name may hold
  // but a path may not (a backslash, a colon, a control character, U+0098).
  const auto hex = [](char16_t u) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "\x98";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(u >> shift) & 0xF];
    return out;
  };
  for (char32_t u = 1; u <= 0xFFFF; ++u) {
    const std::u16string unit(1, static_cast<char16_t>(u));
    const std::string lossless = platform::escaped_cp1251(unit);
    if (lossless.size() > 1) {
      ASSERT_EQ(lossless, hex(static_cast<char16_t>(u)));
      ASSERT_EQ(platform::native_from_path_name(platform::cp1251_to_utf16(lossless)), platform::utf16_to_native(unit));
    }
    if (u == u'/') continue;
    const std::string native = platform::utf16_to_native(unit);
    const std::string path = platform::cp1251_path_from_native(native);
    ASSERT_EQ(platform::native_from_path_name(platform::cp1251_to_utf16(path)), native) << std::hex << unsigned(u);
  }
}

TEST(Utf8, MalformedInputAndSurrogatePairs) {
  EXPECT_EQ(platform::utf8_to_utf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(platform::utf16_to_utf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::utf16_to_utf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
  // Overlong, truncated and surrogate encodings are malformed.
  for (const char* bad : {"\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(platform::is_valid_utf8(bad)) << bad;
    std::u16string out = platform::utf8_to_utf16(bad);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], platform::kUnicodeReplacement);
  }
  EXPECT_TRUE(platform::is_valid_utf8("Привет €"));
}

TEST(Cp1251, CaseFoldCoversAsciiAndCyrillicOnly) {
  EXPECT_EQ(platform::cp1251_upper("abc\xE0\xFF\xB8\xB3\x90xyz{"), "ABC\xC0\xDF\xA8\xB2\x80XYZ{");
  EXPECT_EQ(platform::cp1251_lower("ABC\xC0\xDF\xA8\xB2\x80"), "abc\xE0\xFF\xB8\xB3\x90");
  // µ, ß-like signs and the no-break space have no case.
  EXPECT_EQ(platform::cp1251_upper(0xB5), 0xB5);
  EXPECT_EQ(platform::cp1251_upper(0xA0), 0xA0);
  EXPECT_TRUE(platform::cp1251_iequal("Data\\\xCF\xF0\xE8", "DATA\\\xEF\xD0\xC8"));
  EXPECT_FALSE(platform::cp1251_iequal("a", "b"));
  // Every byte's upper form lowers back to the byte's lower form.
  for (int b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(b);
    EXPECT_EQ(platform::cp1251_lower(platform::cp1251_upper(c)), platform::cp1251_lower(c)) << b;
  }
  EXPECT_EQ(platform::utf16_fold(u"ёЁaZ"), u"ЁЁAZ");
}

TEST(Wide, WcharHoldsUtf16Units) {
  std::wstring w = platform::cp1251_to_wide("\xC0\x88");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], wchar_t(0x0410));
  EXPECT_EQ(w[1], wchar_t(0x20AC));
  EXPECT_EQ(platform::wide_to_cp1251(w), "\xC0\x88");
  // A code point above U+FFFF in a wchar_t becomes a pair.
  EXPECT_EQ(platform::wide_to_utf16(std::wstring(1, wchar_t(0x1F600))), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(platform::wide_to_utf8(platform::utf8_to_wide("Жук")), "Жук");
}

TEST(Win32Text, MultiByteToWideCharSizesAndErrors) {
  const char* text = "\xC6\xF3\xEA";  // "Жук"
  // -1 counts the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);
  wchar_t buf[8] = {};
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 8), 4);
  EXPECT_EQ(std::wstring(buf), (std::wstring{0x0416, 0x0443, 0x043A}));
  WCHAR units[3];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, units, 3), 3);
  EXPECT_EQ(units[0], 0x0416);

  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 2), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, buf, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, buf, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, buf, 8), 2);
  EXPECT_EQ(buf[1], wchar_t(0xFFFD));
  EXPECT_EQ(MultiByteToWideChar(437, 0, "a", 1, buf, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Win32Text, WideCharToMultiByteDefaultCharacter) {
  const wchar_t text[] = {0x0416, 0x00E9, L'x', 0};
  char out[8] = {};
  BOOL used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 8, nullptr, &used), 4);
  EXPECT_STREQ(out, "\xC6?x");
  EXPECT_TRUE(used);
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, out, 8, "#", &used), 3);
  EXPECT_EQ(std::string(out, 3), "\xC6#x");
  // UTF-8 refuses the default-character arguments, and sizes itself.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 3, out, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 3, nullptr, 0, nullptr, nullptr), 5);
  const WCHAR lone[] = {u'a', 0xD800, 0};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
