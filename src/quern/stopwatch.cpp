#include "q/stopwatch.h"

#include "win32/time.h"

namespace quern {

namespace {

// 0 when the performance counter is unavailable: then the tick count serves.
int64_t counter_frequency() {
  static const int64_t f = [] {
    LARGE_INTEGER v;
    if (QueryPerformanceFrequency(&v) && v.QuadPart > 0) return static_cast<int64_t>(v.QuadPart);
    return static_cast<int64_t>(0);
  }();
  return f;
}

}  // namespace

int64_t Stopwatch::frequency() {
  const int64_t f = counter_frequency();
  return f > 0 ? f : 1000;
}

int64_t Stopwatch::now() {
  LARGE_INTEGER v;
  if (counter_frequency() > 0 && QueryPerformanceCounter(&v)) return v.QuadPart;
  return GetTickCount();
}

Stopwatch::Stopwatch() : start_(now()), stored_(0), paused_(false) {}

void Stopwatch::restart(int64_t initial) {
  int64_t t = now();
  start_ = t > initial ? t - initial : 0;
  stored_ = initial;
}

void Stopwatch::pause() {
  if (paused_) return;
  stored_ = now() - start_;
  paused_ = true;
}

void Stopwatch::resume() {
  if (!paused_) return;
  start_ = now() - stored_;
  paused_ = false;
}

int64_t Stopwatch::elapsed_ticks() const { return paused_ ? stored_ : now() - start_; }

uint64_t Stopwatch::elapsed_ms() const {
  return static_cast<uint64_t>(elapsed_ticks()) * 1000u / static_cast<uint64_t>(frequency());
}

}  // namespace quern
