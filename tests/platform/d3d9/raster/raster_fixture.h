#pragma once
// Small builders for driving the rasterizer core directly: a 32-bit canvas, pre-transformed and
// untransformed vertices in the engine's two layouts, and a draw over them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "vertex_layouts.h"
#include "platform/d3d9/raster/soft/rasterizer.h"

namespace raster_test {

using namespace platform::d3d9::soft;

using raster_vertices::MeshVertex;
using raster_vertices::TlVertex;

inline TlVertex tl(float x, float y, uint32_t diffuse = 0xFFFFFFFF, float u = 0, float v = 0,
                   float rhw = 1.0f) {
  return TlVertex{x, y, 0.0f, rhw, diffuse, 0, u, v, u, v};
}

struct Canvas {
  int width, height;
  uint32_t format;
  std::vector<uint8_t> bytes;
  Canvas(int w, int h, uint32_t fill = 0, uint32_t f = fmt::kA8R8G8B8)
      : width(w), height(h), format(f), bytes(static_cast<size_t>(w) * h * bpp()) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) set(x, y, fill);
    }
  }
  int bpp() const { return format == fmt::kA8R8G8B8 || format == fmt::kX8R8G8B8 ? 4 : 2; }
  int pitch() const { return width * bpp(); }
  uint32_t at(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, &bytes[static_cast<size_t>(y) * pitch() + x * bpp()], bpp());
    return v;
  }
  void set(int x, int y, uint32_t v) {
    std::memcpy(&bytes[static_cast<size_t>(y) * pitch() + x * bpp()], &v, bpp());
  }
  TargetView view() { return TargetView{bytes.data(), pitch(), width, height, format}; }
};

// A 32-bit texture held by the test.
struct Texture {
  int width, height;
  std::vector<uint32_t> texels;
  uint32_t format = fmt::kA8R8G8B8;
  Texture(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * h) {}
  uint32_t& at(int x, int y) { return texels[static_cast<size_t>(y) * width + x]; }
  TextureView view() const {
    return TextureView{reinterpret_cast<const uint8_t*>(texels.data()), width * 4, width, height,
                       format, nullptr};
  }
};

// States of a plain 2D draw: no culling, no lighting, stage 0 modulating texture and diffuse.
inline DrawState plain_state() {
  DrawState s;
  s.cull_mode = cull::kNone;
  s.lighting = false;
  s.stages[0].color_op = top::kModulate;
  s.stages[0].color_arg1 = ta::kTexture;
  s.stages[0].color_arg2 = ta::kDiffuse;
  s.stages[0].alpha_op = top::kModulate;
  s.stages[0].alpha_arg1 = ta::kTexture;
  s.stages[0].alpha_arg2 = ta::kDiffuse;
  return s;
}

template <typename V>
DrawCall make_call(PrimitiveType type, uint32_t count, const std::vector<V>& vertices,
                   const DrawState& state, Canvas& canvas) {
  DrawCall c;
  c.type = type;
  c.primitive_count = count;
  c.fvf = sizeof(V) == 40 ? 0x2C4u : 0x2C2u;
  c.vertices = reinterpret_cast<const uint8_t*>(vertices.data());
  c.stride = sizeof(V);
  c.vertex_count = static_cast<uint32_t>(vertices.size());
  c.state = &state;
  c.target = canvas.view();
  return c;
}

// An axis-aligned quad as a two-triangle strip, texture coordinates 0..1.
inline std::vector<TlVertex> quad(float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFF) {
  return {tl(x0, y0, diffuse, 0, 0), tl(x1, y0, diffuse, 1, 0), tl(x0, y1, diffuse, 0, 1),
          tl(x1, y1, diffuse, 1, 1)};
}

}  // namespace raster_test
