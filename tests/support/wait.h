#pragma once
// Waits for an event in tests. A test waits for the thing itself (a counter, a flag, a thread
// blocking on a lock); the bound here only ends a hung test with a failure, so a busy machine
// never decides whether a test passes.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace test_support {

// Far longer than anything a test waits for takes on a loaded machine.
constexpr std::chrono::seconds kWaitGuard{120};
constexpr int kWaitGuardMs = 120000;

// True once the condition holds; false only when the guard ran out first.
inline bool eventually(const std::function<bool()>& condition) {
  const auto guard = std::chrono::steady_clock::now() + kWaitGuard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= guard) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The kernel's id of the calling thread, for blocked_on_lock.
inline pid_t this_thread_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Whether a thread of this process sleeps in a futex wait: blocked on a lock or a condition.
inline bool blocked_on_lock(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return in >> number && number == SYS_futex;
}

// Waits until the thread is blocked on a lock; false only when the guard ran out first.
inline bool wait_until_blocked(pid_t tid) {
  return eventually([tid] { return blocked_on_lock(tid); });
}

}  // namespace test_support
