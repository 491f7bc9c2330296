/*
 * Fills a PipelineConfig from one draw call: it resets the config, then settles the general flags,
 * texture stages, fog, alpha test, blend, write mask, target and clip rectangle in turn. Values
 * that cannot be honoured pass through the checked_ helpers, which report them and return a usable
 * substitute, so the result stays consistent outside strict mode. Those helpers share a Validator
 * that writes the refused flag and the reason straight into the caller's objects. A refusal does
 * not stop the work, so a caller has to look at refused before drawing. The position format is
 * settled before the stages, because build_stages depends on it.
 */
#include "platform/d3d9/raster/soft/pipeline.h"

#include <algorithm>
#include <string>

#include "platform/d3d9/raster/soft/diagnostics.h"
#include "platform/d3d9/raster/soft/pixel_formats.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Holds borrowed pointers to the config and the reason text; both must outlive it.
class Validator {
 public:
  Validator(PipelineConfig* config, std::string* refusal) : config_(config), refusal_(refusal) {}

  // Logged once; strict mode refuses the draw, otherwise it is drawn without the feature.
  void unsupported(const std::string& what) {
    report_unsupported(what);
    if (strict_mode()) refuse(what);
  }
  // Nothing sensible can be drawn.
  void refuse(const std::string& what) {
    // The first reason wins: the text is written while refused is still false, so the test has to
    // come before the flag is set. In strict mode unsupported has often stored the same reason
    // already, and a following refuse changes nothing.
    if (!config_->refused) *refusal_ = what + " is not implemented";
    config_->refused = true;
  }

 private:
  PipelineConfig* config_;
  std::string* refusal_;
};

// An operation listed here reaches the StageConfig unchanged; one that is not is replaced by
// checked_op.
bool op_implemented(uint32_t op) {
  switch (op) {
    case top::kDisable:
    case top::kSelectArg1:
    case top::kSelectArg2:
    case top::kModulate:
    case top::kModulate2x:
    case top::kModulate4x:
    case top::kAdd:
    case top::kAddSigned:
    case top::kAddSigned2x:
    case top::kSubtract:
    case top::kBlendDiffuseAlpha:
    case top::kBlendTextureAlpha:
    case top::kBlendFactorAlpha:
    case top::kBlendCurrentAlpha:
      return true;
    default:
      return false;
  }
}

// Everything but the opposite select counts as reading an argument, even kDisable, which is why
// build_stages tests the alpha operation for kDisable before asking.
bool reads_arg1(uint32_t op) { return op != top::kSelectArg2; }
bool reads_arg2(uint32_t op) { return op != top::kSelectArg1; }

// An unknown operation turns into passing the first argument through.
uint32_t checked_op(uint32_t op, const char* kind, int stage, Validator* v) {
  if (op_implemented(op)) return op;
  v->unsupported(std::string(kind) + " operation " + std::to_string(op) + " on stage " +
                 std::to_string(stage));
  return top::kSelectArg1;
}

// The low bits name the source; bits 4 and 5, the complement and alpha-replicate modifiers in
// Direct3D, are kept with it. For example 0x12 comes back unchanged, while 0x42 has a bit above
// 0x3F and becomes CURRENT.
uint32_t checked_arg(uint32_t arg, Validator* v) {
  uint32_t source = arg & ta::kSelectMask;
  if (source <= ta::kSpecular && (arg & ~0x3Fu) == 0) return arg;
  v->unsupported("texture argument " + std::to_string(arg));
  return ta::kCurrent;
}

// An unsupported 0 becomes kZero, which drops that side of the blend; other unsupported values
// become kOne, which keeps it at full weight.
uint32_t checked_blend(uint32_t factor, Validator* v) {
  if (factor >= blend::kZero && factor <= blend::kSrcAlphaSat) return factor;
  v->unsupported("blend factor " + std::to_string(factor));
  return factor == 0 ? blend::kZero : blend::kOne;
}

uint32_t checked_blend_op(uint32_t op, Validator* v) {
  if (op >= blendop::kAdd && op <= blendop::kMax) return op;
  v->unsupported("blend operation " + std::to_string(op));
  return blendop::kAdd;
}

// Leaves just kPoint or kLinear for later code. kNone quietly means kPoint, while any other filter
// is reported and becomes kLinear.
uint32_t checked_filter(uint32_t f, Validator* v) {
  if (f == filter::kNone) return filter::kPoint;
  if (f == filter::kPoint || f == filter::kLinear) return f;
  v->unsupported("texture filter " + std::to_string(f));
  return filter::kLinear;
}

uint32_t checked_address(uint32_t a, Validator* v) {
  if (a >= address::kWrap && a <= address::kBorder) return a;
  v->unsupported("texture address mode " + std::to_string(a));
  return address::kClamp;
}

