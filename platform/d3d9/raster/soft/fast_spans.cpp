#include "platform/d3d9/raster/soft/fast_spans.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d9/raster/soft/color_math.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

enum class Blend { kOff, kSrcAlpha, kPremultiplied, kAdditive };

std::atomic<int>& chosen_isa() {
  static std::atomic<int> isa{static_cast<int>(platform::best_vector_isa())};
  return isa;
}

bool is_diffuse_arg(uint32_t arg) {
  // At stage 0 CURRENT is the diffuse colour.
  return arg == ta::kDiffuse || arg == ta::kCurrent;
}

bool modulates_texture(uint32_t op, uint32_t a1, uint32_t a2) {
  return op == top::kModulate && ((a1 == ta::kTexture && is_diffuse_arg(a2)) ||
                                  (a2 == ta::kTexture && is_diffuse_arg(a1)));
}

bool selects_texture(uint32_t op, uint32_t a1, uint32_t a2) {
  return (op == top::kSelectArg1 && a1 == ta::kTexture) || (op == top::kSelectArg2 && a2 == ta::kTexture);
}

// The channels stage 0 takes from the texture alone: modulating them by 255 leaves the texel.
uint32_t selected_channels(const PipelineConfig& config) {
  if (config.stage_count == 0) return 0;
  const StageConfig& st = config.stages[0];
  return (selects_texture(st.color_op, st.color_arg1, st.color_arg2) ? 0x00FFFFFFu : 0u) |
         (selects_texture(st.alpha_op, st.alpha_arg1, st.alpha_arg2) ? 0xFF000000u : 0u);
}

uint32_t modulate_pixel(uint32_t t, uint32_t d) {
  return (mul255(t >> 24, d >> 24) << 24) | (mul255((t >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
         (mul255((t >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | mul255(t & 0xFF, d & 0xFF);
}

uint32_t blend_pixel(Blend blend, uint32_t src, uint32_t dst) {
  const uint32_t sa = src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sc = (src >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
    uint32_t v;
    if (blend == Blend::kSrcAlpha) v = div255(sc * sa + dc * (255 - sa) + 127);
    else if (blend == Blend::kPremultiplied) v = std::min(255u, (sc * 255 + dc * (255 - sa) + 127) / 255);
    else v = std::min(255u, (sc * sa + dc * 255 + 127) / 255);
    out |= v << shift;
  }
  return out;
}

#if defined(__SSE2__)
// Four pixels at a time with the same arithmetic: products div255(a*b + 127) and the
// SRCALPHA/INVSRCALPHA blend div255(s*a + d*(255-a) + 127) on every channel, alpha included.
// Every sum stays below 65536, so 16-bit lanes hold it.
inline __m128i div255_lanes(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

inline __m128i modulate4(__m128i t, __m128i d) {
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(127);
  const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(d, zero));
  const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(d, zero));
  return _mm_packus_epi16(div255_lanes(_mm_add_epi16(lo, round)), div255_lanes(_mm_add_epi16(hi, round)));
}

inline __m128i src_alpha_half(__m128i s16, __m128i d16) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i sum =
      _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), a)));
  return div255_lanes(_mm_add_epi16(sum, _mm_set1_epi16(127)));
}

inline __m128i src_alpha4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(src_alpha_half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                          src_alpha_half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}
#endif

#if defined(PLATFORM_VECTOR_AVX2)
// The same arithmetic on eight pixels; unpacks, packs and shuffles stay within 128-bit halves,
// so every pixel keeps its place.
PLATFORM_AVX2 inline __m256i div255_x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

PLATFORM_AVX2 inline __m256i modulate8(__m256i t, __m256i d) {
  const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(127);
  const __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(d, zero));
  const __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(d, zero));
  return _mm256_packus_epi16(div255_x16(_mm256_add_epi16(lo, round)), div255_x16(_mm256_add_epi16(hi, round)));
}

PLATFORM_AVX2 inline __m256i src_alpha_x16(__m256i s16, __m256i d16) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s16, a),
                                       _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
  return div255_x16(_mm256_add_epi16(sum, _mm256_set1_epi16(127)));
}

