#pragma once
// The threads that fill a frame's horizontal bands. The jobs of a run are split into one share of
// consecutive jobs per thread (the caller's first); each thread takes its own share from the
// front, one job at a time, then helps with the others' from their ends. So a thread tends to
// fill the same rows every frame and finds them still in its cache, and a thread that is late
// (asleep, or descheduled on a busy machine) only means the others take more, never a wait.
// Which thread runs a job does not change its result. Idle workers pause a moment after a run,
// then sleep on a condition until the next; the caller, waiting for a run's last jobs or for the
// background tasks, likewise pauses a moment and then sleeps until the last one finishes: no
// thread yields in a loop, so a still screen's waits cost its cores nothing.
//
// An adaptive pool lends a run only as many workers as have been keeping up: a run that took the
// caller longer than its jobs would have taken it alone (a worker descheduled on a busy machine
// held one) halves the workers the next runs use, and a number of runs in a row without such a
// wait takes one more back, up to all: 8 at first, twice as many after each late run, half as
// many after each worker taken back. Background tasks that take long to end once told to (2 ms)
// count as a late worker of the next run. It also lends no more workers than the machine has
// idle cores (read every 10 ms, smoothed): where other programs keep every core busy, a worker
// would only take time from them and from the caller, whose recording of the frame no worker
// shares. On a loaded machine the caller so fills the frame alone or nearly, as fast as one
// thread; on a quiet one every worker stays in.
//
// Between runs the workers can be lent out: begin_background() has each worker (not the caller)
// run a task of its own until the task returns or end_background() is called; a worker that has
// not begun its task by then (asleep, or descheduled) does not run it, and end_background() waits
// for the others.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace d3d9 {
namespace soft {

class BandPool {
 public:
  // Nanoseconds on a monotonic clock, for the adaptive pool's measure of late workers.
  using Clock = std::function<int64_t()>;
  // Cores of the machine that other programs' ready threads leave free, given that `ours` of the
  // machine's ready threads are this pool's; negative when unknown.
  using IdleCores = std::function<int(int ours)>;
  explicit BandPool(int threads, bool adaptive = false, Clock clock = Clock(), IdleCores idle_cores = IdleCores());
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }
  // The threads the next run or background tasks use, the caller's included: size() unless
  // adaptive and workers were late.
  int active() const { return active_.load(std::memory_order_relaxed); }
  // job(k, thread) for every k in [0, count), count < 65536, where `thread` numbers the thread
  // running it (the caller's is 0); returns when all have finished. Without
  // `caller_share`, the workers' shares split the jobs as the background tasks' do (see
  // worker_share) and the caller only helps.
  void run(int count, const std::function<void(int, int)>& job, bool caller_share = true);

  // task(w) once on each worker w in [1, active()), returning at once; the tasks decide when to
  // return. No run() until end_background(), which returns when every task has.
  void begin_background(const std::function<void(int)>& task);
  void end_background();
  // Worker w's jobs [*begin, *end) of `count` when the caller takes no share.
  void worker_share(int count, int worker, int* begin, int* end) const;
  // Whether the caller, waiting in run() or end_background() for the last jobs or tasks, has
  // given up looking and sleeps until they are done.
  bool caller_asleep() const { return caller_asleep_.load(); }

 private:
  // A share's claim word: the low 32 bits of the run's generation in the high 32 bits, the
  // share's next job from the front in bits 16..31 and one past its last from the back in bits
  // 0..15. A claim succeeds only within the generation it read.
  struct alignas(64) Share {
    std::atomic<uint64_t> word{0};
  };
  static uint64_t pack(uint64_t generation, uint64_t front, uint64_t back) {
    return generation << 32 | front << 16 | back;
  }
  // Part `part` of `parts` nearly equal parts of [0, count), in order.
  static void split_(int count, int parts, int part, int* begin, int* end);
  // The generation after the current one: even for a run, odd for background tasks.
  uint64_t next_generation_(bool background) const;
  void publish_(uint64_t generation);
  // Runs the jobs of `generation` it can claim, its own share (`self`) first; returns how many.
  int work_(int self, uint64_t generation);
  void worker_(int self);
  // Until `counter` reaches `value`: the caller's wait. Returns whether it slept.
  bool wait_for_(const std::atomic<int>& counter, int value);
  // After a run: whether a worker was late.
  void adapt_(bool late);
  // At most every 10 ms: how many workers the machine has idle cores for.
  void sample_load_();
  // Counts one finished job or task; the one reaching `value` wakes a sleeping caller.
  void count_done_(std::atomic<int>& counter, int value);

  std::vector<std::thread> workers_;
  std::unique_ptr<Share[]> shares_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> sleepers_{0};  // changed under mutex_
  // Apart, so that idle workers polling the generation do not slow the finishing count.
  alignas(64) std::atomic<uint64_t> generation_{0};
  alignas(64) std::atomic<int> done_{0};
  alignas(64) std::atomic<int> background_done_{0};
  std::atomic<const std::function<void(int)>*> background_{nullptr};
  alignas(64) std::atomic<bool> stop_{false};
  std::atomic<const std::function<void(int, int)>*> job_{nullptr};
  int run_count_ = 0;  // the jobs of the current run; written only while no run is under way
  std::mutex caller_mutex_;
  std::condition_variable caller_wake_;
  alignas(64) std::atomic<bool> caller_asleep_{false};
  const bool adaptive_;
  Clock clock_;
  IdleCores idle_cores_;
  std::atomic<int> active_{1};
  int trusted_ = 1;          // the workers that kept up, the caller's included
  int lendable_ = 0;         // workers the machine has idle cores for
  double idle_ = -1;         // the machine's idle cores, smoothed; -1 before a reading
  bool sampled_ = false;     // the load was read once
  int64_t last_sample_ns_ = 0;
  // Workers 1..this take part in the current run, and in the current background tasks.
  std::atomic<int> run_workers_{0};
  std::atomic<int> background_workers_{0};
  int on_time_runs_ = 0;        // runs in a row without a late worker
  int runs_to_grow_ = 8;        // on-time runs before one more worker
  bool background_late_ = false;  // the last background tasks took long to end
};

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
