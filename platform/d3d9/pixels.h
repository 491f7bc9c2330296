#pragma once
// A view of a surface's pixels, as the runtime's pixel paths and the rasterizer see them.
#include <algorithm>

#include "d3d9/d3d9.h"

namespace platform {
namespace d3d9 {

struct PixelView {
  BYTE* bits = nullptr;
  INT pitch = 0;  // bytes between rows
  UINT width = 0;
  UINT height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;

  BYTE* row(UINT y) const { return bits + static_cast<ptrdiff_t>(y) * pitch; }
  RECT bounds() const { return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}; }
};

// Where two rectangles overlap; {0, 0, 0, 0} where they do not.
inline RECT intersect(const RECT& a, const RECT& b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}

}  // namespace d3d9
}  // namespace platform