PLATFORM_AVX2 inline __m256i src_alpha8(__m256i s, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(src_alpha_x16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
                             src_alpha_x16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
}

// The leading multiple of eight pixels of a flat-coloured span whose texels (if any) follow one
// another from `texels`; returns how many it filled.
template <bool kTex, Blend kBlend, bool kTest, bool kModulate>
PLATFORM_AVX2 int flat_span_avx2(const uint8_t* texels, uint8_t* row, int n, uint32_t flat, uint32_t texel_or,
                           uint32_t target_or, uint32_t ref) {
  const __m256i flat8 = _mm256_set1_epi32(static_cast<int>(flat));
  const __m256i texel_or8 = _mm256_set1_epi32(static_cast<int>(texel_or));
  const __m256i target_or8 = _mm256_set1_epi32(static_cast<int>(target_or));
  const __m256i ref8 = _mm256_set1_epi32(static_cast<int>(ref));
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i src = kTex ? _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 4 * i)), texel_or8)
                       : _mm256_set1_epi32(-1);
    if (kModulate) src = modulate8(src, flat8);
    const __m256i alpha = _mm256_srli_epi32(src, 24);
    __m256i pass = _mm256_set1_epi32(-1);
    if (kTest) {
      pass = _mm256_cmpgt_epi32(alpha, ref8);
      if (_mm256_testz_si256(pass, pass)) continue;
    }
    __m256i* px = reinterpret_cast<__m256i*>(row + 4 * i);
    __m256i out = src;
    if (kBlend == Blend::kSrcAlpha && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, full)) != -1) {
      if (!kTest && !target_or && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
      out = src_alpha8(src, _mm256_or_si256(_mm256_loadu_si256(px), target_or8));
    }
    out = _mm256_or_si256(out, target_or8);
    if (kTest && _mm256_movemask_epi8(pass) != -1) out = _mm256_blendv_epi8(_mm256_loadu_si256(px), out, pass);
    _mm256_storeu_si256(px, out);
  }
  return i;
}
#endif

template <VectorIsa kIsa, bool kTex, Blend kBlend, bool kTest, bool kGouraud>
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
        (t >> 32) < 0 || (t >> 32) >= tex.height || (t_last >> 32) < 0 || (t_last >> 32) >= tex.height) {
      return false;
    }
  }
  int32_t c[4] = {}, dc[4] = {};
  if (kGouraud) {
    for (int k = 0; k < 4; ++k) {
      dc[k] = in.diffuse_step[k];
      c[k] = color_at(color_row_start(in, in.diffuse[k], y), dc[k], x0, in.column0);
    }
  }
  const uint32_t selected = selected_channels(config);
  const uint32_t flat = in.diffuse_argb | selected;
  // Modulating by opaque white changes nothing: (t*255 + 127) / 255 == t.
  const bool modulate = kGouraud || flat != 0xFFFFFFFFu;
  const uint32_t texel_or = tex.format == fmt::kX8R8G8B8 ? 0xFF000000u : 0u;
  const uint32_t target_or = config.target.format == fmt::kX8R8G8B8 ? 0xFF000000u : 0u;
  const uint32_t ref = config.alpha_ref;
  uint8_t* row = config.target.bits + static_cast<int64_t>(y) * config.target.pitch + 4 * int64_t(x0);

  // Locals, so that stores into the row (bytes may alias anything) do not reload them.
  const uint8_t* const tex_bits = tex.bits;
  const int64_t tex_pitch = tex.pitch;
  auto next_texel = [&]() {
    uint32_t texel;
    std::memcpy(&texel, tex_bits + (t >> 32) * tex_pitch + 4 * (s >> 32), 4);
    s += ds;
    t += dt;
    return texel | texel_or;
  };
  auto next_diffuse = [&]() {
    const uint32_t d = (color_from_fixed(c[3]) << 24) | (color_from_fixed(c[0]) << 16) |
                       (color_from_fixed(c[1]) << 8) | color_from_fixed(c[2]) | selected;
    for (int k = 0; k < 4; ++k) c[k] = static_cast<int32_t>(static_cast<uint32_t>(c[k]) + static_cast<uint32_t>(dc[k]));
    return d;
  };

  int i = 0;
  // Along a row of the texture at one texel per pixel the texels are consecutive in memory.
  const bool consecutive = kTex && ds == (int64_t(1) << 32) && dt == 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (kIsa == VectorIsa::kAvx2 && !kGouraud && (kBlend == Blend::kOff || kBlend == Blend::kSrcAlpha) &&
      (!kTex || consecutive)) {
    const uint8_t* texels = kTex ? tex_bits + (t >> 32) * tex_pitch + 4 * (s >> 32) : nullptr;
    i = modulate ? flat_span_avx2<kTex, kBlend, kTest, true>(texels, row, n, flat, texel_or, target_or, ref)
                 : flat_span_avx2<kTex, kBlend, kTest, false>(texels, row, n, flat, texel_or, target_or, ref);
    s += static_cast<int64_t>(i) << 32;
  }
