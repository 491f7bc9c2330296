// Scenes and Clear.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/pixel_ops.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/surface.h"

namespace platform {
namespace d3d9 {
namespace {

// Clear refuses D3DCLEAR_STENCIL when the bound depth buffer's format is not one of these.
bool has_stencil(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8;
}

// Depth as the format stores it; nothing reads it back but a lock of a lockable depth buffer.
void clear_depth(Surface* surface, const RECT& r, float z) {
  const PixelView& v = surface->view();
  const UINT bpp = bytes_per_pixel(v.format);
  // Adding 0.5 rounds to the nearest step: in a 2-byte format a z of 0.5 gives 32767.5 + 0.5 =
  // 32768, or 0x8000.
  const uint32_t value = bpp == 2 ? static_cast<uint32_t>(z * 65535.0f + 0.5f)
                                  : static_cast<uint32_t>(z * 16777215.0f + 0.5f) << 8;
  // Bytes go out lowest first, so 0x8000 is stored as 00 80. An empty rectangle runs no loop.
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x)
      for (UINT b = 0; b < bpp; ++b) v.row(static_cast<UINT>(y))[static_cast<size_t>(x) * bpp + b] = static_cast<BYTE>(value >> (8 * b));
}

}  // namespace

HRESULT Device::BeginScene() {
  HRESULT injected;
  if (intercept(Method::BeginScene, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Scenes do not nest. The flag also makes Present fail until EndScene, and a successful Reset
  // clears it.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  HRESULT injected;
  if (intercept(Method::EndScene, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  flush_draws();
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  HRESULT injected;
  if (intercept(Method::Clear, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // The count and the pointer must agree: no rectangles with a null pointer, or some with a real
  // one.
  if ((count == 0) != (rects == nullptr)) return D3DERR_INVALIDCALL;
  if (flags == 0 || (flags & ~static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  Surface* depth = state_.depth_stencil;
  if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && (!depth || !has_stencil(depth->format()))) return D3DERR_INVALIDCALL;
  // The range of z matters only when depth is cleared; a colour clear may pass any value.
  if ((flags & D3DCLEAR_ZBUFFER) && (z < 0.0f || z > 1.0f)) return D3DERR_INVALIDCALL;
  (void)stencil;
  // A lost device still checks its arguments, then reports success without touching a surface.
  if (lost_()) return D3D_OK;

  // The viewport bounds every clear, and so does the scissor rectangle while its test is on.
  const D3DVIEWPORT9& vp = state_.viewport;
  // Stored as edges rather than sizes: X 10 with Width 100 gives a right edge of 110.
  RECT area = {static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
               static_cast<LONG>(vp.Y + vp.Height)};
  if (state_.render[D3DRS_SCISSORTESTENABLE]) area = intersect(area, state_.scissor);
  std::vector<RECT> parts;
  if (count == 0) {
    // Without rectangles the whole bounded area is the one part, so the code below has a single
    // path.
    parts.push_back(area);
  } else {
    for (DWORD i = 0; i < count; ++i)
      parts.push_back(intersect(area, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
  }
  bool colour = (flags & D3DCLEAR_TARGET) && state_.render_target;
  if (colour) {
    const RECT bounds = state_.render_target->view().bounds();
    ReuseOp op;
    if (reuse_.enabled()) {
      op.kind = ReuseOp::Kind::Clear;
      for (const RECT& r : parts)
        if (r.left < r.right) op.overwrites.push_back(intersect(r, bounds));
      const ClearHead head = {D3DCLEAR_TARGET, color, static_cast<uint32_t>(op.overwrites.size())};
      // The bytes are the head followed directly by the clipped rectangles, so colour, count and
      // areas are all part of the record; two rectangles add 32 bytes.
      op.bytes.resize(sizeof head + op.overwrites.size() * sizeof(RECT));
      std::memcpy(op.bytes.data(), &head, sizeof head);
      if (!op.overwrites.empty())
        std::memcpy(op.bytes.data() + sizeof head, op.overwrites.data(), op.overwrites.size() * sizeof(RECT));
    }
    // The answer replaces colour: on false this call fills no target pixels itself, and only a
    // depth clear may remain. The operation is moved from, so it must not be read afterwards.
    colour = reuse_.submit(state_.render_target, std::move(op));
  }
  if (!colour && !(flags & D3DCLEAR_ZBUFFER)) return D3D_OK;
  // This comes before the fills, so that draws made before the clear cannot land on top of it.
  flush_draws();
  for (const RECT& r : parts) {
    if (r.left >= r.right) continue;
    if (colour) {
      const PixelView& v = state_.render_target->view();
      fill_rect(v, intersect(r, v.bounds()), color);
    }
    // SetViewport measures against the render target only, so the part is clipped again to the
    // depth buffer's own size; a smaller depth buffer would otherwise be written out of bounds.
    if ((flags & D3DCLEAR_ZBUFFER) && depth) clear_depth(depth, intersect(r, depth->view().bounds()), z);
  }
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
