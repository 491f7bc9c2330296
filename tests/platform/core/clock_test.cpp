/*
 * Checks the Windows time functions against the platform clock beneath them, mostly in virtual
 * mode, where time moves only when a test advances it or sleeps. That makes exact comparisons
 * possible for ticks, counters, wall time and local time. The clock's mode, wall time and local
 * offset are shared by the process, so tests that change them by hand also set them back. Date
 * conversion and timer-period requests are checked without a virtual clock.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/clock.h"
#include "win32/errors.h"
#include "win32/time.h"

namespace {

using platform::clock::VirtualScope;

// All the time sources must move together. At 10 MHz, 250 ms is 2500000 counter ticks, and the
// time stamp counter has to move by the same share of its own frequency.
TEST(Clock, VirtualTimeFeedsTicksCountersAndTsc) {
  VirtualScope scope(1000);
  LARGE_INTEGER freq, c0, c1;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  EXPECT_EQ(freq.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&c0));
  const uint64_t tsc0 = platform::clock::tsc();
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(timeGetTime(), 1000u);

  platform::clock::advance_ms(250);
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  EXPECT_EQ(GetTickCount(), 1250u);
  EXPECT_EQ(timeGetTime(), 1250u);
  EXPECT_EQ(c1.QuadPart - c0.QuadPart, 250 * freq.QuadPart / 1000);
  EXPECT_EQ(platform::clock::tsc() - tsc0, 250 * platform::clock::kTscFrequency / 1000);

  // Sleep moves virtual time by exactly its argument instead of waiting.
  Sleep(40);
  EXPECT_EQ(GetTickCount(), 1290u);
  Sleep(0);
  EXPECT_EQ(GetTickCount(), 1290u);
}

// The start lies 0x100 ms below the 32-bit limit, so advancing 0x200 leaves 0x100 in the short
// count while the 64-bit one carries on. Unsigned subtraction across the wrap still gives the true
// 0x200, which callers measuring elapsed time depend on.
TEST(Clock, TickCountWrapsAtThirtyTwoBits) {
  VirtualScope scope(0xFFFFFF00ull);
  const DWORD before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFF00u);
  platform::clock::advance_ms(0x200);
  EXPECT_EQ(GetTickCount(), 0x100u);
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 0x200u);
  EXPECT_EQ(GetTickCount64(), 0x100000100ull);
}

// The offset is added to the running clock, so only a lower bound can be checked. Real time can't
// be pushed forward, and trying is a logic error, not a silent no-op.
TEST(Clock, RealModeAppliesItsOffsetAndRefusesAdvance) {
  platform::clock::set_real(0xFFFFFFFFull);
  EXPECT_FALSE(platform::clock::is_virtual());
  EXPECT_GE(GetTickCount64(), 0xFFFFFFFFull);
  EXPECT_THROW(platform::clock::advance_ms(1), std::logic_error);
  // Drops the large offset again before checking that two successive readings don't go backwards.
  platform::clock::set_real();
  const uint64_t a = platform::clock::now_ns();
  EXPECT_LE(a, platform::clock::now_ns());
}

TEST(Clock, VirtualWallClockMovesWithVirtualTime) {
  VirtualScope scope;
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // A FILETIME is two 32-bit halves, joined here into one count of 100 ns units.
  EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime,
            platform::clock::kDefaultVirtualWallTime);

  // One day, one hour, one minute, one second and one millisecond later.
  platform::clock::advance_ms(90061001);
  // 90061001 ms is 86400000 + 3600000 + 60000 + 1000 + 1, so each field from day to millisecond
  // moves by one from midnight on 1 January 2020, and a mistake in one unit shows in its own
  // field.
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2020);
  EXPECT_EQ(st.wMonth, 1);
  EXPECT_EQ(st.wDay, 2);
  EXPECT_EQ(st.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(st.wHour, 1);
  EXPECT_EQ(st.wMinute, 1);
  EXPECT_EQ(st.wSecond, 1);
  EXPECT_EQ(st.wMilliseconds, 1);

  // The offset is added to UTC: 01:01 on the 2nd less two and a half hours is 22:31 on the 1st, so
  // the borrow has to reach the day.
  platform::clock::set_virtual_local_offset_minutes(-150);
  GetLocalTime(&st);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wHour, 22);
  EXPECT_EQ(st.wMinute, 31);
  platform::clock::set_virtual_local_offset_minutes(0);

  // The new wall time applies from this moment. Had the 25 hours already advanced been added on
  // top, the hour would read 1, not 0.
  platform::clock::set_virtual_wall_time(platform::clock::filetime_from_unix(0, 0));
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 1970);
  EXPECT_EQ(st.wHour, 0);
  platform::clock::set_virtual_wall_time(platform::clock::kDefaultVirtualWallTime);
}

// Goes from count to calendar and back for each row. The rows cover the epoch, Unix zero, the last
// millisecond of a leap day, 1900 as a common year, and the far end of the range.
TEST(Clock, FileTimeAndSystemTimeConvertBothWays) {
  struct Case {
    uint64_t filetime;
    SYSTEMTIME st;
  };
  // Fields: year, month, day of week, day, hour, minute, second, millisecond.
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125963423999990000ull, {2000, 2, 2, 29, 23, 59, 59, 999}},
      {94405824000000000ull, {1900, 3, 4, 1, 0, 0, 0, 0}},
      {132223104000000000ull, {2020, 1, 3, 1, 0, 0, 0, 0}},
      {9223149887999990000ull, {30827, 12, 5, 31, 23, 59, 59, 999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filetime);
    // The cast keeps the low half and the shift gives the high half. The counts are whole
    // milliseconds, multiples of 10000, so SYSTEMTIME loses nothing and the way back can be
    // compared exactly.
    FILETIME ft{static_cast<DWORD>(c.filetime), static_cast<DWORD>(c.filetime >> 32)};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.st.wYear);
    EXPECT_EQ(st.wMonth, c.st.wMonth);
    EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(st.wDay, c.st.wDay);
    EXPECT_EQ(st.wHour, c.st.wHour);
    EXPECT_EQ(st.wMinute, c.st.wMinute);
    EXPECT_EQ(st.wSecond, c.st.wSecond);
    EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &back));
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
  }
  EXPECT_EQ(platform::clock::filetime_from_unix(0, 0), 116444736000000000ull);
  // One second is 10000000 units, and 999 ns is cut down to 9 units, not rounded to 10.
  EXPECT_EQ(platform::clock::filetime_from_unix(1, 999), 116444736010000009ull);
}

// The weekday is 0 in every row because the conversion to a file time ignores it; the row fails
// for the field its comment names.
TEST(Clock, BadTimesAreRefused) {
  const SYSTEMTIME bad[] = {
      {1900, 2, 0, 29, 0, 0, 0, 0},   // 1900 is not a leap year
      {2001, 13, 0, 1, 0, 0, 0, 0},   // month
      {1600, 12, 0, 31, 0, 0, 0, 0},  // before 1601
      {2001, 4, 0, 31, 0, 0, 0, 0},   // April has 30 days
      {2001, 1, 0, 1, 24, 0, 0, 0},   // hour
      {2001, 1, 0, 1, 0, 0, 0, 1000}, // millisecond
      {2001, 1, 0, 0, 0, 0, 0, 0},    // day 0
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft;
    // Cleared on each pass, so an error left by the previous row can't satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // This sets the top bit of the 64-bit count, which is beyond what the conversion accepts.
  FILETIME top{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&top, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// An offset of 60 minutes makes local time later than UTC by 3600 s, or 36000000000 units.
// Converting back must subtract the same amount, and at count 0 that would go negative.
TEST(Clock, LocalFileTimeShiftsByTheBias) {
  VirtualScope scope;
  platform::clock::set_virtual_local_offset_minutes(60);
  FILETIME utc{0, 100}, local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  const uint64_t u = (uint64_t{100} << 32), l = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  EXPECT_EQ(l - u, 36000000000ull);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(CompareFileTime(&back, &utc), 0);
  EXPECT_EQ(CompareFileTime(&utc, &local), -1);
  // A shift below 1601 is refused rather than wrapped.
  FILETIME zero{0, 0};
  EXPECT_FALSE(LocalFileTimeToFileTime(&zero, &back));
  platform::clock::set_virtual_local_offset_minutes(0);
}

// Requests are counted separately for each period, and each end must match a begin for the same
// value. The count is compared with its starting value, so requests already open elsewhere don't
// matter.
TEST(Clock, TimerPeriodsAreCountedPerPeriod) {
  const uint32_t outstanding = platform::clock::timer_period_requests();
  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeEndPeriod(7), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(5), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(platform::clock::timer_period_requests(), outstanding + 2);
  // With 5 and 1 both open, the smaller one decides.
  EXPECT_EQ(platform::clock::finest_timer_period(), 1u);
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  // The request for 1 is already closed. It is refused even though 5 is still open, so one period
  // can't use up another's request.
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeEndPeriod(5), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(platform::clock::timer_period_requests(), outstanding);
}

}  // namespace
