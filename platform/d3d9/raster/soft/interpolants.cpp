/*
 * Describes each attribute of a triangle or line as a linear function of screen position, then
 * evaluates it along pixel spans. Setup takes the first corner as origin, builds the planes and
 * rounds their x steps to fixed point. interpolate_span steps those values across a row when rhw
 * is the same at all corners, and otherwise divides by the interpolated rhw at each pixel.
 * same_steps, rows_to_compare and same_row_starts, used in that order, tell whether two primitives
 * produce the same values on a row.
 */
#include "platform/d3d9/raster/soft/interpolants.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Colours carry 16 fraction bits and texel positions 32, so a row start and its step must use the
// same scale.
constexpr double kColorScale = 65536.0;
constexpr double kTexScale = 4294967296.0;
constexpr double kLimit = 4.0e18;  // inside int64 with room for a span's steps

int64_t to_fixed(double v, double scale) {
  double s = v * scale;
  if (!(s > -kLimit)) s = -kLimit;  // also NaN
  if (s > kLimit) s = kLimit;
  // floor(s + 0.5) without a call into the maths library: truncation, one less below zero.
  const double r = s + 0.5;
  // The cast truncates toward zero, so negative fractions need the correction: r = -1.7 truncates
  // to -1, which is greater than r, and the result is -2.
  const int64_t t = static_cast<int64_t>(r);
  return t - (static_cast<double>(t) > r ? 1 : 0);
}

// Saturates instead of wrapping, because a very thin triangle can have a colour step too large for
// 32 bits.
int32_t to_step32(double v) {
  int64_t s = to_fixed(v, kColorScale);
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, s)));
}

uint32_t round_channel(float c) {
  double r = std::floor(static_cast<double>(c) + 0.5);
  return r < 0 ? 0u : (r > 255 ? 255u : static_cast<uint32_t>(r));
}

uint32_t round_color(const float* c) {
  return (round_channel(c[3]) << 24) | (round_channel(c[0]) << 16) | (round_channel(c[1]) << 8) |
         round_channel(c[2]);
}

// Compares exactly, since a match makes the attribute flat and the span is then filled with one
// colour.
bool same_color(const ScreenVertex* const* v, int n, bool specular) {
  for (int i = 1; i < n; ++i) {
    const float* a = specular ? v[0]->specular : v[0]->diffuse;
    const float* b = specular ? v[i]->specular : v[i]->diffuse;
    for (int c = 0; c < 4; ++c) {
      if (a[c] != b[c]) return false;
    }
  }
  return true;
}

