/*
 * Converts whole rows between Rgb565 and the 32-bit formats, and makes Rgbx8888 rows opaque. Each
 * entry point runs up to three stages over one row: AVX2 blocks, then SSE2 blocks on what is left,
 * then single pixels through the copy's own rule. The stages share only a count of finished
 * pixels, from which the next one starts, so they must run from widest to narrowest. Every stage
 * has to give the same bytes for a pixel, since the row's length and the isa argument decide which
 * stage handles it.
 */
#include "imaging/ops/convert_rows.h"

#include "imaging/ops/channels_x8.h"
#include "imaging/ops/copy_pixel.h"
#include "platform/vector_isa.h"

namespace quern::g {

namespace {

// The pixels from i on, one at a time by the copy's own rule (whole rows off x86).
template <class D, class S>
void copy_tail(std::uint8_t* dst, const std::uint8_t* src, int i, int n) {
  // i counts from the row's start, so dst and src are the row's own pointers, not advanced ones.
  // With i == n nothing is touched. The old destination pixel is read only where D keeps its x
  // bits, here Rgbx8888.
  for (; i < n; ++i) copy_pixel_to<D>(dst + sizeof(D) * i, load_pixel<S>(src + sizeof(S) * i));
}

#if defined(__SSE2__)

// Eight Rgb565 words as eight 32-bit pixels B, G, R, 0 (lo: pixels 0-3, hi: 4-7).
void widen_565_x8(__m128i w, __m128i& lo, __m128i& hi) {
  // Blue is the low five bits, green the next six, red the top five: 0xF800 splits into b 0, g 0,
  // r 31. Red needs no mask because the logical shift brings in zeros.
  const __m128i b = x8::widen5(_mm_and_si128(w, _mm_set1_epi16(31)));
  const __m128i g = x8::widen6(_mm_and_si128(_mm_srli_epi16(w, 5), _mm_set1_epi16(63)));
  const __m128i r = x8::widen5(_mm_srli_epi16(w, 11));
  const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
  // Each 32-bit pixel takes bg as its low half and r as its high half. The high byte of r is 0,
  // which leaves the fourth byte clear for the caller to OR a value in.
  lo = _mm_unpacklo_epi16(bg, r);
  hi = _mm_unpackhi_epi16(bg, r);
}

// Returns the pixels done, a multiple of 8 and 0 when n < 8; the rest is the caller's. The bound
// keeps every 32-byte read and 16-byte write inside the row.
int narrow_sse2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), x8::to_565(lo, hi));
  }
  return i;
}

int widen_sse2(std::uint8_t* dst, const std::uint8_t* src, int n, bool keep_fourth) {
  const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i lo, hi;
    widen_565_x8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)), lo, hi);
    __m128i* d = reinterpret_cast<__m128i*>(dst + 4 * i);
    // The destination's fourth bytes must be read before the stores below overwrite them. Without
    // keep_fourth the old pixels are not read at all, and the fourth byte becomes 255.
    const __m128i lo_fourth = keep_fourth ? _mm_and_si128(_mm_loadu_si128(d), fourth) : fourth;
    const __m128i hi_fourth = keep_fourth ? _mm_and_si128(_mm_loadu_si128(d + 1), fourth) : fourth;
    _mm_storeu_si128(d, _mm_or_si128(lo, lo_fourth));
    _mm_storeu_si128(d + 1, _mm_or_si128(hi, hi_fourth));
  }
  return i;
}

// The OR sets the fourth byte to 255 whatever it held and leaves the three colour bytes alone, as
// copy_pixel does for this pair.
int opaque_sse2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_or_si128(p, alpha));
  }
  return i;
}

#endif

#if defined(PLATFORM_VECTOR_AVX2)

// Sixteen 32-bit pixels as Rgb565 words in pixel order. One multiply-add of the bytes gives
// 31 B and 31 R (or 63 G) in 16-bit lanes straight from the pixels; x8::narrow's closed form
// finishes them. The packs work within 128-bit halves, so the words come out in quarters 0, 2,
// 1, 3 and are put back in order at the end.
PLATFORM_AVX2 int narrow_avx2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const __m256i times31 = _mm256_set1_epi32(0x001F001F);    // B x 31, R x 31
  const __m256i times63 = _mm256_set1_epi32(0x00003F00);    // G x 63
  const __m256i places = _mm256_set1_epi32(0x08000001);     // B + R x 2048
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i + 32));
    // For B = R = 255 the products are 7905 each, which narrow to 31, and places joins them as 31
    // + 31 x 2048 = 63519. That is above 32767, so the pack must be the unsigned one; a signed
    // pack would clamp it.
    const __m256i rb = _mm256_packus_epi32(_mm256_madd_epi16(x16::narrow_scaled(_mm256_maddubs_epi16(lo, times31)), places),
                                           _mm256_madd_epi16(x16::narrow_scaled(_mm256_maddubs_epi16(hi, times31)), places));
    // times63 leaves the upper lane of each pixel 0, so the pack keeps one green per pixel. The
    // largest, 255 x 63 = 16065, passes unclamped, and packing first means one narrowing serves
    // all sixteen.
    const __m256i g = x16::narrow_scaled(_mm256_packus_epi32(_mm256_maddubs_epi16(lo, times63), _mm256_maddubs_epi16(hi, times63)));
    const __m256i w = _mm256_or_si256(rb, _mm256_slli_epi16(g, 5));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute4x64_epi64(w, 0xD8));
  }
  return i;
}

