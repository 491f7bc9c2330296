#pragma once
// The software rasterizer behind the simulated Direct3D 9 device's draws. A draw goes through
// vertex processing and clipping once, then its primitives are filled in horizontal bands: the
// threads claim strips of kStripRows rows one at a time and fill a strip by walking every
// primitive of the draw in order over its rows only. A pixel's value depends only on the
// primitive and the pixel, never on the strip or the thread, so the target's bytes are the same
// for any thread count.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d9/raster/soft/raster_types.h"

namespace platform {
namespace d3d9 {
namespace soft {

enum class DrawStatus {
  kDrawn,     // the draw ran (it may have covered no pixel)
  kRefused,   // strict mode met a feature the rasterizer does not implement, or no target
};

constexpr int kStripRows = 8;

// PLATFORM_D3D_THREADS when set to a positive number, else every hardware thread.
int default_thread_count();

class Rasterizer {
 public:
  explicit Rasterizer(int threads = 0);  // 0: default_thread_count()
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  DrawStatus draw(const DrawCall& call);
  // Why the last refused draw was refused.
  const std::string& last_refusal() const;

  int threads() const;
  void set_threads(int threads);
  // Off: every pixel takes the generic path (the specialised spans must agree with it).
  void set_specialised_spans(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
