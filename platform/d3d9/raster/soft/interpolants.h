#pragma once
// Attribute planes of one primitive and their evaluation at pixel centres.
//
// A primitive whose corners share one rhw is affine: each attribute steps along a row in fixed
// point from a start computed for (X0, row), where X0 is a column fixed per primitive, so a
// pixel's value never depends on where a span or a band begins. Colours carry 16 fraction bits,
// texel coordinates 32. Otherwise every pixel divides (a*rhw)/rhw in double precision.
// Texel coordinates come out in 1/256 texel, rounded to nearest.
#include <cstdint>

#include "platform/d3d9/raster/soft/geometry.h"
#include "platform/d3d9/raster/soft/pipeline.h"

namespace platform {
namespace d3d9 {
namespace soft {

// value(x, y) = base + dx * (x - x0) + dy * (y - y0), with (x0, y0) the primitive's reference.
struct AttributePlane {
  double base = 0, dx = 0, dy = 0;
};

constexpr int kSpanChunk = 64;

struct Interpolants {
  double x0 = 0, y0 = 0;
  int column0 = 0;  // X0 of the fixed-point rows
  bool perspective = false;
  bool flat_diffuse = false;   // one colour everywhere (flat shading, or equal corners)
  bool flat_specular = false;
  uint32_t diffuse_argb = 0;   // the flat colours
  uint32_t specular_argb = 0;
  float w_const = 1.0f;        // eye depth of an affine primitive
  AttributePlane q;            // rhw
  AttributePlane diffuse[4];   // r, g, b, a (times rhw when perspective)
  AttributePlane specular[4];
  AttributePlane tex[kStages][2];  // texel units: u * width, v * height
  AttributePlane z;
  uint32_t filter[kStages] = {};   // the filter each sampling stage uses for this primitive
  // Fixed-point steps per pixel of the affine form.
  int32_t diffuse_step[4] = {};
  int32_t specular_step[4] = {};
  int64_t tex_step[kStages][2] = {};
  // tex_row_start of the texel coordinates that do not change down the rows (dy 0), the same
  // on every row.
  int64_t tex_level_start[kStages][2] = {};
};

// Per-pixel attributes of up to kSpanChunk pixels, for the generic shader.
struct SpanAttributes {
  uint32_t diffuse[kSpanChunk];
  uint32_t specular[kSpanChunk];
  int64_t s[kStages][kSpanChunk];  // 1/256 texel
  int64_t t[kStages][kSpanChunk];
  float fog_depth[kSpanChunk];
};

// Planes through three corners (a triangle) or along a segment (a line; major axis only). The
// corners' coordinates must already be snapped values / 256.
void setup_triangle_planes(const PipelineConfig& config, const ScreenVertex* v[3], double xs[3],
                           double ys[3], int column0, Interpolants* out);
void setup_line_planes(const PipelineConfig& config, const ScreenVertex* v[2], double xs[2],
                       double ys[2], bool x_major, int column0, Interpolants* out);

// Fixed-point value at (column0, y) of the affine form; a span starting at x begins with
// start + (x - column0) * step and adds the step per pixel.
int64_t color_row_start(const Interpolants& in, const AttributePlane& p, int y);
int64_t tex_row_start(const Interpolants& in, const AttributePlane& p, int y);
// tex_row_start of stage s's coordinate k, the kept value where it does not change down the rows.
inline int64_t stage_row_start(const Interpolants& in, int s, int k, int y) {
  return in.tex[s][k].dy == 0 ? in.tex_level_start[s][k] : tex_row_start(in, in.tex[s][k], y);
}
inline int32_t color_at(int64_t row_start, int32_t step, int x, int column0) {
  return static_cast<int32_t>(row_start + static_cast<int64_t>(x - column0) * step);
}
inline int64_t tex_at(int64_t row_start, int64_t step, int x, int column0) {
  return static_cast<int64_t>(static_cast<uint64_t>(row_start) +
                              static_cast<uint64_t>(x - column0) * static_cast<uint64_t>(step));
}

inline uint32_t color_from_fixed(int32_t v) {
  int64_t c = (static_cast<int64_t>(v) + 0x8000) >> 16;
  return c < 0 ? 0u : (c > 255 ? 255u : static_cast<uint32_t>(c));
}
inline int64_t texel_from_fixed(int64_t v) { return (v + (int64_t(1) << 23)) >> 24; }

// Two affine primitives of one draw that give every pixel of a row the same attributes once
// their row starts agree: the same fixed-point steps, the same reference column, the same flat
// colours and filters, and no attribute evaluated per pixel from the primitive's own corner.
bool same_steps(const PipelineConfig& config, const Interpolants& a, const Interpolants& b);
// Given same_steps, the attributes whose row starts may differ between a and b on some row, as
// bits: diffuse channels 0-3, specular 4-7, then two per sampling stage. An attribute constant
// down the rows (no change with y in either) and starting alike on row y is left out.
uint32_t rows_to_compare(const PipelineConfig& config, const Interpolants& a, const Interpolants& b, int y);
// Whether row y starts the attributes in `compare` at the same fixed-point values in a and b.
bool same_row_starts(const PipelineConfig& config, const Interpolants& a, const Interpolants& b, int y,
                     uint32_t compare);

// Fills attributes for pixels [x, x + n) of row y, n <= kSpanChunk.
void interpolate_span(const PipelineConfig& config, const Interpolants& in, int y, int x, int n,
                      SpanAttributes* out);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
