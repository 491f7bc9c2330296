#pragma once
// The engine's two vertex layouts, as the raster tests feed them.
#include <cstdint>

namespace raster_vertices {

// FVF 0x2C4: pre-transformed, diffuse, specular, two texture sets; 40 bytes.
struct TlVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v, u2, v2;
};
static_assert(sizeof(TlVertex) == 40, "pre-transformed vertex");

// FVF 0x2C2: transformed by the device; 36 bytes.
struct MeshVertex {
  float x, y, z;
  uint32_t diffuse, specular;
  float u, v, u2, v2;
};
static_assert(sizeof(MeshVertex) == 36, "untransformed vertex");

}  // namespace raster_vertices
