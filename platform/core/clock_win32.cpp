/*
 * Answers the Windows time calls from the platform clock, so tick counts, the performance counter,
 * Sleep and wall time all follow its real or virtual mode. A FILETIME is unpacked into one 64-bit
 * count of 100 ns ticks, worked on, and packed again. Calendar dates go through days since
 * 1601-01-01 plus the ticks within the day. Timer period requests are only recorded in a locked
 * map and change neither the clock nor Sleep.
 */
#include <errno.h>
#include <sched.h>
#include <time.h>

#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/waits.h"
#include "win32/errors.h"
#include "win32/time.h"

namespace {
constexpr uint64_t kTicksPerMs = 10000ull;
constexpr uint64_t kTicksPerDay = 864000000000ull;
// FILETIME values with the top bit set are refused, as Windows does.
constexpr uint64_t kLargestFiletime = 0x7FFFFFFFFFFFFFFFull;

// Counts the open requests for each period in milliseconds. An entry is erased when its count
// reaches zero, so the keys are just the periods still requested.
struct Periods {
  std::mutex lock;
  std::map<UINT, uint32_t> outstanding;
};

Periods& periods() {
  // Never freed, so calls made while the program is shutting down still find it.
  static Periods* p = new Periods;
  return *p;
}

uint64_t from_filetime_(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME to_filetime_(uint64_t v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

// Days since 1601-01-01 of a proleptic Gregorian date, and back (era arithmetic on 400-year
// cycles; 1601 starts one).
int64_t days_from_civil_(int64_t y, unsigned m, unsigned d) {
  // Years run from March, which puts the leap day last: January and February belong to the year
  // before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // For 1601-01-01 the shifted year is 1600, so era is 4, yoe 0 and doy 306; 4 * 146097 + 306 -
  // 584694 gives day 0.
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 584694 days lie between 0000-03-01 and 1601-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 584694;
}

void civil_from_days_(int64_t days, int64_t* y, unsigned* m, unsigned* d) {
  const int64_t z = days + 584694;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365, as otherwise the last days of a cycle would
  // fall into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so 0 to 9 are March to December, and 10 and 11 are January and
  // February of the next calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool is_leap_(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be from 1 to 12, since it indexes the table.
unsigned days_in_month_(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_(y) ? 29 : kDays[m - 1];
}

SYSTEMTIME system_time_from_(uint64_t ticks) {
  const int64_t days = static_cast<int64_t>(ticks / kTicksPerDay);
  // Ticks below a whole millisecond are dropped, as SYSTEMTIME cannot hold them.
  const uint64_t rest_ms = (ticks % kTicksPerDay) / kTicksPerMs;
  int64_t y;
  unsigned m, d;
  civil_from_days_(days, &y, &m, &d);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // 1601-01-01 was a Monday; Sunday is 0.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
  // 3725004 ms splits into 1 hour, 2 minutes, 5 seconds and 4 milliseconds.
  st.wHour = static_cast<WORD>(rest_ms / 3600000);
  st.wMinute = static_cast<WORD>(rest_ms / 60000 % 60);
  st.wSecond = static_cast<WORD>(rest_ms / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(rest_ms % 1000);
  return st;
}

int64_t local_bias_ticks_() {
  // Minutes to 100 ns ticks: an offset of 60 gives 36000000000.
  return static_cast<int64_t>(platform::clock::local_offset_minutes()) * 60 * 10000000ll;
}

// Shifts a tick count by a signed amount. It fails for an input above kLargestFiletime or a result
// before 1601, and writes out only on success.
bool shift_(uint64_t v, int64_t by, uint64_t* out) {
  const int64_t r = static_cast<int64_t>(v) + by;
  if (v > kLargestFiletime || r < 0) return false;
  *out = static_cast<uint64_t>(r);
  return true;
}
}  // namespace

// The cast keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
// GetTickCount64 does not wrap there.
DWORD GetTickCount() { return static_cast<DWORD>(platform::clock::now_ms()); }
ULONGLONG GetTickCount64() { return platform::clock::now_ms(); }
DWORD timeGetTime() { return static_cast<DWORD>(platform::clock::now_ms()); }

MMRESULT timeBeginPeriod(UINT period_ms) {
  if (period_ms == 0) return TIMERR_NOCANDO;
  Periods& p = periods();
  std::lock_guard<std::mutex> g(p.lock);
  ++p.outstanding[period_ms];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period_ms) {
  Periods& p = periods();
  std::lock_guard<std::mutex> g(p.lock);
  auto it = p.outstanding.find(period_ms);
  // An end must name a period that is still open; ending 5 after beginning only 1 fails and
  // changes nothing.
  if (it == p.outstanding.end()) return TIMERR_NOCANDO;
  if (--it->second == 0) p.outstanding.erase(it);
  return TIMERR_NOERROR;
}

namespace platform {
namespace clock {
uint32_t timer_period_requests() {
  Periods& p = periods();
  std::lock_guard<std::mutex> g(p.lock);
  uint32_t n = 0;
  // Requests are summed, so the same period begun twice counts as two.
  for (const auto& e : p.outstanding) n += e.second;
  return n;
}

uint32_t finest_timer_period() {
  Periods& p = periods();
  std::lock_guard<std::mutex> g(p.lock);
  // The map is sorted by period, so its first key is the smallest. 0 means that there are no
  // requests.
  return p.outstanding.empty() ? 0 : p.outstanding.begin()->first;
}
}  // namespace clock
}  // namespace platform

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Counts 100 ns units, which must match the 10000000 per second that QueryPerformanceFrequency
  // reports.
  count->QuadPart = static_cast<LONGLONG>(platform::clock::now_ns() / 100);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  frequency->QuadPart = 10000000;
  return TRUE;
}

void Sleep(DWORD ms) {
  if (ms == INFINITE) {
    // Nothing ever ends this wait, in either mode.
    std::unique_lock<std::mutex> lock(platform::wait_mutex());
    platform::wait_locked(lock, [] { return false; }, INFINITE);
    return;
  }
  if (platform::clock::is_virtual()) {
    // The clock moves at once. Only Sleep(0) gives the processor away: on a busy machine a
    // yield behind every sleep of the main loop costs a time slice of another program each.
    if (ms) {
      // Also notifies waiters, as their deadlines may lie within the time just skipped.
      platform::clock::advance_ms(ms);
    } else {
      sched_yield();
    }
    return;
  }
  if (ms == 0) {
    sched_yield();
    return;
  }
  // 2500 ms becomes 2 seconds and 500000000 nanoseconds.
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the time still to go back into left, so a signal neither shortens the sleep
  // nor starts it over.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  if (ft) *ft = to_filetime_(platform::clock::wall_filetime());
}

void GetSystemTime(SYSTEMTIME* st) {
  if (st) *st = system_time_from_(platform::clock::wall_filetime());
}

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  uint64_t local;
  // There is no way to report failure here, so a local time that cannot be represented becomes
  // 1601-01-01.
  if (!shift_(platform::clock::wall_filetime(), local_bias_ticks_(), &local)) local = 0;
  *st = system_time_from_(local);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (!ft || !st || from_filetime_(*ft) > kLargestFiletime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *st = system_time_from_(from_filetime_(*ft));
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  // The month is checked before days_in_month_ uses it as an index. wDayOfWeek is ignored.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > days_in_month_(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The year is at least 1601, so the day count is not negative and the cast keeps its value.
  const uint64_t days = static_cast<uint64_t>(days_from_civil_(st->wYear, st->wMonth, st->wDay));
  const uint64_t ms = ((st->wHour * 60ull + st->wMinute) * 60ull + st->wSecond) * 1000ull + st->wMilliseconds;
  *ft = to_filetime_(days * kTicksPerDay + ms * kTicksPerMs);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  uint64_t v;
  // The offset is the one local_offset_minutes gives now, whatever date is converted.
  if (!utc || !local || !shift_(from_filetime_(*utc), local_bias_ticks_(), &v)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *local = to_filetime_(v);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  uint64_t v;
  // The negated offset undoes FileTimeToLocalFileTime: at 60 minutes, 13:00 local becomes 12:00
  // UTC.
  if (!utc || !local || !shift_(from_filetime_(*local), -local_bias_ticks_(), &v)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *utc = to_filetime_(v);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  // Compared as whole 64-bit numbers, so the high half decides first. Neither pointer may be null.
  const uint64_t x = from_filetime_(*a), y = from_filetime_(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}
