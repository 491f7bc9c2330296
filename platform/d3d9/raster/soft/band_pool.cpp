#include "platform/d3d9/raster/soft/band_pool.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/raster/soft/spin_wait.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Pauses an idle worker, or the caller waiting for the last jobs, takes before it sleeps: a few
// microseconds, enough for a run or job that follows at once.
constexpr int kWorkerPauses = 128;
constexpr int kCallerPauses = 512;
// A run shorter than this is never late: the wake-up alone of a sleeping caller can take that
// long.
constexpr int64_t kLateFloorNs = 100000;
// Background tasks that take longer than this to end once told to had a worker descheduled: on a
// quiet machine a worker only finishes the band it is filling, well under it, while a worker
// descheduled on a busy one loses a time slice of several.
constexpr int64_t kBackgroundLateNs = 2000000;
// How often the machine's load is read, and how far each reading moves the smoothed figure.
constexpr int64_t kLoadEveryNs = 10000000;
constexpr double kLoadSmoothing = 0.25;
// Runs in a row without a late worker before the pool takes one more back, at least.
constexpr int kOnTimeRunsToGrow = 8;
constexpr int kMostRunsToGrow = 1024;

// Compared in 32 bits, so that claims still match after 2^32 runs.
uint32_t generation_of(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
int front_of(uint64_t word) { return static_cast<int>((word >> 16) & 0xFFFF); }
int back_of(uint64_t word) { return static_cast<int>(word & 0xFFFF); }

// The cores this process may run on.
int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Threads ready to run on the whole machine, from the kernel's load figures ("0.50 0.40 0.30
// 3/200 1234": 3 ready); -1 when they cannot be read.
int machine_ready_threads() {
  const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return -1;
    ++p;
  }
  char* end = nullptr;
  const long ready = std::strtol(p, &end, 10);
  return end != p && *end == '/' && ready >= 0 ? static_cast<int>(std::min(ready, 1L << 20)) : -1;
}

}  // namespace

