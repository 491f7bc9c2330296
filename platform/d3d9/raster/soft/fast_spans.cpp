#include "platform/d3d9/raster/soft/fast_spans.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d9/raster/soft/color_math.h"
#include "platform/d3d9/raster/soft/pixel_formats.h"
#include "platform/d3d9/raster/soft/sampler.h"
#include "platform/d3d9/raster/soft/span_counts.h"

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

// What the loops of a span share, and where a span has got to: its texel coordinates and diffuse
// channels, stepped pixel by pixel exactly as the generic path steps them. Both live in locals of
// the span whose addresses never escape, so that stores into the row (bytes may alias anything)
// reload none of them.
struct SpanConsts {
  const uint8_t* tex_bits;
  // R5G6B5 texels one per pixel along a texture row, read where they lie by the eight-pixel
  // groups (tex_bits then holds the 32-bit texels of the pixels after the last whole group).
  const uint8_t* tex565;
  int64_t tex_pitch;
  int64_t ds, dt;
  int32_t dc[4];
  uint32_t flat, selected, texel_or, target_or, ref;
  bool consecutive;  // texels follow one another in memory, one per pixel
  bool modulate;     // flat colours other than opaque white modulate the texel
  bool alpha_only;   // texels always opaque, modulated by white: they take the colour's alpha
  bool max_alpha;    // the blend keeps the larger of the two alphas (an offscreen picture's)
};

struct SpanPlace {
  int64_t s, t;
  int32_t c[4];  // red, green, blue, alpha

  // n pixels on.
  void advance(const SpanConsts& k, int n) {
    s = static_cast<int64_t>(static_cast<uint64_t>(s) + static_cast<uint64_t>(n) * static_cast<uint64_t>(k.ds));
    t = static_cast<int64_t>(static_cast<uint64_t>(t) + static_cast<uint64_t>(n) * static_cast<uint64_t>(k.dt));
    for (int j = 0; j < 4; ++j)
      c[j] = static_cast<int32_t>(static_cast<uint32_t>(c[j]) + static_cast<uint32_t>(n) * static_cast<uint32_t>(k.dc[j]));
  }
  uint32_t next_texel(const SpanConsts& k) {
    uint32_t texel;
    std::memcpy(&texel, k.tex_bits + (t >> 32) * k.tex_pitch + 4 * (s >> 32), 4);
    s += k.ds;
    t += k.dt;
    return texel | k.texel_or;
  }
  uint32_t next_diffuse(const SpanConsts& k) {
    const uint32_t d = (color_from_fixed(c[3]) << 24) | (color_from_fixed(c[0]) << 16) |
                       (color_from_fixed(c[1]) << 8) | color_from_fixed(c[2]) | k.selected;
    advance_colour(k);
    return d;
  }
  void advance_colour(const SpanConsts& k) {
    for (int j = 0; j < 4; ++j) c[j] = static_cast<int32_t>(static_cast<uint32_t>(c[j]) + static_cast<uint32_t>(k.dc[j]));
  }
};

// The vector loops keep a pixel's bytes in two 16-bit lanes pairs: its even bytes (blue, red)
// and its odd ones (green, alpha), each widened in place, so no unpacking moves pixels about.
// A product rounded as (x + 127) / 255 is ((x + 128) * 257) >> 16, the high half of one
// multiply, exact for every x up to 255 * 255 + 255.
// The blends in closed form, per channel (s source, d destination, a source alpha):
//   SRCALPHA/INVSRCALPHA  (s a + d (255 - a) + 127) / 255;
//   ONE/INVSRCALPHA       min(255, s + (d (255 - a) + 127) / 255), since s 255 divides by 255;
//   SRCALPHA/ONE          min(255, d + (s a + 127) / 255).

#if defined(__SSE2__)
namespace x4 {

inline __m128i even(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FF00FF)); }
inline __m128i odd(__m128i v) { return _mm_srli_epi16(v, 8); }
inline __m128i join(__m128i e, __m128i o) { return _mm_or_si128(e, _mm_slli_epi16(o, 8)); }
inline __m128i round255(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
// Each byte of v times its pixel's weight w (16-bit lanes, the same weight in both of a pixel's).
inline __m128i scale(__m128i v, __m128i w) {
  return join(round255(_mm_mullo_epi16(even(v), w)), round255(_mm_mullo_epi16(odd(v), w)));
}
inline __m128i modulate(__m128i t, __m128i d) {
  return join(round255(_mm_mullo_epi16(even(t), even(d))), round255(_mm_mullo_epi16(odd(t), odd(d))));
}
// The source alpha in both 16-bit lanes of each pixel.
inline __m128i alpha_weights(__m128i alpha32) { return _mm_or_si128(alpha32, _mm_slli_epi32(alpha32, 16)); }

template <Blend kBlend>
inline __m128i blend(__m128i s, __m128i d, __m128i a) {
  const __m128i na = _mm_sub_epi16(_mm_set1_epi16(255), a);
  if (kBlend == Blend::kSrcAlpha) {
    auto mix = [&](__m128i sc, __m128i dc) {
      return round255(_mm_add_epi16(_mm_mullo_epi16(sc, a), _mm_mullo_epi16(dc, na)));
    };
    return join(mix(even(s), even(d)), mix(odd(s), odd(d)));
  }
  if (kBlend == Blend::kPremultiplied) return _mm_adds_epu8(s, scale(d, na));
  return _mm_adds_epu8(d, scale(s, a));
}

}  // namespace x4
#endif

#if defined(PLATFORM_VECTOR_AVX2)
namespace x8 {

PLATFORM_AVX2 inline __m256i even(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(0x00FF00FF)); }
PLATFORM_AVX2 inline __m256i odd(__m256i v) { return _mm256_srli_epi16(v, 8); }
PLATFORM_AVX2 inline __m256i join(__m256i e, __m256i o) { return _mm256_or_si256(e, _mm256_slli_epi16(o, 8)); }
PLATFORM_AVX2 inline __m256i round255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}
PLATFORM_AVX2 inline __m256i scale(__m256i v, __m256i w) {
  return join(round255(_mm256_mullo_epi16(even(v), w)), round255(_mm256_mullo_epi16(odd(v), w)));
}
// d given as its even and odd lanes.
PLATFORM_AVX2 inline __m256i modulate(__m256i t, __m256i d_even, __m256i d_odd) {
  return join(round255(_mm256_mullo_epi16(even(t), d_even)), round255(_mm256_mullo_epi16(odd(t), d_odd)));
}
PLATFORM_AVX2 inline __m256i alpha_weights(__m256i v) {
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                          3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  return _mm256_shuffle_epi8(v, spread);
}

template <Blend kBlend>
PLATFORM_AVX2 inline __m256i blend(__m256i s, __m256i d, __m256i a) {
  const __m256i na = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  if (kBlend == Blend::kSrcAlpha) {
    const __m256i e = round255(_mm256_add_epi16(_mm256_mullo_epi16(even(s), a), _mm256_mullo_epi16(even(d), na)));
    const __m256i o = round255(_mm256_add_epi16(_mm256_mullo_epi16(odd(s), a), _mm256_mullo_epi16(odd(d), na)));
    return join(e, o);
  }
  if (kBlend == Blend::kPremultiplied) return _mm256_adds_epu8(s, scale(d, na));
  return _mm256_adds_epu8(d, scale(s, a));
}

