#pragma once
// Whether a program's frames are worth the drawing threads. Threads shorten a frame's fill but
// cost CPU time of their own: each frame wakes and puts to sleep every worker, on a light frame
// more than the fill itself. That buys something only while filling takes much of the program's
// time (frames drawn back to back, or a slow machine where a frame's fill nears its update
// step); a screen that fills its frames in a small part of each step is filled on one thread,
// and its frames are no later for it. Measured over windows of the program's clock, from the
// threads' filling time.
#include <cstdint>

namespace platform {
namespace d3d9 {

class DrawingPace {
 public:
  // The share of the program's time filled above which threads are lent, and below which they
  // stop being lent (lower: lent threads add their own cost to the share).
  static constexpr double kLendShare = 0.5;
  static constexpr double kKeepShare = 0.2;
  static constexpr uint64_t kWindowMs = 100;

  // At a present: the program's clock, and the threads' filling time so far.
  void presented(uint64_t now_ms, int64_t fill_ns);
  // Lent until a window shows otherwise.
  bool lend() const { return lend_; }

 private:
  bool started_ = false;
  bool lend_ = true;
  uint64_t window_ms_ = 0;
  int64_t window_fill_ns_ = 0;
};

}  // namespace d3d9
}  // namespace platform
