#include "platform/d3d9/raster/soft/fast_spans.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/raster/soft/color_math.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

enum class Blend { kOff, kSrcAlpha, kPremultiplied, kAdditive };

bool is_diffuse_arg(uint32_t arg) {
  // At stage 0 CURRENT is the diffuse colour.
  return arg == ta::kDiffuse || arg == ta::kCurrent;
}

bool modulates_texture(uint32_t op, uint32_t a1, uint32_t a2) {
  return op == top::kModulate && ((a1 == ta::kTexture && is_diffuse_arg(a2)) ||
                                  (a2 == ta::kTexture && is_diffuse_arg(a1)));
}

template <bool kTex, Blend kBlend, bool kTest, bool kGouraud>
bool span(const PipelineConfig& config, const Interpolants& in, int y, int x0, int x1) {
  const int n = x1 - x0;
  const TextureView& tex = config.stages[0].texture;
  int64_t s = 0, t = 0, ds = 0, dt = 0;
  if (kTex) {
    ds = in.tex_step[0][0];
    dt = in.tex_step[0][1];
    const int64_t half = int64_t(1) << 23;
    s = tex_at(tex_row_start(in, in.tex[0][0], y), ds, x0, in.column0) + half;
    t = tex_at(tex_row_start(in, in.tex[0][1], y), dt, x0, in.column0) + half;
    // Texel indices move monotonically along the span: both ends inside means all inside.
    int64_t s_last = tex_at(s, ds, x0 + n - 1, x0), t_last = tex_at(t, dt, x0 + n - 1, x0);
    if ((s >> 32) < 0 || (s >> 32) >= tex.width || (s_last >> 32) < 0 || (s_last >> 32) >= tex.width ||
        (t >> 32) < 0 || (t >> 32) >= tex.height || (t_last >> 32) < 0 ||
        (t_last >> 32) >= tex.height) {
      return false;
    }
  }
  int32_t c[4] = {}, dc[4] = {};
  uint32_t flat = in.diffuse_argb;
  if (kGouraud) {
    for (int k = 0; k < 4; ++k) {
      dc[k] = in.diffuse_step[k];
      c[k] = color_at(color_row_start(in, in.diffuse[k], y), dc[k], x0, in.column0);
    }
  }
  const uint32_t texel_or = tex.format == fmt::kX8R8G8B8 ? 0xFF000000u : 0u;
  const uint32_t target_or = config.target.format == fmt::kX8R8G8B8 ? 0xFF000000u : 0u;
  const uint32_t ref = config.alpha_ref;
  uint8_t* row = config.target.bits + static_cast<int64_t>(y) * config.target.pitch + 4 * int64_t(x0);

  for (int i = 0; i < n; ++i) {
    uint32_t d = flat;
    if (kGouraud) {
      d = (color_from_fixed(c[3]) << 24) | (color_from_fixed(c[0]) << 16) |
          (color_from_fixed(c[1]) << 8) | color_from_fixed(c[2]);
      for (int k = 0; k < 4; ++k) c[k] = static_cast<int32_t>(static_cast<uint32_t>(c[k]) + static_cast<uint32_t>(dc[k]));
    }
    uint32_t src = d;
    if (kTex) {
      const uint8_t* trow = tex.bits + (t >> 32) * tex.pitch;
      uint32_t texel;
      std::memcpy(&texel, trow + 4 * (s >> 32), 4);
      texel |= texel_or;
      s += ds;
      t += dt;
      src = (mul255(texel >> 24, d >> 24) << 24) | (mul255((texel >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
            (mul255((texel >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | mul255(texel & 0xFF, d & 0xFF);
    }
    uint8_t* px = row + 4 * i;
    const uint32_t sa = src >> 24;
    if (kTest && sa <= ref) continue;
    if (kBlend != Blend::kOff) {
      uint32_t dst;
      std::memcpy(&dst, px, 4);
      dst |= target_or;
      uint32_t da = dst >> 24;
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (src >> shift) & 0xFF, dcol = (dst >> shift) & 0xFF;
        uint32_t v;
        if (kBlend == Blend::kSrcAlpha) v = div255(sc * sa + dcol * (255 - sa) + 127);
        else if (kBlend == Blend::kPremultiplied) v = std::min(255u, (sc * 255 + dcol * (255 - sa) + 127) / 255);
        else v = std::min(255u, (sc * sa + dcol * 255 + 127) / 255);
        out |= v << shift;
      }
      uint32_t a;
      if (kBlend == Blend::kSrcAlpha) a = div255(sa * sa + da * (255 - sa) + 127);
      else if (kBlend == Blend::kPremultiplied) a = std::min(255u, (sa * 255 + da * (255 - sa) + 127) / 255);
      else a = std::min(255u, (sa * sa + da * 255 + 127) / 255);
      src = out | (a << 24);
    }
    src |= target_or;
    std::memcpy(px, &src, 4);
  }
  return true;
}

template <bool kTex, Blend kBlend, bool kTest>
FastSpans pick_shading() {
  return FastSpans{&span<kTex, kBlend, kTest, false>, &span<kTex, kBlend, kTest, true>};
}

template <bool kTex, Blend kBlend>
FastSpans pick_test(bool test) {
  return test ? pick_shading<kTex, kBlend, true>() : pick_shading<kTex, kBlend, false>();
}

template <bool kTex>
FastSpans pick_blend(Blend blend, bool test) {
  switch (blend) {
    case Blend::kSrcAlpha:
      return pick_test<kTex, Blend::kSrcAlpha>(test);
    case Blend::kPremultiplied:
      return pick_test<kTex, Blend::kPremultiplied>(test);
    case Blend::kAdditive:
      return pick_test<kTex, Blend::kAdditive>(test);
    default:
      return pick_test<kTex, Blend::kOff>(test);
  }
}

bool blend_kind(const PipelineConfig& c, Blend* out) {
  if (!c.blend) {
    *out = Blend::kOff;
    return true;
  }
  if (c.blend_op != blendop::kAdd || c.blend_op_alpha != blendop::kAdd ||
      c.src_blend_alpha != c.src_blend || c.dest_blend_alpha != c.dest_blend) {
    return false;
  }
  if (c.src_blend == blend::kSrcAlpha && c.dest_blend == blend::kInvSrcAlpha) *out = Blend::kSrcAlpha;
  else if (c.src_blend == blend::kOne && c.dest_blend == blend::kInvSrcAlpha) *out = Blend::kPremultiplied;
  else if (c.src_blend == blend::kSrcAlpha && c.dest_blend == blend::kOne) *out = Blend::kAdditive;
  else return false;
  return true;
}

}  // namespace

FastSpans select_fast_spans(const PipelineConfig& c) {
  if (c.lines || c.fog_source != FogSource::kNone || c.specular_add) return {};
  if (c.target.format != fmt::kA8R8G8B8 && c.target.format != fmt::kX8R8G8B8) return {};
  if (c.write_mask != 0xFFFFFFFFu) return {};
  if (c.stage_count > 1) return {};
  bool textured = false;
  if (c.stage_count == 1) {
    const StageConfig& st = c.stages[0];
    if (!modulates_texture(st.color_op, st.color_arg1, st.color_arg2) ||
        !modulates_texture(st.alpha_op, st.alpha_arg1, st.alpha_arg2)) {
      return {};
    }
    textured = st.samples;
    if (textured && st.texture.format != fmt::kA8R8G8B8 && st.texture.format != fmt::kX8R8G8B8) {
      return {};
    }
  }
  bool test = false;
  if (c.alpha_test) {
    if (c.alpha_func == cmp::kAlways) test = false;
    else if (c.alpha_func == cmp::kGreater) test = true;
    else return {};
  }
  Blend blend;
  if (!blend_kind(c, &blend)) return {};
  return textured ? pick_blend<true>(blend, test) : pick_blend<false>(blend, test);
}

bool fast_span_fits(const PipelineConfig& c, const Interpolants& in) {
  if (in.perspective) return false;
  if (c.stage_count == 1 && c.stages[0].samples && in.filter[0] != filter::kPoint) return false;
  return true;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