#endif
#if defined(__SSE2__)
  if (kIsa != VectorIsa::kScalar && (kBlend == Blend::kOff || kBlend == Blend::kSrcAlpha)) {
    const __m128i flat4 = _mm_set1_epi32(static_cast<int>(flat));
    const __m128i texel_or4 = _mm_set1_epi32(static_cast<int>(texel_or));
    const __m128i target_or4 = _mm_set1_epi32(static_cast<int>(target_or));
    const __m128i ref4 = _mm_set1_epi32(static_cast<int>(ref));
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    const uint8_t* texels = consecutive ? tex_bits + (t >> 32) * tex_pitch + 4 * (s >> 32) : nullptr;
    for (; i + 4 <= n; i += 4) {
      __m128i src;
      if (!kTex) {
        src = _mm_set1_epi32(-1);
      } else if (consecutive) {
        src = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels)), texel_or4);
        texels += 16;
        s += int64_t(4) << 32;
      } else {
        const uint32_t a = next_texel(), b = next_texel(), cc = next_texel(), d = next_texel();
        src = _mm_set_epi32(int(d), int(cc), int(b), int(a));
      }
      if (kGouraud) {
        const uint32_t a = next_diffuse(), b = next_diffuse(), cc = next_diffuse(), d = next_diffuse();
        src = modulate4(src, _mm_set_epi32(int(d), int(cc), int(b), int(a)));
      } else if (modulate) {
        src = modulate4(src, flat4);
      }
      const __m128i alpha = _mm_srli_epi32(src, 24);
      __m128i pass = _mm_set1_epi32(-1);
      if (kTest) {
        pass = _mm_cmpgt_epi32(alpha, ref4);
        if (_mm_movemask_epi8(pass) == 0) continue;
      }
      __m128i* px = reinterpret_cast<__m128i*>(row + 4 * i);
      __m128i out = src;
      if (kBlend == Blend::kSrcAlpha && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, full)) != 0xFFFF) {
        // Not all opaque (at alpha 255 the blend gives the source itself).
        if (!kTest && !target_or && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        out = src_alpha4(src, _mm_or_si128(_mm_loadu_si128(px), target_or4));
      }
      out = _mm_or_si128(out, target_or4);
      if (kTest && _mm_movemask_epi8(pass) != 0xFFFF) {
        // Pixels that fail keep their bytes.
        out = _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, _mm_loadu_si128(px)));
      }
      _mm_storeu_si128(px, out);
    }
  }
#endif
  for (; i < n; ++i) {
    uint32_t src = kTex ? next_texel() : 0xFFFFFFFFu;
    const uint32_t d = kGouraud ? next_diffuse() : flat;
    if (kTex ? modulate : true) src = kTex ? modulate_pixel(src, d) : d;
    if (kTest && (src >> 24) <= ref) continue;
    uint8_t* px = row + 4 * i;
    if (kBlend != Blend::kOff) {
      uint32_t dst;
      std::memcpy(&dst, px, 4);
      src = blend_pixel(kBlend, src, dst | target_or);
    }
    src |= target_or;
    std::memcpy(px, &src, 4);
  }
  return true;
}

template <VectorIsa kIsa, bool kTex, Blend kBlend, bool kTest>
FastSpans pick_shading() {
  return FastSpans{&span<kIsa, kTex, kBlend, kTest, false>, &span<kIsa, kTex, kBlend, kTest, true>};
}

template <VectorIsa kIsa, bool kTex, Blend kBlend>
FastSpans pick_test(bool test) {
  return test ? pick_shading<kIsa, kTex, kBlend, true>() : pick_shading<kIsa, kTex, kBlend, false>();
}

template <VectorIsa kIsa, bool kTex>
FastSpans pick_blend(Blend blend, bool test) {
  switch (blend) {
    case Blend::kSrcAlpha:
      return pick_test<kIsa, kTex, Blend::kSrcAlpha>(test);
    case Blend::kPremultiplied:
      return pick_test<kIsa, kTex, Blend::kPremultiplied>(test);
    case Blend::kAdditive:
      return pick_test<kIsa, kTex, Blend::kAdditive>(test);
    default:
      return pick_test<kIsa, kTex, Blend::kOff>(test);
  }
}

template <bool kTex>
FastSpans pick_isa(Blend blend, bool test) {
  switch (span_isa()) {
    case VectorIsa::kAvx2:
      return pick_blend<VectorIsa::kAvx2, kTex>(blend, test);
    case VectorIsa::kSse2:
      return pick_blend<VectorIsa::kSse2, kTex>(blend, test);
    default:
      return pick_blend<VectorIsa::kScalar, kTex>(blend, test);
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

void set_span_isa(VectorIsa isa) { chosen_isa().store(static_cast<int>(isa), std::memory_order_relaxed); }
VectorIsa span_isa() { return static_cast<VectorIsa>(chosen_isa().load(std::memory_order_relaxed)); }

FastSpans select_fast_spans(const PipelineConfig& c) {
  if (c.lines || c.fog_source != FogSource::kNone || c.specular_add) return {};
  if (c.target.format != fmt::kA8R8G8B8 && c.target.format != fmt::kX8R8G8B8) return {};
  if (c.write_mask != 0xFFFFFFFFu) return {};
  if (c.stage_count > 1) return {};
  bool textured = false;
  if (c.stage_count == 1) {
    const StageConfig& st = c.stages[0];
    const bool colour = modulates_texture(st.color_op, st.color_arg1, st.color_arg2) ||
                        selects_texture(st.color_op, st.color_arg1, st.color_arg2);
    const bool alpha = modulates_texture(st.alpha_op, st.alpha_arg1, st.alpha_arg2) ||
                       selects_texture(st.alpha_op, st.alpha_arg1, st.alpha_arg2);
    if (!colour || !alpha) {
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
  return textured ? pick_isa<true>(blend, test) : pick_isa<false>(blend, test);
}

bool fast_span_fits(const PipelineConfig& c, const Interpolants& in) {
  if (in.perspective) return false;
  if (c.stage_count == 1 && c.stages[0].samples && in.filter[0] != filter::kPoint) return false;
  return true;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
