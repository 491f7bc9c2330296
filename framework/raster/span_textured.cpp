// Textured spans without tint or vertex colours: point or bilinear sampling, stored opaque or
// blended by the sample's alpha (at most 8 skips, 240 and above stores opaque).
#include "framework/raster/span_formats.h"
#include "framework/raster/span_routines.h"
#include "framework/raster/span_sampling.h"
#include "framework/raster/span_walk.h"
#include "platform/vector_isa.h"

namespace TriangleRasterizer {
namespace {

// Samples at u and v and leaves the decision about the pixel to Put. Both flags are template
// arguments, so each table entry has its kind fixed at compile time.
template <class Format, bool kBilinear, bool kBlend>
struct TexturedPixel : TexturedOp<Format> {
  using Pixel = typename Format::Pixel;

  void operator()(Pixel* p, const int32_t* uv) const { Put(p, Sample<kBilinear>(this->texture, uv[0], uv[1])); }

  // Kept apart from the sampling so that FilteredRowPixel::Row can pass in samples made eight at a
  // time and get the same skip, store or blend decision.
  static void Put(Pixel* p, uint32_t c) {
    if (!kBlend) {
      Format::Store(p, c);
      return;
    }
    const uint32_t a = c >> 24;
    if (a <= kSkipAlpha) return;
    if (a >= kOpaqueAlpha) {
      Format::Store(p, c);
      return;
    }
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (kBilinear) {
      Format::Blend(p, a, r, g, b);  // already premultiplied
    } else {
      // A point sample is not premultiplied, but Blend expects it to be: red 200 at alpha 128
      // becomes 100.
      Format::Blend(p, a, (r * a) >> 8, (g * a) >> 8, (b * a) >> 8);
    }
  }
};

#if defined(PLATFORM_VECTOR_AVX2)
// TexelAt of eight indices; `flipped_count` is the count with its sign bit flipped, so that the
// unsigned index < count becomes a signed comparison.
PLATFORM_AVX2 inline __m256i TexelsAtX8(const int* texels, __m256i flipped_count, __m256i index) {
  // Index -1, which is 0xFFFFFFFF unsigned, flips to the largest signed value and so counts as
  // outside. Lanes outside the mask are not loaded and keep the zero source, so a miss never
  // touches memory.
  const __m256i flip = _mm256_set1_epi32(int32_t(0x80000000u));
  const __m256i inside = _mm256_cmpgt_epi32(flipped_count, _mm256_xor_si256(index, flip));
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texels, index, inside, 4);
}

// BilinearFetch of eight pixels, u and v moving by du and dv from one to the next: the same
// integers, the four neighbours gathered where they lie inside the texels and 0 elsewhere.
PLATFORM_AVX2 void BilinearFetchX8(const SpanTexture& t, int32_t u, int32_t v, int32_t du, int32_t dv,
                                   uint32_t* out) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i half = _mm256_set1_epi32(0x8000), whole = _mm256_set1_epi32(int32_t(0xFFFF0000u));
  // Lane k gets u + k * du with 32-bit wrap, less half a texel so that texel centres land on whole
  // numbers: u 1.5 becomes 1.0, which is column 1.
  const __m256i us = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du))), half);
  const __m256i vs = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv))), half);
  const __m256i iu = _mm256_and_si256(us, whole), iv = _mm256_and_si256(vs, whole);
  const __m256i width = _mm256_set1_epi32(t.width);
  // The arithmetic shift keeps the sign, so u 0.25 gives column -1. In row 0 that index misses and
  // reads 0; in the next row it is the last texel of row 0.
  const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(iv, 16), width), _mm256_srai_epi32(iu, 16));
  const __m256i count = _mm256_xor_si256(_mm256_set1_epi32(t.count), _mm256_set1_epi32(int32_t(0x80000000u)));
  const int* texels = reinterpret_cast<const int*>(t.texels);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i texel[4] = {TexelsAtX8(texels, count, index), TexelsAtX8(texels, count, _mm256_add_epi32(index, one)),
                            TexelsAtX8(texels, count, _mm256_add_epi32(index, width)),
                            TexelsAtX8(texels, count, _mm256_add_epi32(_mm256_add_epi32(index, width), one))};
  const __m256i odd = _mm256_set1_epi32(0xFFFE), full = _mm256_set1_epi32(0x10000);
  // The fraction is forced odd, 1 to 65535, which keeps the weight products under 2^32. Two
  // fractions of 0 would give 65536 * 65536, which wraps to 0 and loses the texel.
  const __m256i fu = _mm256_add_epi32(_mm256_and_si256(_mm256_sub_epi32(us, iu), odd), one);
  const __m256i fv = _mm256_add_epi32(_mm256_and_si256(_mm256_sub_epi32(vs, iv), odd), one);
  const __m256i nu = _mm256_sub_epi32(full, fu), nv = _mm256_sub_epi32(full, fv);
  const __m256i weight[4] = {_mm256_srli_epi32(_mm256_mullo_epi32(nu, nv), 16), _mm256_srli_epi32(_mm256_mullo_epi32(fu, nv), 16),
                             _mm256_srli_epi32(_mm256_mullo_epi32(nu, fv), 16), _mm256_srli_epi32(_mm256_mullo_epi32(fu, fv), 16)};
  const __m256i byte = _mm256_set1_epi32(0xFF);
  __m256i alpha = _mm256_setzero_si256(), red = alpha, green = alpha, blue = alpha;
  for (int i = 0; i < 4; ++i) {
    // Scaling the weight by the texel's alpha makes the sums premultiplied. The four w add up to
    // at most 254, so a colour sum is at most 255 * 254 = 64770 and fits a byte after the shift by
    // 8, without masking.
    const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(weight[i], _mm256_srli_epi32(texel[i], 24)), 16);
    alpha = _mm256_add_epi32(alpha, w);
    red = _mm256_add_epi32(red, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(texel[i], 16), byte), w));
    green = _mm256_add_epi32(green, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(texel[i], 8), byte), w));
    blue = _mm256_add_epi32(blue, _mm256_mullo_epi32(_mm256_and_si256(texel[i], byte), w));
  }
  const __m256i c = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_slli_epi32(_mm256_srli_epi32(red, 8), 16)),
      _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(green, 8), 8), _mm256_srli_epi32(blue, 8)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), c);
}

