#include "imaging/ops/lane_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quern::g {

namespace lane_rows {

// Each 16-bit lane of a 32-bit pixel holds two channels: blue and green, then red and alpha.
// The low channels (blue, red) are weighted masked in place and the high ones (green, alpha)
// shifted down, so that every product d w or s w fits the lane unsigned (at most 255 x 256).
// Blue's two terms are truncated apart by clearing the low byte of the destination's product
// before the sum: (256 (x >> 8) + y) >> 8 is (x >> 8) + (y >> 8).
// Alpha 255 weighs 256: the mix is then the copy exactly, and alpha 0 weighs 0, the destination
// exactly, except for the alpha byte the rule sets to 255; so one mix serves every alpha and only
// clear pixels are kept out of the store.

#if defined(__SSE2__)

// Four pixels at a time. Returns the pixels done.
int draw_sse2(std::uint32_t* d, const std::uint32_t* s, int n) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i low_bytes = _mm_set1_epi16(0x00FF), high_bytes = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i full = _mm_set1_epi16(256), opaque16 = _mm_set1_epi16(255);
  const __m128i blue_cut = _mm_set1_epi32(static_cast<int>(0xFFFFFF00u));
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i sa = _mm_and_si128(sv, alpha);
    const __m128i clear = _mm_cmpeq_epi32(sa, zero);
    const int cleared = _mm_movemask_epi8(clear);
    if (cleared == 0xFFFF) continue;
    __m128i* at = reinterpret_cast<__m128i*>(d + i);
    if (cleared == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha)) == 0xFFFF) {
      _mm_storeu_si128(at, sv);
      continue;
    }
    const __m128i dv = _mm_loadu_si128(at);
    const __m128i a32 = _mm_srli_epi32(sv, 24);
    const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
    const __m128i w = _mm_sub_epi16(a16, _mm_cmpeq_epi16(a16, opaque16));
    const __m128i nw = _mm_sub_epi16(full, w);
    const __m128i xl = _mm_mullo_epi16(_mm_and_si128(dv, low_bytes), nw);
    const __m128i yl = _mm_mullo_epi16(_mm_and_si128(sv, low_bytes), w);
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(xl, blue_cut), yl), 8);
    const __m128i high = _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(dv, 8), nw),
                                                     _mm_mullo_epi16(_mm_srli_epi16(sv, 8), w)),
                                       high_bytes);
    const __m128i out = _mm_or_si128(_mm_or_si128(low, high), alpha);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out)));
  }
  return i;
}

#endif

#if defined(PLATFORM_VECTOR_AVX2)

// Each pixel's alpha as the low byte of both its 16-bit lanes.
PLATFORM_AVX2 inline __m256i spread_alpha_lanes(__m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                                 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
}

// The mix of eight pixels: blue and red in place in `low`, green and alpha in the high bytes of
// `high` with what the products left below them.
struct MixX8 {
  __m256i low, high;
};

// w holds each pixel's source weight (0 to 256) in both its 16-bit lanes.
PLATFORM_AVX2 inline MixX8 mix_x8(__m256i dv, __m256i sv, __m256i w) {
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF), blue_cut = _mm256_set1_epi32(static_cast<int>(0xFFFFFF00u));
  const __m256i nw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  const __m256i xl = _mm256_mullo_epi16(_mm256_and_si256(dv, low_bytes), nw);
  const __m256i yl = _mm256_mullo_epi16(_mm256_and_si256(sv, low_bytes), w);
  const __m256i low = _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(xl, blue_cut), yl), 8);
  const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(dv, 8), nw),
                                        _mm256_mullo_epi16(_mm256_srli_epi16(sv, 8), w));
  return {low, high};
}

// The source's alpha as its weight, 255 weighing 256.
PLATFORM_AVX2 inline __m256i opaque_rule_weight(__m256i sv) {
  const __m256i a16 = spread_alpha_lanes(sv);
  return _mm256_sub_epi16(a16, _mm256_cmpeq_epi16(a16, _mm256_set1_epi16(255)));
}

PLATFORM_AVX2 int draw_avx2(std::uint32_t* d, const std::uint32_t* s, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), green = _mm256_set1_epi32(0x0000FF00);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // One test gives both: no alpha bit set (all clear) and every one set (all opaque).
    if (_mm256_testz_si256(sv, alpha)) continue;
    __m256i* at = reinterpret_cast<__m256i*>(d + i);
    if (_mm256_testc_si256(sv, alpha)) {
      _mm256_storeu_si256(at, sv);
      continue;
    }
    const __m256i dv = _mm256_loadu_si256(at);
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha), _mm256_setzero_si256());
    const MixX8 mix = mix_x8(dv, sv, opaque_rule_weight(sv));
    const __m256i out = _mm256_or_si256(_mm256_or_si256(mix.low, _mm256_and_si256(mix.high, green)), alpha);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(out, dv, clear));
  }
  return i;
}

