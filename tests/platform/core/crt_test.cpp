/*
 * Pins down the C runtime replacements where Microsoft's behaviour differs from the host
 * library's: the random sequence, printf formats and return values, and the asctime text. Expected
 * results are written out literally, apart from the long random run, which is recomputed beside
 * the generator. Narrow text is windows-1251 throughout, so tests that mix wide and narrow
 * arguments also check the conversion between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "platform/crt.h"

namespace {

namespace crt = platform::crt;

// The first draw can be followed by hand: 1 * 214013 + 2531011 = 2745024, and its bits from 16 up
// give 41.
TEST(CrtRand, FollowsTheMsGeneratorPerThread) {
  crt::srand(1);
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(crt::rand(), expected);

  crt::srand(12345);
  // Repeats the generator's state in step with it. It must be unsigned 32-bit, since the
  // multiplication is meant to wrap; each draw then takes 15 bits, hence the maximum of 32767.
  uint32_t x = 12345;
  for (int i = 0; i < 1000; ++i) {
    x = x * 214013u + 2531011u;
    const int expected = static_cast<int>((x >> 16) & 0x7FFF);
    ASSERT_EQ(crt::rand(), expected) << "draw " << i;
  }
  EXPECT_EQ(crt::kRandMax, 32767);

  // A new thread starts from seed 1 whatever this one did.
  int first = -1;
  // Joining before the check makes the read of `first` safe from a race. This thread is 1000 draws
  // into another seed, so 41 shows that the state isn't shared.
  std::thread([&] { first = crt::rand(); }).join();
  EXPECT_EQ(first, 41);
}

// Turns a formatted call into a string for comparison, with "<-1>" marking a refusal or text too
// long for the buffer. The length comes from the return value because a result that fills the
// buffer exactly has no terminator.
std::string fmt(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = crt::_vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? "<-1>" : std::string(buffer, static_cast<size_t>(n));
}

TEST(CrtPrintf, FormatsAsTheThirtyTwoBitRuntime) {
  EXPECT_EQ(fmt("%d|%i|%u", -42, 7, 3000000000u), "-42|7|3000000000");
  EXPECT_EQ(fmt("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42), "[   42][42   ][-0042][+42][ 42]");
  EXPECT_EQ(fmt("%x %X %#x %#X %o %#o %#x", 255, 255, 255, 255, 8, 8, 0), "ff FF 0xff 0XFF 10 010 0");
  // Precision sets the minimum number of digits, so zero with precision 0 prints nothing. It also
  // cancels the 0 flag, leaving the width to be filled with spaces.
  EXPECT_EQ(fmt("[%.3d][%.0d][%08.3d]", 7, 0, 7), "[007][][     007]");
  EXPECT_EQ(fmt("%08X %04X", 0xC0000005u, 0xAB), "C0000005 00AB");
  // `long` is 32 bits here, so these formats take plain int arguments even on a host where long is
  // 64 bits.
  EXPECT_EQ(fmt("%ld %lu %lx", -1, 0xFFFFFFFFu, 0xDEADBEEFu), "-1 4294967295 deadbeef");
  EXPECT_EQ(fmt("%I64d %lld %I64u %I64X", INT64_C(-5000000000), INT64_C(9000000000), UINT64_C(18446744073709551615),
                UINT64_C(0x123456789A)),
            "-5000000000 9000000000 18446744073709551615 123456789A");
  EXPECT_EQ(fmt("%Iu %zu %I32d", size_t{5000000000}, size_t{7}, -3), "5000000000 7 -3");
  // The short forms cut the value down first: 70000 - 65536 = 4464, and 300 - 256 = 44.
  EXPECT_EQ(fmt("%hd %hu %hhd", 70000, 70000, 300), "4464 4464 44");
  EXPECT_EQ(fmt("[%*d][%-*d][%.*d]", 4, 5, 3, 5, 2, 5), "[   5][5  ][05]");
  // A negative width taken from an argument means left alignment in the absolute width.
  EXPECT_EQ(fmt("[%*d]", -4, 5), "[5   ]");
  EXPECT_EQ(fmt("%c%c|%5c|%-3c|", 'o', 'k', 'x', 'y'), "ok|    x|y  |");
  EXPECT_EQ(fmt("[%s][%.2s][%6s][%-6s]", "fern", "fern", "fern", "fern"), "[fern][fe][  fern][fern  ]");
  EXPECT_EQ(fmt("%s %hs", static_cast<const char*>(nullptr), "x"), "(null) x");
  // 2.25 is an exact tie in binary and goes to the even digit, 2.2.
  EXPECT_EQ(fmt("%0.2f %5.1f %e %g %g", 3.14159, 2.25, 1234.5, 0.0001, 1e20), "3.14   2.2 1.234500e+03 0.0001 1e+20");
  EXPECT_EQ(fmt("%.*g", 9, 0.032f), "0.0320000015");
  EXPECT_EQ(fmt("100%%"), "100%");
  // Pointers print as 16 upper-case digits, zero-filled and without 0x.
  EXPECT_EQ(fmt("%p", reinterpret_cast<void*>(uintptr_t{0xABCDEF})), "0000000000ABCDEF");
}

TEST(CrtPrintf, WideArgumentsBecomeWindows1251) {
  // "%ls", "%ws" and "%S" take wide strings in a narrow format.
  EXPECT_EQ(fmt("%ls|%ws|%S", L"abc", L"\u041F\u0440\u0438", L"\u20AC"), "abc|\xCF\xF0\xE8|\x88");
  // A character that windows-1251 lacks becomes a question mark, and the text goes on after it.
  EXPECT_EQ(fmt("%ls", L"\u4E2D!"), "?!");
  EXPECT_EQ(fmt("%lc%C", L'\u0416', L'\u0436'), "\xC6\xE6");
  EXPECT_EQ(fmt("%.2ls", L"\u0416\u0436\u0416"), "\xC6\xE6");
}

// The buffer is refilled with '#' before the main cases, so a byte the call left alone can be told
// from a terminator. The count includes no room for a terminator: one is written only if space is
// left over.
TEST(CrtPrintf, CountedWritesFollowTheMsRules) {
  char buf[8];
  // Fits: terminated, length answered.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(crt::_snprintf(buf, 8, "%d", 12345), 5);
  EXPECT_STREQ(buf, "12345");
  // Exactly the count: no terminator, count answered.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(crt::_snprintf(buf, 5, "%d", 12345), 5);
  EXPECT_EQ(std::string(buf, 6), "12345#");
  // Longer: the first count characters, no terminator, -1.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(crt::_snprintf(buf, 4, "%s", "too long message"), -1);
  EXPECT_EQ(std::string(buf, 5), "too #");
  // With no room at all, one character is already too many, while empty text still fits.
  EXPECT_EQ(crt::_snprintf(buf, 0, "x"), -1);
  EXPECT_EQ(crt::_snprintf(buf, 0, ""), 0);
  // A null buffer with count 0 measures.
  EXPECT_EQ(crt::_snprintf(nullptr, 0, "%s-%d", "abc", 42), 6);
  // Measuring needs both a null buffer and a zero count; null with a count of 4 is refused.
  EXPECT_EQ(crt::_snprintf(nullptr, 4, "abc"), -1);
}

// An unsupported, unknown or unfinished conversion fails the whole call, even after valid text,
// and so does a null format. For %n the target must also stay untouched.
TEST(CrtPrintf, RefusedFormatsAnswerMinusOne) {
  char buf[32];
  int n = 0;
  EXPECT_EQ(crt::_snprintf(buf, sizeof buf, "abc%n", &n), -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(crt::_snprintf(buf, sizeof buf, "%y", 1), -1);
  EXPECT_EQ(crt::_snprintf(buf, sizeof buf, "tail %"), -1);
  EXPECT_EQ(crt::_snprintf(buf, sizeof buf, nullptr), -1);
}

// The meaning of %s follows the format string's own width, so narrow arguments need %hs or %S and
// are read as windows-1251: CF becomes U+041F. Counts and results are in units of the buffer's
// type.
TEST(CrtPrintf, WideFormatsWorkOnSixteenBitUnits) {
  wchar_t w[32];
  // "%s" is wide in a wide format; "%hs" and "%S" are narrow windows-1251.
  EXPECT_EQ(crt::_snwprintf(w, 32, L"%s %hs %S %d", L"\u0416", "\xCF", "\xE0", 5), 7);
  EXPECT_EQ(std::wstring(w), L"\u0416 \u041F \u0430 5");
  EXPECT_EQ(crt::_snwprintf(w, 32, L"%c%hc%C", L'\u0416', '\xC6', 'A'), 3);
  EXPECT_EQ(std::wstring(w), L"\u0416\u0416A");

  char16_t u[6];
  // Fills every unit with FFFF, so the sixth one shows that an exact fit of five writes no
  // terminator.
  std::memset(u, 0xFF, sizeof u);
  EXPECT_EQ(crt::_snwprintf(u, 5, u"%s=%d", u"ab", 42), 5);
  EXPECT_EQ(std::u16string(u, 6), std::u16string(u"ab=42\xFFFF", 6));
  EXPECT_EQ(crt::_snwprintf(u, 4, u"%s=%d", u"ab", 42), -1);
  EXPECT_EQ(std::u16string(u, 4), u"ab=4");
  EXPECT_EQ(crt::_snwprintf(u, 6, u"%s", u"\U0001F600"), 2);  // a surrogate pair is two units
  EXPECT_EQ(crt::_snwprintf(nullptr, 0, u"%5d", 1), 5);
}

}  // namespace

// The day is padded with a zero, "02", where standard C asctime would use a space. Years count
// from 1900 and months from 0, so 80 and 0 mean January 1980.
TEST(CrtTimeTest, AsctimeTextAsTheRunTimeWritesIt) {
  std::tm t = {};
  t.tm_year = 80;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_wday = 3;
  t.tm_hour = 2;
  t.tm_min = 3;
  t.tm_sec = 55;
  EXPECT_EQ(platform::crt::asctime(t), "Wed Jan 02 02:03:55 1980\n");
  // Minutes and seconds are kept from the first case, which is why 03:55 appears again.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_wday = 4;
  t.tm_hour = 23;
  EXPECT_EQ(platform::crt::asctime(t), "Thu Dec 31 23:03:55 2026\n");
}
