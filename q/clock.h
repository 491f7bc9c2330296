#pragma once
// The engine's high-resolution clock: the processor's time-stamp counter once calibrated, else
// the performance counter, else the millisecond tick count. The profiler and the video player
// read it.
#include <cstdint>

#include "win32/base.h"

namespace quern {

class TscClock {
 public:
  enum Steps { kProbe = 1, kMeasure = 2 };

  // Ticks per second of the counter, set by the measure step.
  uint64_t frequency = 0;
  // Reading the counter does not fault, set by the probe step.
  bool usable = false;

  // Runs the steps on the calling thread (negative processor) or on a time-critical thread
  // pinned to that processor; the steps are skipped when pinning fails.
  void calibrate(int processor, int steps);

 private:
  void run_steps_(int steps);
  static DWORD WINAPI thread_main_(LPVOID self);
  int steps_ = 0;
};

// The process's clock state; the first clock_ticks() calibrates it.
TscClock& tsc_clock();

int64_t clock_ticks();
// The calibrated counter frequency when the counter works, else the performance-counter
// frequency, else 1000.
int64_t clock_ticks_per_second();
// Whole milliseconds of a tick count; the rate is read once per process.
int64_t clock_ms(int64_t ticks);

}  // namespace quern