// Builds planes from per-corner values with a gradient function shared by triangles and lines.
template <typename Gradient>
void build_planes(const PipelineConfig& config, const ScreenVertex* const* v, int n,
                  Gradient gradient, Interpolants* out) {
  double rhw[3];
  for (int i = 0; i < n; ++i) rhw[i] = v[i]->rhw;
  bool perspective = false;
  // Equal rhw at all corners means attributes are linear on screen, so the per-pixel divide can be
  // left out.
  for (int i = 1; i < n; ++i) perspective = perspective || v[i]->rhw != v[0]->rhw;
  out->perspective = perspective;
  double weight[3];
  // An attribute isn't linear on screen under perspective, but its product with rhw is.
  // interpolate_span divides by the q plane to get the attribute back.
  for (int i = 0; i < n; ++i) weight[i] = perspective ? rhw[i] : 1.0;
  double values[3];
  auto plane = [&](auto get) {
    for (int i = 0; i < n; ++i) values[i] = get(i) * weight[i];
    return gradient(values);
  };
  if (perspective) {
    for (int i = 0; i < n; ++i) values[i] = rhw[i];
    out->q = gradient(values);
  }
  out->w_const = 1.0f / v[0]->rhw;

  out->flat_diffuse = config.flat_shading || same_color(v, n, false);
  out->flat_specular = config.flat_shading || same_color(v, n, true);
  out->diffuse_argb = round_color(v[0]->diffuse);
  out->specular_argb = round_color(v[0]->specular);
  for (int c = 0; c < 4; ++c) {
    if (!out->flat_diffuse) {
      out->diffuse[c] = plane([&](int i) { return double(v[i]->diffuse[c]); });
      out->diffuse_step[c] = to_step32(out->diffuse[c].dx);
    }
    if (!out->flat_specular) {
      out->specular[c] = plane([&](int i) { return double(v[i]->specular[c]); });
      out->specular_step[c] = to_step32(out->specular[c].dx);
    }
  }
  for (int s = 0; s < config.stage_count; ++s) {
    const StageConfig& st = config.stages[s];
    if (!st.samples) continue;
    double size[2] = {double(st.texture.width), double(st.texture.height)};
    for (int k = 0; k < 2; ++k) {
      out->tex[s][k] = plane([&](int i) { return double(v[i]->tex[s][k]) * size[k]; });
      out->tex_step[s][k] = to_fixed(out->tex[s][k].dx, kTexScale);
      // With no change in y the row start is the same for all rows and is computed once. This
      // reads x0, y0 and column0 from out, so the callers set them before building planes.
      out->tex_level_start[s][k] = out->tex[s][k].dy == 0 ? tex_row_start(*out, out->tex[s][k], 0) : 0;
    }
    uint32_t f = st.sampler.mag_filter;
    if (st.sampler.min_filter != st.sampler.mag_filter) {
      // Minification when a pixel step covers more than one texel, judged at the first corner.
      double g[2][2];
      for (int k = 0; k < 2; ++k) {
        const AttributePlane& p = out->tex[s][k];
        // The planes hold u * rhw, so the texel step follows from the quotient rule. With p.base =
        // 8, q.base = 2, p.dx = 3 and q.dx = 0.5, u is 4 and the step is (3 - 2) / 2 = 0.5.
        if (perspective) {
          double a = p.base / out->q.base;
          g[k][0] = (p.dx - a * out->q.dx) / out->q.base;
          g[k][1] = (p.dy - a * out->q.dy) / out->q.base;
        } else {
          g[k][0] = p.dx;
          g[k][1] = p.dy;
        }
      }
      // Squared lengths of a pixel step in x and in y; comparing them with 1 needs no square root.
      // Steps of 0.6 and 0.9 texels give 1.17, so the minification filter is chosen.
      double rx = g[0][0] * g[0][0] + g[1][0] * g[1][0];
      double ry = g[0][1] * g[0][1] + g[1][1] * g[1][1];
      f = std::max(rx, ry) > 1.0 ? st.sampler.min_filter : st.sampler.mag_filter;
    }
    out->filter[s] = f;
  }
  if (config.fog_source == FogSource::kTableZ) {
    // Depth after the divide is already linear on screen, so it isn't weighted by rhw.
    for (int i = 0; i < n; ++i) values[i] = v[i]->z;
    out->z = gradient(values);
  }
}

}  // namespace

// Solves for the plane through three corners; det must not be zero, so the caller has to leave out
// degenerate triangles. Corners (0, 0), (4, 0), (0, 2) with values 10, 18, 14 give det = 8, dx =
// 16 / 8 = 2 and dy = 16 / 8 = 2.
void setup_triangle_planes(const PipelineConfig& config, const ScreenVertex* v[3], double xs[3],
                           double ys[3], int column0, Interpolants* out) {
  out->x0 = xs[0];
  out->y0 = ys[0];
  out->column0 = column0;
  double x10 = xs[1] - xs[0], y10 = ys[1] - ys[0];
  double x20 = xs[2] - xs[0], y20 = ys[2] - ys[0];
  double det = x10 * y20 - x20 * y10;
  auto gradient = [&](const double* a) {
    AttributePlane p;
    double a10 = a[1] - a[0], a20 = a[2] - a[0];
    p.base = a[0];
    p.dx = (a10 * y20 - a20 * y10) / det;
    p.dy = (a20 * x10 - a10 * x20) / det;
    return p;
  };
  build_planes(config, v, 3, gradient, out);
}

// Values change along the major axis only. length is signed and must not be zero: from x = 10 to x
// = 6 with values 0 to 8 it is -4, giving -2 per pixel to the right.
void setup_line_planes(const PipelineConfig& config, const ScreenVertex* v[2], double xs[2],
                       double ys[2], bool x_major, int column0, Interpolants* out) {
  out->x0 = xs[0];
  out->y0 = ys[0];
  out->column0 = column0;
  double length = x_major ? xs[1] - xs[0] : ys[1] - ys[0];
  auto gradient = [&](const double* a) {
    AttributePlane p;
    p.base = a[0];
    double d = (a[1] - a[0]) / length;
    (x_major ? p.dx : p.dy) = d;
    return p;
  };
  build_planes(config, v, 2, gradient, out);
}

