#include "imaging/ops/draw_rows.h"

#include "imaging/ops/channels_x8.h"
#include "imaging/ops/row_isa.h"
#include "imaging/ops/draw_pixel.h"


namespace quern::g {

namespace {

// The pixels from i on, one at a time.
template <class D, bool Keyed>
void draw_tail(std::uint8_t* d, const std::uint8_t* s, int i, int n, std::uint32_t key) {
  const PelDrawStd<D, Rgba8888> pel;
  for (; i < n; ++i) {
    const Rgba8888 sp = load_pixel<Rgba8888>(s + 4 * i);
    if constexpr (Keyed) {
      if (equals_key(sp, key)) continue;
    }
    pel(d + sizeof(D) * i, sp);
  }
}

#if defined(__SSE2__)

// The mix weighs by a, except that alpha 255 weighs by 256: then ((d 0) >> 8) + ((s 256) >> 8)
// is s, the copy, and alpha 0 gives d, nothing drawn. So one mix serves every alpha, and only
// the fourth byte of a partly clear pixel (the destination's) and keyed pixels need choosing.
// Every product fits 16 bits unsigned.

// Four pixels at a time. Returns the pixels done.
template <bool Keyed>
int draw_8888_sse2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i full = _mm_set1_epi16(256), opaque16 = _mm_set1_epi16(255);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  auto mix = [&](__m128i s16, __m128i d16) {
    __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    a16 = _mm_sub_epi16(a16, _mm_cmpeq_epi16(a16, opaque16));
    const __m128i da = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a16)), 8);
    return _mm_add_epi16(da, _mm_srli_epi16(_mm_mullo_epi16(s16, a16), 8));
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i sa = _mm_and_si128(sv, alpha);
    __m128i keep = _mm_cmpeq_epi32(sa, zero);
    if constexpr (Keyed) keep = _mm_or_si128(keep, _mm_cmpeq_epi32(sv, keys));
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    const __m128i opaque = _mm_andnot_si128(keep, _mm_cmpeq_epi32(sa, alpha));
    __m128i* at = reinterpret_cast<__m128i*>(d + 4 * i);
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      _mm_storeu_si128(at, sv);
      continue;
    }
    const __m128i dv = _mm_loadu_si128(at);
    const __m128i mixed = _mm_packus_epi16(mix(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                           mix(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
    // The destination's fourth byte stays where the source is not opaque.
    const __m128i fourth = _mm_andnot_si128(opaque, alpha);
    __m128i out = _mm_or_si128(_mm_andnot_si128(fourth, mixed), _mm_and_si128(dv, fourth));
    if constexpr (Keyed) out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out));
    _mm_storeu_si128(at, out);
  }
  return i;
}

// Eight pixels at a time onto Rgb565: the source reduced by the width tables' closed forms, the
// mix at 5, 6 and 5 bits, alpha 255 weighing 256 as above. Every product (at most 63 x 256)
// fits a 16-bit lane.
template <bool Keyed>
int draw_565_sse2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque_alpha = _mm_set1_epi16(255);
  const __m128i full = _mm_set1_epi16(256);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  const __m128i low5 = _mm_set1_epi16(31), low6 = _mm_set1_epi16(63);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i + 16));
    const __m128i a = _mm_srli_epi16(x8::high_halves(lo, hi), 8);
    __m128i keep = _mm_cmpeq_epi16(a, zero);
    if constexpr (Keyed)
      keep = _mm_or_si128(keep, _mm_packs_epi32(_mm_cmpeq_epi32(lo, keys), _mm_cmpeq_epi32(hi, keys)));
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    const __m128i opaque = _mm_andnot_si128(keep, _mm_cmpeq_epi16(a, opaque_alpha));
    __m128i* at = reinterpret_cast<__m128i*>(d + 2 * i);
    const x8::Narrowed565 sn(lo, hi);
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      _mm_storeu_si128(at, sn.word());
      continue;
    }
    const __m128i dv = _mm_loadu_si128(at);
    const __m128i weight = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, opaque_alpha));
    const __m128i na = _mm_sub_epi16(full, weight);
    auto mix = [&](__m128i dc, __m128i sc) {
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dc, na), 8), _mm_srli_epi16(_mm_mullo_epi16(sc, weight), 8));
    };
    const __m128i r = mix(_mm_srli_epi16(dv, 11), sn.r);
    const __m128i g = mix(_mm_and_si128(_mm_srli_epi16(dv, 5), low6), sn.g);
    const __m128i b = mix(_mm_and_si128(dv, low5), sn.b);
    __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
    if constexpr (Keyed) out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out));
    _mm_storeu_si128(at, out);
  }
  return i;
}

