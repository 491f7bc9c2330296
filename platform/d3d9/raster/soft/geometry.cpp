/*
 * Turns one draw's vertex bytes into screen-space vertices plus indices for triangles or lines.
 * Builder first loads the vertices, giving each a validity flag and an outcode, then walks the
 * primitives. One with an unusable corner, or with its corners all beyond the same plane, is
 * dropped; one that straddles a plane goes through Clipper; the others go straight to the screen
 * mapping. Untransformed vertices stay in clip space, with w in the rhw field, until to_screen.
 * The working arrays belong to the caller's Geometry, so one Geometry serves one build at a time.
 */
#include "platform/d3d9/raster/soft/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/d3d9/fvf.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Offsets are in bytes from the start of a vertex, and -1 marks a colour the format lacks.
// tex_size counts floats, not bytes.
struct Layout {
  uint32_t position = 0;
  int diffuse = -1;
  int specular = -1;
  int tex_count = 0;
  int tex[8] = {};
  int tex_size[8] = {};
};

// The runtime's reading of the format; more than eight texture sets count as eight.
Layout decode_fvf(uint32_t fvf) {
  Layout l;
  l.position = fvf & fvf::kPositionMask;
  // Clamped before it goes back into the format word, so a field of 12 is decoded as 8 sets, the
  // size of Layout's arrays.
  const uint32_t sets = std::min<uint32_t>((fvf & fvf::kTexCountMask) >> fvf::kTexCountShift, 8);
  const FvfLayout f = fvf_layout((fvf & ~static_cast<uint32_t>(fvf::kTexCountMask)) | (sets << fvf::kTexCountShift));
  l.diffuse = f.diffuse;
  l.specular = f.specular;
  l.tex_count = static_cast<int>(f.texture_sets);
  for (int i = 0; i < l.tex_count; ++i) {
    l.tex[i] = f.texcoord[i];
    l.tex_size[i] = static_cast<int>(f.texcoord_floats[i]);
  }
  return l;
}

float load_float(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
uint32_t load_word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void set_color(float* out, uint32_t argb) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF);
  out[1] = static_cast<float>((argb >> 8) & 0xFF);
  out[2] = static_cast<float>(argb & 0xFF);
  out[3] = static_cast<float>(argb >> 24);
}

// Vectors are rows, so the product applies a first and b second; swapping the arguments would
// reverse the transforms.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

// in and out must be different arrays, since out[j] is written while in is still needed for later
// components.
void transform_point(const Matrix& m, const float in[4], float out[4]) {
  for (int j = 0; j < 4; ++j) {
    out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
  }
}

// A factor of 1 means no fog. The result isn't clamped: with start 10 and end 30, depth 15 gives
// 0.75 but depth 40 gives -0.5, so load_vertex clamps it. Equal linear ends return 1 to avoid
// dividing by zero.
float fog_factor(uint32_t mode, float d, float density, float start, float end) {
  switch (mode) {
    case fog::kExp:
      return std::exp(-density * d);
    case fog::kExp2:
      return std::exp(-(density * d) * (density * d));
    case fog::kLinear:
      return end == start ? 1.0f : (end - d) / (end - start);
    default:
      return 1.0f;
  }
}

// lerp walks the struct as one run of floats from x, so a new member has to be a float or an array
// of floats to be interpolated correctly.
constexpr int kFloats = sizeof(ScreenVertex) / sizeof(float);
static_assert(sizeof(ScreenVertex) == kFloats * sizeof(float), "ScreenVertex holds floats only");

ScreenVertex lerp(const ScreenVertex& a, const ScreenVertex& b, float t) {
  ScreenVertex r;
  const float* pa = &a.x;
  const float* pb = &b.x;
  float* pr = &r.x;
  for (int i = 0; i < kFloats; ++i) pr[i] = pa[i] + t * (pb[i] - pa[i]);
  return r;
}

