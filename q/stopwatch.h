#pragma once
// A stopwatch on the performance counter (the millisecond tick count when the counter fails).
// Game timers read the game's clock: the counter, or, while the application drives it (a demo is
// recorded or played), the time its updates have stepped, which a replay steps alike.
#include <cstdint>

namespace quern {

class Stopwatch {
 public:
  enum class Clock {
    kGame,     // timers that decide what the game does
    kMachine,  // measurements: frame rates, load and decode times, real seconds
  };

  // Starts running at once.
  explicit Stopwatch(Clock clock = Clock::kGame);

  // The counter's ticks per second, read once per process; 1000 when unavailable.
  static int64_t frequency();
  // The game clock's reading, in counter ticks.
  static int64_t now();
  // The counter's own reading.
  static int64_t machine_now();

  // From now on the game clock moves only by advance_game_clock (true), or runs with the counter
  // again (false); either way it goes on from its present reading.
  static void drive_game_clock(bool driven);
  static bool game_clock_driven();
  // Moves a driven game clock on; nothing otherwise.
  static void advance_game_clock(int64_t milliseconds);
  // Tests only: the game clock runs with the counter again and reads as it does, whatever
  // earlier driven stretches gained or lost.
  static void reset_game_clock();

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
  int64_t read_() const;

  Clock clock_;
  int64_t start_;
  int64_t stored_;
  bool paused_;
};

}  // namespace quern
