#pragma once
// Frames per second and the frame-interval extremes of the main loop.
#include <cstdint>

#include "q/stopwatch.h"

namespace quern {

class FrameRateMeter {
 public:
  FrameRateMeter();

  // Called after each update: the next frame interval starts now.
  void restart_frame();
  // Called once per frame.
  void update();

  double rate() const { return rate_; }
  // Counter ticks of the shortest and longest frame within the current two-second window.
  int64_t shortest() const { return shortest_; }
  int64_t longest() const { return longest_; }
  float longest_seconds() const;

 private:
  Stopwatch frame_{Stopwatch::Clock::kMachine};
  Stopwatch rate_window_{Stopwatch::Clock::kMachine};
  Stopwatch extremes_window_{Stopwatch::Clock::kMachine};
  double rate_ = 0;
  int64_t frames_ = 0;
  int64_t shortest_ = 10000000000000LL;
  int64_t longest_ = 0;
  int64_t half_second_;
  int64_t two_seconds_;
};

}  // namespace quern