// Eight fixed-point colour channels to 0..255 as color_from_fixed rounds them: (v + 0x8000) >> 16
// taken without overflow as (v >> 16) plus bit 15.
PLATFORM_AVX2 inline __m256i channel(__m256i v) {
  const __m256i c = _mm256_add_epi32(_mm256_srai_epi32(v, 16), _mm256_and_si256(_mm256_srli_epi32(v, 15), _mm256_set1_epi32(1)));
  return _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// The high halves of eight 64-bit values, four in `even` (pixels 0, 2, 4, 6) and four in `odd`.
PLATFORM_AVX2 inline __m256i high_halves(__m256i even_pixels, __m256i odd_pixels) {
  return _mm256_blend_epi32(_mm256_srli_epi64(even_pixels, 32), odd_pixels, 0xAA);
}

PLATFORM_AVX2 inline __m256i steps64(int64_t start, int64_t step, int first) {
  auto at = [&](int k) {
    return static_cast<long long>(static_cast<uint64_t>(start) + static_cast<uint64_t>(k) * static_cast<uint64_t>(step));
  };
  return _mm256_setr_epi64x(at(first), at(first + 2), at(first + 4), at(first + 6));
}

// Eight R5G6B5 texels to 32-bit ones, as unpack_r5g6b5 widens them: each channel times 255/31
// or 255/63, rounded, in the low half of its 32-bit lane.
// The products fit 16 bits, so 16-bit lanes do it: the high halves, zero, come out zero.
PLATFORM_AVX2 inline __m256i widen_32(__m256i x, short times, short add) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_set1_epi16(times)), _mm256_set1_epi16(add)), 6);
}
PLATFORM_AVX2 inline __m256i unpack8_565(const uint8_t* from) {
  const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  const __m256i five = _mm256_set1_epi32(31), six = _mm256_set1_epi32(63);
  const __m256i blue = widen_32(_mm256_and_si256(v, five), 527, 23);
  const __m256i green = widen_32(_mm256_and_si256(_mm256_srli_epi32(v, 5), six), 259, 33);
  const __m256i red = widen_32(_mm256_srli_epi32(v, 11), 527, 23);
  return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0xFF000000u)), _mm256_slli_epi32(red, 16)),
                         _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
}

// The leading multiple of eight pixels of a span starting at `at`; returns how many it filled.
// (Copies in, so that the caller's own never escape and its loops keep them in registers.)
template <bool kTex, Blend kBlend, bool kTest, bool kGouraud>
PLATFORM_AVX2 int span_avx2(const SpanConsts k, const SpanPlace at, uint8_t* row, int n) {
  if (n < 8) return 0;
  const __m256i texel_or = _mm256_set1_epi32(static_cast<int>(k.texel_or));
  const __m256i target_or = _mm256_set1_epi32(static_cast<int>(k.target_or));
  const __m256i ref = _mm256_set1_epi32(static_cast<int>(k.ref));
  const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i flat = _mm256_set1_epi32(static_cast<int>(k.flat));
  const __m256i flat_even = even(flat), flat_odd = odd(flat), flat_alpha = _mm256_and_si256(flat, alpha_bits);
  const bool stepped = kTex && !k.consecutive;
  // Stepped texels: 32.32 coordinates of the even and of the odd pixels of the group.
  __m256i s_even = _mm256_setzero_si256(), s_odd = s_even, t_even = s_even, t_odd = s_even;
  __m256i s_step = s_even, t_step = s_even;
  const __m256i pitch = _mm256_set1_epi32(static_cast<int>(k.tex_pitch));
  if (stepped) {
    s_even = steps64(at.s, k.ds, 0);
    s_odd = steps64(at.s, k.ds, 1);
    t_even = steps64(at.t, k.dt, 0);
    t_odd = steps64(at.t, k.dt, 1);
    s_step = _mm256_set1_epi64x(static_cast<long long>(static_cast<uint64_t>(k.ds) * 8));
    t_step = _mm256_set1_epi64x(static_cast<long long>(static_cast<uint64_t>(k.dt) * 8));
  }
  const uint8_t* texels = kTex && !stepped ? k.tex_bits + (at.t >> 32) * k.tex_pitch + 4 * (at.s >> 32) : nullptr;
  // Gouraud: red, green, blue and alpha of the group's eight pixels.
  __m256i c[4], c_step[4];
  if (kGouraud) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int j = 0; j < 4; ++j) {
      c[j] = _mm256_add_epi32(_mm256_set1_epi32(at.c[j]), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(k.dc[j])));
      c_step[j] = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(k.dc[j]) * 8));
    }
  }
  const __m256i selected_even = even(_mm256_set1_epi32(static_cast<int>(k.selected)));
  const __m256i selected_odd = odd(_mm256_set1_epi32(static_cast<int>(k.selected)));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i src = _mm256_set1_epi32(-1);
    if (kTex) {
      if (stepped) {
        const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(high_halves(t_even, t_odd), pitch),
                                                 _mm256_slli_epi32(high_halves(s_even, s_odd), 2));
        src = _mm256_i32gather_epi32(reinterpret_cast<const int*>(k.tex_bits), offsets, 1);
        s_even = _mm256_add_epi64(s_even, s_step);
        s_odd = _mm256_add_epi64(s_odd, s_step);
        t_even = _mm256_add_epi64(t_even, t_step);
        t_odd = _mm256_add_epi64(t_odd, t_step);
      } else if (k.tex565) {
        src = unpack8_565(k.tex565 + 2 * i);
      } else {
        src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 4 * i));
      }
      src = _mm256_or_si256(src, texel_or);
    }
    if (kGouraud) {
      const __m256i d_even = _mm256_or_si256(_mm256_or_si256(channel(c[2]), _mm256_slli_epi32(channel(c[0]), 16)), selected_even);
      const __m256i d_odd = _mm256_or_si256(_mm256_or_si256(channel(c[1]), _mm256_slli_epi32(channel(c[3]), 16)), selected_odd);
      for (int j = 0; j < 4; ++j) c[j] = _mm256_add_epi32(c[j], c_step[j]);
      src = kTex ? modulate(src, d_even, d_odd) : join(d_even, d_odd);
    } else if (k.modulate) {
      if (!kTex) src = flat;
      else if (k.alpha_only) src = _mm256_or_si256(_mm256_andnot_si256(alpha_bits, src), flat_alpha);
      else src = modulate(src, flat_even, flat_odd);
    }
    __m256i pass = _mm256_set1_epi32(-1);
    if (kTest) {
      pass = _mm256_cmpgt_epi32(_mm256_srli_epi32(src, 24), ref);
      if (_mm256_testz_si256(pass, pass)) continue;
    }
    __m256i* px = reinterpret_cast<__m256i*>(row + 4 * i);
    __m256i out = src;
    if (kBlend != Blend::kOff) {
      // Opaque everywhere: the source-weighted blends give the source itself.
      const bool opaque = kBlend != Blend::kAdditive && _mm256_testc_si256(src, alpha_bits);
      if (!opaque) {
        // Clear everywhere: those blends leave the destination as it was.
        if (kBlend != Blend::kPremultiplied && !kTest && !k.target_or && _mm256_testz_si256(src, alpha_bits)) continue;
        const __m256i dst = _mm256_or_si256(_mm256_loadu_si256(px), target_or);
        out = blend<kBlend>(src, dst, alpha_weights(src));
        if (k.max_alpha) out = _mm256_blendv_epi8(out, _mm256_max_epu8(src, dst), alpha_bits);
      }
    }
    out = _mm256_or_si256(out, target_or);
    if (kTest && _mm256_movemask_epi8(pass) != -1) out = _mm256_blendv_epi8(_mm256_loadu_si256(px), out, pass);
    _mm256_storeu_si256(px, out);
  }
  return i;
}

}  // namespace x8
#endif

