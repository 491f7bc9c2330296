#include "platform/d3d9/raster/soft/band_pool.h"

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
constexpr int kSpinBeforeSleep = 4000;
constexpr int kSpinBeforeYield = 2000;
}  // namespace

BandPool::BandPool(int threads) {
  if (threads < 1) threads = 1;
  for (int band = 1; band < threads; ++band) workers_.emplace_back([this, band] { worker_(band); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BandPool::run(const std::function<void(int)>& job) {
  if (workers_.empty()) {
    job(0);
    return;
  }
  remaining_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
  job_.store(&job, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1, std::memory_order_release);
    if (sleepers_ > 0) wake_.notify_all();
  }
  job(0);
  for (int spins = 0; remaining_.load(std::memory_order_acquire) != 0; ++spins) {
    if (spins < kSpinBeforeYield) {
      FH_CPU_RELAX();
    } else {
      std::this_thread::yield();
    }
  }
}

void BandPool::worker_(int band) {
  uint64_t seen = 0;
  for (;;) {
    bool ready = false;
    for (int i = 0; i < kSpinBeforeSleep; ++i) {
      if (generation_.load(std::memory_order_acquire) != seen) {
        ready = true;
        break;
      }
      FH_CPU_RELAX();
    }
    if (!ready) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleepers_;
      wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
      --sleepers_;
    }
    seen = generation_.load(std::memory_order_acquire);
    if (stop_.load()) return;
    (*job_.load(std::memory_order_relaxed))(band);
    remaining_.fetch_sub(1, std::memory_order_acq_rel);
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