PLATFORM_AVX2 int widen_avx2(std::uint8_t* dst, const std::uint8_t* src, int n, bool keep_fourth) {
  const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    // Quarters 0, 2, 1, 3 in, so that the in-half unpacks below give pixels 0-7 and 8-15.
    const __m256i w =
        _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i)), 0xD8);
    const __m256i b5 = _mm256_and_si256(w, _mm256_set1_epi16(31));
    const __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(w, 5), _mm256_set1_epi16(63));
    const __m256i r5 = _mm256_srli_epi16(w, 11);
    const __m256i bg = _mm256_or_si256(x16::widen(b5, 527, 23), _mm256_slli_epi16(x16::widen(g6, 259, 33), 8));
    const __m256i r = x16::widen(r5, 527, 23);
    // Each unpack takes one quarter from each 128-bit half: the low one quarters 0 and 1 (pixels
    // 0-7), the high one quarters 2 and 3 (pixels 8-15).
    const __m256i lo = _mm256_unpacklo_epi16(bg, r);
    const __m256i hi = _mm256_unpackhi_epi16(bg, r);
    __m256i* d = reinterpret_cast<__m256i*>(dst + 4 * i);
    const __m256i lo_fourth = keep_fourth ? _mm256_and_si256(_mm256_loadu_si256(d), fourth) : fourth;
    const __m256i hi_fourth = keep_fourth ? _mm256_and_si256(_mm256_loadu_si256(d + 1), fourth) : fourth;
    _mm256_storeu_si256(d, _mm256_or_si256(lo, lo_fourth));
    _mm256_storeu_si256(d + 1, _mm256_or_si256(hi, hi_fourth));
  }
  return i;
}

PLATFORM_AVX2 int opaque_avx2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_or_si256(p, alpha));
  }
  return i;
}

#endif

}  // namespace

// isa must not name more than the processor can run, as it alone picks the stages at run time;
// kScalar leaves the whole row to copy_tail.
void convert_row_565_from_8888(std::uint8_t* dst, const std::uint8_t* src, int n, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa >= platform::VectorIsa::kAvx2) i = narrow_avx2(dst, src, n);
#endif
#if defined(__SSE2__)
  // The SSE2 count is relative to the advanced pointers, hence += here. For n = 29, AVX2 does 16,
  // SSE2 8 more, and copy_tail starts at i = 24 for the last 5.
  if (isa != platform::VectorIsa::kScalar) i += narrow_sse2(dst + 2 * i, src + 4 * i, n - i);
#endif
  // Rgbx8888 narrows as Rgba8888 does: the fourth byte takes no part.
  copy_tail<Rgb565, Rgba8888>(dst, src, i, n);
}

void convert_row_rgba8888_from_565(std::uint8_t* dst, const std::uint8_t* src, int n, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  // The flag must agree with keeps_bits_on_copy for the destination format: false here, true for
  // Rgbx8888. Otherwise the fourth byte would depend on which stage wrote the pixel.
  if (isa >= platform::VectorIsa::kAvx2) i = widen_avx2(dst, src, n, false);
#endif
#if defined(__SSE2__)
  if (isa != platform::VectorIsa::kScalar) i += widen_sse2(dst + 4 * i, src + 2 * i, n - i, false);
#endif
  copy_tail<Rgba8888, Rgb565>(dst, src, i, n);
}

void convert_row_rgbx8888_from_565(std::uint8_t* dst, const std::uint8_t* src, int n, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa >= platform::VectorIsa::kAvx2) i = widen_avx2(dst, src, n, true);
#endif
#if defined(__SSE2__)
  if (isa != platform::VectorIsa::kScalar) i += widen_sse2(dst + 4 * i, src + 2 * i, n - i, true);
#endif
  copy_tail<Rgbx8888, Rgb565>(dst, src, i, n);
}

// Both formats take 4 bytes a pixel, so the blocks are 8 and then 4 pixels: n = 15 goes as 8, 4
// and 3 in copy_tail.
void convert_row_rgba8888_from_rgbx8888(std::uint8_t* dst, const std::uint8_t* src, int n, platform::VectorIsa isa) {
  int i = 0;
#if defined(PLATFORM_VECTOR_AVX2)
  if (isa >= platform::VectorIsa::kAvx2) i = opaque_avx2(dst, src, n);
#endif
#if defined(__SSE2__)
  if (isa != platform::VectorIsa::kScalar) i += opaque_sse2(dst + 4 * i, src + 4 * i, n - i);
#endif
  copy_tail<Rgba8888, Rgbx8888>(dst, src, i, n);
}

}  // namespace quern::g
