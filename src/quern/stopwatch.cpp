/*
 * Measures elapsed time on either the machine clock or a game clock that can be stepped by hand.
 * The static functions work on one shared GameClock, while each Stopwatch holds a start tick and,
 * when paused, the ticks stored so far.
 */
#include "q/stopwatch.h"

#include <atomic>
#include <mutex>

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

// The game clock. Driven: base + stepped milliseconds; else the counter + offset, the offset
// carrying what a driven stretch gained or lost, so that the clock never jumps. Loader threads
// read it while the main thread steps it.
struct GameClock {
  std::mutex switching;
  std::atomic<bool> driven{false};
  std::atomic<int64_t> base{0};
  std::atomic<int64_t> stepped_ms{0};
  std::atomic<int64_t> offset{0};
};

GameClock& game_clock() {
  static GameClock* clock = new GameClock;
  return *clock;
}

}  // namespace

int64_t Stopwatch::frequency() {
  const int64_t f = counter_frequency();
  // 1000 matches the millisecond tick count that machine_now falls back to.
  return f > 0 ? f : 1000;
}

int64_t Stopwatch::machine_now() {
  LARGE_INTEGER v;
  if (counter_frequency() > 0 && QueryPerformanceCounter(&v)) return v.QuadPart;
  return GetTickCount();
}

int64_t Stopwatch::now() {
  const GameClock& clock = game_clock();
  // At 10,000,000 ticks a second, 16 stepped milliseconds add 160,000 ticks to base.
  if (clock.driven) return clock.base + clock.stepped_ms * frequency() / 1000;
  return machine_now() + clock.offset;
}

void Stopwatch::drive_game_clock(bool driven) {
  GameClock& clock = game_clock();
  std::lock_guard<std::mutex> hold(clock.switching);
  if (clock.driven == driven) return;
  // Read before anything changes, so the new mode continues from it: leaving at 900 with the
  // machine at 1000 sets the offset to -100.
  const int64_t present = now();
  if (driven) {
    clock.base = present;
    clock.stepped_ms = 0;
  } else {
    clock.offset = present - machine_now();
  }
  // Stored last, so a reader that sees the new mode also finds its values in place.
  clock.driven = driven;
}

bool Stopwatch::game_clock_driven() { return game_clock().driven; }

void Stopwatch::advance_game_clock(int64_t milliseconds) {
  GameClock& clock = game_clock();
  // Zero and negative steps are ignored, so stepping can't turn the clock back.
  if (clock.driven && milliseconds > 0) clock.stepped_ms += milliseconds;
}

void Stopwatch::reset_game_clock() {
  GameClock& clock = game_clock();
  std::lock_guard<std::mutex> hold(clock.switching);
  clock.driven = false;
  clock.base = 0;
  clock.stepped_ms = 0;
  clock.offset = 0;
}

// read_() uses clock_, so clock_ has to be declared before start_ in the class.
Stopwatch::Stopwatch(Clock clock) : clock_(clock), start_(read_()), stored_(0), paused_(false) {}

int64_t Stopwatch::read_() const { return clock_ == Clock::kGame ? now() : machine_now(); }

void Stopwatch::restart(int64_t initial) {
  int64_t t = read_();
  // Backdates the start: at tick 1000 an initial 300 gives 700. A paused watch stays paused and
  // shows initial.
  start_ = t > initial ? t - initial : 0;
  stored_ = initial;
}

void Stopwatch::pause() {
  if (paused_) return;
  stored_ = read_() - start_;
  paused_ = true;
}

void Stopwatch::resume() {
  if (!paused_) return;
  // Leaves out the pause: 300 stored ticks resumed at 2000 give a start of 1700.
  start_ = read_() - stored_;
  paused_ = false;
}

int64_t Stopwatch::elapsed_ticks() const { return paused_ ? stored_ : read_() - start_; }

uint64_t Stopwatch::elapsed_ms() const {
  return static_cast<uint64_t>(elapsed_ticks()) * 1000u / static_cast<uint64_t>(frequency());
}

}  // namespace quern
