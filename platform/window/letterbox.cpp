#include "platform/window/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace window {

namespace {

int64_t floor_div(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); }

bool empty(int frame_w, int frame_h, int out_w, int out_h) {
  return frame_w <= 0 || frame_h <= 0 || out_w <= 0 || out_h <= 0;
}

}  // namespace

RECT letterbox(int frame_w, int frame_h, int out_w, int out_h) {
  if (empty(frame_w, frame_h, out_w, out_h)) return RECT{0, 0, std::max(out_w, 0), std::max(out_h, 0)};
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
  if (empty(frame_w, frame_h, out_w, out_h)) return POINT{x, y};
  if (frame_w == out_w && frame_h == out_h) return POINT{x, y};
  const RECT box = letterbox(frame_w, frame_h, out_w, out_h);
  // The pixel under the point, floor division on both sides of the picture.
  const int64_t fx = floor_div(static_cast<int64_t>(x - box.left) * frame_w, box.right - box.left);
  const int64_t fy = floor_div(static_cast<int64_t>(y - box.top) * frame_h, box.bottom - box.top);
  return POINT{static_cast<LONG>(fx), static_cast<LONG>(fy)};
}

POINT output_point(int x, int y, int frame_w, int frame_h, int out_w, int out_h) {
  if (empty(frame_w, frame_h, out_w, out_h)) return POINT{x, y};
  if (frame_w == out_w && frame_h == out_h) return POINT{x, y};
  const RECT box = letterbox(frame_w, frame_h, out_w, out_h);
  // Frame pixel f shows on the output pixels o with floor(o * frame / box) == f: from
  // ceil(f * box / frame) up to ceil((f + 1) * box / frame), the end excluded. Drawn smaller, a
  // pixel may show nowhere: then the output pixel before, which shows its left (upper) neighbour.
  auto place = [](int f, int frame, int box_size, int start) {
    const int64_t first = ceil_div(static_cast<int64_t>(f) * box_size, frame);
    const int64_t end = ceil_div(static_cast<int64_t>(f + 1) * box_size, frame);
    return static_cast<LONG>(start + (end > first ? first + (end - 1 - first) / 2 : first - 1));
  };
  return POINT{place(x, frame_w, box.right - box.left, box.left), place(y, frame_h, box.bottom - box.top, box.top)};
}

}  // namespace window
}  // namespace platform
