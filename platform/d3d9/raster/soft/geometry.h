#pragma once
// From a draw's vertex bytes to screen-space primitives: FVF decoding, the world, view and
// projection transforms with the viewport, texture transforms, vertex fog, clipping, and
// assembly of lists, strips and fans. Wireframe triangles leave here as their three edges.
#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/soft/pipeline.h"
#include "platform/d3d9/raster/soft/raster_types.h"

namespace platform {
namespace d3d9 {
namespace soft {

// A vertex in screen pixels (or, inside the clipper, in homogeneous clip space with w in rhw's
// place). Colours are 0..255 per channel as floats so clipping does not round them; the texture
// coordinates are those each stage samples with, after its transform.
struct ScreenVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  float diffuse[4] = {255, 255, 255, 255};  // r, g, b, a
  float specular[4] = {0, 0, 0, 0};
  float tex[kStages][2] = {};
};

struct Geometry {
  std::vector<ScreenVertex> vertices;
  std::vector<uint32_t> indices;  // triples for triangles, pairs for lines
  bool lines = false;
  // Working space of the next build, kept so that draws like the last allocate nothing.
  struct Scratch {
    std::vector<ScreenVertex> source, polygon, clipped;
    std::vector<uint32_t> codes;
    std::vector<uint8_t> valid;
  } scratch;
};

// Pre-transformed vertices farther out than this are clipped before snapping, which keeps the
// fixed-point edge arithmetic in range.
constexpr float kGuardBand = 16384.0f;

void build_geometry(const DrawCall& call, const PipelineConfig& config, Geometry* out);

// Vertices a draw of n primitives of the type reads; 0 for a type that draws nothing.
uint32_t vertices_needed(PrimitiveType type, uint32_t n);
// Vertex coordinate snapped to 1/256 pixel.
int64_t snap(float v);
// Twice the signed area of a triangle on snapped coordinates; positive when clockwise on screen.
int64_t snapped_area(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
bool is_culled(int64_t area, uint32_t cull_mode);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