BandPool::BandPool(int threads, bool adaptive, Clock clock, IdleCores idle_cores)
    : adaptive_(adaptive), clock_(std::move(clock)), idle_cores_(std::move(idle_cores)) {
  if (!clock_) {
    clock_ = [] {
      return static_cast<int64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count());
    };
  }
  if (!idle_cores_) {
    idle_cores_ = [cores = usable_cores()](int ours) {
      const int ready = machine_ready_threads();
      return ready < 0 ? -1 : cores - std::max(0, ready - ours);
    };
  }
  if (threads < 1) threads = 1;
  active_.store(threads);
  trusted_ = threads;
  lendable_ = threads - 1;
  shares_.reset(new Share[static_cast<size_t>(threads)]);
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { worker_(i); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int BandPool::work_(int self, uint64_t generation) {
  // Read after the generation, so it is this run's job or a later one's; a claim in this
  // generation proves it is this one's, since a new run publishes its job only after every job
  // of the previous one was claimed.
  const std::function<void(int, int)>* job = job_.load(std::memory_order_acquire);
  const int n = size();
  int jobs = 0;
  for (int i = 0; i < n; ++i) {
    const bool own = i == 0;
    Share& share = shares_[static_cast<size_t>((self + i) % n)];
    uint64_t word = share.word.load(std::memory_order_acquire);
    for (;;) {
      // A new run began: the caller starts over.
      if (generation_of(word) != static_cast<uint32_t>(generation)) return jobs;
      const int front = front_of(word), back = back_of(word);
      if (front >= back) break;
      const uint64_t claimed = own ? pack(generation, front + 1, back) : pack(generation, front, back - 1);
      if (!share.word.compare_exchange_weak(word, claimed, std::memory_order_acq_rel, std::memory_order_acquire))
        continue;
      // Read before the count: once it is complete the caller may begin the next run.
      const int count = run_count_;
      (*job)(own ? front : back - 1, self);
      ++jobs;
      count_done_(done_, count);
      word = share.word.load(std::memory_order_acquire);
    }
  }
  return jobs;
}

uint64_t BandPool::next_generation_(bool background) const {
  // Mode in the lowest bit, so a worker reads it from the same value that woke it.
  return ((generation_.load(std::memory_order_relaxed) >> 1) + 1) << 1 | (background ? 1 : 0);
}

void BandPool::publish_(uint64_t generation) {
  generation_.store(generation, std::memory_order_release);
  std::lock_guard<std::mutex> lock(mutex_);
  if (sleepers_ > 0) wake_.notify_all();
}

void BandPool::split_(int count, int parts, int part, int* begin, int* end) {
  *begin = static_cast<int>(static_cast<uint64_t>(count) * static_cast<uint64_t>(part) / static_cast<uint64_t>(parts));
  *end = static_cast<int>(static_cast<uint64_t>(count) * static_cast<uint64_t>(part + 1) / static_cast<uint64_t>(parts));
}

void BandPool::worker_share(int count, int worker, int* begin, int* end) const {
  const int workers = active() - 1;
  if (worker > workers) {
    *begin = *end = count;
    return;
  }
  split_(count, workers, worker - 1, begin, end);
}

void BandPool::run(int count, const std::function<void(int, int)>& job, bool caller_share) {
  if (count <= 0) return;
  const int n = active();
  if (n < 2 || count == 1 || count > 0xFFFF) {
    for (int i = 0; i < count; ++i) job(i, 0);
    adapt_(false);
    return;
  }
  const uint64_t generation = next_generation_(false);
  done_.store(0, std::memory_order_relaxed);
  run_count_ = count;
  job_.store(&job, std::memory_order_release);
  for (int i = 0; i < size(); ++i) {
    int begin, end;
    if (i >= n) {
      begin = end = 0;  // a worker left out of this run
    } else if (caller_share) {
      split_(count, n, i, &begin, &end);
    } else if (i == 0) {
      begin = end = 0;
    } else {
      worker_share(count, i, &begin, &end);
    }
    shares_[static_cast<size_t>(i)].word.store(pack(generation, begin, end), std::memory_order_release);
  }
  run_workers_.store(n - 1);
  const int64_t start = adaptive_ ? clock_() : 0;
  publish_(generation);
  const int mine = work_(0, generation);
  if (!adaptive_) {
    wait_for_(done_, count);
    return;
  }
  const int64_t claimed = clock_();
  wait_for_(done_, count);
  // A run that took longer than the caller would have taken alone had a worker fall behind. A
  // worker waking late on a quiet machine only takes fewer jobs, so the run is still shorter.
  const int64_t own_job = (claimed - start) / std::max(mine, 1);
  adapt_(clock_() - start > std::max<int64_t>(own_job * count, kLateFloorNs));
}

void BandPool::adapt_(bool late) {
  if (!adaptive_) return;
  late = late || background_late_;
  background_late_ = false;
  const int n = active();
  if (late) {
    // A worker taken back too soon costs a late run: on a machine that stays busy the tries
    // come ever more rarely.
    on_time_runs_ = 0;
    runs_to_grow_ = std::min(2 * runs_to_grow_, kMostRunsToGrow);
    trusted_ = std::max(1, n / 2);
  } else if (n == trusted_ && n < size() && ++on_time_runs_ >= runs_to_grow_) {
    // Only a run lent every worker trusted shows that one more might keep up.
    on_time_runs_ = 0;
    runs_to_grow_ = std::max(runs_to_grow_ / 2, kOnTimeRunsToGrow);
    trusted_ = n + 1;
  }
  sample_load_();
  active_.store(std::max(1, std::min(trusted_, lendable_ + 1)), std::memory_order_relaxed);
}

void BandPool::sample_load_() {
  const int64_t now = clock_();
  if (sampled_ && now - last_sample_ns_ < kLoadEveryNs) return;
  sampled_ = true;
  last_sample_ns_ = now;
  // Ours among the machine's ready threads: the caller and the workers not asleep.
  const int idle = idle_cores_(size() - sleepers_.load(std::memory_order_relaxed));
  if (idle < 0) {
    idle_ = -1;
    lendable_ = size() - 1;
    return;
  }
  idle_ = idle_ < 0 ? idle : idle_ + (idle - idle_) * kLoadSmoothing;
  // The caller has one of the idle cores.
  lendable_ = std::max(0, std::min(size() - 1, static_cast<int>(std::lround(idle_)) - 1));
}

void BandPool::begin_background(const std::function<void(int)>& task) {
  background_workers_.store(active() - 1);
  if (background_workers_.load() == 0) return;
  background_done_.store(0, std::memory_order_relaxed);
  background_.store(&task, std::memory_order_release);
  const uint64_t generation = next_generation_(true);
  for (int w = 1; w <= background_workers_.load(); ++w)
    shares_[static_cast<size_t>(w)].word.store(pack(generation, 0, 1), std::memory_order_release);
  publish_(generation);
}

void BandPool::end_background() {
  const int workers = background_workers_.load();
  if (workers == 0) return;
  // A worker that has not begun its task yet (still asleep, or descheduled on a busy machine)
  // holds nothing: its task is taken back rather than waited for.
  const uint64_t generation = generation_.load(std::memory_order_relaxed);
  for (int w = 1; w <= workers; ++w) {
    uint64_t word = pack(generation, 0, 1);
    if (shares_[static_cast<size_t>(w)].word.compare_exchange_strong(word, pack(generation, 0, 0),
                                                                    std::memory_order_acq_rel))
      count_done_(background_done_, workers);
  }
  if (!adaptive_) {
    wait_for_(background_done_, workers);
    return;
  }
  // The tasks return as soon as they see that they should: a long wait is a worker that fell
  // behind, counted with the next run.
  const int64_t start = clock_();
  wait_for_(background_done_, workers);
  if (clock_() - start > kBackgroundLateNs) background_late_ = true;
}

bool BandPool::wait_for_(const std::atomic<int>& counter, int value) {
  for (int pauses = 0; counter.load(std::memory_order_acquire) != value; ++pauses) {
    if (pauses < kCallerPauses) {
      cpu_relax();
      continue;
    }
    // Sequentially consistent with count_done_: either the last finisher sees the caller asleep
    // and wakes it under the lock, or the caller sees the count complete before it sleeps.
    std::unique_lock<std::mutex> lock(caller_mutex_);
    caller_asleep_.store(true);
    caller_wake_.wait(lock, [&] { return counter.load() == value; });
    caller_asleep_.store(false);
    return true;
  }
  return false;
}

void BandPool::count_done_(std::atomic<int>& counter, int value) {
  if (counter.fetch_add(1) + 1 != value || !caller_asleep_.load()) return;
  std::lock_guard<std::mutex> lock(caller_mutex_);
  caller_wake_.notify_one();
}

void BandPool::worker_(int self) {
  uint64_t seen = 0;
  // Whether the current generation is one this worker takes part in: a run's shares name the
  // workers left out as empty, and background tasks go to the first active() - 1 workers.
  auto wanted = [&](uint64_t generation) {
    return generation != seen && self <= ((generation & 1) ? background_workers_ : run_workers_).load();
  };
  for (;;) {
    uint64_t generation = generation_.load(std::memory_order_acquire);
    for (int pauses = 0; !wanted(generation) && !stop_.load(std::memory_order_relaxed); ++pauses) {
      if (pauses < kWorkerPauses) {
        cpu_relax();
      } else {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, [&] { return stop_.load() || wanted(generation_.load(std::memory_order_acquire)); });
        --sleepers_;
      }
      generation = generation_.load(std::memory_order_acquire);
    }
    if (stop_.load()) return;
    seen = generation;
    if (generation & 1) {
      // The task is this worker's share's one job: one the caller has taken back (it ended the
      // tasks before this worker woke) is not run.
      Share& share = shares_[static_cast<size_t>(self)];
      uint64_t word = pack(generation, 0, 1);
      if (share.word.compare_exchange_strong(word, pack(generation, 1, 1), std::memory_order_acq_rel)) {
        (*background_.load(std::memory_order_acquire))(self);
        count_done_(background_done_, background_workers_.load());
      }
    } else {
      work_(self, generation);
    }
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