// Collapses an empty result to zero size instead of letting it go negative: columns 0 to 640 cut
// with 700 to 800 give left 700 and right 640, and right is then raised to 700.
void intersect(Rect* r, int left, int top, int right, int bottom) {
  r->left = std::max(r->left, left);
  r->top = std::max(r->top, top);
  r->right = std::min(r->right, right);
  r->bottom = std::min(r->bottom, bottom);
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

void build_stages(const DrawCall& call, PipelineConfig* out, Validator* v) {
  const DrawState& s = *call.state;
  out->stage_count = 0;
  for (int i = 0; i < kStages; ++i) {
    const StageState& st = s.stages[i];
    // The first disabled colour operation ends the chain, so later stages keep their defaults and
    // are not checked or reported.
    if (st.color_op == top::kDisable) break;
    StageConfig& sc = out->stages[i];
    // Both arguments are checked whatever the operation reads, so an unsupported value in an
    // unread argument is reported too.
    sc.color_op = checked_op(st.color_op, "colour", i, v);
    sc.color_arg1 = checked_arg(st.color_arg1, v);
    sc.color_arg2 = checked_arg(st.color_arg2, v);
    sc.alpha_op = st.alpha_op == top::kDisable ? top::kDisable : checked_op(st.alpha_op, "alpha", i, v);
    sc.alpha_arg1 = checked_arg(st.alpha_arg1, v);
    sc.alpha_arg2 = checked_arg(st.alpha_arg2, v);
    if (st.result_arg != ta::kCurrent) v->unsupported("a stage result other than CURRENT");

    // Works on the checked values, so a substituted operation or argument decides whether the
    // texture is needed. kBlendTextureAlpha needs it even when neither argument names it.
    bool reads_texture =
        (reads_arg1(sc.color_op) && arg_source(sc.color_arg1) == ta::kTexture) ||
        (reads_arg2(sc.color_op) && arg_source(sc.color_arg2) == ta::kTexture) ||
        sc.color_op == top::kBlendTextureAlpha;
    if (sc.alpha_op != top::kDisable) {
      reads_texture = reads_texture ||
                      (reads_arg1(sc.alpha_op) && arg_source(sc.alpha_arg1) == ta::kTexture) ||
                      (reads_arg2(sc.alpha_op) && arg_source(sc.alpha_arg2) == ta::kTexture) ||
                      sc.alpha_op == top::kBlendTextureAlpha;
    }
    const TextureView& tex = call.textures[i];
    // With nothing bound, samples is false and the format test below is skipped, so an empty slot
    // is not reported as a bad format.
    sc.samples = reads_texture && tex.bound();
    if (sc.samples && (!is_texture_format(tex.format) || tex.width <= 0 || tex.height <= 0)) {
      v->unsupported("texture format " + std::to_string(tex.format));
      sc.samples = false;
    }
    if (sc.samples) {
      sc.texture = tex;
      const SamplerState& sm = s.samplers[i];
      sc.sampler.address_u = checked_address(sm.address_u, v);
      sc.sampler.address_v = checked_address(sm.address_v, v);
      sc.sampler.border_color = sm.border_color;
      sc.sampler.mag_filter = checked_filter(sm.mag_filter, v);
      sc.sampler.min_filter = checked_filter(sm.min_filter, v);
      sc.sampler.mip_filter = sm.mip_filter;
      // The low 16 bits are the coordinate set and anything above them asks for generated
      // coordinates. 0x10001 is reported and then uses set 1; a set above 7 falls back to 0.
      if (st.tex_coord_index > 0xFFFF) v->unsupported("generated texture coordinates");
      sc.coord_set = st.tex_coord_index & 0xFFFF;
      if (sc.coord_set > 7) sc.coord_set = 0;
      uint32_t flags = st.transform_flags;
      if (flags & ttff::kProjected) v->unsupported("projected texture coordinates");
      // The mask leaves the projected flag out, so that flag alone does not switch the transform
      // on. Reads out->pretransformed, which build_pipeline must have set by now.
      sc.transform = !out->pretransformed && (flags & 0xFF) != ttff::kDisable;
    }
    out->stage_count = i + 1;
  }
}

// Table fog takes precedence over vertex fog. An unsupported mode returns with the source still
// kNone, so the draw goes on without fog although the colour and range are already copied.
void build_fog(const DrawCall& call, PipelineConfig* out, Validator* v) {
  const DrawState& s = *call.state;
  out->fog_source = FogSource::kNone;
  if (!s.fog_enable) return;
  out->fog_color = s.fog_color;
  out->fog_density = s.fog_density;
  out->fog_start = s.fog_start;
  out->fog_end = s.fog_end;
  if (s.fog_table_mode != fog::kNone) {
    if (s.fog_table_mode > fog::kLinear) {
      v->unsupported("fog table mode " + std::to_string(s.fog_table_mode));
      return;
    }
    out->fog_mode = s.fog_table_mode;
    // Eye depth only with a projection whose fourth column is (0, 0, 1, 0)-like.
    out->fog_source = s.projection.m[2][3] == 1.0f ? FogSource::kTableW : FogSource::kTableZ;
    return;
  }
  // A vertex mode of kNone passes as well and still selects kVertex, with fog_mode left at kNone.
  if (s.fog_vertex_mode > fog::kLinear) {
    v->unsupported("fog vertex mode " + std::to_string(s.fog_vertex_mode));
    return;
  }
  out->fog_mode = s.fog_vertex_mode;
  out->fog_source = FogSource::kVertex;
}

}  // namespace

