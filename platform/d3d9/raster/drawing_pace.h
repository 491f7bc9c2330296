#pragma once
// Whether a program's frames are worth the drawing threads. Threads shorten a frame's fill but
// cost CPU time of their own: each frame wakes and puts to sleep every worker, on a light frame
// more than the fill itself. That buys something only while drawing keeps the program's drawing
// thread busy (frames drawn back to back, or a slow machine where a frame's work nears its
// update step); a screen whose frames take a small part of each step is filled on one thread,
// and its frames are no later for it. Measured over windows of the program's clock, from the
// CPU time of the thread that draws. Lent workers take filling off that thread, so the share
// that keeps them is lower than the one that lends them; counting their own time instead would
// let their overhead keep them.
#include <cstdint>

namespace platform {
namespace d3d9 {

class DrawingPace {
 public:
  // The share of the program's time the drawing thread works above which threads are lent, and
  // below which they stop being lent.
  static constexpr double kLendShare = 0.5;
  static constexpr double kKeepShare = 0.2;
  static constexpr uint64_t kWindowMs = 100;

  // Whether a window ends at `now_ms`: then measure() is due.
  bool due(uint64_t now_ms) const { return !started_ || now_ms < window_ms_ || now_ms - window_ms_ >= kWindowMs; }
  // The program's clock, and the drawing thread's CPU time so far.
  void measure(uint64_t now_ms, int64_t work_ns);
  // The next measure() starts a window (the work is another thread's); the decision stays.
  void restart() { started_ = false; }
  // Not lent until a window shows work taking much of the time.
  bool lend() const { return lend_; }

 private:
  bool started_ = false;
  bool lend_ = false;
  uint64_t window_ms_ = 0;
  int64_t window_work_ns_ = 0;
};

}  // namespace d3d9
}  // namespace platform