// A clip plane over (x, y, z, w): distance = cx*x + cy*y + cz*z + cw*w; the clipped vertex gets
// its coordinate `fix` set exactly onto the plane, so viewport edges land on pixel centres.
struct Plane {
  float cx, cy, cz, cw;
  int fix;        // 0 x, 1 y, 2 z, -1 none
  float fix_w;    // the fixed coordinate = fix_w * w
  float c0;       // constant term
};

float distance(const Plane& p, const ScreenVertex& v) {
  return p.cx * v.x + p.cy * v.y + p.cz * v.z + p.cw * v.rhw + p.c0;
}

ScreenVertex intersect(const Plane& p, const ScreenVertex& a, const ScreenVertex& b, float da,
                       float db) {
  // One end is inside and the other isn't, so da - db can't be zero. For da = 3 and db = -1 the
  // cut lies at t = 0.75 from a.
  ScreenVertex r = lerp(a, b, da / (da - db));
  // Rounding in lerp can leave the cut slightly off the plane; rebuilding the coordinate from the
  // interpolated w brings it back.
  if (p.fix == 0) r.x = p.fix_w * r.rhw;
  if (p.fix == 1) r.y = p.fix_w * r.rhw;
  if (p.fix == 2) r.z = p.fix_w * r.rhw;
  return r;
}

const float kGuard = kGuardBand;
// Pre-transformed vertices meet the guard band only.
const Plane kGuardPlanes[] = {{1, 0, 0, kGuard, 0, -kGuard, 0}, {-1, 0, 0, kGuard, 0, kGuard, 0},
                              {0, 1, 0, kGuard, 1, -kGuard, 0}, {0, -1, 0, kGuard, 1, kGuard, 0}};
// The last plane keeps w away from 0 for projections without a near plane.
const Plane kViewPlanes[] = {{1, 0, 0, 1, 0, -1, 0}, {-1, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 1, -1, 0},
                             {0, -1, 0, 1, 1, 1, 0},  {0, 0, 1, 0, 2, 0, 0},  {0, 0, -1, 1, 2, 1, 0},
                             {0, 0, 0, 1, -1, 0, -1e-6f}};

// A plane's position in the chosen table is its bit in the outcodes. The scratch vector is
// borrowed and overwritten, so it must not be the polygon being clipped.
class Clipper {
 public:
  Clipper(bool pretransformed, std::vector<ScreenVertex>* scratch)
      : planes_(pretransformed ? kGuardPlanes : kViewPlanes),
        plane_count_(pretransformed ? std::size(kGuardPlanes) : std::size(kViewPlanes)),
        scratch_(*scratch) {}

  uint32_t outcode(const ScreenVertex& v) const {
    uint32_t code = 0;
    for (size_t i = 0; i < plane_count_; ++i) {
      float d = distance(planes_[i], v);
      // Phrased as a negation so that a NaN distance counts as outside. Exactly 0 is inside for
      // planes that fix a coordinate but outside for the w plane, whose fix is -1. inside() has to
      // keep the same rule.
      if (!(d > 0 || (d == 0 && planes_[i].fix >= 0))) code |= 1u << i;
    }
    return code;
  }

  // Clips a convex polygon in place; false when nothing is left.
  bool clip_polygon(std::vector<ScreenVertex>* poly, uint32_t codes) {
    for (size_t i = 0; i < plane_count_ && poly->size() >= 3; ++i) {
      // A plane that no original corner lies beyond can be skipped, because cuts fall between
      // existing corners and the polygon only shrinks.
      if (!(codes & (1u << i))) continue;
      const Plane& p = planes_[i];
      scratch_.clear();
      size_t n = poly->size();
      for (size_t k = 0; k < n; ++k) {
        const ScreenVertex& s = (*poly)[(k + n - 1) % n];
        const ScreenVertex& e = (*poly)[k];
        float ds = distance(p, s);
        float de = distance(p, e);
        bool s_in = inside(p, ds);
        bool e_in = inside(p, de);
        // The entry cut goes in before e itself, or the outline would lose its order.
        if (e_in) {
          if (!s_in) scratch_.push_back(intersect(p, s, e, ds, de));
          scratch_.push_back(e);
        } else if (s_in) {
          scratch_.push_back(intersect(p, s, e, ds, de));
        }
      }
      poly->swap(scratch_);
    }
    return poly->size() >= 3;
  }

