#pragma once
// The threads that fill bands. The caller takes band 0 itself; workers spin briefly after a job
// so that a scene's run of draws hands over without sleeping, then wait on a condition.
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
  // job(band) for every band in [0, size()); returns when all have finished.
  void run(const std::function<void(int)>& job);

 private:
  void worker_(int band);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<int> remaining_{0};
  int sleepers_ = 0;  // under mutex_
  std::atomic<bool> stop_{false};
  std::atomic<const std::function<void(int)>*> job_{nullptr};
};

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
