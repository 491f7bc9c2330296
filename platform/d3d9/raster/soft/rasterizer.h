#pragma once
// The software rasterizer behind the simulated Direct3D 9 device's draws. A draw is recorded on
// the caller's thread: its states are resolved and checked, its vertices and indices copied and
// the rows it may reach noted, nothing more. Its pixels are filled in horizontal strips of
// kStripRows rows, each strip by one thread walking the draws in order over its rows only. Once
// a frame holds enough pixels, the other threads fill it while it is being recorded: each its
// own strips (the same ones frame after frame, see BandPool), with the draws recorded so far.
// flush() fills what is left, those threads and the caller together. A thread sets up (transforms,
// clips, edges, attribute planes) the small draws that reach its strips for itself; a large draw
// is set up once, by the first thread that needs it, while the others set up later ones. A
// pixel's value depends only on the primitive and the pixel, never on the strip, the thread or
// how many draws a flush holds, so the target's bytes are the same for any thread count and
// whether draws are flushed one by one or together.
//
// A recorded draw keeps no pointer into the caller's vertices, indices, states or palettes, but
// reads its textures and writes its target from the moment it is recorded until the flush:
// whoever changes, frees or reads those pixels flushes first. A draw onto another target than
// the recorded ones, or sampling memory of the recorded target, flushes the earlier draws itself.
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

  // Records the draw and fills it at once.
  DrawStatus draw(const DrawCall& call);
  // Records the draw; its pixels are all there after the next flush. A refused draw records
  // nothing.
  DrawStatus record(const DrawCall& call);
  // Fills every recorded draw, in order; afterwards nothing is recorded.
  void flush();
  bool pending() const;
  // Why the last refused draw was refused.
  const std::string& last_refusal() const;

  int threads() const;
  void set_threads(int threads);
  // Off: every pixel takes the generic path and every triangle is filled as a triangle (the
  // specialised spans and the rectangles must agree with it).
  void set_specialised_spans(bool on);
  // Off: the caller fills every flush alone and the other threads sleep (on by default).
  void set_sharing(bool on);
  bool sharing() const;
  // Strips filled since construction, by all threads together and by the threads other than the
  // caller.
  uint64_t strips_filled() const;
  uint64_t worker_strips_filled() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