// sample_texture's linear filter for spans whose four texels stay inside the texture at every
// pixel (no addressing to apply), on the formats the engine's textures take: n texels from
// coordinates s, t in 1/256 texel stepped by ds, dt in 32.32 (the coordinate is the high part
// shifted down by 24).
template <uint32_t kFormat>
uint32_t inside_texel(const uint8_t* row, int64_t x) {
  if constexpr (kFormat == fmt::kR5G6B5) {
    uint16_t v;
    std::memcpy(&v, row + 2 * x, 2);
    return 0xFF000000u | widen_channel((v >> 11) & 31, 31) << 16 | widen_channel((v >> 5) & 63, 63) << 8 |
           widen_channel(v & 31, 31);
  } else {
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return kFormat == fmt::kX8R8G8B8 ? v | 0xFF000000u : v;
  }
}

template <uint32_t kFormat>
void sample_linear_inside(const TextureView& tex, uint64_t s, uint64_t t, int64_t ds, int64_t dt, int n,
                          uint32_t* out) {
  for (int k = 0; k < n; ++k, s += static_cast<uint64_t>(ds), t += static_cast<uint64_t>(dt)) {
    const int64_t su = (static_cast<int64_t>(s) >> 24) - 128, tv = (static_cast<int64_t>(t) >> 24) - 128;
    const int64_t i = su >> 8, j = tv >> 8;
    const uint32_t fu = static_cast<uint32_t>(su & 255), fv = static_cast<uint32_t>(tv & 255);
    const uint8_t* row0 = tex.bits + j * static_cast<int64_t>(tex.pitch);
    const uint8_t* row1 = row0 + tex.pitch;
    const uint32_t c00 = inside_texel<kFormat>(row0, i), c10 = inside_texel<kFormat>(row0, i + 1);
    const uint32_t c01 = inside_texel<kFormat>(row1, i), c11 = inside_texel<kFormat>(row1, i + 1);
    uint32_t texel = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t top = ((c00 >> shift) & 0xFF) * (256 - fu) + ((c10 >> shift) & 0xFF) * fu;
      const uint32_t bottom = ((c01 >> shift) & 0xFF) * (256 - fu) + ((c11 >> shift) & 0xFF) * fu;
      texel |= ((top * (256 - fv) + bottom * fv + 32768) >> 16) << shift;
    }
    out[k] = texel;
  }
}

#if defined(PLATFORM_VECTOR_AVX2)
namespace linear_x8 {

// ((a (256 - fu) + b fu) (256 - fv) + (c (256 - fu) + d fu) fv + 32768) >> 16 on eight channels,
// each sum rewritten as x 256 + (y - x) w, which is the same integer. A row's sum lies in 0..65280,
// so it is taken modulo 2^16, through the cheaper 16-bit multiply.
PLATFORM_AVX2 inline __m256i mix(__m256i a, __m256i b, __m256i c, __m256i d, __m256i fu, __m256i fv) {
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i top =
      _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(a, 8), _mm256_mullo_epi16(_mm256_sub_epi32(b, a), fu)), low16);
  const __m256i bottom =
      _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(c, 8), _mm256_mullo_epi16(_mm256_sub_epi32(d, c), fu)), low16);
  const __m256i v = _mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fv));
  return _mm256_srli_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(32768)), 16);
}

PLATFORM_AVX2 inline __m256i channel(__m256i v, int shift, int mask) {
  return _mm256_and_si256(_mm256_srli_epi32(v, shift), _mm256_set1_epi32(mask));
}

// widen_channel(x, 31) and widen_channel(x, 63) as one multiply and shift, exact for x < 32, < 64;
// the products stay below 2^16, so the 16-bit multiply gives them.
PLATFORM_AVX2 inline __m256i widen5(__m256i x) {
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(x, _mm256_set1_epi32(527)), _mm256_set1_epi32(23)), 6);
}
PLATFORM_AVX2 inline __m256i widen6(__m256i x) {
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(x, _mm256_set1_epi32(259)), _mm256_set1_epi32(33)), 6);
}

// Eight R5G6B5 texel pairs (the low half of each word texel i, the high half i + 1) per row.
// (No lambdas here: they would not take the AVX2 target, and every step would become a call.)
PLATFORM_AVX2 inline __m256i mix_565(__m256i top, __m256i bottom, __m256i fu, __m256i fv) {
  const __m256i top1 = _mm256_srli_epi32(top, 16), bottom1 = _mm256_srli_epi32(bottom, 16);
  const __m256i red = mix(widen5(channel(top, 11, 31)), widen5(channel(top1, 11, 31)), widen5(channel(bottom, 11, 31)),
                          widen5(channel(bottom1, 11, 31)), fu, fv);
  const __m256i green = mix(widen6(channel(top, 5, 63)), widen6(channel(top1, 5, 63)), widen6(channel(bottom, 5, 63)),
                            widen6(channel(bottom1, 5, 63)), fu, fv);
  const __m256i blue = mix(widen5(channel(top, 0, 31)), widen5(channel(top1, 0, 31)), widen5(channel(bottom, 0, 31)),
                           widen5(channel(bottom1, 0, 31)), fu, fv);
  return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0xFF000000u)), _mm256_slli_epi32(red, 16)),
                         _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
}

// Eight 32-bit texels per corner; X8R8G8B8 ones come with their alpha set.
PLATFORM_AVX2 inline __m256i mix_8888(__m256i c00, __m256i c10, __m256i c01, __m256i c11, __m256i fu, __m256i fv) {
  __m256i out = _mm256_setzero_si256();
  for (int shift = 0; shift < 32; shift += 8)
    out = _mm256_or_si256(out, _mm256_slli_epi32(mix(channel(c00, shift, 255), channel(c10, shift, 255),
                                                     channel(c01, shift, 255), channel(c11, shift, 255), fu, fv),
                                                 shift));
  return out;
}

// Eight pairs of texels i and i + 1 as 64-bit words (lanes 0-3 in lo, 4-7 in hi), split into
// two vectors of eight.
PLATFORM_AVX2 inline void pairs_8888(__m256i lo, __m256i hi, __m256i* left, __m256i* right) {
  const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i a = _mm256_permutevar8x32_epi32(lo, split), b = _mm256_permutevar8x32_epi32(hi, split);
  *left = _mm256_permute2x128_si256(a, b, 0x20);
  *right = _mm256_permute2x128_si256(a, b, 0x31);
}

// The texel pair of lane l, `row` bytes below its top-row address.
template <uint32_t kFormat>
inline long long pair_at(const uint8_t* const at[8], int l, int64_t row) {
  if constexpr (kFormat == fmt::kR5G6B5) {
    uint32_t v;
    std::memcpy(&v, at[l] + row, 4);
    return v;
  } else {
    uint64_t v;
    std::memcpy(&v, at[l] + row, 8);
    return static_cast<long long>(v);
  }
}

