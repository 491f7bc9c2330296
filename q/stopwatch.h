#pragma once
// A stopwatch on the performance counter (the millisecond tick count when the counter fails).
#include <cstdint>

namespace quern {

class Stopwatch {
 public:
  // Starts running at once.
  Stopwatch();

  // The counter's ticks per second, read once per process; 1000 when unavailable.
  static int64_t frequency();
  // The current counter reading.
  static int64_t now();

  // Starts again as if `initial` ticks had already passed; the paused flag stays.
  void restart(int64_t initial = 0);
  // Holds the elapsed value; nothing when already paused.
  void pause();
  // Runs on from the held value; nothing unless paused.
  void resume();

  bool paused() const { return paused_; }
  // The held value while paused, else now - start.
  int64_t elapsed_ticks() const;
  uint64_t elapsed_ms() const;

 private:
  int64_t start_;
  int64_t stored_;
  bool paused_;
};

}  // namespace quern
