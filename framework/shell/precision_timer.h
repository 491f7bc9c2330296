#pragma once
// Millisecond timing on the performance counter.
#include <cstdint>

namespace Loom {

class PrecisionTimer {
public:
  PrecisionTimer() = default;

  void Start();
  void Stop();
  // While running, the time since Start (the timer keeps running); else the last duration.
  double ElapsedMs();
  bool IsRunning() const { return mRunning; }

private:
  void Measure_();

  int64_t mStartCount = 0;
  double mDurationMs = 0;
  bool mRunning = false;
};

// The application object's own timer.
extern PrecisionTimer gPrecisionTimer;

}  // namespace Loom
