/*
 * Implements the Win32 critical-section calls on a heap-allocated std::recursive_mutex kept in the
 * section's impl field. Initialising creates the mutex, entering locks it and then records owner
 * and depth, leaving checks that record before it unlocks, and deleting frees the mutex. Entering
 * or leaving a section whose impl is null throws std::logic_error.
 */
#include <mutex>
#include <stdexcept>

#include "win32/sync.h"
#include "win32/threads.h"

namespace {
std::recursive_mutex& lock_of_(LPCRITICAL_SECTION section) {
  if (!section || !section->impl) {
    throw std::logic_error("critical section used before InitializeCriticalSection or after DeleteCriticalSection");
  }
  return *static_cast<std::recursive_mutex*>(section->impl);
}

// Only the owner writes these, but other threads may read them for diagnostics.
void note_entered_(LPCRITICAL_SECTION section) {
  // Runs with the mutex already held, so a nested entry rewrites the same owner id and only raises
  // the depth.
  __atomic_store_n(&section->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
  __atomic_add_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED);
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) throw std::logic_error("InitializeCriticalSection without a section");
  section->impl = new std::recursive_mutex;
  section->RecursionCount = 0;
  section->OwningThread = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  lock_of_(section).lock();
  note_entered_(section);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!lock_of_(section).try_lock()) return FALSE;
  note_entered_(section);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  std::recursive_mutex& lock = lock_of_(section);
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId() ||
      __atomic_load_n(&section->RecursionCount, __ATOMIC_RELAXED) <= 0) {
    throw std::logic_error("LeaveCriticalSection by a thread that does not hold the section");
  }
  // Two entries count down 2, 1, 0, and only the last step clears the owner. That happens before
  // the unlock, since afterwards the next thread may already have written its own id.
  if (__atomic_sub_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED) == 0) {
    __atomic_store_n(&section->OwningThread, 0u, __ATOMIC_RELAXED);
  }
  lock.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (!section || !section->impl) return;
  delete static_cast<std::recursive_mutex*>(section->impl);
  section->impl = nullptr;
  section->RecursionCount = 0;
  section->OwningThread = 0;
}
