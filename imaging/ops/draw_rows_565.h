/*
 * Splits a row into blocks of eight and takes the cheapest path for each: nothing when no pixel is
 * to be written, a plain converted store when all are opaque, otherwise a mix merged through lane
 * masks. The up to seven pixels left, or the whole row without SSE2, go through the scalar pel.
 * Both routes must give the same bits, or a pixel's colour would depend on its place in the row.
 */
#pragma once
// Eight pixels at a time for an Rgba8888 source drawn onto Rgb565: the source reduced to 5-6-5
// by the width tables' closed forms, then mixed at 5, 6 and 5 bits exactly as PelDrawStd mixes.
// Every product (at most 63 x 256) fits a 16-bit lane.
#include <cstdint>

#include "imaging/ops/channels_x8.h"
#include "imaging/ops/draw_pixel.h"

namespace quern::g {

template <bool Keyed>
void draw_row_565(std::uint8_t* d, const std::uint8_t* s, int w, std::uint32_t key) {
  const PelDrawStd<Rgb565, Rgba8888> pel;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque_alpha = _mm_set1_epi16(255);
  const __m128i full = _mm_set1_epi16(256);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  const __m128i low5 = _mm_set1_epi16(31), low6 = _mm_set1_epi16(63);
  for (; i + 8 <= w; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i + 16));
    const __m128i a = _mm_srli_epi16(x8::high_halves(lo, hi), 8);
    __m128i keep = _mm_cmpeq_epi16(a, zero);
    // Signed packing keeps -1 as 0xFFFF and 0 as 0, so two 32-bit key masks become one mask that
    // lines up with the 16-bit lanes.
    if constexpr (Keyed)
      keep = _mm_or_si128(keep, _mm_packs_epi32(_mm_cmpeq_epi32(lo, keys), _mm_cmpeq_epi32(hi, keys)));
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    // An opaque pixel that equals the key must not count here, or the shortcut below would write
    // it.
    const __m128i opaque = _mm_andnot_si128(keep, _mm_cmpeq_epi16(a, opaque_alpha));
    __m128i* at = reinterpret_cast<__m128i*>(d + 2 * i);
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      _mm_storeu_si128(at, x8::to_565(lo, hi));
      continue;
    }
    const x8::Narrowed565 sn(lo, hi);
    const __m128i dv = _mm_loadu_si128(at);
    const __m128i na = _mm_sub_epi16(full, a);
    // Each term is truncated by itself: 31 onto 31 at alpha 128 gives 15 + 15 = 30, where one
    // shift of the sum would give 31.
    auto mix = [&](__m128i dc, __m128i sc) {
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dc, na), 8), _mm_srli_epi16(_mm_mullo_epi16(sc, a), 8));
    };
    const __m128i r = mix(_mm_srli_epi16(dv, 11), sn.r);
    const __m128i g = mix(_mm_and_si128(_mm_srli_epi16(dv, 5), low6), sn.g);
    const __m128i b = mix(_mm_and_si128(dv, low5), sn.b);
    const __m128i mixed = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
    const __m128i converted = sn.word();
    // Alpha 255 weighs only 255/256 in the mix and would turn 31 over 0 into 30, so opaque lanes
    // take the converted source.
    __m128i out = _mm_or_si128(_mm_and_si128(opaque, converted), _mm_andnot_si128(opaque, mixed));
    out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out));
    _mm_storeu_si128(at, out);
  }
#endif
  for (; i < w; ++i) {
    const Rgba8888 sp = load_pixel<Rgba8888>(s + 4 * i);
    if constexpr (Keyed) {
      if (equals_key(sp, key)) continue;
    }
    pel(d + 2 * i, sp);
  }
}

}  // namespace quern::g