// The filtered texels of eight lanes from their texel pairs' addresses in the top row.
// (Loaded one by one: a gather costs more than its loads here, and a vector read of values just
// stored one by one waits for all of them.)
template <uint32_t kFormat>
PLATFORM_AVX2 inline __m256i filtered(const uint8_t* const at[8], int64_t pitch, __m256i wu, __m256i wv) {
  if constexpr (kFormat == fmt::kR5G6B5) {
    const __m256i top = _mm256_setr_epi32(
        int(pair_at<kFormat>(at, 0, 0)), int(pair_at<kFormat>(at, 1, 0)), int(pair_at<kFormat>(at, 2, 0)),
        int(pair_at<kFormat>(at, 3, 0)), int(pair_at<kFormat>(at, 4, 0)), int(pair_at<kFormat>(at, 5, 0)),
        int(pair_at<kFormat>(at, 6, 0)), int(pair_at<kFormat>(at, 7, 0)));
    const __m256i bottom = _mm256_setr_epi32(
        int(pair_at<kFormat>(at, 0, pitch)), int(pair_at<kFormat>(at, 1, pitch)), int(pair_at<kFormat>(at, 2, pitch)),
        int(pair_at<kFormat>(at, 3, pitch)), int(pair_at<kFormat>(at, 4, pitch)), int(pair_at<kFormat>(at, 5, pitch)),
        int(pair_at<kFormat>(at, 6, pitch)), int(pair_at<kFormat>(at, 7, pitch)));
    return mix_565(top, bottom, wu, wv);
  } else {
    __m256i c00, c10, c01, c11;
    pairs_8888(_mm256_setr_epi64x(pair_at<kFormat>(at, 0, 0), pair_at<kFormat>(at, 1, 0), pair_at<kFormat>(at, 2, 0),
                                  pair_at<kFormat>(at, 3, 0)),
               _mm256_setr_epi64x(pair_at<kFormat>(at, 4, 0), pair_at<kFormat>(at, 5, 0), pair_at<kFormat>(at, 6, 0),
                                  pair_at<kFormat>(at, 7, 0)),
               &c00, &c10);
    pairs_8888(_mm256_setr_epi64x(pair_at<kFormat>(at, 0, pitch), pair_at<kFormat>(at, 1, pitch),
                                  pair_at<kFormat>(at, 2, pitch), pair_at<kFormat>(at, 3, pitch)),
               _mm256_setr_epi64x(pair_at<kFormat>(at, 4, pitch), pair_at<kFormat>(at, 5, pitch),
                                  pair_at<kFormat>(at, 6, pitch), pair_at<kFormat>(at, 7, pitch)),
               &c01, &c11);
    if constexpr (kFormat == fmt::kX8R8G8B8) {
      const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
      c00 = _mm256_or_si256(c00, alpha), c10 = _mm256_or_si256(c10, alpha);
      c01 = _mm256_or_si256(c01, alpha), c11 = _mm256_or_si256(c11, alpha);
    }
    return mix_8888(c00, c10, c01, c11, wu, wv);
  }
}

// (v + l d) >> 24 for lanes l = 0..7 as 32-bit values, given d times 0..3 and 4..7. Exact for the
// coordinates of texels inside a texture: non-negative, and far below 2^55.
PLATFORM_AVX2 inline __m256i stepped(uint64_t v, __m256i d0, __m256i d4) {
  const __m256i base = _mm256_set1_epi64x(static_cast<long long>(v));
  const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256i a = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(_mm256_add_epi64(base, d0), 24), low);
  const __m256i b = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(_mm256_add_epi64(base, d4), 24), low);
  return _mm256_blend_epi32(a, b, 0xF0);
}

PLATFORM_AVX2 inline __m256i lane_steps(int64_t d, int first) {
  const uint64_t u = static_cast<uint64_t>(d);
  return _mm256_setr_epi64x(static_cast<long long>(u * first), static_cast<long long>(u * (first + 1)),
                            static_cast<long long>(u * (first + 2)), static_cast<long long>(u * (first + 3)));
}

// A filtered row that stays on one texture row (t does not change along it) blends the two
// texture rows down once per texel column, then each pixel its two columns across. Column c
// holds four 16-bit channels (blue, green, red, alpha), top (256 - fv) + bottom fv, at most
// 65280, less 32768 so that the signed multiply-add takes them. A pixel's texel is then
// (L (256 - fu) + R fu + 32768) >> 16, the generic filter's sum taken in the other order, so
// exactly its texel; texels past the edges come through the generic addressing, column by column.
constexpr int kColumnPad = 40;  // columns the unused lanes of a row's last group may read

template <uint32_t kFormat>
uint64_t texel_column(const StageConfig& st, const uint8_t* top, const uint8_t* bottom, int64_t c, uint32_t fv) {
  const int64_t x = address_texel(c, st.texture.width, st.sampler.address_u);
  const uint32_t a = x < 0 || !top ? st.sampler.border_color : inside_texel<kFormat>(top, x);
  const uint32_t b = x < 0 || !bottom ? st.sampler.border_color : inside_texel<kFormat>(bottom, x);
  uint64_t out = 0;
  for (int q = 0; q < 4; ++q) {
    const uint32_t v = ((a >> 8 * q) & 255) * (256 - fv) + ((b >> 8 * q) & 255) * fv;
    out |= static_cast<uint64_t>(v ^ 0x8000u) << 16 * q;
  }
  return out;
}

// top 256 + (bottom - top) fv per 16-bit channel, the true value below 2^16, biased.
PLATFORM_AVX2 inline __m256i blend_down(__m256i top, __m256i bottom, __m256i fv) {
  return _mm256_xor_si256(
      _mm256_add_epi16(_mm256_slli_epi16(top, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bottom, top), fv)),
      _mm256_set1_epi16(static_cast<short>(0x8000)));
}

// Four 32-bit texel columns from c on.
template <uint32_t kFormat>
PLATFORM_AVX2 inline void columns_8888(const uint8_t* top, const uint8_t* bottom, int64_t c, __m256i fv,
                                       uint64_t* out) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * c));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * c));
  if constexpr (kFormat == fmt::kX8R8G8B8) {
    a = _mm_or_si128(a, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    b = _mm_or_si128(b, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      blend_down(_mm256_cvtepu8_epi16(a), _mm256_cvtepu8_epi16(b), fv));
}

// widen_channel(x, 31) and (x, 63) in 16-bit lanes (see widen5, widen6).
PLATFORM_AVX2 inline __m256i widen5_16(__m256i x) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_set1_epi16(527)), _mm256_set1_epi16(23)), 6);
}
PLATFORM_AVX2 inline __m256i widen6_16(__m256i x) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_set1_epi16(259)), _mm256_set1_epi16(33)), 6);
}