// draw_avx2 joining the mix with three-input operations and leaving the clear pixels out of a
// masked store.
PLATFORM_AVX512 int draw_avx512(std::uint32_t* d, const std::uint32_t* s, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), green = _mm256_set1_epi32(0x0000FF00);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sv, alpha)) continue;
    __m256i* at = reinterpret_cast<__m256i*>(d + i);
    if (_mm256_testc_si256(sv, alpha)) {
      _mm256_storeu_si256(at, sv);
      continue;
    }
    const __m256i dv = _mm256_loadu_si256(at);
    const __mmask8 drawn = _mm256_test_epi32_mask(sv, alpha);
    const MixX8 mix = mix_x8(dv, sv, opaque_rule_weight(sv));
    // (high & green) | low, then | alpha.
    const __m256i out = _mm256_ternarylogic_epi32(mix.high, green, mix.low, 0xEA);
    _mm256_mask_storeu_epi32(at, drawn, _mm256_or_si256(out, alpha));
  }
  return i;
}

// The straight-alpha rule eight pixels at a time. (255 - da) a / 255 is the high half of its
// product with 0x8081 shifted by 7, exact below 2^16; 255 a / n is a float quotient truncated,
// exact because a quotient that is not whole lies at least 1/255 from the next integer.
PLATFORM_AVX2 int draw_straight_avx2(std::uint32_t* d, const std::uint32_t* s, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), green = _mm256_set1_epi32(0x0000FF00);
  const __m256i ff = _mm256_set1_epi32(255), by255 = _mm256_set1_epi32(0x8081);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sv, alpha)) continue;
    __m256i* at = reinterpret_cast<__m256i*>(d + i);
    const __m256i dv = _mm256_loadu_si256(at);
    const __m256i a = _mm256_srli_epi32(sv, 24), da = _mm256_srli_epi32(dv, 24);
    const __m256i part = _mm256_mullo_epi16(_mm256_sub_epi32(ff, da), a);
    const __m256i n_alpha = _mm256_add_epi32(da, _mm256_srli_epi32(_mm256_mulhi_epu16(part, by255), 7));
    // Clear source pixels can meet n = 0; their quotient is never stored.
    const __m256i w = _mm256_cvttps_epi32(
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi16(a, ff)), _mm256_cvtepi32_ps(n_alpha)));
    const MixX8 mix = mix_x8(dv, sv, _mm256_or_si256(w, _mm256_slli_epi32(w, 16)));
    const __m256i out = _mm256_or_si256(_mm256_or_si256(mix.low, _mm256_and_si256(mix.high, green)),
                                        _mm256_slli_epi32(n_alpha, 24));
    const __m256i clear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
    _mm256_storeu_si256(at, _mm256_blendv_epi8(out, dv, clear));
  }
  return i;
}

#endif

}  // namespace lane_rows

void draw_row_lanes_onto_opaque(std::uint32_t* dst, const std::uint32_t* src, int n, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa == platform::VectorIsa::kAvx512)
    i = lane_rows::draw_avx512(dst, src, n);
  else if (isa == platform::VectorIsa::kAvx2)
    i = lane_rows::draw_avx2(dst, src, n);
#endif
#if defined(__SSE2__)
  if (isa != platform::VectorIsa::kScalar) i += lane_rows::draw_sse2(dst + i, src + i, n - i);
#endif
  for (; i < n; ++i) dst[i] = draw_lanes_onto_opaque(dst[i], src[i]);
}

void draw_row_lanes_straight(std::uint32_t* dst, const std::uint32_t* src, int n, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa >= platform::VectorIsa::kAvx2) i = lane_rows::draw_straight_avx2(dst, src, n);
#endif
  for (; i < n; ++i) dst[i] = draw_lanes_straight(dst[i], src[i]);
}

#if defined(PLATFORM_VECTOR_AVX2)
namespace op_fill_x8 {
// 32-byte stores, 128 bytes a round, from a 32-byte boundary.
PLATFORM_AVX2 void fill(std::uint32_t* p, std::size_t n, std::uint32_t value) {
  const __m256i pattern = _mm256_set1_epi32(static_cast<int>(value));
  for (; n > 0 && reinterpret_cast<std::uintptr_t>(p) % 32 != 0; --n) *p++ = value;
  for (; n >= 32; n -= 32, p += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), pattern);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 8), pattern);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 16), pattern);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 24), pattern);
  }
  for (; n >= 8; n -= 8, p += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(p), pattern);
  for (; n > 0; --n) *p++ = value;
}
}  // namespace op_fill_x8
#endif

void fill_row_32(std::uint32_t* dst, std::size_t n, std::uint32_t value) {
#if defined(PLATFORM_VECTOR_AVX2)
  static const bool wide = platform::best_vector_isa() >= platform::VectorIsa::kAvx2;
  if (wide) {
    op_fill_x8::fill(dst, n, value);
    return;
  }
#endif
  fill_row_words<4>(reinterpret_cast<std::uint8_t*>(dst), n, value);
}

}  // namespace quern::g
