#pragma once
// The seam between the runtime and the software rasterizer. The device checks a draw, resolves
// its vertices and textures, and hands it over with the state it was made under; the
// rasterizer writes the target's pixels. Without a rasterizer draws are only counted and
// journaled.
#include <memory>
#include <vector>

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

// A bound texture: its levels from the largest, and the palette of P8 formats.
struct TextureView {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::vector<PixelView> levels;
  const PALETTEENTRY* palette = nullptr;  // the current texture palette, or null
};

struct DrawContext {
  const DeviceState* state = nullptr;  // render, stage and sampler states, transforms, viewport
  TextureView textures[kStages];  // empty levels where no texture is bound
  PixelView target;  // render target 0
  const PixelView* depth = nullptr;  // the depth buffer, or null
};

class Rasterizer {
 public:
  virtual ~Rasterizer() = default;
  virtual void draw(const DrawCall& call, const DrawContext& context) = 0;
};

// The rasterizer every device draws through (process-wide); null draws nothing.
void set_rasterizer(std::shared_ptr<Rasterizer> rasterizer);
std::shared_ptr<Rasterizer> rasterizer();

// The rasterizer devices start with: the software rasterizer.
std::shared_ptr<Rasterizer> make_default_rasterizer();

}  // namespace d3d9
}  // namespace platform
