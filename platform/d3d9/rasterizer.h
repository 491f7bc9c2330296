#pragma once
// The seam between the runtime and the software rasterizer. The device checks a draw, resolves
// its vertices and textures, and hands it over with the state it was made under; the
// rasterizer writes the target's pixels. Without a rasterizer draws are only counted and
// journaled. A rasterizer may hold draws back and fill them together: flush_draws() makes them
// reach the pixels, and the runtime calls it before any pixel of a surface is read, written or
// freed outside a draw (EndScene, Present, Clear, locks, copies, a surface's end).
#include <memory>

#include "d3d9/d3d9.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/pixels.h"

namespace platform {
namespace d3d9 {

struct DrawCall {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitive_count = 0;
  DWORD fvf = 0;  // the layout comes from fvf_layout (fvf.h)
  const BYTE* vertices = nullptr;  // vertex 0 of the draw
  UINT stride = 0;
  UINT vertex_count = 0;
  // Indexed draws: indices into `vertices`, 16- or 32-bit; null otherwise.
  const void* indices = nullptr;
  D3DFORMAT index_format = D3DFMT_UNKNOWN;
  UINT index_count = 0;
};

// A bound texture: its largest level, and the palette of P8 formats.
struct TextureView {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  PixelView top;  // no bits where no texture is bound
  const PALETTEENTRY* palette = nullptr;  // the current texture palette, or null
};

struct DrawContext {
  const DeviceState* state = nullptr;  // render, stage and sampler states, transforms, viewport
  TextureView textures[kStages];
  PixelView target;  // render target 0
  const PixelView* depth = nullptr;  // the depth buffer, or null
};

class Rasterizer {
 public:
  virtual ~Rasterizer() = default;
  // The call's pointers are valid only during the call.
  virtual void draw(const DrawCall& call, const DrawContext& context) = 0;
  // Fills every draw held back.
  virtual void flush() {}
  // A frame was presented with little or nothing drawn (idle) or drawn in full (busy): what
  // only large frames need may be let go while they are idle.
  virtual void idle() {}
  virtual void busy() {}
};

// The rasterizer every device draws through (process-wide); null draws nothing. The one it
// replaces is flushed first.
void set_rasterizer(std::shared_ptr<Rasterizer> rasterizer);
// Flushes the current rasterizer, if one was chosen.
void flush_draws();
std::shared_ptr<Rasterizer> rasterizer();

// The rasterizer devices start with: the software rasterizer.
std::shared_ptr<Rasterizer> make_default_rasterizer();

}  // namespace d3d9
}  // namespace platform