// Sixteen R5G6B5 texel columns from c on: the channels blended down apart, then interleaved.
PLATFORM_AVX2 inline void columns_565(const uint8_t* top, const uint8_t* bottom, int64_t c, __m256i fv,
                                      uint64_t* out) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 2 * c));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 2 * c));
  const __m256i five = _mm256_set1_epi16(31), six = _mm256_set1_epi16(63);
  const __m256i blue = blend_down(widen5_16(_mm256_and_si256(a, five)), widen5_16(_mm256_and_si256(b, five)), fv);
  const __m256i green = blend_down(widen6_16(_mm256_and_si256(_mm256_srli_epi16(a, 5), six)),
                                   widen6_16(_mm256_and_si256(_mm256_srli_epi16(b, 5), six)), fv);
  const __m256i red = blend_down(widen5_16(_mm256_srli_epi16(a, 11)), widen5_16(_mm256_srli_epi16(b, 11)), fv);
  const __m256i alpha = _mm256_set1_epi16(static_cast<short>(65280 ^ 0x8000));
  const __m256i bg_lo = _mm256_unpacklo_epi16(blue, green), bg_hi = _mm256_unpackhi_epi16(blue, green);
  const __m256i ra_lo = _mm256_unpacklo_epi16(red, alpha), ra_hi = _mm256_unpackhi_epi16(red, alpha);
  // Columns 0-1 | 8-9, 2-3 | 10-11, 4-5 | 12-13, 6-7 | 14-15.
  const __m256i c0 = _mm256_unpacklo_epi32(bg_lo, ra_lo), c2 = _mm256_unpackhi_epi32(bg_lo, ra_lo);
  const __m256i c4 = _mm256_unpacklo_epi32(bg_hi, ra_hi), c6 = _mm256_unpackhi_epi32(bg_hi, ra_hi);
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm256_castsi256_si128(c0));
  _mm_storeu_si128(o + 1, _mm256_castsi256_si128(c2));
  _mm_storeu_si128(o + 2, _mm256_castsi256_si128(c4));
  _mm_storeu_si128(o + 3, _mm256_castsi256_si128(c6));
  _mm_storeu_si128(o + 4, _mm256_extracti128_si256(c0, 1));
  _mm_storeu_si128(o + 5, _mm256_extracti128_si256(c2, 1));
  _mm_storeu_si128(o + 6, _mm256_extracti128_si256(c4, 1));
  _mm_storeu_si128(o + 7, _mm256_extracti128_si256(c6, 1));
}

template <uint32_t kFormat>
PLATFORM_AVX2 inline void column_group(const uint8_t* top, const uint8_t* bottom, int64_t at, __m256i fv,
                                       uint64_t* out) {
  if constexpr (kFormat == fmt::kR5G6B5) columns_565(top, bottom, at, fv, out);
  else columns_8888<kFormat>(top, bottom, at, fv, out);
}

// The texel columns [first, first + m) of rows top and bottom (null: the border colour).
template <uint32_t kFormat>
PLATFORM_AVX2 void texel_columns(const StageConfig& st, const uint8_t* top, const uint8_t* bottom, int64_t first,
                                 int64_t m, uint32_t fv, uint64_t* out) {
  constexpr int kGroup = kFormat == fmt::kR5G6B5 ? 16 : 4;
  const int64_t lo = std::max<int64_t>(first, 0), hi = std::min<int64_t>(first + m, st.texture.width);
  if (!top || !bottom || lo >= hi || st.texture.width < kGroup) {
    for (int64_t c = 0; c < m; ++c) out[c] = texel_column<kFormat>(st, top, bottom, first + c, fv);
    return;
  }
  const __m256i wv = _mm256_set1_epi16(static_cast<short>(fv));
  if (hi - lo < kGroup) {
    // Fewer than a group (a triangle's narrow rows): one group around them, the rest dropped.
    alignas(32) uint64_t few[kGroup];
    const int64_t at = std::min<int64_t>(lo, st.texture.width - kGroup);
    column_group<kFormat>(top, bottom, at, wv, few);
    std::memcpy(out + (lo - first), few + (lo - at), sizeof(uint64_t) * static_cast<size_t>(hi - lo));
  } else {
    // The last group overlaps the one before rather than reading past the texture's row.
    for (int64_t c = lo;; c += kGroup) {
      const int64_t at = std::min(c, hi - kGroup);
      column_group<kFormat>(top, bottom, at, wv, out + (at - first));
      if (at + kGroup >= hi) break;
    }
  }
  // Columns past the edges: most address one worked out above.
  auto outside = [&](int64_t c) {
    const int64_t x = address_texel(c, st.texture.width, st.sampler.address_u);
    out[c - first] = x >= lo && x < hi ? out[x - first] : texel_column<kFormat>(st, top, bottom, c, fv);
  };
  for (int64_t c = first; c < lo; ++c) outside(c);
  for (int64_t c = hi; c < first + m; ++c) outside(c);
}

// Four pixels' texels, k and k + 4 of a group, from their left columns' places and their
// weights (256 - fu) | fu << 16; the result per channel in 32-bit lanes.
template <int kLane>
PLATFORM_AVX2 inline __m256i across(const uint64_t* cols, const int32_t* place, const int32_t* weight) {
  const __m256i pairs = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + place[kLane]))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + place[kLane + 4])), 1);
  // Each channel's left and right column side by side.
  const __m256i side_by_side = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                                0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const __m256i sums =
      _mm256_madd_epi16(_mm256_shuffle_epi8(pairs, side_by_side),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 8 * kLane)));
  // The bias taken back (32768 256) and the rounding added (32768).
  return _mm256_srli_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(32768 * 256 + 32768)), 16);
}

// Where a row's pixels take their texels across: each pixel's left column (from the row's
// first) and its weights (256 - fu) | fu << 16, eight pixels a group, the last group's unused
// lanes going on past the row. A group's weights are kept as four vectors, k's four times then
// k + 4's, for k = 0..3, as `across` takes them. The rows of an upright quad start at the same
// s and share it.
struct RowPlan {
  uint64_t s = 0;
  int64_t ds = -1;
  int n = 0;
  std::vector<int32_t> place;
  std::vector<int32_t> weights;
};

// The plan for n pixels from s stepping ds, and the texel columns [*first, *first + *m) they
// read; false for coordinates too far out for 32-bit lanes. A plan made for more pixels from the
// same place serves fewer (the rows of a triangle).
PLATFORM_AVX2 bool plan_row(uint64_t s, int64_t ds, int n, RowPlan* plan, int64_t* first, int64_t* m) {
  const int64_t first_u = (static_cast<int64_t>(s) >> 24) - 128;
  const int64_t last_u =
      (static_cast<int64_t>(s + static_cast<uint64_t>(ds) * static_cast<uint64_t>(n - 1)) >> 24) - 128;
  constexpr int64_t kReach = int64_t(1) << 28;
  if (first_u < -kReach || last_u > kReach) return false;
  *first = first_u >> 8;
  *m = (last_u >> 8) + 2 - *first;
  if (plan->s == s && plan->ds == ds && n <= plan->n) return true;
  const size_t lanes = (static_cast<size_t>(n) + 7) / 8 * 8;
  if (plan->place.size() < lanes) plan->place.resize(lanes), plan->weights.resize(4 * lanes);
  const __m256i ds0 = lane_steps(ds, 0), ds4 = lane_steps(ds, 4);
  const __m256i bias = _mm256_set1_epi32(128 + static_cast<int>(*first) * 256);
  uint64_t at = s;
  for (size_t k = 0; k < lanes; k += 8, at += static_cast<uint64_t>(ds) * 8) {
    const __m256i su = _mm256_sub_epi32(stepped(at, ds0, ds4), bias);
    const __m256i fu = _mm256_and_si256(su, _mm256_set1_epi32(255));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(plan->place.data() + k), _mm256_srai_epi32(su, 8));
    const __m256i w = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), fu), _mm256_slli_epi32(fu, 16));
    __m256i* to = reinterpret_cast<__m256i*>(plan->weights.data() + 4 * k);
    _mm256_storeu_si256(to, _mm256_shuffle_epi32(w, 0x00));
    _mm256_storeu_si256(to + 1, _mm256_shuffle_epi32(w, 0x55));
    _mm256_storeu_si256(to + 2, _mm256_shuffle_epi32(w, 0xAA));
    _mm256_storeu_si256(to + 3, _mm256_shuffle_epi32(w, 0xFF));
  }
  plan->s = s;
  plan->ds = ds;
  plan->n = n;
  return true;
}

