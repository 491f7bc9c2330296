#pragma once
// One lock guards the signal state of every waitable object, so a wait on several objects sees
// them together; timed waits measure their deadline on the platform clock, and the clock wakes
// them when virtual time moves. Later layers (message queues, timers) wait through the same hub.
#include <functional>
#include <mutex>

#include "win32/base.h"

namespace platform {

std::mutex& wait_mutex();

// Wakes every waiter to look again. Call with wait_mutex() held, right after a state change.
void notify_waiters_locked();
// The same without the lock held (takes it briefly, so no wake-up is lost).
void notify_waiters();

// With lock holding wait_mutex(): waits until ready() answers true (it runs under the lock) or
// timeout_ms passes on the platform clock (INFINITE: never). Answers whether ready() did.
bool wait_locked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
                 DWORD timeout_ms);

}  // namespace platform