#endif

#if defined(QUERN_G_ROWS_AVX2)

// ((d (256 - w)) >> 8) + ((s w) >> 8) on sixteen 16-bit lanes, each channel in the high byte
// of its lane, so that the high half of a product is the product shifted down by 8.
QUERN_G_AVX2 inline __m256i mix_x16(__m256i s_high, __m256i d_high, __m256i w16) {
  return _mm256_add_epi16(_mm256_mulhi_epu16(d_high, _mm256_sub_epi16(_mm256_set1_epi16(256), w16)),
                          _mm256_mulhi_epu16(s_high, w16));
}

// draw_8888_sse2 on eight pixels at a time. The unpacks and the pack stay within 128-bit halves,
// so the pixels keep their places.
template <bool Keyed>
QUERN_G_AVX2 int draw_8888_avx2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m256i zero = _mm256_setzero_si256();
  // The low 16 bits of pixels 0 and 1 of each half four times over, and of pixels 2 and 3.
  const __m256i spread_lo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                             0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i spread_hi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                             8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    const __m256i sa = _mm256_and_si256(sv, alpha);
    __m256i keep = _mm256_cmpeq_epi32(sa, zero);
    if constexpr (Keyed) keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(sv, keys));
    if (_mm256_movemask_epi8(keep) == -1) continue;
    const __m256i opaque = _mm256_andnot_si256(keep, _mm256_cmpeq_epi32(sa, alpha));
    __m256i* at = reinterpret_cast<__m256i*>(d + 4 * i);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(at, sv);
      continue;
    }
    const __m256i dv = _mm256_loadu_si256(at);
    // Each pixel's weight (255 as 256) over the four lanes of its channels.
    const __m256i a32 = _mm256_srli_epi32(sv, 24);
    const __m256i w32 = _mm256_sub_epi32(a32, _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255)));
    const __m256i w_lo = _mm256_shuffle_epi8(w32, spread_lo), w_hi = _mm256_shuffle_epi8(w32, spread_hi);
    const __m256i mixed =
        _mm256_packus_epi16(mix_x16(_mm256_unpacklo_epi8(zero, sv), _mm256_unpacklo_epi8(zero, dv), w_lo),
                            mix_x16(_mm256_unpackhi_epi8(zero, sv), _mm256_unpackhi_epi8(zero, dv), w_hi));
    __m256i out = _mm256_blendv_epi8(mixed, dv, _mm256_andnot_si256(opaque, alpha));
    if constexpr (Keyed) out = _mm256_blendv_epi8(out, dv, keep);
    _mm256_storeu_si256(at, out);
  }
  return i;
}

// ((d na) >> 8) + ((s weight) >> 8), na = 256 - weight, on one channel of sixteen pixels.
QUERN_G_AVX2 inline __m256i mix_565_x16(__m256i dc, __m256i sc, __m256i weight, __m256i na) {
  return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(dc, na), 8),
                          _mm256_srli_epi16(_mm256_mullo_epi16(sc, weight), 8));
}

