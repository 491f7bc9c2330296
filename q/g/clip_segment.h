#pragma once
// The segment clipper of the line operations. Rectangles are exclusive on the right and bottom,
// so the last visible column is right - 1 and the last visible row bottom - 1.
#include <cstdint>

#include "q/g/op_lines.h"
#include "q/g/rect.h"

namespace quern::g {

struct IntSegment {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// out receives the first and the last visible point, the end points ordered by x (equal x keeps
// the given order); true when part of the segment is visible. The integer version truncates its
// divisions and is exact only for horizontal and vertical segments; the float version computes in
// single precision.
bool clip_segment(const IntSegment& segment, const Rect& rect, IntSegment& out);
bool clip_segment(const Segment& segment, const Rect& rect, Segment& out);

}  // namespace quern::g
