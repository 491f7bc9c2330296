#pragma once
// Shared between the thread and synchronisation sources of the core; not for other layers.
#include <pthread.h>

#include <atomic>

#include "platform/handle.h"

namespace platform {

class ThreadObject : public KernelObject {
 public:
  ThreadObject(DWORD id, DWORD_PTR affinity) : id(id), affinity(affinity) {}
  bool waitable() const override { return true; }
  bool signaled_for(DWORD) const override { return finished; }

  const DWORD id;
  std::atomic<int> priority{0};
  std::atomic<DWORD_PTR> affinity;
  std::atomic<bool> terminated{false};
  // Set by the thread itself before has_native.
  pthread_t native{};
  std::atomic<bool> has_native{false};
  // Guarded by wait_mutex().
  bool finished = false;
  DWORD exit_code = 259;  // STILL_ACTIVE
  DWORD suspend_count = 0;
};

// The calling thread's record, made on first use for threads started elsewhere.
ThreadObject* current_thread_object();

// A reference to the thread a handle names, GetCurrentThread() included.
ObjectRef<ThreadObject> thread_from_handle(HANDLE h);

// Gives up every mutex the calling thread owns, marking each abandoned (the thread is ending).
void abandon_owned_mutexes();

}  // namespace platform
