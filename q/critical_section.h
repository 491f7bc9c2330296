/*
 * Ties a Win32 critical section to an object's lifetime. ScopedLock enters it on construction and
 * leaves it on destruction, so an early return or an exception still releases the lock.
 */
#pragma once
// A re-entrant lock as an object, and the scope guard that holds it.
#include "win32/sync.h"

namespace quern {

class CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&section_); }
  ~CriticalSection() { DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void enter() { EnterCriticalSection(&section_); }
  void leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& section) : section_(section) { section_.enter(); }
  ~ScopedLock() { section_.leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  // Held by reference, so the section must outlive the guard.
  CriticalSection& section_;
};

}  // namespace quern