  // Narrows the range t0 to t1 along the original segment and moves the ends only after the loop,
  // so the distances refer to the unclipped a and b. On false neither end has changed.
  bool clip_line(ScreenVertex* a, ScreenVertex* b, uint32_t codes) const {
    float t0 = 0, t1 = 1;
    for (size_t i = 0; i < plane_count_; ++i) {
      if (!(codes & (1u << i))) continue;
      float da = distance(planes_[i], *a);
      float db = distance(planes_[i], *b);
      bool a_in = inside(planes_[i], da);
      bool b_in = inside(planes_[i], db);
      if (!a_in && !b_in) return false;
      // With da = -1 and db = 3, t is 0.25 and a moves a quarter of the way. The value is used
      // only for an end found outside.
      float t = da / (da - db);
      if (!a_in) t0 = std::max(t0, t);
      if (!b_in) t1 = std::min(t1, t);
    }
    if (t0 >= t1) return false;
    ScreenVertex na = t0 > 0 ? lerp(*a, *b, t0) : *a;
    ScreenVertex nb = t1 < 1 ? lerp(*a, *b, t1) : *b;
    *a = na;
    *b = nb;
    return true;
  }

 private:
  static bool inside(const Plane& p, float d) { return d > 0 || (d == 0 && p.fix >= 0); }

  const Plane* planes_;
  size_t plane_count_;
  std::vector<ScreenVertex>& scratch_;
};

// Holds the state of one build. source_, codes_ and valid_ run in parallel, one entry per loaded
// vertex; poly_ and the clipper's buffer are separate vectors because clipping swaps them.
class Builder {
 public:
  Builder(const DrawCall& call, const PipelineConfig& config, Geometry* out)
      : call_(call),
        config_(config),
        out_(out),
        clipper_(config.pretransformed, &out->scratch.clipped),
        source_(out->scratch.source),
        codes_(out->scratch.codes),
        valid_(out->scratch.valid),
        poly_(out->scratch.polygon) {}

  void run() {
    out_->vertices.clear();
    out_->indices.clear();
    out_->lines = config_.lines;
    uint32_t needed = vertices_needed(call_.type, call_.primitive_count);
    if (needed == 0 || !call_.vertices || call_.stride == 0) return;
    uint32_t count = call_.vertex_count;
    // Without indices, vertices beyond what the primitives need aren't loaded, and a count of 0
    // means as many as needed. With indices the count is the limit they are checked against, so 0
    // draws nothing.
    if (!call_.indices) count = count == 0 ? needed : std::min(count, needed);
    if (call_.indices && count == 0) return;
    layout_ = decode_fvf(call_.fvf);
    if (!config_.pretransformed) prepare_transforms();
    source_.resize(count);
    codes_.resize(count);
    valid_.resize(count);
    for (uint32_t i = 0; i < count; ++i) load_vertex(i);
    assemble();
  }

 private:
  void prepare_transforms() {
    const DrawState& s = *call_.state;
    world_view_ = multiply(s.world, s.view);
    world_view_proj_ = multiply(world_view_, s.projection);
  }

