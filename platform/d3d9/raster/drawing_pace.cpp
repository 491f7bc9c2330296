#include "platform/d3d9/raster/drawing_pace.h"

namespace platform {
namespace d3d9 {

void DrawingPace::measure(uint64_t now_ms, int64_t work_ns) {
  // The first present, a clock set back (a new virtual timeline) or work that went back (another
  // thread drawing) starts a window.
  if (!started_ || now_ms < window_ms_ || work_ns < window_work_ns_) {
    started_ = true;
    window_ms_ = now_ms;
    window_work_ns_ = work_ns;
    return;
  }
  const uint64_t elapsed_ms = now_ms - window_ms_;
  if (elapsed_ms < kWindowMs) return;
  const double share = static_cast<double>(work_ns - window_work_ns_) / (static_cast<double>(elapsed_ms) * 1e6);
  lend_ = share >= (lend_ ? kKeepShare : kLendShare);
  window_ms_ = now_ms;
  window_work_ns_ = work_ns;
}

}  // namespace d3d9
}  // namespace platform