void build_pipeline(const DrawCall& call, PipelineConfig* out, std::string* refusal) {
  *out = PipelineConfig();
  // Created after the reset, which would otherwise clear a refusal already recorded.
  Validator v(out, refusal);
  const DrawState& s = *call.state;
  out->pretransformed = (call.fvf & fvf::kPositionMask) == fvf::kXyzRhw;
  // Calls both methods because unsupported alone refuses only in strict mode, and without a known
  // position layout nothing can be drawn in either mode. Point lists and bad targets below follow
  // the same pattern.
  if (!out->pretransformed && (call.fvf & fvf::kPositionMask) != fvf::kXyz) {
    v.unsupported("vertex position format " + std::to_string(call.fvf & fvf::kPositionMask));
    v.refuse("vertex position format " + std::to_string(call.fvf & fvf::kPositionMask));
  }
  if (!out->pretransformed && s.lighting) v.unsupported("lighting");
  if (call.type == PrimitiveType::kPointList) {
    v.unsupported("drawing point lists");
    v.refuse("drawing point lists");
  }
  // Point fill has no effect on out->lines, so triangles are then handled as in solid fill.
  if (s.fill_mode == fill::kPoint) v.unsupported("point fill mode");
  if (s.depth_test) v.unsupported("the depth test");
  if (s.stencil_test) v.unsupported("the stencil test");
  if (s.coordinate_wrap) v.unsupported("texture coordinate wrapping (D3DRS_WRAPn)");
  out->lines = call.type == PrimitiveType::kLineList || call.type == PrimitiveType::kLineStrip ||
               s.fill_mode == fill::kWireframe;
  out->cull_mode = s.cull_mode;
  out->flat_shading = s.shade_mode == shade::kFlat;
  out->texture_factor = s.texture_factor;
  out->specular_add = s.specular_enable;

  build_stages(call, out, &v);
  build_fog(call, out, &v);

  out->alpha_test = s.alpha_test_enable;
  out->alpha_func = s.alpha_func;
  // Only the low 8 bits count: a reference of 0x180 compares as 0x80.
  out->alpha_ref = s.alpha_ref & 0xFF;
  if (out->alpha_test && (s.alpha_func < cmp::kNever || s.alpha_func > cmp::kAlways)) {
    v.unsupported("alpha function " + std::to_string(s.alpha_func));
    // kAlways lets every pixel through, as if the test were off.
    out->alpha_func = cmp::kAlways;
  }

  out->blend = s.alpha_blend_enable;
  // With blending off, the factors and operations stay 0 and must not be read as valid values.
  if (out->blend) {
    out->src_blend = checked_blend(s.src_blend, &v);
    out->dest_blend = checked_blend(s.dest_blend, &v);
    out->blend_op = checked_blend_op(s.blend_op, &v);
    if (s.separate_alpha_blend_enable) {
      out->src_blend_alpha = checked_blend(s.src_blend_alpha, &v);
      out->dest_blend_alpha = checked_blend(s.dest_blend_alpha, &v);
      out->blend_op_alpha = checked_blend_op(s.blend_op_alpha, &v);
    } else {
      // Copying the colour settings lets later code use the alpha trio without asking whether
      // separate alpha blending was on.
      out->src_blend_alpha = out->src_blend;
      out->dest_blend_alpha = out->dest_blend;
      out->blend_op_alpha = out->blend_op;
    }
  }
  // The state's bits run red, green, blue, alpha from the lowest, while the mask follows the ARGB
  // word. A value of 9, red and alpha, gives 0xFFFF0000.
  uint32_t cw = s.color_write_enable;
  out->write_mask = ((cw & 1) ? 0x00FF0000u : 0) | ((cw & 2) ? 0x0000FF00u : 0) |
                    ((cw & 4) ? 0x000000FFu : 0) | ((cw & 8) ? 0xFF000000u : 0);

  out->target = call.target;
  if (!call.target.bits || !is_target_format(call.target.format)) {
    v.unsupported("render target format " + std::to_string(call.target.format));
    v.refuse("render target format " + std::to_string(call.target.format));
  }
  Rect clip{0, 0, call.target.width, call.target.height};
  const Viewport& vp = s.viewport;
  // A viewport with a zero side is ignored, leaving the whole target as the clip rectangle.
  if (vp.width > 0 && vp.height > 0) {
    // The far edges are summed in 64 bits so that a huge width cannot wrap round, then capped at 1
    // << 30 to fit an int. With x 16 and width 0xFFFFFFFF the right edge becomes 1 << 30, and the
    // target's width then limits it.
    intersect(&clip, static_cast<int>(vp.x), static_cast<int>(vp.y),
              static_cast<int>(std::min<uint64_t>(uint64_t(vp.x) + vp.width, 1u << 30)),
              static_cast<int>(std::min<uint64_t>(uint64_t(vp.y) + vp.height, 1u << 30)));
  }
  if (s.scissor_test_enable) {
    intersect(&clip, s.scissor.left, s.scissor.top, s.scissor.right, s.scissor.bottom);
  }
  out->clip = clip;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
