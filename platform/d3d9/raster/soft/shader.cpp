/*
 * Computes the final value of each pixel in a span and writes it to the target. The span's
 * attributes are interpolated first into the caller's scratch; each pixel then runs through
 * texture sampling, the stage cascade, alpha test, specular, fog, blend and write mask, in that
 * order. Colours travel between the steps as packed 32-bit values with alpha in the top byte, and
 * the helpers work on 8-bit channels in integers, table fog's factor excepted. Nothing is kept
 * between pixels except the target itself.
 */
#include "platform/d3d9/raster/soft/shader.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/raster/soft/color_math.h"
#include "platform/d3d9/raster/soft/pixel_formats.h"
#include "platform/d3d9/raster/soft/sampler.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// What a stage's arguments can select from. Only `texture` and `current` change from stage to
// stage.
struct StageInputs {
  uint32_t diffuse, specular, current, texture, factor;
};

uint32_t select_arg(uint32_t arg, const StageInputs& in) {
  uint32_t v;
  switch (arg & ta::kSelectMask) {
    case ta::kDiffuse:
      v = in.diffuse;
      break;
    case ta::kTexture:
      v = in.texture;
      break;
    case ta::kTFactor:
      v = in.factor;
      break;
    case ta::kSpecular:
      v = in.specular;
      break;
    default:
      v = in.current;
      break;
  }
  // Replication comes before the complement, so both flags together give inverted alpha in all
  // four channels: alpha 0x40 becomes 0x40404040, then 0xBFBFBFBF.
  if (arg & ta::kAlphaReplicate) v = (v >> 24) * 0x01010101u;
  if (arg & ta::kComplement) v = ~v;
  return v;
}

// For ops that are not alpha blends the result is ignored by channel_op, so the default may serve
// them too.
uint32_t blend_alpha_source(uint32_t op, const StageInputs& in) {
  switch (op) {
    case top::kBlendDiffuseAlpha:
      return in.diffuse >> 24;
    case top::kBlendTextureAlpha:
      return in.texture >> 24;
    case top::kBlendFactorAlpha:
      return in.factor >> 24;
    default:
      return in.current >> 24;
  }
}

uint32_t channel_op(uint32_t op, uint32_t a, uint32_t b, uint32_t alpha) {
  switch (op) {
    case top::kSelectArg1:
      return a;
    case top::kSelectArg2:
      return b;
    case top::kModulate:
      return mul255(a, b);
    case top::kModulate2x:
      // The doubling happens before the division, so rounding occurs once: 100 and 200 give 40127
      // / 255 = 157.
      return std::min(255u, (2 * a * b + 127) / 255);
    case top::kModulate4x:
      return std::min(255u, (4 * a * b + 127) / 255);
    case top::kAdd:
      return std::min(255u, a + b);
    case top::kAddSigned:
      // The sum goes to int before the bias is taken off, since it can be below 128 and would wrap
      // as unsigned.
      return clamp255(static_cast<int>(a + b) - 128);
    case top::kAddSigned2x:
      return clamp255(2 * (static_cast<int>(a + b) - 128));
    case top::kSubtract:
      return a > b ? a - b : 0;
    default:  // the four alpha blends
      return (a * alpha + b * (255 - alpha) + 127) / 255;
  }
}

// Applies op to the channels selected by `mask` (0x00FFFFFF colour, 0xFF000000 alpha).
uint32_t stage_op(uint32_t op, uint32_t arg1, uint32_t arg2, const StageInputs& in, uint32_t mask) {
  uint32_t a = select_arg(arg1, in), b = select_arg(arg2, in);
  uint32_t alpha = blend_alpha_source(op, in);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Colour and alpha have separate ops and arguments; skipped channels stay zero so the caller
    // can OR the two results.
    if (!((mask >> shift) & 0xFF)) continue;
    out |= channel_op(op, (a >> shift) & 0xFF, (b >> shift) & 0xFF, alpha) << shift;
  }
  return out;
}

