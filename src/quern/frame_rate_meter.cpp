/*
 * Measures frame rate and frame-time extremes: restart_frame starts a frame, update adds its
 * length to the running windows.
 */
#include "q/frame_rate_meter.h"

#include <algorithm>

namespace quern {

FrameRateMeter::FrameRateMeter()
    : half_second_(Stopwatch::frequency() / 2), two_seconds_(Stopwatch::frequency() * 2) {}

void FrameRateMeter::restart_frame() { frame_.restart(0); }

void FrameRateMeter::update() {
  int64_t dt = frame_.elapsed_ticks();
  if (extremes_window_.elapsed_ticks() <= two_seconds_) {
    shortest_ = std::min(shortest_, dt);
    longest_ = std::max(longest_, dt);
  } else {
    // This frame opens a new two-second window, so older extremes are forgotten.
    shortest_ = dt;
    longest_ = dt;
    extremes_window_.restart(0);
  }
  ++frames_;
  if (rate_window_.elapsed_ticks() <= half_second_) return;
  uint64_t ms = rate_window_.elapsed_ms();
  // With 30 frames in 600 ms the rate becomes 50.
  if (ms > 0) rate_ = static_cast<double>(frames_) * 1000.0 / static_cast<double>(ms);
  frames_ = 0;
  rate_window_.restart(0);
}

float FrameRateMeter::longest_seconds() const {
  return static_cast<float>(static_cast<double>(longest_) / static_cast<double>(Stopwatch::frequency()));
}

}  // namespace quern