  void load_vertex(uint32_t i) {
    const uint8_t* p = call_.vertices + static_cast<size_t>(i) * call_.stride;
    ScreenVertex& v = source_[i];
    // The entry may still hold an earlier draw's vertex. The reset also supplies the white diffuse
    // and zero specular used when the format has no such colour.
    v = ScreenVertex();
    if (layout_.diffuse >= 0) set_color(v.diffuse, load_word(p + layout_.diffuse));
    if (layout_.specular >= 0) set_color(v.specular, load_word(p + layout_.specular));
    float in[4] = {load_float(p), load_float(p + 4), load_float(p + 8), 1.0f};
    for (int s = 0; s < config_.stage_count; ++s) {
      const StageConfig& st = config_.stages[s];
      if (!st.samples) continue;
      float coord[4] = {0, 0, 1, 1};
      if (static_cast<int>(st.coord_set) < layout_.tex_count) {
        const uint8_t* t = p + layout_.tex[st.coord_set];
        coord[0] = load_float(t);
        if (layout_.tex_size[st.coord_set] > 1) coord[1] = load_float(t + 4);
      }
      if (st.transform) {
        // Two-component coordinates enter as (u, v, 1, 1): the third row translates.
        float out[4];
        transform_point(call_.state->texture_transform[s], coord, out);
        coord[0] = out[0];
        coord[1] = out[1];
      }
      v.tex[s][0] = coord[0];
      v.tex[s][1] = coord[1];
    }
    if (config_.pretransformed) {
      float rhw = load_float(p + 12);
      v.x = in[0];
      v.y = in[1];
      v.z = in[2];
      v.rhw = rhw;
      // rhw must be positive because homogeneous() divides by it and the guard planes rely on a
      // positive w.
      valid_[i] = std::isfinite(in[0]) && std::isfinite(in[1]) && std::isfinite(in[2]) &&
                  std::isfinite(rhw) && rhw > 0;
      codes_[i] = 0;
      if (valid_[i] && (std::fabs(v.x) > kGuardBand || std::fabs(v.y) > kGuardBand)) {
        codes_[i] = clipper_.outcode(homogeneous(v));
      }
      return;
    }
    float clip[4];
    transform_point(world_view_proj_, in, clip);
    // The factor travels in specular alpha, replacing what the vertex supplied there; 0.75 is
    // stored as 191.25.
    if (config_.fog_source == FogSource::kVertex && config_.fog_mode != fog::kNone) {
      float eye[4];
      transform_point(world_view_, in, eye);
      const DrawState& s = *call_.state;
      float d = s.range_fog_enable ? std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2])
                                   : eye[2];
      float f = fog_factor(config_.fog_mode, d, config_.fog_density, config_.fog_start,
                           config_.fog_end);
      v.specular[3] = 255.0f * std::min(1.0f, std::max(0.0f, f));
    }
    v.x = clip[0];
    v.y = clip[1];
    v.z = clip[2];
    v.rhw = clip[3];
    valid_[i] = std::isfinite(clip[0]) && std::isfinite(clip[1]) && std::isfinite(clip[2]) &&
                std::isfinite(clip[3]);
    codes_[i] = valid_[i] ? clipper_.outcode(v) : 0;
  }

  static void copy_colors(const ScreenVertex& from, ScreenVertex* to) {
    std::memcpy(to->diffuse, from.diffuse, sizeof(from.diffuse));
    std::memcpy(to->specular, from.specular, sizeof(from.specular));
  }

  // Undoes the divide so the clipper can work: x = 100 with rhw = 0.5 becomes x = 200 with w = 2,
  // and to_screen turns it back into 100.
  static ScreenVertex homogeneous(const ScreenVertex& v) {
    ScreenVertex h = v;
    float w = 1.0f / v.rhw;
    h.x = v.x * w;
    h.y = v.y * w;
    h.z = v.z * w;
    h.rhw = w;
    return h;
  }

  // c.rhw holds w, which is above zero by now thanks to the last view plane or the rhw check at
  // loading. For pre-transformed vertices this only reverses homogeneous().
  ScreenVertex to_screen(const ScreenVertex& c) const {
    ScreenVertex s = c;
    float rhw = 1.0f / c.rhw;
    if (config_.pretransformed) {
      s.x = c.x * rhw;
      s.y = c.y * rhw;
      s.z = c.z * rhw;
      s.rhw = rhw;
      return s;
    }
    const Viewport& vp = call_.state->viewport;
    // A viewport of zero width or height falls back to the whole target on that axis, and its
    // offset is ignored.
    float w = vp.width ? static_cast<float>(vp.width) : static_cast<float>(call_.target.width);
    float h = vp.height ? static_cast<float>(vp.height) : static_cast<float>(call_.target.height);
    float vx = vp.width ? static_cast<float>(vp.x) : 0.0f;
    float vy = vp.height ? static_cast<float>(vp.y) : 0.0f;
    // With a width of 640 and no offset, x / w = 0 lands on 320. y is flipped because pixel rows
    // count downward.
    s.x = vx + (1.0f + c.x * rhw) * w * 0.5f;
    s.y = vy + (1.0f - c.y * rhw) * h * 0.5f;
    s.z = vp.min_z + c.z * rhw * (vp.max_z - vp.min_z);
    s.rhw = rhw;
    return s;
  }

  void assemble() {
    // Resolves position k of the draw to a loaded vertex. An index past the loaded range or an
    // invalid vertex fails, which drops that primitive and lets the rest go on.
    auto index = [&](uint32_t k, uint32_t* out) -> bool {
      uint32_t idx = k;
      if (call_.indices) {
        idx = call_.indices_32bit ? static_cast<const uint32_t*>(call_.indices)[k]
                                  : static_cast<const uint16_t*>(call_.indices)[k];
      }
      if (idx >= source_.size() || !valid_[idx]) return false;
      *out = idx;
      return true;
    };
    uint32_t n = call_.primitive_count;
    switch (call_.type) {
      case PrimitiveType::kLineList:
      case PrimitiveType::kLineStrip:
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t k = call_.type == PrimitiveType::kLineList ? 2 * i : i;
          uint32_t a, b;
          if (index(k, &a) && index(k + 1, &b)) emit_line(source_[a], source_[b], codes_[a] | codes_[b], codes_[a] & codes_[b]);
        }
        break;
      case PrimitiveType::kTriangleList:
      case PrimitiveType::kTriangleStrip:
      case PrimitiveType::kTriangleFan:
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t k0, k1, k2;
          if (call_.type == PrimitiveType::kTriangleList) {
            k0 = 3 * i, k1 = 3 * i + 1, k2 = 3 * i + 2;
          } else if (call_.type == PrimitiveType::kTriangleStrip) {
            // Odd triangles swap their first two corners so every triangle keeps the winding.
            k0 = (i & 1) ? i + 1 : i, k1 = (i & 1) ? i : i + 1, k2 = i + 2;
          } else {
            // Rotated so the flat-shading corner is the triangle's first new vertex.
            k0 = i + 1, k1 = i + 2, k2 = 0;
          }
          uint32_t a, b, c;
          if (index(k0, &a) && index(k1, &b) && index(k2, &c)) emit_triangle(a, b, c);
        }
        break;
      default:
        break;
    }
  }

  uint32_t push(const ScreenVertex& v) {
    out_->vertices.push_back(v);
    return static_cast<uint32_t>(out_->vertices.size() - 1);
  }

  // Takes copies because it clips and projects them in place. A bit in all_codes means both ends
  // lie beyond one plane, so nothing is visible; a bit in any_codes names a plane that has to cut.
  void emit_line(ScreenVertex a, ScreenVertex b, uint32_t any_codes, uint32_t all_codes) {
    if (all_codes) return;
    if (any_codes) {
      if (config_.pretransformed) {
        a = homogeneous(a);
        b = homogeneous(b);
      }
      if (!clipper_.clip_line(&a, &b, any_codes)) return;
      a = to_screen(a);
      b = to_screen(b);
    } else if (!config_.pretransformed) {
      a = to_screen(a);
      b = to_screen(b);
    }
    out_->indices.push_back(push(a));
    out_->indices.push_back(push(b));
  }

  void emit_triangle(uint32_t ia, uint32_t ib, uint32_t ic) {
    uint32_t all = codes_[ia] & codes_[ib] & codes_[ic];
    uint32_t any = codes_[ia] | codes_[ib] | codes_[ic];
    if (all) return;
    poly_.clear();
    if (any == 0) {
      for (uint32_t i : {ia, ib, ic}) poly_.push_back(config_.pretransformed ? source_[i] : to_screen(source_[i]));
    } else {
      for (uint32_t i : {ia, ib, ic}) {
        poly_.push_back(config_.pretransformed ? homogeneous(source_[i]) : source_[i]);
      }
      if (!clipper_.clip_polygon(&poly_, any)) return;
      for (ScreenVertex& v : poly_) v = to_screen(v);
      // The clipped polygon can begin at a cut with blended colours instead of the original first
      // corner, so that corner's colours are written to each vertex.
      if (config_.flat_shading) {
        for (ScreenVertex& v : poly_) copy_colors(source_[ia], &v);
      }
    }
    if (config_.lines) {
      emit_wireframe(ia, ib, ic);
      return;
    }
    // The polygon is convex, so a fan from its first vertex covers it: five vertices give the
    // triangles 0 1 2, 0 2 3 and 0 3 4.
    uint32_t first = push(poly_[0]);
    uint32_t prev = push(poly_[1]);
    for (size_t k = 2; k < poly_.size(); ++k) {
      uint32_t cur = push(poly_[k]);
      out_->indices.push_back(first);
      out_->indices.push_back(prev);
      out_->indices.push_back(cur);
      prev = cur;
    }
  }

  // The triangle's own three edges, when its clipped outline survives culling.
  void emit_wireframe(uint32_t ia, uint32_t ib, uint32_t ic) {
    int64_t area = 0;
    // The fan's signed areas add up to that of the whole clipped outline, so a single thin piece
    // doesn't decide the culling.
    for (size_t k = 2; k < poly_.size(); ++k) area += snapped_area(poly_[0], poly_[k - 1], poly_[k]);
    if (area == 0 || is_culled(area, config_.cull_mode)) return;
    const uint32_t corner[3] = {ia, ib, ic};
    for (int e = 0; e < 3; ++e) {
      uint32_t a = corner[e];
      uint32_t b = corner[(e + 1) % 3];
      // Each edge starts again from the loaded vertices because emit_line clips and projects by
      // itself. Drawing poly_ instead would add lines along the clip planes.
      ScreenVertex va = source_[a];
      ScreenVertex vb = source_[b];
      if (config_.flat_shading) {
        copy_colors(source_[ia], &va);
        copy_colors(source_[ia], &vb);
      }
      emit_line(va, vb, codes_[a] | codes_[b], codes_[a] & codes_[b]);
    }
  }

  const DrawCall& call_;
  const PipelineConfig& config_;
  Geometry* out_;
  Clipper clipper_;
  Layout layout_;
  Matrix world_view_;
  Matrix world_view_proj_;
  std::vector<ScreenVertex>& source_;
  std::vector<uint32_t>& codes_;
  std::vector<uint8_t>& valid_;
  std::vector<ScreenVertex>& poly_;
};

}  // namespace