// Factors are on a 0..255 scale, where 255 stands for one. `s` and `d` are the values of the
// channel being blended, and `alpha_channel` matters only to the saturating factor. An unlisted
// factor counts as one.
uint32_t factor_value(uint32_t factor, uint32_t s, uint32_t d, uint32_t src_alpha,
                      uint32_t dst_alpha, bool alpha_channel) {
  switch (factor) {
    case blend::kZero:
      return 0;
    case blend::kOne:
      return 255;
    case blend::kSrcColor:
      return s;
    case blend::kInvSrcColor:
      return 255 - s;
    case blend::kSrcAlpha:
      return src_alpha;
    case blend::kInvSrcAlpha:
      return 255 - src_alpha;
    case blend::kDestAlpha:
      return dst_alpha;
    case blend::kInvDestAlpha:
      return 255 - dst_alpha;
    case blend::kDestColor:
      return d;
    case blend::kInvDestColor:
      return 255 - d;
    case blend::kSrcAlphaSat:
      return alpha_channel ? 255 : std::min(src_alpha, 255 - dst_alpha);
    default:
      return 255;
  }
}

uint32_t blend_channel(uint32_t op, uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
  switch (op) {
    case blendop::kSubtract:
      // The products are compared first because the unsigned difference would wrap; a negative
      // result becomes 0.
      return s * fs > d * fd ? (s * fs - d * fd + 127) / 255 : 0;
    case blendop::kRevSubtract:
      return d * fd > s * fs ? (d * fd - s * fs + 127) / 255 : 0;
    case blendop::kMin:
      // Minimum and maximum ignore the blend factors.
      return std::min(s, d);
    case blendop::kMax:
      return std::max(s, d);
    default:
      // With s 200 at 128 and d 100 at 127 this is (25600 + 12700 + 127) / 255 = 150.
      return std::min(255u, (s * fs + d * fd + 127) / 255);
  }
}

}  // namespace

uint32_t combine_stages(const PipelineConfig& config, uint32_t diffuse, uint32_t specular,
                        const uint32_t* texels) {
  // `current` starts as the diffuse colour, so the first stage can read it and a configuration
  // without stages returns it unchanged.
  StageInputs in{diffuse, specular, diffuse, 0xFFFFFFFFu, config.texture_factor};
  for (int s = 0; s < config.stage_count; ++s) {
    const StageConfig& st = config.stages[s];
    // A stage without a texture reads opaque white, which leaves the other argument unchanged in a
    // modulate.
    in.texture = st.samples ? texels[s] : 0xFFFFFFFFu;
    uint32_t color = stage_op(st.color_op, st.color_arg1, st.color_arg2, in, 0x00FFFFFFu);
    // A disabled alpha op carries the previous alpha on. Both halves read the old `current`, so it
    // is replaced only after they are done.
    uint32_t alpha = st.alpha_op == top::kDisable
                         ? (in.current & 0xFF000000u)
                         : stage_op(st.alpha_op, st.alpha_arg1, st.alpha_arg2, in, 0xFF000000u);
    in.current = color | alpha;
  }
  return in.current;
}

bool alpha_test_passes(uint32_t func, uint32_t alpha, uint32_t ref) {
  switch (func) {
    case cmp::kNever:
      return false;
    case cmp::kLess:
      return alpha < ref;
    case cmp::kEqual:
      return alpha == ref;
    case cmp::kLessEqual:
      return alpha <= ref;
    case cmp::kGreater:
      return alpha > ref;
    case cmp::kNotEqual:
      return alpha != ref;
    case cmp::kGreaterEqual:
      return alpha >= ref;
    default:
      return true;
  }
}

