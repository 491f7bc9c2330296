#include "imaging/ops/draw_rows.h"

#include "imaging/ops/channels_x8.h"
#include "platform/vector_isa.h"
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
// is s, the copy, and alpha 0 gives d, nothing drawn. So one mix serves every alpha and only
// keyed pixels need choosing. Every product fits 16 bits unsigned.

// The 8888 rows shuffle no bytes but to spread the weights. Each 16-bit lane holds two channels
// of a pixel: the low channels (blue, red) shifted to the high byte and the high channels
// (green, fourth byte) masked in place, so that the high half of a product by the weight is the
// channel weighted and shifted down by 8. The fourth byte's lane weighs 256 where the source is
// opaque and 0 elsewhere: the mix itself keeps the destination's fourth byte, with no blend.
// (256 - w is taken saturating, which is exact here and keeps the compiler from rebuilding it
// with one more operation.)

// Four pixels at a time. Returns the pixels done.
template <bool Keyed>
int draw_8888_sse2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i high_bytes = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i opaque32 = _mm_set1_epi32(255), full = _mm_set1_epi16(256);
  // All of the weight for every channel but the fourth byte, which takes only its 256.
  const __m128i high_weight = _mm_set1_epi32(0x0100FFFF);
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i sa = _mm_and_si128(sv, alpha);
    __m128i keep = _mm_cmpeq_epi32(sa, zero);
    if constexpr (Keyed) keep = _mm_or_si128(keep, _mm_cmpeq_epi32(sv, keys));
    const int kept = _mm_movemask_epi8(keep);
    if (kept == 0xFFFF) continue;
    __m128i* at = reinterpret_cast<__m128i*>(d + 4 * i);
    if (kept == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha)) == 0xFFFF) {
      _mm_storeu_si128(at, sv);
      continue;
    }
    const __m128i dv = _mm_loadu_si128(at);
    const __m128i a32 = _mm_srli_epi32(sv, 24);
    const __m128i w32 = _mm_sub_epi32(a32, _mm_cmpeq_epi32(a32, opaque32));
    const __m128i w = _mm_or_si128(w32, _mm_slli_epi32(w32, 16));
    const __m128i w_high = _mm_and_si128(w, high_weight);
    const __m128i low = _mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(sv, 8), w),
                                      _mm_mulhi_epu16(_mm_slli_epi16(dv, 8), _mm_subs_epu16(full, w)));
    const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(sv, high_bytes), w_high),
                                       _mm_mulhi_epu16(_mm_and_si128(dv, high_bytes), _mm_subs_epu16(full, w_high)));
    __m128i out = _mm_or_si128(low, _mm_slli_epi16(high, 8));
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

#if defined(PLATFORM_VECTOR_AVX2)

// Each pixel's alpha as the low byte of both its 16-bit lanes.
PLATFORM_AVX2 inline __m256i spread_alpha(__m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                                 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
}

// draw_8888_sse2 on eight pixels at a time, the weights spread by one byte shuffle.
template <bool Keyed>
PLATFORM_AVX2 int draw_8888_avx2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i high_bytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i opaque16 = _mm256_set1_epi16(255), full = _mm256_set1_epi16(256);
  // All of the weight for every channel but the fourth byte, which takes only its 256.
  const __m256i high_weight = _mm256_set1_epi32(0x0100FFFF);
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    __m256i* at = reinterpret_cast<__m256i*>(d + 4 * i);
    __m256i keep;
    if constexpr (Keyed) {
      keep = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha), _mm256_setzero_si256()),
                             _mm256_cmpeq_epi32(sv, keys));
      const int kept = _mm256_movemask_epi8(keep);
      if (kept == -1) continue;
      if (kept == 0 && _mm256_testc_si256(sv, alpha)) {
        _mm256_storeu_si256(at, sv);
        continue;
      }
    } else {
      // One test gives both: no alpha bit set (all clear) and every one set (all opaque).
      if (_mm256_testz_si256(sv, alpha)) continue;
      if (_mm256_testc_si256(sv, alpha)) {
        _mm256_storeu_si256(at, sv);
        continue;
      }
    }
    const __m256i dv = _mm256_loadu_si256(at);
    const __m256i a16 = spread_alpha(sv);
    const __m256i w = _mm256_sub_epi16(a16, _mm256_cmpeq_epi16(a16, opaque16));
    const __m256i w_high = _mm256_and_si256(w, high_weight);
    const __m256i low = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(sv, 8), w),
                                         _mm256_mulhi_epu16(_mm256_slli_epi16(dv, 8), _mm256_subs_epu16(full, w)));
    const __m256i high =
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(sv, high_bytes), w_high),
                         _mm256_mulhi_epu16(_mm256_and_si256(dv, high_bytes), _mm256_subs_epu16(full, w_high)));
    __m256i out = _mm256_or_si256(low, _mm256_slli_epi16(high, 8));
    if constexpr (Keyed) out = _mm256_blendv_epi8(out, dv, keep);
    _mm256_storeu_si256(at, out);
  }
  return i;
}