// Strips and fans share corners, so 5 triangles need 7 vertices in a fan but 15 in a list.
uint32_t vertices_needed(PrimitiveType type, uint32_t n) {
  switch (type) {
    case PrimitiveType::kLineList:
      return 2 * n;
    case PrimitiveType::kLineStrip:
      return n + 1;
    case PrimitiveType::kTriangleList:
      return 3 * n;
    case PrimitiveType::kTriangleStrip:
    case PrimitiveType::kTriangleFan:
      return n + 2;
    default:
      return 0;
  }
}

// floor makes halves round up for negative values too, where a plain cast would go toward zero.
// 10.3 scales to 2636.8 and becomes 2637.
int64_t snap(float v) { return static_cast<int64_t>(std::floor(static_cast<double>(v) * 256.0 + 0.5)); }

// Corners (0, 0), (1, 0), (0, 1) give 256 * 256 = 65536; swapping two corners flips the sign.
int64_t snapped_area(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  int64_t ax = snap(a.x), ay = snap(a.y);
  int64_t bx = snap(b.x), by = snap(b.y);
  int64_t cx = snap(c.x), cy = snap(c.y);
  return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

// An area of 0 is never culled here, so a caller that wants no degenerate triangles has to test
// for it, as emit_wireframe does.
bool is_culled(int64_t area, uint32_t cull_mode) {
  if (cull_mode == cull::kCcw) return area < 0;
  if (cull_mode == cull::kCw) return area > 0;
  return false;
}

void build_geometry(const DrawCall& call, const PipelineConfig& config, Geometry* out) {
  Builder(call, config, out).run();
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