// draw_565_sse2 on sixteen pixels at a time. The source's halves come out in the lane order
// x16 describes, so the destination is put in that order too, and back when stored.
template <bool Keyed>
QUERN_G_AVX2 int draw_565_avx2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque_alpha = _mm256_set1_epi16(255), bytes = _mm256_set1_epi16(0xFF);
  const __m256i full = _mm256_set1_epi16(256);
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i low5 = _mm256_set1_epi16(31), low6 = _mm256_set1_epi16(63);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i + 32));
    const __m256i ar = x16::high_halves(lo, hi);
    const __m256i a = _mm256_srli_epi16(ar, 8);
    __m256i keep = _mm256_cmpeq_epi16(a, zero);
    if constexpr (Keyed)
      keep = _mm256_or_si256(keep, _mm256_packs_epi32(_mm256_cmpeq_epi32(lo, keys), _mm256_cmpeq_epi32(hi, keys)));
    if (_mm256_movemask_epi8(keep) == -1) continue;
    const __m256i opaque = _mm256_cmpeq_epi16(a, opaque_alpha);
    const __m256i whole = _mm256_andnot_si256(keep, opaque);
    const __m256i gb = x16::low_halves(lo, hi);
    const __m256i sr = x16::narrow(_mm256_and_si256(ar, bytes), 31);
    const __m256i sg = x16::narrow(_mm256_srli_epi16(gb, 8), 63);
    const __m256i sb = x16::narrow(_mm256_and_si256(gb, bytes), 31);
    __m256i* at = reinterpret_cast<__m256i*>(d + 2 * i);
    if (_mm256_movemask_epi8(whole) == -1) {
      const __m256i word = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(sr, 11), _mm256_slli_epi16(sg, 5)), sb);
      _mm256_storeu_si256(at, _mm256_permute4x64_epi64(word, 0xD8));
      continue;
    }
    const __m256i dv = _mm256_permute4x64_epi64(_mm256_loadu_si256(at), 0xD8);
    const __m256i weight = _mm256_sub_epi16(a, opaque);
    const __m256i na = _mm256_sub_epi16(full, weight);
    const __m256i r = mix_565_x16(_mm256_srli_epi16(dv, 11), sr, weight, na);
    const __m256i g = mix_565_x16(_mm256_and_si256(_mm256_srli_epi16(dv, 5), low6), sg, weight, na);
    const __m256i b = mix_565_x16(_mm256_and_si256(dv, low5), sb, weight, na);
    __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b);
    if constexpr (Keyed) out = _mm256_blendv_epi8(out, dv, keep);
    _mm256_storeu_si256(at, _mm256_permute4x64_epi64(out, 0xD8));
  }
  return i;
}

#endif

template <bool Keyed>
void draw_8888(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key, RowIsa isa) {
  int i = 0;
#if defined(QUERN_G_ROWS_AVX2)
  if (isa == RowIsa::avx2) i = draw_8888_avx2<Keyed>(d, s, n, key);
#endif
#if defined(__SSE2__)
  if (isa != RowIsa::scalar) i += draw_8888_sse2<Keyed>(d + 4 * i, s + 4 * i, n - i, key);
#endif
  draw_tail<Rgba8888, Keyed>(d, s, i, n, key);
}

template <bool Keyed>
void draw_565(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key, RowIsa isa) {
  int i = 0;
#if defined(QUERN_G_ROWS_AVX2)
  if (isa == RowIsa::avx2) i = draw_565_avx2<Keyed>(d, s, n, key);
#endif
#if defined(__SSE2__)
  if (isa != RowIsa::scalar) i += draw_565_sse2<Keyed>(d + 2 * i, s + 4 * i, n - i, key);
#endif
  draw_tail<Rgb565, Keyed>(d, s, i, n, key);
}

}  // namespace

void draw_row_8888(std::uint8_t* dst, const std::uint8_t* src, int n, bool keyed, std::uint32_t key, RowIsa isa) {
  if (keyed)
    draw_8888<true>(dst, src, n, key, isa);
  else
    draw_8888<false>(dst, src, n, key, isa);
}

void draw_row_565(std::uint8_t* dst, const std::uint8_t* src, int n, bool keyed, std::uint32_t key, RowIsa isa) {
  if (keyed)
    draw_565<true>(dst, src, n, key, isa);
  else
    draw_565<false>(dst, src, n, key, isa);
}

}  // namespace quern::g
