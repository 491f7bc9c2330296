/*
 * Draws horizontal and vertical runs of pixels, with a 32-bit pattern deciding which pixels are
 * stored. Each operation is visited twice by the same image, the second time to select the pixel
 * size for draw_hline() or draw_vline(). Both clip the run to the operation's rectangle, lock just
 * the bounding box of the visible part and step through it from the lock's first pixel. Pixels
 * whose pattern bit is 0 keep their old contents.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "imaging/ops/line_store.h"
#include "imaging/ops/not_implemented.h"
#include "imaging/ops/second_dispatch.h"
#include "q/g/clip_segment.h"
#include "q/g/image.h"
#include "q/g/op_lines.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// The far end of a run; beyond the 32-bit range it is pinned to it, which no rectangle reaches.
std::int32_t run_end(std::int32_t start, std::int32_t length) {
  // Widened before adding, so the sum cannot overflow: 2147483647 + 10 is formed in 64 bits and
  // then pinned to 2147483647. A negative length puts the end before the start.
  const std::int64_t end = static_cast<std::int64_t>(start) + length;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(end, INT_MIN, INT_MAX));
}

// The bounding rectangle of the two clipped points.
Rect bounds(const IntSegment& v) {
  // The points may come in either order; right and bottom are exclusive, hence the + 1. The points
  // (7, 2) and (3, 2) give left 3, top 2, right 8, bottom 3. Pass clipped points only, as the
  // differences of unclipped ones could overflow an int.
  const int left = std::min(v.x0, v.x1), top = std::min(v.y0, v.y1);
  return Rect{left, top, left + std::abs(v.x1 - v.x0) + 1, top + std::abs(v.y1 - v.y0) + 1};
}

// Bit 0 belongs to offset 0 and the pattern repeats every 32 pixels. Negative offsets wrap the
// same way, because the conversion to unsigned is modulo 2^32: offset 33 tests bit 1 and offset -3
// tests bit 29.
bool pattern_bit(std::uint32_t pattern, std::int64_t offset) {
  return (pattern >> (static_cast<std::uint32_t>(offset) & 31u)) & 1u;
}

// Both ends of the run are drawn, so an unclipped length of 5 covers 6 pixels and a length of 0
// covers one. Example: a run from x = -3 with length 10, clipped at left edge 0, has v.x0 = 0 and
// phase 3, so the first visible pixel tests bit 3, just as it would have without the clipping.
template <int Size>
void draw_hline(const UOpHLineStd& op) {
  IntSegment v;
  if (!clip_segment(IntSegment{op.x, op.y, run_end(op.x, op.length), op.y}, *op.rect, v)) return;
  const Rect box = bounds(v);
  Image::Lock lock(*op.image, &box, Image::read_write);
  if (!lock.bits) return;
  // The clipper puts the left end first; the pattern keeps the phase of the start point.
  const std::int64_t phase = static_cast<std::int64_t>(v.x0) - op.x;
  const int n = v.x1 - v.x0 + 1;
  // The first lock byte belongs to column v.x0, the left edge of the box, so k counts pixels from
  // there.
  for (int k = 0; k < n; ++k)
    if (pattern_bit(op.pattern, k + phase)) store_colour<Size>(lock.bits + k * Size, op.colour);
}

// The vertical counterpart of draw_hline(), moving by the pitch instead of the pixel size.
// Example: a downward run from y = -4 clipped at top edge 0 has phase 4, so the first visible row
// tests bit 4.
template <int Size>
void draw_vline(const UOpVLineStd& op) {
  IntSegment v;
  if (!clip_segment(IntSegment{op.x, op.y, op.x, run_end(op.y, op.length)}, *op.rect, v)) return;
  const Rect box = bounds(v);
  Image::Lock lock(*op.image, &box, Image::read_write);
  if (!lock.bits) return;
  // The phase is that of the visible end on the start's side, also when the pixels are then
  // numbered from the upper end.
  const std::int64_t phase = static_cast<std::int64_t>(v.y0) - op.y;
  // The ends of an upward run can be in descending order, hence the abs. The lock starts at the
  // upper row in both cases, so p moves down the image whatever the run's direction.
  const int n = std::abs(v.y1 - v.y0) + 1;
  std::uint8_t* p = lock.bits;
  for (int k = 0; k < n; ++k, p += lock.pitch)
    if (pattern_bit(op.pattern, k + phase)) store_colour<Size>(p, op.colour);
}

}  // namespace

// The runs for one destination format, dispatched on the destination again: the entry selects
// the pixel size.
template <class F>
struct UOpHLineStdImplementation : UOpHLineStd {
  explicit UOpHLineStdImplementation(const UOpHLineStd& op) : UOpHLineStd(op) {}

  void visit_indexed() override { not_implemented(); }
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  void visit_rgbx4444() override { draw_hline<2>(*this); }
  void visit_rgba4444() override { draw_hline<2>(*this); }
  void visit_rgbx5551() override { draw_hline<2>(*this); }
  void visit_rgba5551() override { draw_hline<2>(*this); }
  void visit_rgb565() override { draw_hline<2>(*this); }
  void visit_rgb888() override { draw_hline<3>(*this); }
  void visit_rgba8888() override { draw_hline<4>(*this); }
  void visit_rgbx8888() override { draw_hline<4>(*this); }
};

// Same scheme for vertical runs; the copied operation lives only for the second visit.
template <class F>
struct UOpVLineStdImplementation : UOpVLineStd {
  explicit UOpVLineStdImplementation(const UOpVLineStd& op) : UOpVLineStd(op) {}

  void visit_indexed() override { not_implemented(); }
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  void visit_rgbx4444() override { draw_vline<2>(*this); }
  void visit_rgba4444() override { draw_vline<2>(*this); }
  void visit_rgbx5551() override { draw_vline<2>(*this); }
  void visit_rgba5551() override { draw_vline<2>(*this); }
  void visit_rgb565() override { draw_vline<2>(*this); }
  void visit_rgb888() override { draw_vline<3>(*this); }
  void visit_rgba8888() override { draw_vline<4>(*this); }
  void visit_rgbx8888() override { draw_vline<4>(*this); }
};

// The first dispatch: formats without a run body end in not_implemented() here, before an
// implementation is built or the image locked.
void UOpHLineStd::visit_indexed() { not_implemented(); }
void UOpHLineStd::visit_format12() { not_implemented(); }
void UOpHLineStd::visit_format9() { not_implemented(); }
void UOpHLineStd::visit_format10() { not_implemented(); }
void UOpHLineStd::visit_format11() { not_implemented(); }
void UOpHLineStd::visit_rgbx4444() { again_on_target<UOpHLineStdImplementation<Rgbx4444>>(*this); }
void UOpHLineStd::visit_rgba4444() { again_on_target<UOpHLineStdImplementation<Rgba4444>>(*this); }
void UOpHLineStd::visit_rgbx5551() { again_on_target<UOpHLineStdImplementation<Rgbx5551>>(*this); }
void UOpHLineStd::visit_rgba5551() { again_on_target<UOpHLineStdImplementation<Rgba5551>>(*this); }
void UOpHLineStd::visit_rgb565() { again_on_target<UOpHLineStdImplementation<Rgb565>>(*this); }
void UOpHLineStd::visit_rgb888() { again_on_target<UOpHLineStdImplementation<Rgb888>>(*this); }
void UOpHLineStd::visit_rgba8888() { again_on_target<UOpHLineStdImplementation<Rgba8888>>(*this); }
void UOpHLineStd::visit_rgbx8888() { again_on_target<UOpHLineStdImplementation<Rgbx8888>>(*this); }

void UOpVLineStd::visit_indexed() { not_implemented(); }
void UOpVLineStd::visit_format12() { not_implemented(); }
void UOpVLineStd::visit_format9() { not_implemented(); }
void UOpVLineStd::visit_format10() { not_implemented(); }
void UOpVLineStd::visit_format11() { not_implemented(); }
void UOpVLineStd::visit_rgbx4444() { again_on_target<UOpVLineStdImplementation<Rgbx4444>>(*this); }
void UOpVLineStd::visit_rgba4444() { again_on_target<UOpVLineStdImplementation<Rgba4444>>(*this); }
void UOpVLineStd::visit_rgbx5551() { again_on_target<UOpVLineStdImplementation<Rgbx5551>>(*this); }
void UOpVLineStd::visit_rgba5551() { again_on_target<UOpVLineStdImplementation<Rgba5551>>(*this); }
void UOpVLineStd::visit_rgb565() { again_on_target<UOpVLineStdImplementation<Rgb565>>(*this); }
void UOpVLineStd::visit_rgb888() { again_on_target<UOpVLineStdImplementation<Rgb888>>(*this); }
void UOpVLineStd::visit_rgba8888() { again_on_target<UOpVLineStdImplementation<Rgba8888>>(*this); }
void UOpVLineStd::visit_rgbx8888() { again_on_target<UOpVLineStdImplementation<Rgbx8888>>(*this); }

}  // namespace quern::g
