#include "platform/window/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace window {

RECT letterbox(int frame_w, int frame_h, int out_w, int out_h) {
  if (frame_w <= 0 || frame_h <= 0 || out_w <= 0 || out_h <= 0) return RECT{0, 0, std::max(out_w, 0), std::max(out_h, 0)};
  // Compared as cross products: a shape that fits exactly gets no bars from rounding.
  const int64_t wide = static_cast<int64_t>(out_w) * frame_h;
  const int64_t tall = static_cast<int64_t>(out_h) * frame_w;
  int w = out_w, h = out_h;
  if (wide > tall) w = static_cast<int>((tall + frame_h / 2) / frame_h);
  else if (tall > wide) h = static_cast<int>((wide + frame_w / 2) / frame_w);
  const int left = (out_w - w) / 2, top = (out_h - h) / 2;
  return RECT{left, top, left + w, top + h};
}

POINT frame_point(int x, int y, int frame_w, int frame_h, int out_w, int out_h) {
  if (frame_w <= 0 || frame_h <= 0 || out_w <= 0 || out_h <= 0) return POINT{x, y};
  if (frame_w == out_w && frame_h == out_h) return POINT{x, y};
  const RECT box = letterbox(frame_w, frame_h, out_w, out_h);
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  // The pixel under the point: floor division, also left of the box.
  auto scale = [](int v, int from, int to) {
    const int64_t n = static_cast<int64_t>(v) * to;
    return static_cast<int>(n >= 0 ? n / from : -((-n + from - 1) / from));
  };
  const int fx = scale(x - box.left, bw, frame_w);
  const int fy = scale(y - box.top, bh, frame_h);
  return POINT{std::clamp(fx, 0, frame_w - 1), std::clamp(fy, 0, frame_h - 1)};
}

}  // namespace window
}  // namespace platform
