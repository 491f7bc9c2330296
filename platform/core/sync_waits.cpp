/*
 * Blocks threads until a caller-supplied condition holds, using one mutex and one condition
 * variable for the whole process. wait_locked calls ready with that mutex held and repeats it
 * after each wake-up, while code that changes waitable state calls one of the notify functions.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>

#include "platform/clock.h"
#include "platform/waits.h"

namespace platform {

namespace {
struct Hub {
  std::mutex lock;
  std::condition_variable changed;
};

// Never destroyed: threads may still wait while statics go away at exit.
Hub& hub() {
  static Hub* h = new Hub;
  return *h;
}
std::atomic<uint32_t> g_timed_virtual_waiters{0};
std::atomic<uint64_t> g_timed_virtual_waits_begun{0};

struct TimedVirtualWaiter {
  TimedVirtualWaiter() {
    ++g_timed_virtual_waits_begun;
    ++g_timed_virtual_waiters;
  }
  ~TimedVirtualWaiter() { --g_timed_virtual_waiters; }
};
}  // namespace

namespace clock {
uint32_t timed_virtual_waiters() { return g_timed_virtual_waiters; }
uint64_t timed_virtual_waits_begun() { return g_timed_virtual_waits_begun; }
}  // namespace clock

std::mutex& wait_mutex() { return hub().lock; }

void notify_waiters_locked() { hub().changed.notify_all(); }

void notify_waiters() {
  // Taking and dropping the mutex first means a waiter is either still before its ready check or
  // already asleep, so the wake-up can't fall between the two.
  Hub& h = hub();
  { std::lock_guard<std::mutex> g(h.lock); }
  h.changed.notify_all();
}

bool wait_locked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
                 DWORD timeout_ms) {
  if (ready()) return true;
  if (timeout_ms == 0) return false;
  const bool infinite = timeout_ms == INFINITE;
  // Fixed once, so wake-ups that find nothing ready don't lengthen the wait; 50 ms adds 50,000,000
  // ns. INFINITE never reads it.
  const uint64_t deadline = clock::now_ns() + static_cast<uint64_t>(timeout_ms) * 1000000ull;
  Hub& h = hub();
  for (;;) {
    if (!infinite) {
      const uint64_t now = clock::now_ns();
      if (now >= deadline) return false;
      if (clock::is_virtual()) {
        // Only an advance of the clock or a state change can end this wait.
        TimedVirtualWaiter counted;
        h.changed.wait(lock);
      } else {
        h.changed.wait_for(lock, std::chrono::nanoseconds(deadline - now));
      }
    } else {
      h.changed.wait(lock);
    }
    if (ready()) return true;
  }
}

}  // namespace platform