// n texels of a filtered row at s, t (as sample_linear_inside takes them) that stays on one
// texture row, moving 0 to 4 texels a pixel, into out (room for n + 8); false, having written
// nothing, for coordinates too far out for 32-bit lanes.
template <uint32_t kFormat>
PLATFORM_AVX2 bool along_row(const StageConfig& st, uint64_t s, uint64_t t, int64_t ds, int n, uint32_t* out) {
  thread_local RowPlan plan;
  int64_t first, m;
  if (!plan_row(s, ds, n, &plan, &first, &m)) return false;
  const TextureView& tex = st.texture;
  const int64_t tv = (static_cast<int64_t>(t) >> 24) - 128;
  const int64_t j = tv >> 8;
  const uint32_t fv = static_cast<uint32_t>(tv & 255);
  const int64_t y0 = address_texel(j, tex.height, st.sampler.address_v);
  const int64_t y1 = address_texel(j + 1, tex.height, st.sampler.address_v);
  const uint8_t* top = y0 < 0 ? nullptr : tex.bits + y0 * tex.pitch;
  const uint8_t* bottom = y1 < 0 ? nullptr : tex.bits + y1 * tex.pitch;
  thread_local std::vector<uint64_t> columns;
  if (columns.size() < static_cast<size_t>(m + kColumnPad)) columns.resize(static_cast<size_t>(m + kColumnPad));
  uint64_t* cols = columns.data();
  texel_columns<kFormat>(st, top, bottom, first, m, fv, cols);

  const int32_t* place = plan.place.data();
  const int32_t* weight = plan.weights.data();
  for (int k = 0; k < n; k += 8, place += 8, weight += 32) {
    const __m256i p01 = _mm256_packs_epi32(across<0>(cols, place, weight), across<1>(cols, place, weight));
    const __m256i p23 = _mm256_packs_epi32(across<2>(cols, place, weight), across<3>(cols, place, weight));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_packus_epi16(p01, p23));
  }
  return true;
}

// sample_linear_inside eight texels at a time, the last group short of eight repeating its last
// texel's place (so every read stays inside) and storing only its own texels.
template <uint32_t kFormat>
PLATFORM_AVX2 void sample(const TextureView& tex, uint64_t s, uint64_t t, int64_t ds, int64_t dt, int n,
                          uint32_t* out) {
  constexpr int kBytes = kFormat == fmt::kR5G6B5 ? 2 : 4;
  const int64_t pitch = tex.pitch;
  const __m256i ds0 = lane_steps(ds, 0), ds4 = lane_steps(ds, 4), dt0 = lane_steps(dt, 0), dt4 = lane_steps(dt, 4);
  const __m256i bias = _mm256_set1_epi32(128), fraction = _mm256_set1_epi32(255);
  const __m256i row_bytes = _mm256_set1_epi32(tex.pitch);
  alignas(32) int32_t offset[8];
  const uint8_t* at[8];
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i su = _mm256_sub_epi32(stepped(s, ds0, ds4), bias);
    const __m256i tv = _mm256_sub_epi32(stepped(t, dt0, dt4), bias);
    const __m256i bytes = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(tv, 8), row_bytes),
                                           _mm256_slli_epi32(_mm256_srai_epi32(su, 8), kBytes == 2 ? 1 : 2));
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset), bytes);
    for (int l = 0; l < 8; ++l) at[l] = tex.bits + offset[l];
    const __m256i texels =
        filtered<kFormat>(at, pitch, _mm256_and_si256(su, fraction), _mm256_and_si256(tv, fraction));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), texels);
    s += static_cast<uint64_t>(ds) * 8, t += static_cast<uint64_t>(dt) * 8;
  }
  if (k == n) return;
  const int lanes = n - k;
  alignas(32) int32_t fu[8], fv[8];
  for (int l = 0; l < 8; ++l) {
    const int64_t su = (static_cast<int64_t>(s) >> 24) - 128, tv = (static_cast<int64_t>(t) >> 24) - 128;
    at[l] = tex.bits + (tv >> 8) * pitch + (su >> 8) * kBytes;
    fu[l] = static_cast<int32_t>(su & 255);
    fv[l] = static_cast<int32_t>(tv & 255);
    if (l + 1 < lanes) s += static_cast<uint64_t>(ds), t += static_cast<uint64_t>(dt);
  }
  alignas(32) uint32_t last[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(last),
                     filtered<kFormat>(at, pitch, _mm256_load_si256(reinterpret_cast<const __m256i*>(fu)),
                                       _mm256_load_si256(reinterpret_cast<const __m256i*>(fv))));
  std::memcpy(out + k, last, sizeof(uint32_t) * static_cast<size_t>(lanes));
}

}  // namespace linear_x8
#endif

// Whether the four texels the linear filter reads at s, t lie inside the texture.
bool linear_texels_inside(const TextureView& tex, uint64_t s, uint64_t t) {
  const int64_t i = ((static_cast<int64_t>(s) >> 24) - 128) >> 8, j = ((static_cast<int64_t>(t) >> 24) - 128) >> 8;
  return i >= 0 && i + 1 < tex.width && j >= 0 && j + 1 < tex.height;
}

template <VectorIsa kIsa, uint32_t kFormat>
void sample_linear_row(const TextureView& tex, uint64_t s, uint64_t t, int64_t ds, int64_t dt, int n, uint32_t* out) {
#if defined(PLATFORM_VECTOR_AVX2)
  if (kIsa == VectorIsa::kAvx2) {
    linear_x8::sample<kFormat>(tex, s, t, ds, dt, n, out);
    return;
  }
#endif
  sample_linear_inside<kFormat>(tex, s, t, ds, dt, n, out);
}

// Point-sampled texels of narrower formats (or 32-bit ones past the texture's edges), read
// where they lie: a row's texel indices move monotonically, so the pixels whose texel lies inside
// the texture are one run; those outside it take the sampler's addressing. s and t are 32.32
// texel coordinates (the point sampler's texel is their integer part).
bool point_texel_inside(const TextureView& tex, uint64_t s, uint64_t t) {
  const int64_t i = static_cast<int64_t>(s) >> 32, j = static_cast<int64_t>(t) >> 32;
  return i >= 0 && i < tex.width && j >= 0 && j < tex.height;
}

#if defined(PLATFORM_VECTOR_AVX2)
// Sixteen R5G6B5 texels from `from` to 32-bit ones, as unpack_r5g6b5 widens them.
PLATFORM_AVX2 inline void unpack16_565(const uint8_t* from, uint32_t* out) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  const __m256i five = _mm256_set1_epi16(31), six = _mm256_set1_epi16(63);
  const __m256i blue = linear_x8::widen5_16(_mm256_and_si256(v, five));
  const __m256i green = linear_x8::widen6_16(_mm256_and_si256(_mm256_srli_epi16(v, 5), six));
  const __m256i red = linear_x8::widen5_16(_mm256_srli_epi16(v, 11));
  const __m256i low = _mm256_or_si256(blue, _mm256_slli_epi16(green, 8));
  const __m256i high = _mm256_or_si256(red, _mm256_set1_epi16(static_cast<short>(0xFF00)));
  // Texels 0-3 | 8-11 and 4-7 | 12-15, put back in order.
  const __m256i a = _mm256_unpacklo_epi16(low, high), b = _mm256_unpackhi_epi16(low, high);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(a, b, 0x31));
}
#endif

