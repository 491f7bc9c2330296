// Tinted textured spans without vertex colours. Without the alpha switch the tint's alpha alone
// decides opaque store or blend; with it the sample's alpha times the tint's alpha does, and a
// sample alpha of at most 8 skips the pixel. Point samples are premultiplied by the combined
// alpha; bilinear samples, already premultiplied by their texels, by the tint alpha itself.
#include "framework/raster/span_formats.h"
#include "framework/raster/span_routines.h"
#include "framework/raster/span_sampling.h"
#include "framework/raster/span_walk.h"

namespace TriangleRasterizer {
namespace {

template <class Format, bool kBilinear, bool kSampleAlpha>
struct TintedPixel : TexturedOp<Format> {
  using Pixel = typename Format::Pixel;
  uint32_t ta, tr, tg, tb;

  void operator()(Pixel* p, const int32_t* uv) const {
    const uint32_t c = Sample<kBilinear>(this->texture, uv[0], uv[1]);
    const uint32_t sampleAlpha = kSampleAlpha ? c >> 24 : 255;
    if (kSampleAlpha && sampleAlpha <= kSkipAlpha) return;
    uint32_t r = (((c >> 16) & 0xFF) * tr) >> 8;
    uint32_t g = (((c >> 8) & 0xFF) * tg) >> 8;
    uint32_t b = ((c & 0xFF) * tb) >> 8;
    const uint32_t a = (sampleAlpha * ta) >> 8;
    if (kBilinear) {
      r = (r * ta) >> 8;
      g = (g * ta) >> 8;
      b = (b * ta) >> 8;
    }
    if (a >= kOpaqueAlpha) {
      Format::Store(p, r << 16 | g << 8 | b);
      return;
    }
    if (kBilinear) {
      Format::Blend(p, a, r, g, b);
    } else {
      Format::Blend(p, a, (r * a) >> 8, (g * a) >> 8, (b * a) >> 8);
    }
  }
};

template <class Format, bool kBilinear, bool kSampleAlpha>
void TintedSpans(const SpanVertex* vertices, void* destination, int32_t pitch, const SpanTexture* texture,
                 const SpanTint* tint) {
  TintedPixel<Format, kBilinear, kSampleAlpha> op{{*texture}, uint32_t(tint->alpha), uint32_t(tint->red),
                                                  uint32_t(tint->green), uint32_t(tint->blue)};
  WalkTriangle(vertices, destination, pitch, op);
}

}  // namespace

void InstallTintedSpans(SpanFillFn* table) {
  ForEachFormat([table](auto format, int group) {
    using Format = decltype(format);
    constexpr int kTinted = kSwitchTextured | kSwitchTint;
    constexpr int kAlpha = kTinted | kSwitchAlpha;
    table[group | kTinted] = TintedSpans<Format, false, false>;
    table[group | kTinted | kSwitchBilinear] = TintedSpans<Format, true, false>;
    table[group | kAlpha] = TintedSpans<Format, false, true>;
    table[group | kAlpha | kSwitchBilinear] = TintedSpans<Format, true, true>;
  });
}

}  // namespace TriangleRasterizer
