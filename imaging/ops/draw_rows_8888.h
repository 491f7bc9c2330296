/*
 * Draws blocks of four pixels through three masks: keep for pixels left alone, opaque for pixels
 * copied whole, and neither for pixels mixed. Uniform blocks are skipped or stored without loading
 * the destination. The scalar loop finishes the last zero to three pixels and does the whole row
 * where SSE2 is absent.
 */
#pragma once
// Four pixels at a time for the commonest draw: an Rgba8888 source over a 32-bit destination.
// Lane for lane the same arithmetic as PelDrawStd: every product fits 16 bits unsigned.
#include <cstdint>

#include "imaging/ops/draw_pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quern::g {

template <class D, bool Keyed>
void draw_row_8888(std::uint8_t* d, const std::uint8_t* s, int w, std::uint32_t key) {
  const PelDrawStd<D, Rgba8888> pel;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i full = _mm_set1_epi16(256);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  for (; i + 4 <= w; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i sa = _mm_and_si128(sv, alpha);
    __m128i keep = _mm_cmpeq_epi32(sa, zero);
    if constexpr (Keyed) keep = _mm_or_si128(keep, _mm_cmpeq_epi32(sv, keys));
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    // Keyed pixels are taken out first, so a block with one opaque key pixel cannot pass the
    // all-opaque test.
    const __m128i opaque = _mm_andnot_si128(keep, _mm_cmpeq_epi32(sa, alpha));
    __m128i out;
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      out = sv;
    } else {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
      // With d = 200, s = 100 and alpha 64 a channel becomes (200 x 192 >> 8) + (100 x 64 >> 8) =
      // 150 + 25 = 175. The product 38400 is above the signed 16-bit range, so the shift must be
      // the logical one.
      auto mix = [&](__m128i s16, __m128i d16) {
        // Selector 0xFF repeats the fourth lane of each half, the alpha, over that pixel's four
        // channels.
        __m128i a16 = _mm_shufflelo_epi16(s16, 0xFF);
        a16 = _mm_shufflehi_epi16(a16, 0xFF);
        const __m128i da = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a16)), 8);
        return _mm_add_epi16(da, _mm_srli_epi16(_mm_mullo_epi16(s16, a16), 8));
      };
      __m128i mixed = _mm_packus_epi16(mix(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                       mix(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
      // The destination's fourth byte stays through a mix.
      mixed = _mm_or_si128(_mm_andnot_si128(alpha, mixed), _mm_and_si128(dv, alpha));
      // Opaque pixels take all four source bytes, alpha included; the next line then gives kept
      // pixels their old bytes back.
      out = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, mixed));
      out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
  }
#endif
  for (; i < w; ++i) {
    const Rgba8888 sp = load_pixel<Rgba8888>(s + 4 * i);
    if constexpr (Keyed) {
      if (equals_key(sp, key)) continue;
    }
    pel(d + 4 * i, sp);
  }
}

}  // namespace quern::g