template <VectorIsa kIsa, uint32_t kFormat>
void point_run(const TextureView& tex, uint64_t s, uint64_t t, int64_t ds, int64_t dt, int n, uint32_t* out) {
  int k = 0;
  if (ds == (int64_t(1) << 32) && dt == 0) {
    // One texel a pixel along a texture row: consecutive in memory.
    const uint8_t* row = tex.bits + (static_cast<int64_t>(t) >> 32) * tex.pitch;
    const int64_t first = static_cast<int64_t>(s) >> 32;
#if defined(PLATFORM_VECTOR_AVX2)
    if constexpr (kFormat == fmt::kR5G6B5) {
      if (kIsa == VectorIsa::kAvx2)
        for (; k + 16 <= n; k += 16) unpack16_565(row + 2 * (first + k), out + k);
    }
#endif
    for (; k < n; ++k) out[k] = read_texel(tex, row, static_cast<int>(first + k));
    return;
  }
  for (; k < n; ++k, s += static_cast<uint64_t>(ds), t += static_cast<uint64_t>(dt))
    out[k] = read_texel(tex, tex.bits + (static_cast<int64_t>(t) >> 32) * tex.pitch,
                        static_cast<int>(static_cast<int64_t>(s) >> 32));
}

template <VectorIsa kIsa, bool kTex, Blend kBlend, bool kTest, bool kGouraud>
bool span(const PipelineConfig& config, const Interpolants& in, int y, int x0, int x1) {
  const int n = x1 - x0;
  const TextureView& tex = config.stages[0].texture;
  SpanConsts k = {};
  SpanPlace at = {};
  if (kTex) {
    k.ds = in.tex_step[0][0];
    k.dt = in.tex_step[0][1];
    const int64_t half = int64_t(1) << 23;
    at.s = tex_at(stage_row_start(in, 0, 0, y), k.ds, x0, in.column0) + half;
    at.t = tex_at(stage_row_start(in, 0, 1, y), k.dt, x0, in.column0) + half;
    bool in_place = false;
    if (in.filter[0] == filter::kPoint && (tex.format == fmt::kA8R8G8B8 || tex.format == fmt::kX8R8G8B8)) {
      // Texel indices move monotonically along the span: both ends inside means all inside.
      const uint64_t s_last = static_cast<uint64_t>(tex_at(at.s, k.ds, x0 + n - 1, x0));
      const uint64_t t_last = static_cast<uint64_t>(tex_at(at.t, k.dt, x0 + n - 1, x0));
      in_place = point_texel_inside(tex, static_cast<uint64_t>(at.s), static_cast<uint64_t>(at.t)) &&
                 point_texel_inside(tex, s_last, t_last);
    }
    if (!in_place) {
      // Filtered or narrower texels, or texels past the edges: a row of 32-bit texels, at the
      // coordinates the generic path gives each pixel (in 1/256 texel), that the loops then read
      // one after another. The vector filters and the format readers fill what lies inside the
      // texture, the generic sampler's addressing the texels past its edges.
      thread_local std::vector<uint32_t> sampled;
      if (sampled.size() < static_cast<size_t>(n) + 8) sampled.resize(static_cast<size_t>(n) + 8);
      const uint64_t s = static_cast<uint64_t>(at.s), t = static_cast<uint64_t>(at.t);
      auto s_at = [&](int i) { return s + static_cast<uint64_t>(i) * static_cast<uint64_t>(k.ds); };
      auto t_at = [&](int i) { return t + static_cast<uint64_t>(i) * static_cast<uint64_t>(k.dt); };
      // The pixels [inside, past) whose four texels all lie inside the texture take the linear
      // filter in place; the indices move monotonically, so they are one run, often all but
      // the pixels at a quad's edges.
      int inside = 0, past = 0;
      const bool linear = in.filter[0] == filter::kLinear &&
                          (tex.format == fmt::kR5G6B5 || tex.format == fmt::kA8R8G8B8 || tex.format == fmt::kX8R8G8B8);
      bool done = false;
#if defined(PLATFORM_VECTOR_AVX2)
      // Along one texture row (a quad upright on the screen, give or take a rounding of its
      // corners: the texel coordinate t, in 1/256 texel, the same at both ends) at up to four
      // texels a pixel, edges included. One texel is 2^32 in s.
      if (kIsa == VectorIsa::kAvx2 && linear && k.ds >= 0 && k.ds <= (int64_t(4) << 32) &&
          static_cast<int64_t>(t) >> 24 == static_cast<int64_t>(t_at(n - 1)) >> 24) {
        const StageConfig& st = config.stages[0];
        if (tex.format == fmt::kR5G6B5) done = linear_x8::along_row<fmt::kR5G6B5>(st, s, t, k.ds, n, sampled.data());
        else if (tex.format == fmt::kA8R8G8B8) done = linear_x8::along_row<fmt::kA8R8G8B8>(st, s, t, k.ds, n, sampled.data());
        else done = linear_x8::along_row<fmt::kX8R8G8B8>(st, s, t, k.ds, n, sampled.data());
      }
#endif
      const bool point = in.filter[0] != filter::kLinear;
      if (point) {
        past = n;
        while (inside < past && !point_texel_inside(tex, s_at(inside), t_at(inside))) ++inside;
        while (past > inside && !point_texel_inside(tex, s_at(past - 1), t_at(past - 1))) --past;
      }
      if (linear && !done) {
        past = n;
        while (inside < past && !linear_texels_inside(tex, s_at(inside), t_at(inside))) ++inside;
        while (past > inside && !linear_texels_inside(tex, s_at(past - 1), t_at(past - 1))) --past;
      }
      int by_sampler = 0;
      auto generic = [&](int from, int to) {
        by_sampler += to - from;
        for (int i = from; i < to; ++i)
          sampled[i] = sample_texture(config.stages[0], in.filter[0], static_cast<int64_t>(s_at(i)) >> 24,
                                      static_cast<int64_t>(t_at(i)) >> 24);
      };
      uint32_t* row = sampled.data();
      // An upright 16-bit picture at one texel a pixel (the backgrounds): the eight-pixel groups
      // read its texels where they lie, only the pixels after the last group go through the row.
      const int groups = n & ~7;
      const bool in_place565 = kIsa == VectorIsa::kAvx2 && point && tex.format == fmt::kR5G6B5 && inside == 0 &&
                               past == n && groups > 0 && k.ds == (int64_t(1) << 32) && k.dt == 0;
      if (in_place565) {
        k.tex565 = tex.bits + (static_cast<int64_t>(t) >> 32) * tex.pitch + 2 * (static_cast<int64_t>(s) >> 32);
        point_run<kIsa, fmt::kR5G6B5>(tex, s_at(groups), t_at(groups), k.ds, k.dt, n - groups, row + groups);
      } else if (past > inside) {
        generic(0, inside);
        const int run = past - inside;
        if (point && tex.format == fmt::kR5G6B5)
          point_run<kIsa, fmt::kR5G6B5>(tex, s_at(inside), t_at(inside), k.ds, k.dt, run, row + inside);
        else if (point)
          point_run<kIsa, 0>(tex, s_at(inside), t_at(inside), k.ds, k.dt, run, row + inside);
        else if (tex.format == fmt::kR5G6B5)
          sample_linear_row<kIsa, fmt::kR5G6B5>(tex, s_at(inside), t_at(inside), k.ds, k.dt, run, row + inside);
        else if (tex.format == fmt::kA8R8G8B8)
          sample_linear_row<kIsa, fmt::kA8R8G8B8>(tex, s_at(inside), t_at(inside), k.ds, k.dt, run, row + inside);
        else
          sample_linear_row<kIsa, fmt::kX8R8G8B8>(tex, s_at(inside), t_at(inside), k.ds, k.dt, run, row + inside);
        generic(past, n);
      } else if (!done) {
        generic(0, n);
      }
      if (in_place565) {
        count_span(SpanRoutine::kTexelsInPlace, n);
      } else {
        count_span(SpanRoutine::kSampledRow, by_sampler);
        count_span(SpanRoutine::kFilteredRow, n - by_sampler);
      }
      k.tex_bits = reinterpret_cast<const uint8_t*>(sampled.data());
      k.tex_pitch = 0;
      k.ds = int64_t(1) << 32;
      k.dt = 0;
      k.consecutive = true;
      at.s = at.t = 0;
    } else {
      count_span(SpanRoutine::kTexelsInPlace, n);
      k.tex_bits = tex.bits;
      k.tex_pitch = tex.pitch;
      k.texel_or = tex.format == fmt::kX8R8G8B8 ? 0xFF000000u : 0u;
      // Along a row of the texture at one texel per pixel the texels are consecutive in memory.
      k.consecutive = k.ds == (int64_t(1) << 32) && k.dt == 0;
    }
  }
  if (!kTex) count_span(SpanRoutine::kUntextured, n);
  if (kGouraud) {
    for (int j = 0; j < 4; ++j) {
      k.dc[j] = in.diffuse_step[j];
      at.c[j] = color_at(color_row_start(in, in.diffuse[j], y), k.dc[j], x0, in.column0);
    }
  }
  k.selected = selected_channels(config);
  k.flat = in.diffuse_argb | k.selected;
  // Modulating by opaque white changes nothing: (t*255 + 127) / 255 == t.
  k.modulate = kGouraud || k.flat != 0xFFFFFFFFu;
  if (kTex && !kGouraud && (k.flat & 0x00FFFFFFu) == 0x00FFFFFFu) {
    // (t*255 + 127) / 255 == t, and an opaque texel's alpha times a is a.
    const SamplerState& sm = config.stages[0].sampler;
    const bool border = sm.address_u == address::kBorder || sm.address_v == address::kBorder;
    k.alpha_only = (tex.format == fmt::kR5G6B5 || tex.format == fmt::kX8R8G8B8) &&
                   (!border || sm.border_color >> 24 == 255);
  }
  k.target_or = config.target.format == fmt::kX8R8G8B8 ? 0xFF000000u : 0u;
  k.ref = config.alpha_ref;
  k.max_alpha = config.blend && config.blend_op_alpha == blendop::kMax;
  uint8_t* row = config.target.bits + static_cast<int64_t>(y) * config.target.pitch + 4 * int64_t(x0);

  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (kIsa == VectorIsa::kAvx2) {
    i = x8::span_avx2<kTex, kBlend, kTest, kGouraud>(k, at, row, n);
    at.advance(k, i);
  }
#endif
#if defined(__SSE2__)
  if (kIsa != VectorIsa::kScalar) {
    const __m128i flat4 = _mm_set1_epi32(static_cast<int>(k.flat));
    const __m128i texel_or4 = _mm_set1_epi32(static_cast<int>(k.texel_or));
    const __m128i target_or4 = _mm_set1_epi32(static_cast<int>(k.target_or));
    const __m128i ref4 = _mm_set1_epi32(static_cast<int>(k.ref));
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
      __m128i src;
      if (!kTex) {
        src = _mm_set1_epi32(-1);
      } else if (k.consecutive) {
        src = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.tex_bits + (at.t >> 32) * k.tex_pitch + 4 * (at.s >> 32))),
            texel_or4);
        at.s += int64_t(4) << 32;
      } else {
        const uint32_t a = at.next_texel(k), b = at.next_texel(k), c = at.next_texel(k), d = at.next_texel(k);
        src = _mm_setr_epi32(int(a), int(b), int(c), int(d));
      }
      if (kGouraud) {
        const uint32_t a = at.next_diffuse(k), b = at.next_diffuse(k), c = at.next_diffuse(k), d = at.next_diffuse(k);
        src = x4::modulate(src, _mm_setr_epi32(int(a), int(b), int(c), int(d)));
      } else if (k.modulate) {
        src = x4::modulate(src, flat4);
      }
      const __m128i alpha = _mm_srli_epi32(src, 24);
      __m128i pass = _mm_set1_epi32(-1);
      if (kTest) {
        pass = _mm_cmpgt_epi32(alpha, ref4);
        if (_mm_movemask_epi8(pass) == 0) continue;
      }
      __m128i* px = reinterpret_cast<__m128i*>(row + 4 * i);
      __m128i out = src;
      if (kBlend != Blend::kOff) {
        const bool opaque = kBlend != Blend::kAdditive && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, full)) == 0xFFFF;
        if (!opaque) {
          if (kBlend != Blend::kPremultiplied && !kTest && !k.target_or &&
              _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
            continue;
          }
          const __m128i dst = _mm_or_si128(_mm_loadu_si128(px), target_or4);
          out = x4::blend<kBlend>(src, dst, x4::alpha_weights(alpha));
          if (k.max_alpha) {
            const __m128i alpha_bits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            out = _mm_or_si128(_mm_andnot_si128(alpha_bits, out), _mm_and_si128(_mm_max_epu8(src, dst), alpha_bits));
          }
        }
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
    uint32_t src = kTex ? at.next_texel(k) : 0xFFFFFFFFu;
    const uint32_t d = kGouraud ? at.next_diffuse(k) : k.flat;
    if (kTex ? k.modulate : true) src = kTex ? modulate_pixel(src, d) : d;
    if (kTest && (src >> 24) <= k.ref) continue;
    uint8_t* px = row + 4 * i;
    if (kBlend != Blend::kOff) {
      uint32_t dst;
      std::memcpy(&dst, px, 4);
      dst |= k.target_or;
      const uint32_t alpha = std::max(src >> 24, dst >> 24) << 24;
      src = blend_pixel(kBlend, src, dst);
      if (k.max_alpha) src = (src & 0x00FFFFFFu) | alpha;
    }
    src |= k.target_or;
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
    case VectorIsa::kAvx512:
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
  // The alpha either blends as the colour does, or keeps the larger of the two (whatever its
  // factors).
  const bool max_alpha = c.blend_op_alpha == blendop::kMax;
  if (c.blend_op != blendop::kAdd ||
      (!max_alpha && (c.blend_op_alpha != blendop::kAdd || c.src_blend_alpha != c.src_blend ||
                      c.dest_blend_alpha != c.dest_blend))) {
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

bool fast_span_fits(const PipelineConfig&, const Interpolants& in) { return !in.perspective; }

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
