#pragma once
// The runtime's own pixel paths: fills, copies, stretches and the conversion for the window.
#include <cstdint>
#include <vector>

#include "platform/d3d9/pixels.h"

namespace platform {
namespace d3d9 {

// Fills the rectangle (already inside the view) with an A8R8G8B8 colour in the view's format.
void fill_rect(const PixelView& view, const RECT& rect, uint32_t argb);
// Copies rows of equal-format views, source rectangle to the same-sized place at (x, y).
void copy_rect(const PixelView& source, const RECT& source_rect, const PixelView& dest, LONG x, LONG y);
// Stretches with point sampling or bilinear filtering (pixel centres map onto pixel centres,
// edges clamp to the source rectangle, weights in 1/256 steps).
void stretch_rect(const PixelView& source, const RECT& source_rect, const PixelView& dest, const RECT& dest_rect,
                  bool linear);
// The rectangle as X8R8G8B8 rows, for the window.
void to_xrgb(const PixelView& source, const RECT& rect, std::vector<uint32_t>& out);
// Brings `frame`, the rectangle `rect` of the view as to_xrgb made it earlier, up to date where
// the view changed since: `part` (inside `rect`). Returns whether any of its pixels changed.
bool update_xrgb(const PixelView& source, const RECT& rect, const RECT& part, std::vector<uint32_t>& frame);

}  // namespace d3d9
}  // namespace platform
