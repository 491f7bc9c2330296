/*
 * Turns performance counter ticks into milliseconds: Start stores the count, and Stop or a read
 * while running measures the distance from it into a duration that stays readable afterwards.
 */
#include "framework/shell/precision_timer.h"

#include "win32/time.h"

namespace Loom {

PrecisionTimer gPrecisionTimer;

void PrecisionTimer::Start() {
  mRunning = true;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  mStartCount = now.QuadPart;
}

void PrecisionTimer::Measure_() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  const int64_t scaled = (now.QuadPart - mStartCount) * 1000;
  mDurationMs = static_cast<double>(scaled) / static_cast<double>(frequency.QuadPart);
}

void PrecisionTimer::Stop() {
  // A second Stop must not stretch the finished duration.
  if (!mRunning) return;
  Measure_();
  mRunning = false;
}

double PrecisionTimer::ElapsedMs() {
  if (mRunning) Measure_();
  return mDurationMs;
}

}  // namespace Loom
