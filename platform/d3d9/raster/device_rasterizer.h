#pragma once
// The software rasterizer behind the device seam: each draw's device state is read into the
// rasterizer's own state words and the draw recorded; recorded draws are filled into their
// targets together when the runtime flushes (see rasterizer.h). Every device draws through one
// instance, so draws from devices on different threads take turns.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/d3d9/raster/drawing_pace.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/raster/soft/rasterizer.h"

namespace platform {
namespace d3d9 {

class SoftRasterizer final : public Rasterizer {
 public:
  // The calling thread's CPU time in nanoseconds.
  using ThreadClock = std::function<int64_t()>;
  // threads 0: PLATFORM_D3D_THREADS, else every hardware thread; thread_clock reads the thread
  // that presents (its CPU clock unless given).
  explicit SoftRasterizer(int threads = 0, ThreadClock thread_clock = {});

  // Throws std::runtime_error in strict mode when the draw needs what is not implemented.
  void draw(const DrawCall& call, const DrawContext& context) override;
  void flush() override;

  int threads() const;
  // Fewer than threads() after a second without a busy frame: one drawn in full while drawing
  // keeps the program busy (see DrawingPace). Back with the next busy one.
  int running_threads() const;
  // Whether frames are lent the running threads.
  bool sharing() const;
  void set_threads(int threads);
  void idle() override;
  void busy() override;
  void set_specialised_spans(bool on);
  // Off: every draw is filled before draw() returns (the same pixels, drawn one at a time).
  void set_deferred(bool on);

 private:
  // After a present, drawn in full or only where it changed.
  void presented_(bool drawn_in_full);
  // At the end of a window of the program's clock: whether frames are lent the workers.
  void keep_pace_(uint64_t now_ms, bool presenting);

  mutable std::mutex mutex_;
  static constexpr uint64_t kReleaseAfterMs = 1000;
  bool deferred_ = true;
  soft::Rasterizer core_;
  DrawingPace pace_;
  ThreadClock thread_clock_;
  std::thread::id pacer_;  // the thread measured
  uint64_t last_busy_ms_ = 0;
  bool presented_once_ = false;
  int released_threads_ = 0;  // the threads to start again with the next draw; 0 while running
};

}  // namespace d3d9
}  // namespace platform
