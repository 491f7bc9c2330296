#pragma once
// The two texel fetches every textured routine uses. Every index is a wrapping 32-bit value
// tested against the texel count before the load; a miss reads 0 (transparent black).
#include <cstdint>

#include "framework/raster/triangle_rasterizer.h"

namespace TriangleRasterizer {

inline uint32_t TexelAt(const SpanTexture& t, uint32_t index) {
  return index < uint32_t(t.count) ? t.texels[index] : 0;
}

// The texel whose unit square holds (u, v).
inline uint32_t PointFetch(const SpanTexture& t, int32_t u, int32_t v) {
  return TexelAt(t, (uint32_t(v) >> 16) * uint32_t(t.width) + (uint32_t(u) >> 16));
}

// The four texels around (u, v), weighted by their alpha too: the result is premultiplied by its
// own alpha (at most 254). No clamping at the edges: neighbours past them are the next row's or 0.
inline uint32_t BilinearFetch(const SpanTexture& t, int32_t u, int32_t v) {
  const uint32_t us = uint32_t(u) - 0x8000;
  const uint32_t vs = uint32_t(v) - 0x8000;
  const uint32_t iu = us & 0xFFFF0000u;
  const uint32_t iv = vs & 0xFFFF0000u;
  const uint32_t width = uint32_t(t.width);
  const uint32_t index = uint32_t(int32_t(iv) >> 16) * width + uint32_t(int32_t(iu) >> 16);
  const uint32_t texel[4] = {TexelAt(t, index), TexelAt(t, index + 1), TexelAt(t, index + width),
                             TexelAt(t, index + width + 1)};
  const uint32_t fu = ((us - iu) & 0xFFFE) + 1;
  const uint32_t fv = ((vs - iv) & 0xFFFE) + 1;
  const uint32_t weight[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, (fu * (0x10000 - fv)) >> 16,
                              ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
  uint32_t alpha = 0, red = 0, green = 0, blue = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t w = (weight[i] * (texel[i] >> 24)) >> 16;
    alpha += w;
    red += ((texel[i] >> 16) & 0xFF) * w;
    green += ((texel[i] >> 8) & 0xFF) * w;
    blue += (texel[i] & 0xFF) * w;
  }
  return alpha << 24 | (red >> 8) << 16 | (green >> 8) << 8 | (blue >> 8);
}

// Every textured routine decides on a sample alpha (the texel's, the filter's, or that times the
// tint's): at most 8 leaves the pixel alone, 240 and above stores it opaque.
constexpr uint32_t kSkipAlpha = 8;
constexpr uint32_t kOpaqueAlpha = 240;

template <bool kBilinear>
inline uint32_t Sample(const SpanTexture& t, int32_t u, int32_t v) {
  return kBilinear ? BilinearFetch(t, u, v) : PointFetch(t, u, v);
}

// What a textured pixel operation of the walk carries: u and v, and the texture they sample.
template <class Format>
struct TexturedOp {
  using Pixel = typename Format::Pixel;
  static constexpr int kFirst = 6;
  static constexpr int kCount = 2;
  const SpanTexture& texture;
};

}  // namespace TriangleRasterizer