// The factor is the share of the pixel's own colour that remains: 255 is no fog, 0 is fog alone.
// Linear fog from 10 to 20 at depth 15 gives 0.5, stored as 128.
uint32_t table_fog_factor(const PipelineConfig& config, float depth) {
  double f;
  double d = depth;
  switch (config.fog_mode) {
    case fog::kExp:
      f = std::exp(-double(config.fog_density) * d);
      break;
    case fog::kExp2:
      f = std::exp(-(double(config.fog_density) * d) * (double(config.fog_density) * d));
      break;
    case fog::kLinear:
      // Equal start and end would divide by zero; such a range leaves the pixel unfogged.
      f = config.fog_end == config.fog_start
              ? 1.0
              : (double(config.fog_end) - d) / (double(config.fog_end) - double(config.fog_start));
      break;
    default:
      f = 1.0;
  }
  // Written as a negation so that NaN also ends here instead of reaching the integer cast.
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  return static_cast<uint32_t>(std::floor(f * 255.0 + 0.5));
}

// Alpha passes through untouched; the two colour weights sum to 255.
uint32_t apply_fog(uint32_t argb, uint32_t f, uint32_t fog_color) {
  uint32_t out = argb & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t c = (argb >> shift) & 0xFF, g = (fog_color >> shift) & 0xFF;
    out |= div255(c * f + g * (255 - f) + 127) << shift;
  }
  return out;
}

uint32_t blend_pixel(const PipelineConfig& config, uint32_t src, uint32_t dst) {
  uint32_t sa = src >> 24, da = dst >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    uint32_t fs = factor_value(config.src_blend, s, d, sa, da, false);
    uint32_t fd = factor_value(config.dest_blend, s, d, sa, da, false);
    out |= blend_channel(config.blend_op, s, fs, d, fd) << shift;
  }
  // Alpha is passed as both the channel value and the alpha, so a colour factor here means the
  // alpha of that same pixel.
  uint32_t fs = factor_value(config.src_blend_alpha, sa, da, sa, da, true);
  uint32_t fd = factor_value(config.dest_blend_alpha, sa, da, sa, da, true);
  out |= blend_channel(config.blend_op_alpha, sa, fs, da, fd) << 24;
  return out;
}

void shade_span_generic(const PipelineConfig& config, const Interpolants& in, int y, int x, int n,
                        SpanAttributes* a) {
  interpolate_span(config, in, y, x, n, a);
  const TargetView& target = config.target;
  uint8_t* row = target.bits + static_cast<int64_t>(y) * target.pitch;
  // Entries of stages that do not sample stay zero; combine_stages substitutes white for them.
  uint32_t texels[kStages] = {};
  for (int i = 0; i < n; ++i) {
    for (int s = 0; s < config.stage_count; ++s) {
      if (config.stages[s].samples) {
        texels[s] = sample_texture(config.stages[s], in.filter[s], a->s[s][i], a->t[s][i]);
      }
    }
    uint32_t c = combine_stages(config, a->diffuse[i], a->specular[i], texels);
    // The test sees the alpha left by the stages. A failing pixel skips everything below, so its
    // target value is neither read nor written.
    if (config.alpha_test && !alpha_test_passes(config.alpha_func, c >> 24, config.alpha_ref)) {
      continue;
    }
    // Specular is added before fog so that fog dims the highlight too. Each colour channel
    // saturates at 255 and alpha is kept.
    if (config.specular_add) {
      uint32_t out = c & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        out |= std::min(255u, ((c >> shift) & 0xFF) + ((a->specular[i] >> shift) & 0xFF)) << shift;
      }
      c = out;
    }
    switch (config.fog_source) {
      case FogSource::kVertex:
        // Vertex fog carries its factor in the alpha byte of the interpolated specular colour,
        // which is why the addition above leaves that byte out.
        c = apply_fog(c, a->specular[i] >> 24, config.fog_color);
        break;
      case FogSource::kTableZ:
      case FogSource::kTableW:
        c = apply_fog(c, table_fog_factor(config, a->fog_depth[i]), config.fog_color);
        break;
      default:
        break;
    }
    int px = x + i;
    // The target is read only when its old value can affect the result. The mask comes after the
    // blend, so protected bits keep exactly what was read.
    if (config.blend || config.write_mask != 0xFFFFFFFFu) {
      uint32_t dst = read_target(target.format, row, px);
      if (config.blend) c = blend_pixel(config, c, dst);
      c = (c & config.write_mask) | (dst & ~config.write_mask);
    }
    write_target(target.format, row, px, c);
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
