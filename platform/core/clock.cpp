/*
 * Supplies monotonic and wall time in one of two modes: real, read from the system clocks, or
 * virtual, held in a counter that moves when it is advanced. Changing the mode or moving virtual
 * time also notifies waiters, so that they check their deadlines again. Virtual wall time is a
 * base plus the virtual time passed since the start.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/waits.h"

namespace platform {
namespace clock {

namespace {
constexpr uint64_t kNsPerMs = 1000000ull;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFiletimeUnixEpochSeconds = 11644473600ll;

std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_real_offset_ns{0};
std::atomic<uint64_t> g_virtual_ns{0};
std::atomic<uint64_t> g_virtual_start_ns{0};
std::atomic<uint64_t> g_virtual_wall{kDefaultVirtualWallTime};
std::atomic<int32_t> g_virtual_local_offset{0};
std::atomic<bool> g_tsc_usable{true};
std::atomic<uint64_t> g_tsc_step_ns{0};

uint64_t read_(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}
}  // namespace

void set_real(uint64_t offset_ms) {
  g_real_offset_ns = offset_ms * kNsPerMs;
  g_virtual = false;
  // Waiters measured their deadlines in the old mode; let them look again.
  notify_waiters();
}

void set_virtual(uint64_t start_ms) {
  g_virtual_wall = kDefaultVirtualWallTime;
  g_virtual_local_offset = 0;
  g_tsc_step_ns = 0;
  g_virtual_ns = start_ms * kNsPerMs;
  g_virtual_start_ns = start_ms * kNsPerMs;
  // Set last, so a thread that sees the switch from real to virtual also sees the new start
  // values.
  g_virtual = true;
  notify_waiters();
}

bool is_virtual() { return g_virtual; }

void advance_ns(uint64_t ns) {
  if (!g_virtual) throw std::logic_error("the platform clock is real; only virtual time advances");
  g_virtual_ns += ns;
  notify_waiters();
}

void advance_ms(uint64_t ms) { advance_ns(ms * kNsPerMs); }

uint64_t now_ns() {
  if (g_virtual) return g_virtual_ns;
  return read_(CLOCK_MONOTONIC) + g_real_offset_ns;
}

uint64_t now_ms() { return now_ns() / kNsPerMs; }

uint64_t tsc() {
  // With a step set, each read moves virtual time, so a loop that spins until the counter has
  // advanced can end. With a step of 0 the reads stand still.
  if (g_virtual && g_tsc_step_ns) {
    g_virtual_ns += g_tsc_step_ns;
    notify_waiters();
  }
  return now_ns();
}

void set_tsc_usable(bool usable) { g_tsc_usable = usable; }
bool tsc_usable() { return g_tsc_usable; }
void set_virtual_tsc_step_ns(uint64_t ns) { g_tsc_step_ns = ns; }

uint64_t filetime_from_unix(int64_t seconds, uint32_t nanoseconds) {
  // Counts 100 ns ticks: one second gives 10000000, and 250 nanoseconds add 2, the rest being
  // dropped.
  return static_cast<uint64_t>((seconds + kFiletimeUnixEpochSeconds) * 10000000ll) + nanoseconds / 100;
}

uint64_t wall_filetime() {
  if (g_virtual) return g_virtual_wall + (g_virtual_ns - g_virtual_start_ns) / 100;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return filetime_from_unix(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
}

void set_virtual_wall_time(uint64_t filetime) {
  // Takes off the time already passed, so wall_filetime returns the given value now. After 5
  // virtual seconds the base lies 50000000 ticks earlier.
  g_virtual_wall = filetime - (g_virtual_ns - g_virtual_start_ns) / 100;
}

int32_t local_offset_minutes() {
  if (g_virtual) return g_virtual_local_offset;
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so one hour ahead gives 60.
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

void set_virtual_local_offset_minutes(int32_t minutes) { g_virtual_local_offset = minutes; }

}  // namespace clock
}  // namespace platform