// draw_8888_avx2 with one operation less per group. Both channel pairs take the same weights,
// the fourth byte masked out of the mix, and one three-input operation puts back the fourth byte
// (the destination's, all ones where the source is opaque) as it joins the pairs. Keyed pixels
// are left out of the store instead of blended back.
template <bool Keyed>
PLATFORM_AVX512 int draw_8888_avx512(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i green = _mm256_set1_epi32(0x0000FF00);
  const __m256i opaque16 = _mm256_set1_epi16(255), full = _mm256_set1_epi16(256);
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    __m256i* at = reinterpret_cast<__m256i*>(d + 4 * i);
    if (_mm256_testz_si256(sv, alpha)) continue;
    __mmask8 keyed = 0;
    if constexpr (Keyed) {
      keyed = _mm256_cmpeq_epi32_mask(sv, keys);
      if (keyed == 0xFF) continue;
    }
    if (keyed == 0 && _mm256_testc_si256(sv, alpha)) {
      _mm256_storeu_si256(at, sv);
      continue;
    }
    const __m256i dv = _mm256_loadu_si256(at);
    const __m256i a16 = spread_alpha(sv);
    const __m256i opaque = _mm256_cmpeq_epi16(a16, opaque16);
    __m256i w = _mm256_sub_epi16(a16, opaque);
    // 256 - w is a plain subtraction, which any vector port runs where the saturating one shares
    // the multiplier's. w is hidden from the compiler, which would rebuild the subtraction from
    // a16 with one more step.
    asm("" : "+v"(w));
    const __m256i na = _mm256_sub_epi16(full, w);
    const __m256i low = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(sv, 8), w),
                                         _mm256_mulhi_epu16(_mm256_slli_epi16(dv, 8), na));
    const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(sv, green), w),
                                          _mm256_mulhi_epu16(_mm256_and_si256(dv, green), na));
    // (dv | opaque) & alpha, then low | high << 8 | that.
    const __m256i fourth = _mm256_ternarylogic_epi32(dv, opaque, alpha, 0xA8);
    const __m256i out = _mm256_ternarylogic_epi32(low, _mm256_slli_epi16(high, 8), fourth, 0xFE);
    if constexpr (Keyed)
      _mm256_mask_storeu_epi32(at, static_cast<__mmask8>(~keyed), out);
    else
      _mm256_storeu_si256(at, out);
  }
  return i;
}

// ((d na) >> 8) + ((s weight) >> 8), na = 256 - weight, on one channel of sixteen pixels.
PLATFORM_AVX2 inline __m256i mix_565_x16(__m256i dc, __m256i sc, __m256i weight, __m256i na) {
  return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(dc, na), 8),
                          _mm256_srli_epi16(_mm256_mullo_epi16(sc, weight), 8));
}

// draw_565_sse2 on sixteen pixels at a time. The source's halves come out in the lane order
// x16 describes, so the destination is put in that order too, and back when stored.
template <bool Keyed>
PLATFORM_AVX2 int draw_565_avx2(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key) {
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
void draw_8888(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa == platform::VectorIsa::kAvx512)
    i = draw_8888_avx512<Keyed>(d, s, n, key);
  else if (isa == platform::VectorIsa::kAvx2)
    i = draw_8888_avx2<Keyed>(d, s, n, key);
#endif
#if defined(__SSE2__)
  if (isa != platform::VectorIsa::kScalar) i += draw_8888_sse2<Keyed>(d + 4 * i, s + 4 * i, n - i, key);
#endif
  draw_tail<Rgba8888, Keyed>(d, s, i, n, key);
}

template <bool Keyed>
void draw_565(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t key, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa >= platform::VectorIsa::kAvx2) i = draw_565_avx2<Keyed>(d, s, n, key);
#endif
#if defined(__SSE2__)
  if (isa != platform::VectorIsa::kScalar) i += draw_565_sse2<Keyed>(d + 2 * i, s + 4 * i, n - i, key);
#endif
  draw_tail<Rgb565, Keyed>(d, s, i, n, key);
}

}  // namespace

void draw_row_8888(std::uint8_t* dst, const std::uint8_t* src, int n, bool keyed, std::uint32_t key,
                   platform::VectorIsa isa) {
  if (keyed)
    draw_8888<true>(dst, src, n, key, isa);
  else
    draw_8888<false>(dst, src, n, key, isa);
}

void draw_row_565(std::uint8_t* dst, const std::uint8_t* src, int n, bool keyed, std::uint32_t key,
                  platform::VectorIsa isa) {
  if (keyed)
    draw_565<true>(dst, src, n, key, isa);
  else
    draw_565<false>(dst, src, n, key, isa);
}

}  // namespace quern::g
