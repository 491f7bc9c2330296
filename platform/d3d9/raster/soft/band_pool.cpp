#include "platform/d3d9/raster/soft/band_pool.h"

#include <chrono>

#include "platform/d3d9/raster/soft/spin_wait.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// How long an idle worker keeps looking for the next run before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);
// How long the caller keeps looking for the last jobs before it sleeps: a frame's last strips
// mostly finish within it, and a longer wait is worth the wake-up.
constexpr auto kCallerSpin = std::chrono::microseconds(100);

// Compared in 32 bits, so that claims still match after 2^32 runs.
uint32_t generation_of(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
int front_of(uint64_t word) { return static_cast<int>((word >> 16) & 0xFFFF); }
int back_of(uint64_t word) { return static_cast<int>(word & 0xFFFF); }

}  // namespace

BandPool::BandPool(int threads) {
  if (threads < 1) threads = 1;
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

void BandPool::work_(int self, uint64_t generation) {
  // Read after the generation, so it is this run's job or a later one's; a claim in this
  // generation proves it is this one's, since a new run publishes its job only after every job
  // of the previous one was claimed.
  const std::function<void(int, int)>* job = job_.load(std::memory_order_acquire);
  const int n = size();
  for (int i = 0; i < n; ++i) {
    const bool own = i == 0;
    Share& share = shares_[static_cast<size_t>((self + i) % n)];
    uint64_t word = share.word.load(std::memory_order_acquire);
    for (;;) {
      // A new run began: the caller starts over.
      if (generation_of(word) != static_cast<uint32_t>(generation)) return;
      const int front = front_of(word), back = back_of(word);
      if (front >= back) break;
      const uint64_t claimed = own ? pack(generation, front + 1, back) : pack(generation, front, back - 1);
      if (!share.word.compare_exchange_weak(word, claimed, std::memory_order_acq_rel, std::memory_order_acquire))
        continue;
      // Read before the count: once it is complete the caller may begin the next run.
      const int count = run_count_;
      (*job)(own ? front : back - 1, self);
      count_done_(done_, count);
      word = share.word.load(std::memory_order_acquire);
    }
  }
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
  split_(count, static_cast<int>(workers_.size()), worker - 1, begin, end);
}

void BandPool::run(int count, const std::function<void(int, int)>& job, bool caller_share) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1 || count > 0xFFFF) {
    for (int i = 0; i < count; ++i) job(i, 0);
    return;
  }
  const uint64_t generation = next_generation_(false);
  done_.store(0, std::memory_order_relaxed);
  run_count_ = count;
  job_.store(&job, std::memory_order_release);
  const int n = size();
  for (int i = 0; i < n; ++i) {
    int begin, end;
    if (caller_share) {
      split_(count, n, i, &begin, &end);
    } else if (i == 0) {
      begin = end = 0;
    } else {
      worker_share(count, i, &begin, &end);
    }
    shares_[static_cast<size_t>(i)].word.store(pack(generation, begin, end), std::memory_order_release);
  }
  publish_(generation);
  work_(0, generation);
  wait_for_(done_, count);
}

void BandPool::begin_background(const std::function<void(int)>& task) {
  if (workers_.empty()) return;
  background_done_.store(0, std::memory_order_relaxed);
  background_.store(&task, std::memory_order_release);
  publish_(next_generation_(true));
}

void BandPool::end_background() {
  if (workers_.empty()) return;
  wait_for_(background_done_, static_cast<int>(workers_.size()));
}

void BandPool::wait_for_(const std::atomic<int>& counter, int value) {
  const auto spin_end = std::chrono::steady_clock::now() + kCallerSpin;
  for (int spins = 0; counter.load(std::memory_order_acquire) != value; ++spins) {
    if (spins < 256 || spins % 8 != 0 || std::chrono::steady_clock::now() < spin_end) {
      spin_wait(spins);
      continue;
    }
    // Sequentially consistent with count_done_: either the last finisher sees the caller asleep
    // and wakes it under the lock, or the caller sees the count complete before it sleeps.
    std::unique_lock<std::mutex> lock(caller_mutex_);
    caller_asleep_.store(true);
    caller_wake_.wait(lock, [&] { return counter.load() == value; });
    caller_asleep_.store(false);
    return;
  }
}

void BandPool::count_done_(std::atomic<int>& counter, int value) {
  if (counter.fetch_add(1) + 1 != value || !caller_asleep_.load()) return;
  std::lock_guard<std::mutex> lock(caller_mutex_);
  caller_wake_.notify_one();
}

void BandPool::worker_(int self) {
  uint64_t seen = 0;
  for (;;) {
    const auto spin_end = std::chrono::steady_clock::now() + kSpin;
    uint64_t generation = generation_.load(std::memory_order_acquire);
    int polls = 0;
    while (generation == seen && !stop_.load(std::memory_order_relaxed)) {
      // Yielding, not pausing: on a busy machine the core goes to whoever waits for it, which
      // may be one of this pool's threads holding a strip the run is waiting for.
      std::this_thread::yield();
      if (++polls % 8 == 0 && std::chrono::steady_clock::now() > spin_end) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, [&] { return stop_.load() || generation_.load(std::memory_order_acquire) != seen; });
        --sleepers_;
      }
      generation = generation_.load(std::memory_order_acquire);
    }
    if (stop_.load()) return;
    seen = generation;
    if (generation & 1) {
      (*background_.load(std::memory_order_acquire))(self);
      count_done_(background_done_, static_cast<int>(workers_.size()));
    } else {
      work_(self, generation);
    }
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
