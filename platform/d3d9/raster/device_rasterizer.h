#pragma once
// The software rasterizer behind the device seam: each draw's device state is read into the
// rasterizer's own state words and the draw recorded; recorded draws are filled into their
// targets together when the runtime flushes (see rasterizer.h). Every device draws through one
// instance, so draws from devices on different threads take turns.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/d3d9/raster/drawing_pace.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/raster/soft/rasterizer.h"

namespace platform {
namespace d3d9 {

class SoftRasterizer final : public Rasterizer {
 public:
  // threads 0: PLATFORM_D3D_THREADS, else every hardware thread; fill_clock times the filling
  // (the steady clock unless given).
  explicit SoftRasterizer(int threads = 0, soft::Rasterizer::FillClock fill_clock = {});

  // Throws std::runtime_error in strict mode when the draw needs what is not implemented.
  void draw(const DrawCall& call, const DrawContext& context) override;
  void flush() override;

  int threads() const;
  // Fewer than threads() after a second without a busy frame: one drawn in full while filling
  // takes much of the program's time (see DrawingPace). Back with the next busy one.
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

  mutable std::mutex mutex_;
  static constexpr uint64_t kReleaseAfterMs = 1000;
  bool deferred_ = true;
  soft::Rasterizer core_;
  DrawingPace pace_;
  uint64_t last_busy_ms_ = 0;
  int released_threads_ = 0;  // the threads to start again with the next draw; 0 while running
};

}  // namespace d3d9
}  // namespace platform
