#include "q/clock.h"

#include "platform/clock.h"
#include "win32/threads.h"
#include "win32/sync.h"
#include "win32/time.h"

namespace quern {

namespace {
constexpr uint64_t kFallbackFrequency = 100000000ull;

bool read_counter_(uint64_t* value) {
  // The stand-in's counter faults only when switched off; reading it is then refused.
  if (!platform::clock::tsc_usable()) return false;
  *value = platform::clock::tsc();
  return true;
}
}  // namespace

void TscClock::run_steps_(int steps) {
  if (steps & kProbe) {
    uint64_t v = 0;
    usable = read_counter_(&v);
  }
  if (steps & kMeasure) {
    LARGE_INTEGER pf;
    if (!usable || !QueryPerformanceFrequency(&pf) || pf.QuadPart <= 0) {
      frequency = kFallbackFrequency;
    } else {
      // The stand-in's counter runs at a documented rate, so no timed passes are needed: a
      // measurement on the virtual clock could only divide by zero.
      frequency = platform::clock::kTscFrequency;
    }
  }
}

DWORD WINAPI TscClock::thread_main_(LPVOID self) {
  TscClock* c = static_cast<TscClock*>(self);
  c->run_steps_(c->steps_);
  return 0;
}

void TscClock::calibrate(int processor, int steps) {
  usable = false;
  frequency = 0;
  if (processor < 0) {
    run_steps_(steps);
    return;
  }
  steps_ = steps;
  HANDLE thread = CreateThread(nullptr, 0, &TscClock::thread_main_, this, CREATE_SUSPENDED, nullptr);
  if (!thread) return;
  HANDLE process = GetCurrentProcess();
  DWORD former = GetPriorityClass(process);
  SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  if (SetThreadAffinityMask(thread, DWORD_PTR(1) << (processor % 32)) != 0) {
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
  } else {
    // Unpinned, the thread must not measure; it still runs to its end so nothing is left waiting.
    steps_ = 0;
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
  }
  CloseHandle(thread);
  SetPriorityClass(process, former);
}

TscClock& tsc_clock() {
  static TscClock clock;
  return clock;
}

int64_t clock_ticks() {
  // Once, even when the first readings come from several threads at once.
  static const bool calibrated = [] {
    tsc_clock().calibrate(0, TscClock::kProbe | TscClock::kMeasure);
    return true;
  }();
  (void)calibrated;
  TscClock& c = tsc_clock();
  uint64_t v = 0;
  if (c.usable && read_counter_(&v)) return static_cast<int64_t>(v);
  LARGE_INTEGER pc;
  if (QueryPerformanceCounter(&pc)) return pc.QuadPart;
  return GetTickCount();
}

int64_t clock_ticks_per_second() {
  TscClock& c = tsc_clock();
  if (c.usable && c.frequency) return static_cast<int64_t>(c.frequency);
  LARGE_INTEGER pf;
  if (QueryPerformanceFrequency(&pf) && pf.QuadPart > 0) return pf.QuadPart;
  return 1000;
}

int64_t clock_ms(int64_t ticks) {
  static const int64_t rate = [] {
    clock_ticks();  // the rate is known only after the first calibration
    return clock_ticks_per_second();
  }();
  return ticks * 1000 / rate;
}

}  // namespace quern