// The filtered 32-bit spans: eight samples at a time, each then stored or blended as one.
template <class Format, bool kBlend>
struct FilteredRowPixel : TexturedPixel<Format, true, kBlend> {
  using Pixel = typename Format::Pixel;

  // Leaves uv advanced by n steps on either path. Nineteen pixels go as two batches of eight and
  // three single ones, with the same integers either way.
  void Row(Pixel* p, int64_t n, int32_t* uv, const int32_t* step) const {
    // Asked once per instantiation; the AVX2 code is compiled in but must not run on a processor
    // without it.
    static const bool wide = platform::best_vector_isa() >= platform::VectorIsa::kAvx2;
    if (wide) {
      alignas(32) uint32_t samples[8];
      for (; n >= 8; n -= 8) {
        BilinearFetchX8(this->texture, uv[0], uv[1], step[0], step[1], samples);
        // Done one by one, because Put may skip a pixel and Blend reads what the destination
        // already holds.
        for (int i = 0; i < 8; ++i) this->Put(p++, samples[i]);
        for (int k = 0; k < 2; ++k) uv[k] = fixed::Add(uv[k], int32_t(uint32_t(step[k]) * 8u));
      }
    }
    for (; n > 0; --n, ++p) {
      (*this)(p, uv);
      for (int k = 0; k < 2; ++k) uv[k] = fixed::Add(uv[k], step[k]);
    }
  }
};
#endif

template <class Format, bool kBilinear, bool kBlend>
void TexturedSpans(const SpanVertex* vertices, void* destination, int32_t pitch, const SpanTexture* texture,
                   const SpanTint*) {
#if defined(PLATFORM_VECTOR_AVX2)
  // Filtered spans on 32-bit pixels take the eight-wide path; 16-bit ones and point sampling go
  // pixel by pixel. The braces below nest once per base class, down to the texture reference.
  if constexpr (kBilinear && sizeof(typename Format::Pixel) == 4) {
    FilteredRowPixel<Format, kBlend> op{{{*texture}}};
    WalkTriangle(vertices, destination, pitch, op);
    return;
  }
#endif
  TexturedPixel<Format, kBilinear, kBlend> op{{*texture}};
  WalkTriangle(vertices, destination, pitch, op);
}

}  // namespace

void InstallTexturedSpans(SpanFillFn* table) {
  constexpr int kTextured = kSwitchTextured;
  constexpr int kAlpha = kSwitchTextured | kSwitchAlpha;
  constexpr int kBi = kSwitchBilinear;
  // The opaque kinds store alpha 0xFF in both 32-bit groups, so one routine serves both.
  for (int group : {kGroup8888, kGroup888}) {
    table[group | kTextured] = TexturedSpans<Format8888, false, false>;
    table[group | kTextured | kBi] = TexturedSpans<Format8888, true, false>;
  }
  table[kGroup565 | kTextured] = TexturedSpans<Format565, false, false>;
  table[kGroup565 | kTextured | kBi] = TexturedSpans<Format565, true, false>;
  table[kGroup555 | kTextured] = TexturedSpans<Format555, false, false>;
  table[kGroup555 | kTextured | kBi] = TexturedSpans<Format555, true, false>;

  // Blending needs a routine for each format: Format8888 reads and updates the destination alpha,
  // while Format888 ignores it and writes 0xFF.
  table[kGroup8888 | kAlpha] = TexturedSpans<Format8888, false, true>;
  table[kGroup8888 | kAlpha | kBi] = TexturedSpans<Format8888, true, true>;
  table[kGroup888 | kAlpha] = TexturedSpans<Format888, false, true>;
  table[kGroup888 | kAlpha | kBi] = TexturedSpans<Format888, true, true>;
  table[kGroup565 | kAlpha] = TexturedSpans<Format565, false, true>;
  table[kGroup565 | kAlpha | kBi] = TexturedSpans<Format565, true, true>;
  table[kGroup555 | kAlpha] = TexturedSpans<Format555, false, true>;
  table[kGroup555 | kAlpha | kBi] = TexturedSpans<Format555, true, true>;
}

}  // namespace TriangleRasterizer
