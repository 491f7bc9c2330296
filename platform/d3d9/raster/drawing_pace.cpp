#include "platform/d3d9/raster/drawing_pace.h"

namespace platform {
namespace d3d9 {

void DrawingPace::presented(uint64_t now_ms, int64_t fill_ns) {
  // The first present, or a clock set back (a new virtual timeline), starts a window.
  if (!started_ || now_ms < window_ms_ || fill_ns < window_fill_ns_) {
    started_ = true;
    window_ms_ = now_ms;
    window_fill_ns_ = fill_ns;
    return;
  }
  const uint64_t elapsed_ms = now_ms - window_ms_;
  if (elapsed_ms < kWindowMs) return;
  const double share = static_cast<double>(fill_ns - window_fill_ns_) / (static_cast<double>(elapsed_ms) * 1e6);
  lend_ = share >= (lend_ ? kKeepShare : kLendShare);
  window_ms_ = now_ms;
  window_fill_ns_ = fill_ns;
}

}  // namespace d3d9
}  // namespace platform