// Value at column0 in row y, before any stepping. With base 10, dx 2, x0 1.25 and column0 3 it is
// 13.5, stored as 884736.
int64_t color_row_start(const Interpolants& in, const AttributePlane& p, int y) {
  return to_fixed(p.base + p.dx * (in.column0 - in.x0) + p.dy * (y - in.y0), kColorScale);
}

int64_t tex_row_start(const Interpolants& in, const AttributePlane& p, int y) {
  return to_fixed(p.base + p.dx * (in.column0 - in.x0) + p.dy * (y - in.y0), kTexScale);
}

// True when both primitives advance alike from pixel to pixel, leaving only their row starts to
// compare. Perspective and table z fog are refused because those values don't come from the
// fixed-point steps compared here.
bool same_steps(const PipelineConfig& config, const Interpolants& a, const Interpolants& b) {
  if (a.perspective || b.perspective || config.fog_source == FogSource::kTableZ) return false;
  if (a.column0 != b.column0 || a.w_const != b.w_const) return false;
  if (a.flat_diffuse != b.flat_diffuse || a.flat_specular != b.flat_specular) return false;
  if (a.flat_diffuse ? a.diffuse_argb != b.diffuse_argb
                     : !std::equal(a.diffuse_step, a.diffuse_step + 4, b.diffuse_step))
    return false;
  if (a.flat_specular ? a.specular_argb != b.specular_argb
                      : !std::equal(a.specular_step, a.specular_step + 4, b.specular_step))
    return false;
  for (int s = 0; s < config.stage_count; ++s) {
    if (!config.stages[s].samples) continue;
    if (a.filter[s] != b.filter[s] || a.tex_step[s][0] != b.tex_step[s][0] || a.tex_step[s][1] != b.tex_step[s][1])
      return false;
  }
  return true;
}

namespace {

// Has to stay the same expression as in color_row_start and tex_row_start, or the comparison would
// no longer match what is drawn.
double row_value(const Interpolants& in, const AttributePlane& p, int y) {
  return p.base + p.dx * (in.column0 - in.x0) + p.dy * (y - in.y0);
}

// Equal values give equal fixed points; unequal ones may still round alike.
bool same_start(const Interpolants& a, const AttributePlane& pa, const Interpolants& b, const AttributePlane& pb,
                int y, double scale) {
  const double va = row_value(a, pa, y), vb = row_value(b, pb, y);
  return va == vb || to_fixed(va, scale) == to_fixed(vb, scale);
}

// Calls fn(bit, plane of a, plane of b, scale) for every attribute the pixels read.
template <typename Fn>
bool each_attribute(const PipelineConfig& config, const Interpolants& a, const Interpolants& b, Fn fn) {
  // Bits 0 to 3 are diffuse, 4 to 7 specular, then two per stage from bit 8. Only a's flat flags
  // are read, so b must have the same ones, which same_steps checks.
  for (int c = 0; c < 4; ++c) {
    if (!a.flat_diffuse && !fn(c, a.diffuse[c], b.diffuse[c], kColorScale)) return false;
    if (!a.flat_specular && !fn(4 + c, a.specular[c], b.specular[c], kColorScale)) return false;
  }
  for (int s = 0; s < config.stage_count; ++s) {
    if (!config.stages[s].samples) continue;
    for (int k = 0; k < 2; ++k)
      if (!fn(8 + 2 * s + k, a.tex[s][k], b.tex[s][k], kTexScale)) return false;
  }
  return true;
}

}  // namespace

// A clear bit means neither plane changes in y and the starts match at row y, so they match on all
// rows. The callback returns true to visit each attribute even after a difference.
uint32_t rows_to_compare(const PipelineConfig& config, const Interpolants& a, const Interpolants& b, int y) {
  uint32_t compare = 0;
  each_attribute(config, a, b, [&](int bit, const AttributePlane& pa, const AttributePlane& pb, double scale) {
    if (pa.dy != 0 || pb.dy != 0 || !same_start(a, pa, b, pb, y, scale)) compare |= 1u << bit;
    return true;
  });
  return compare;
}

// Tests one row, skipping attributes whose bit in compare is clear, and stops at the first
// difference.
bool same_row_starts(const PipelineConfig& config, const Interpolants& a, const Interpolants& b, int y,
                     uint32_t compare) {
  return each_attribute(config, a, b, [&](int bit, const AttributePlane& pa, const AttributePlane& pb, double scale) {
    return !(compare & (1u << bit)) || same_start(a, pa, b, pb, y, scale);
  });
}

