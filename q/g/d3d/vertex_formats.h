#pragma once
// The two vertex layouts the renderer builds on the CPU: pre-transformed screen vertices and
// vertices the device transforms. Both carry two texture-coordinate sets; the byte layouts are
// what the FVF codes tell Direct3D, so they must not gain padding.
#include <cstddef>
#include <cstdint>

#include "d3d9/d3d9.h"

namespace quern::g::d3d {

// Screen pixels, FVF XYZRHW | DIFFUSE | SPECULAR | TEX2.
struct _D3DTLVERTEX {
  float x, y, z, rhw;
  uint32_t diffuse;  // ARGB
  uint32_t specular;
  float tu, tv;    // stage 0
  float tu2, tv2;  // stage 1
};

// Transformed by the device, FVF XYZ | DIFFUSE | SPECULAR | TEX2.
struct _D3DVERTEX {
  float x, y, z;
  uint32_t diffuse;  // ARGB
  uint32_t specular;
  float tu, tv;
  float tu2, tv2;
};

static_assert(sizeof(_D3DTLVERTEX) == 40, "pre-transformed vertex is 40 bytes");
static_assert(offsetof(_D3DTLVERTEX, diffuse) == 16 && offsetof(_D3DTLVERTEX, specular) == 20 &&
                  offsetof(_D3DTLVERTEX, tu) == 24 && offsetof(_D3DTLVERTEX, tu2) == 32,
              "pre-transformed vertex fields in FVF order");
static_assert(sizeof(_D3DVERTEX) == 36, "device-transformed vertex is 36 bytes");
static_assert(offsetof(_D3DVERTEX, diffuse) == 12 && offsetof(_D3DVERTEX, specular) == 16 &&
                  offsetof(_D3DVERTEX, tu) == 20 && offsetof(_D3DVERTEX, tu2) == 28,
              "device-transformed vertex fields in FVF order");

template <class V>
struct VertexFormat;

template <>
struct VertexFormat<_D3DTLVERTEX> {
  static constexpr uint32_t stride = 40;
  static constexpr DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
};

template <>
struct VertexFormat<_D3DVERTEX> {
  static constexpr uint32_t stride = 36;
  static constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
};

static_assert(VertexFormat<_D3DTLVERTEX>::fvf == 0x2C4 && VertexFormat<_D3DVERTEX>::fvf == 0x2C2,
              "FVF codes of the two layouts");

// ARGB of four channels 0..255. The channels are not masked: a value outside 0..255 spills
// into its neighbour, as the colours have always been packed.
inline uint32_t pack_diffuse(int red, int green, int blue, int alpha) {
  return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
         (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

// Vertices as the renderer builds them: specular 0, every field written.
inline _D3DTLVERTEX tl_vertex(float x, float y, float z, float rhw, uint32_t diffuse, float tu, float tv,
                              float tu2 = 0.0f, float tv2 = 0.0f) {
  return _D3DTLVERTEX{x, y, z, rhw, diffuse, 0, tu, tv, tu2, tv2};
}

inline _D3DVERTEX model_vertex(float x, float y, float z, uint32_t diffuse, float tu, float tv, float tu2 = 0.0f,
                               float tv2 = 0.0f) {
  return _D3DVERTEX{x, y, z, diffuse, 0, tu, tv, tu2, tv2};
}

}  // namespace quern::g::d3d
