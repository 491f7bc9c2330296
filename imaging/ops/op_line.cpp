/*
 * Draws a straight line between two float points, one pixel per step along the axis with the
 * greater whole-pixel span. Two visits of the same image lead to draw_line() with the pixel size.
 * It clips the segment to the operation's rectangle, locks the bounding box of what is left and
 * walks that, while LinePixels drops steps that fall outside. Clipping has to precede the lock,
 * because the box is built from the clipped points.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "imaging/ops/line_store.h"
#include "imaging/ops/not_implemented.h"
#include "imaging/ops/second_dispatch.h"
#include "q/g/clip_segment.h"
#include "q/g/image.h"
#include "q/g/op_lines.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// Toward zero like a plain conversion, but pinned to the int range: a rectangle edge near 2^31
// becomes exactly 2^31 as a float.
int to_int(float v) {
  // The upper bound is 2^31 - 128, the largest float below 2^31. INT_MAX has no float of its own
  // and would round up to 2^31, which does not convert to int.
  constexpr float lowest = -2147483648.0f, highest = 2147483520.0f;
  return static_cast<int>(std::clamp(v, lowest, highest));
}

// Writes only inside both the lock and the operation's rectangle: with fractional end points the
// walk can step one column or row past the bounding box of the clipped points.
template <int Size>
struct LinePixels {
  void put(int x, int y) const {
    // Right and bottom are exclusive.
    if (x < allowed.left || x >= allowed.right || y < allowed.top || y >= allowed.bottom) return;
    store_colour<Size>(lock.bits + static_cast<std::ptrdiff_t>(y - lock.rect.top) * lock.pitch +
                           static_cast<std::ptrdiff_t>(x - lock.rect.left) * Size,
                       colour);
  }

  // Held by reference, so the lock must outlive this object.
  const Image::Lock& lock;
  Rect allowed;
  std::uint32_t colour;
};

// Example: from (1.5, 2.25) to (6.5, 4.25) the box spans columns 1 to 6 and rows 2 to 4. The start
// goes to (1, 2); the slope is 0.4, so y is 2.45 at column 2 and the walk gives rows 2, 2, 3, 3, 4
// for columns 2 to 6. The last step, column 7, lies past the box and put() drops it.
template <int Size>
void draw_line(const UOpLineStd& op) {
  // A NaN would pass through the clamp in to_int() unchanged, and its conversion to int is
  // undefined.
  if (!std::isfinite(op.x0) || !std::isfinite(op.y0) || !std::isfinite(op.x1) || !std::isfinite(op.y1))
    throw std::invalid_argument("line end points must be finite");
  Segment v;
  if (!clip_segment(Segment{op.x0, op.y0, op.x1, op.y1}, *op.rect, v)) return;
  float ax = v.x0, ay = v.y0, bx = v.x1, by = v.y1;
  const float left = std::min(ax, bx), top = std::min(ay, by);
  const float span_x = std::fabs(bx - ax), span_y = std::fabs(by - ay);
  const Rect box{to_int(left), to_int(top), to_int(left + span_x + 1.0f),
                 to_int(top + span_y + 1.0f)};
  Image::Lock lock(*op.image, &box, Image::read_write);
  if (!lock.bits) return;
  const LinePixels<Size> pixels{lock, lock.rect.clipped_to(*op.rect), op.colour};

  // Whole parts are compared, and a tie is walked by columns: spans of 3.2 and 3.9 both count as
  // 3. Getting in here means span_y is at least 1, so the division by (by - ay) cannot be by zero.
  // The ends are swapped so that y ascends, as the loop needs.
  if (to_int(span_x) < to_int(span_y)) {
    if (by < ay) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    pixels.put(to_int(ax), to_int(ay));
    const float step = (bx - ax) / (by - ay);
    // Moves x on to the first whole row: from (2, 1.25) with a step of 0.5, row 2 starts at x =
    // 2.375.
    float x = ax + (std::ceil(ay) - ay) * step;
    const int end = to_int(std::ceil(by));
    for (int y = to_int(std::ceil(ay)); y <= end; ++y, x += step)
      pixels.put(to_int(std::floor(x)), y);
    return;
  }
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  pixels.put(to_int(ax), to_int(ay));
  // Less than a pixel apart on one column: no slope to walk along.
  if (bx == ax) return;
  const float step = (by - ay) / (bx - ax);
  float y = ay + (std::ceil(ax) - ax) * step;
  const int end = to_int(std::ceil(bx));
  for (int x = to_int(std::ceil(ax)); x <= end; ++x, y += step)
    pixels.put(x, to_int(std::floor(y)));
}

}  // namespace

// The free line for one destination format, dispatched on the destination again.
template <class F>
struct UOpLineStdImplementation : UOpLineStd {
  explicit UOpLineStdImplementation(const UOpLineStd& op) : UOpLineStd(op) {}

  void visit_indexed() override { not_implemented(); }
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  void visit_rgbx4444() override { draw_line<2>(*this); }
  void visit_rgba4444() override { draw_line<2>(*this); }
  void visit_rgbx5551() override { draw_line<2>(*this); }
  void visit_rgba5551() override { draw_line<2>(*this); }
  void visit_rgb565() override { draw_line<2>(*this); }
  void visit_rgb888() override { draw_line<3>(*this); }
  void visit_rgba8888() override { draw_line<4>(*this); }
  void visit_rgbx8888() override { draw_line<4>(*this); }
};

void UOpLineStd::visit_indexed() { not_implemented(); }
void UOpLineStd::visit_format12() { not_implemented(); }
void UOpLineStd::visit_format9() { not_implemented(); }
void UOpLineStd::visit_format10() { not_implemented(); }
void UOpLineStd::visit_format11() { not_implemented(); }
void UOpLineStd::visit_rgbx4444() { again_on_target<UOpLineStdImplementation<Rgbx4444>>(*this); }
void UOpLineStd::visit_rgba4444() { again_on_target<UOpLineStdImplementation<Rgba4444>>(*this); }
void UOpLineStd::visit_rgbx5551() { again_on_target<UOpLineStdImplementation<Rgbx5551>>(*this); }
void UOpLineStd::visit_rgba5551() { again_on_target<UOpLineStdImplementation<Rgba5551>>(*this); }
void UOpLineStd::visit_rgb565() { again_on_target<UOpLineStdImplementation<Rgb565>>(*this); }
void UOpLineStd::visit_rgb888() { again_on_target<UOpLineStdImplementation<Rgb888>>(*this); }
void UOpLineStd::visit_rgba8888() { again_on_target<UOpLineStdImplementation<Rgba8888>>(*this); }
void UOpLineStd::visit_rgbx8888() { again_on_target<UOpLineStdImplementation<Rgbx8888>>(*this); }

}  // namespace quern::g
