#pragma once
// The one clock behind tick counts, the performance counter, the time-stamp read, Sleep, timed
// waits and the wall-clock calls. Real mode reads CLOCK_MONOTONIC; virtual mode moves only when
// a test advances it (or a thread calls Sleep), so time-outs are driven without real sleeping.
#include <cstdint>

namespace platform {
namespace clock {

// Real mode; offset_ms is added to every reading, so tick wrap-around can be met for real.
void set_real(uint64_t offset_ms = 0);
// A fresh virtual timeline starting at start_ms (ticks read start_ms until the clock is
// advanced), with the virtual wall clock and local offset at their defaults.
void set_virtual(uint64_t start_ms = 0);
bool is_virtual();

// Moves virtual time forward and wakes timed waits whose deadline passed. Throws
// std::logic_error in real mode.
void advance_ms(uint64_t ms);
void advance_ns(uint64_t ns);

// Monotonic readings of the current mode.
uint64_t now_ns();
uint64_t now_ms();

// The time-stamp-counter read: nanoseconds of the clock, so its rate is kTscFrequency.
constexpr uint64_t kTscFrequency = 1000000000ull;
uint64_t tsc();
// Whether reading the counter faults, as on a processor without one; tests turn it off to drive
// the fall-back to the performance counter. On by default.
void set_tsc_usable(bool usable);
bool tsc_usable();
// Virtual mode only: every tsc() read first moves virtual time by ns, so code that times itself
// with the counter sees its own cost (0, the default, turns it off; set_virtual resets it).
void set_virtual_tsc_step_ns(uint64_t ns);

// Wall clock as FILETIME ticks (100 ns since 1601-01-01 UTC). In virtual mode it starts at the
// set value (kDefaultVirtualWallTime, 2020-01-01 00:00:00 UTC) and moves with virtual time.
constexpr uint64_t kDefaultVirtualWallTime = 132223104000000000ull;
uint64_t wall_filetime();
void set_virtual_wall_time(uint64_t filetime);
// Local time minus UTC in minutes: the system's in real mode, the set value (0 by default) in
// virtual mode.
int32_t local_offset_minutes();
void set_virtual_local_offset_minutes(int32_t minutes);

// FILETIME ticks of a Unix time (seconds and nanoseconds since 1970).
uint64_t filetime_from_unix(int64_t seconds, uint32_t nanoseconds);

// Outstanding timeBeginPeriod requests (begun minus ended) and the finest period among them
// (0 when none is outstanding).
uint32_t timer_period_requests();
uint32_t finest_timer_period();

// Threads now blocked in a wait with a time-out on the virtual clock. A test that advances time
// to end such a wait first waits for this count, or the wait may start after the advance.
uint32_t timed_virtual_waiters();
// Timed waits on the virtual clock begun so far; a waiter that wakes, finds its deadline not yet
// passed and sleeps again counts once more. A test that advances time short of a deadline waits
// for this count to move: the waiter has then seen the new time and still waits.
uint64_t timed_virtual_waits_begun();

// Virtual mode for the lifetime of a test scope; real mode again afterwards.
class VirtualScope {
 public:
  explicit VirtualScope(uint64_t start_ms = 0) { set_virtual(start_ms); }
  ~VirtualScope() { set_real(); }
  VirtualScope(const VirtualScope&) = delete;
  VirtualScope& operator=(const VirtualScope&) = delete;
};

}  // namespace clock
}  // namespace platform
