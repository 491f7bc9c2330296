#pragma once
// A view of a surface's pixels, as the runtime's pixel paths and the rasterizer see them.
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

}  // namespace d3d9
}  // namespace platform
