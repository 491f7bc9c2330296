#pragma once
// The threads that fill a draw's horizontal bands. A draw is cut into strips of rows; the caller
// and the workers claim strips one at a time until none is left, so a worker that is late (asleep,
// or descheduled on a busy machine) only means the others take more strips, never a wait. Which
// thread fills a strip does not change its pixels. Workers spin briefly after a draw, so a scene's
// run of draws hands over without sleeping, then wait on a condition.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace d3d9 {
namespace soft {

class BandPool {
 public:
  explicit BandPool(int threads);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }
  // job(strip) for every strip in [0, strips), strips < 65536; returns when all have finished.
  void run(int strips, const std::function<void(int)>& job);

 private:
  // The claim word: generation in the high 32 bits, the strip count in bits 16..31, the next
  // unclaimed strip in bits 0..15. A claim succeeds only within the generation it read.
  static uint64_t pack(uint64_t generation, uint64_t count, uint64_t next) {
    return generation << 32 | count << 16 | next;
  }
  // Claims and fills strips of the generation in `word` until none is left.
  void work_(uint64_t word);
  void worker_();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int sleepers_ = 0;  // under mutex_
  // Apart, so that idle workers polling the claim word do not slow the finishing count.
  alignas(64) std::atomic<uint64_t> claim_{0};
  alignas(64) std::atomic<int> done_{0};
  alignas(64) std::atomic<bool> stop_{false};
  std::atomic<const std::function<void(int)>*> job_{nullptr};
};

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
