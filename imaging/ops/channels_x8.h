#pragma once
// Channel arithmetic on eight 16-bit lanes at once, for the row routines. Each closed form gives
// the width table's entry exactly for every input (checked against the tables in the tests):
//   8 -> 5 or 6 bits: round(v m / 255) = floor((v m + 127) / 255) = ((v m + 128) 257) >> 16;
//   5 -> 8 bits: round(v 255 / 31) = (527 v + 23) >> 6;  6 -> 8 bits: (259 v + 33) >> 6.
// Every intermediate stays below 2^15.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vector_isa.h"

namespace quern::g::x8 {

#if defined(__SSE2__)

// Bytes 0..255 to a channel of 0..max (31 or 63).
inline __m128i narrow(__m128i v, short max) {
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(max)), _mm_set1_epi16(128));
  return _mm_mulhi_epu16(x, _mm_set1_epi16(257));
}

inline __m128i widen5(__m128i v) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(527)), _mm_set1_epi16(23)), 6);
}

inline __m128i widen6(__m128i v) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(259)), _mm_set1_epi16(33)), 6);
}

// Eight 32-bit pixels (lo: pixels 0-3, hi: 4-7) split into their 16-bit halves, eight lanes
// each: green and blue, and the fourth byte and red. Sign extension keeps packs exact.
inline __m128i low_halves(__m128i lo, __m128i hi) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
}
inline __m128i high_halves(__m128i lo, __m128i hi) {
  return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

// Red, green and blue of eight 32-bit pixels narrowed to 5, 6 and 5 bits, a lane each.
struct Narrowed565 {
  Narrowed565(__m128i lo, __m128i hi) {
    const __m128i bytes = _mm_set1_epi16(0xFF);
    const __m128i gb = low_halves(lo, hi);
    r = narrow(_mm_and_si128(high_halves(lo, hi), bytes), 31);
    g = narrow(_mm_srli_epi16(gb, 8), 63);
    b = narrow(_mm_and_si128(gb, bytes), 31);
  }
  __m128i word() const { return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b); }

  __m128i r, g, b;
};

// Eight 32-bit pixels as one Rgb565 word each (lanes 0-7).
inline __m128i to_565(__m128i lo, __m128i hi) { return Narrowed565(lo, hi).word(); }

#endif

}  // namespace quern::g::x8

namespace quern::g::x16 {

#if defined(PLATFORM_VECTOR_AVX2)

// The same closed forms on sixteen 16-bit lanes. narrow_scaled takes v max already multiplied.
PLATFORM_AVX2 inline __m256i narrow_scaled(__m256i scaled) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(scaled, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}
PLATFORM_AVX2 inline __m256i narrow(__m256i v, short max) {
  return narrow_scaled(_mm256_mullo_epi16(v, _mm256_set1_epi16(max)));
}
// (v mul + add) >> 6: widen5 and widen6.
PLATFORM_AVX2 inline __m256i widen(__m256i v, short mul, short add) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(mul)), _mm256_set1_epi16(add)), 6);
}

// Sixteen 32-bit pixels (lo: pixels 0-7, hi: 8-15) split into 16-bit halves as x8 does. The
// packs work within 128-bit halves, so the lanes hold pixels 0-3, 8-11, 4-7, 12-15: a
// permute4x64 by 0xD8 puts sixteen such words in pixel order (and back).
PLATFORM_AVX2 inline __m256i low_halves(__m256i lo, __m256i hi) {
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(lo, 16), 16),
                            _mm256_srai_epi32(_mm256_slli_epi32(hi, 16), 16));
}
PLATFORM_AVX2 inline __m256i high_halves(__m256i lo, __m256i hi) {
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
}

#endif

}  // namespace quern::g::x16