namespace {

uint32_t perspective_channel(double v) {
  double r = std::floor(v + 0.5);
  return r < 0 ? 0u : (r > 255 ? 255u : static_cast<uint32_t>(r));
}

// Keeps 8 fraction bits, so 2.5 texels become 640. The limits are applied before the cast, and the
// negated test sends NaN to the lower one.
int64_t perspective_texel(double v) {
  double s = std::floor(v * 256.0 + 0.5);
  if (!(s > -1.0e15)) s = -1.0e15;
  if (s > 1.0e15) s = 1.0e15;
  return static_cast<int64_t>(s);
}

void affine_colors(const Interpolants& in, const AttributePlane* planes, const int32_t* steps,
                   int y, int x, int n, uint32_t* out) {
  int32_t v[4];
  for (int c = 0; c < 4; ++c) v[c] = color_at(color_row_start(in, planes[c], y), steps[c], x, in.column0);
  for (int i = 0; i < n; ++i) {
    out[i] = (color_from_fixed(v[3]) << 24) | (color_from_fixed(v[0]) << 16) |
             (color_from_fixed(v[1]) << 8) | color_from_fixed(v[2]);
    // Added as unsigned so that a step past the range wraps instead of being undefined signed
    // overflow.
    for (int c = 0; c < 4; ++c) v[c] = static_cast<int32_t>(static_cast<uint32_t>(v[c]) + static_cast<uint32_t>(steps[c]));
  }
}

}  // namespace

// Fills entries 0 to n - 1 for pixels x to x + n - 1. Stages that don't sample are left untouched,
// so their old contents mean nothing.
void interpolate_span(const PipelineConfig& config, const Interpolants& in, int y, int x, int n,
                      SpanAttributes* out) {
  if (in.flat_diffuse) std::fill(out->diffuse, out->diffuse + n, in.diffuse_argb);
  if (in.flat_specular) std::fill(out->specular, out->specular + n, in.specular_argb);

  if (!in.perspective) {
    if (!in.flat_diffuse) affine_colors(in, in.diffuse, in.diffuse_step, y, x, n, out->diffuse);
    if (!in.flat_specular) affine_colors(in, in.specular, in.specular_step, y, x, n, out->specular);
    for (int s = 0; s < config.stage_count; ++s) {
      if (!config.stages[s].samples) continue;
      int64_t* dst[2] = {out->s[s], out->t[s]};
      for (int k = 0; k < 2; ++k) {
        int64_t step = in.tex_step[s][k];
        int64_t v = tex_at(stage_row_start(in, s, k, y), step, x, in.column0);
        for (int i = 0; i < n; ++i) {
          dst[k][i] = texel_from_fixed(v);
          v = static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(step));
        }
      }
    }
  } else {
    double dyy = y - in.y0;
    for (int i = 0; i < n; ++i) {
      double dxx = (x + i) - in.x0;
      auto eval = [&](const AttributePlane& p) { return p.base + p.dx * dxx + p.dy * dyy; };
      // q is the interpolated rhw, so its reciprocal is w at this pixel. It recovers the
      // attributes and also serves as the table w fog depth.
      double inv = 1.0 / eval(in.q);
      if (!in.flat_diffuse) {
        uint32_t c[4];
        for (int k = 0; k < 4; ++k) c[k] = perspective_channel(eval(in.diffuse[k]) * inv);
        out->diffuse[i] = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
      }
      if (!in.flat_specular) {
        uint32_t c[4];
        for (int k = 0; k < 4; ++k) c[k] = perspective_channel(eval(in.specular[k]) * inv);
        out->specular[i] = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
      }
      for (int s = 0; s < config.stage_count; ++s) {
        if (!config.stages[s].samples) continue;
        out->s[s][i] = perspective_texel(eval(in.tex[s][0]) * inv);
        out->t[s][i] = perspective_texel(eval(in.tex[s][1]) * inv);
      }
      if (config.fog_source == FogSource::kTableW) out->fog_depth[i] = static_cast<float>(inv);
    }
  }
  if (config.fog_source == FogSource::kTableZ) {
    double dyy = y - in.y0;
    for (int i = 0; i < n; ++i) {
      out->fog_depth[i] = static_cast<float>(in.z.base + in.z.dx * ((x + i) - in.x0) + in.z.dy * dyy);
    }
  } else if (config.fog_source == FogSource::kTableW && !in.perspective) {
    // Without perspective the corners share one rhw, so a single w holds for the whole span.
    std::fill(out->fog_depth, out->fog_depth + n, in.w_const);
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
