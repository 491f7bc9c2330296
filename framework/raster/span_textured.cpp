// Textured spans without tint or vertex colours: point or bilinear sampling, stored opaque or
// blended by the sample's alpha (at most 8 skips, 240 and above stores opaque).
#include "framework/raster/span_formats.h"
#include "framework/raster/span_routines.h"
#include "framework/raster/span_sampling.h"
#include "framework/raster/span_walk.h"

namespace TriangleRasterizer {
namespace {

template <class Format, bool kBilinear, bool kBlend>
struct TexturedPixel : TexturedOp<Format> {
  using Pixel = typename Format::Pixel;

  void operator()(Pixel* p, const int32_t* uv) const {
    const uint32_t c = Sample<kBilinear>(this->texture, uv[0], uv[1]);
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
      Format::Blend(p, a, (r * a) >> 8, (g * a) >> 8, (b * a) >> 8);
    }
  }
};

template <class Format, bool kBilinear, bool kBlend>
void TexturedSpans(const SpanVertex* vertices, void* destination, int32_t pitch, const SpanTexture* texture,
                   const SpanTint*) {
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
