#include "platform/d3d9/raster/soft/band_pool.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FH_CPU_RELAX() _mm_pause()
#else
#define FH_CPU_RELAX() std::this_thread::yield()
#endif

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// How long an idle worker keeps looking for the next draw before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(200);

uint64_t generation_of(uint64_t word) { return word >> 32; }
int count_of(uint64_t word) { return static_cast<int>((word >> 16) & 0xFFFF); }
int next_of(uint64_t word) { return static_cast<int>(word & 0xFFFF); }

}  // namespace

BandPool::BandPool(int threads) {
  if (threads < 1) threads = 1;
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { worker_(); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BandPool::work_(uint64_t word) {
  // Read after `word`, so it is this generation's job or a later one's; a claim in this
  // generation proves it is this one's, since a new draw publishes its job only after every
  // strip of the previous one was claimed.
  const std::function<void(int)>* job = job_.load(std::memory_order_acquire);
  const uint64_t generation = generation_of(word);
  for (;;) {
    if (next_of(word) >= count_of(word)) return;
    if (!claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      if (generation_of(word) != generation) return;  // a new draw began: the caller starts over
      continue;
    }
    (*job)(next_of(word));
    done_.fetch_add(1, std::memory_order_acq_rel);
    ++word;
  }
}

void BandPool::run(int strips, const std::function<void(int)>& job) {
  if (strips <= 0) return;
  if (workers_.empty() || strips == 1 || strips > 0xFFFF) {
    for (int i = 0; i < strips; ++i) job(i);
    return;
  }
  const uint64_t generation = generation_of(claim_.load(std::memory_order_relaxed)) + 1;
  done_.store(0, std::memory_order_relaxed);
  job_.store(&job, std::memory_order_release);
  const uint64_t word = pack(generation, static_cast<uint64_t>(strips), 0);
  claim_.store(word, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sleepers_ > 0) wake_.notify_all();
  }
  work_(word);
  for (int spins = 0; done_.load(std::memory_order_acquire) != strips; ++spins) {
    if (spins < 256) {
      FH_CPU_RELAX();
    } else {
      std::this_thread::yield();
    }
  }
}

void BandPool::worker_() {
  uint64_t seen = 0;
  for (;;) {
    const auto spin_end = std::chrono::steady_clock::now() + kSpin;
    uint64_t word = claim_.load(std::memory_order_acquire);
    int polls = 0;
    while (generation_of(word) == seen && !stop_.load(std::memory_order_relaxed)) {
      FH_CPU_RELAX();
      if (++polls % 64 == 0 && std::chrono::steady_clock::now() > spin_end) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, [&] {
          return stop_.load() || generation_of(claim_.load(std::memory_order_acquire)) != seen;
        });
        --sleepers_;
      }
      word = claim_.load(std::memory_order_acquire);
    }
    if (stop_.load()) return;
    seen = generation_of(word);
    work_(word);
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
