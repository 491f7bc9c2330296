// Textured spans modulated by the interpolated vertex colours, with and without the tint and the
// alpha switch. Without the alpha switch the vertex alpha alone decides opaque store or blend and
// no pixel is skipped; with it the sample's alpha times the vertex alpha decides, and a sample
// alpha of at most 8 skips the pixel. Bilinear samples are premultiplied once more by the vertex
// alpha itself, so they darken even where they are stored opaque. The tint scales the vertex
// colours once per triangle and the interpolated channels again at every pixel.
#include "framework/raster/span_formats.h"
#include "framework/raster/span_routines.h"
#include "framework/raster/span_sampling.h"
#include "framework/raster/span_walk.h"

namespace TriangleRasterizer {
namespace {

template <class Format, bool kBilinear, bool kSampleAlpha, bool kTinted>
struct VertexColouredPixel {
  using Pixel = typename Format::Pixel;
  static constexpr int kFirst = 2;  // alpha, red, green, blue, u, v
  static constexpr int kCount = 6;
  const SpanTexture& texture;
  uint32_t tint[4];

  // The integer part of a colour interpolant, or its tinted top byte. With both switches a value
  // rounded a little below zero near an all-zero edge is taken as 0 rather than as full.
  uint32_t factor_(int32_t q, int i) const {
    if (!kTinted) return uint32_t(q) >> 16;
    if (kSampleAlpha && q < 0) return 0;
    return (uint32_t(q) * tint[i]) >> 24;
  }

  void operator()(Pixel* p, const int32_t* q) const {
    const uint32_t t = Sample<kBilinear>(texture, q[4], q[5]);
    const uint32_t sampleAlpha = t >> 24;
    if (kSampleAlpha && sampleAlpha <= kSkipAlpha) return;
    const uint32_t alpha = factor_(q[0], 0);
    const uint32_t m[3] = {((((t >> 16) & 0xFF) * factor_(q[1], 1)) >> 8) & 0xFF,
                           ((((t >> 8) & 0xFF) * factor_(q[2], 2)) >> 8) & 0xFF,
                           (((t & 0xFF) * factor_(q[3], 3)) >> 8) & 0xFF};
    const uint32_t a = kSampleAlpha ? (sampleAlpha * alpha) >> 8 : (alpha * 255) >> 8;
    // Point samples are premultiplied by a for the blend only; bilinear ones by the vertex alpha.
    const uint32_t by = kBilinear ? alpha : a;
    const uint32_t s[3] = {((m[0] * by) >> 8) & 0xFF, ((m[1] * by) >> 8) & 0xFF, ((m[2] * by) >> 8) & 0xFF};
    if (a >= kOpaqueAlpha) {
      const uint32_t* c = kBilinear ? s : m;
      Format::Store(p, c[0] << 16 | c[1] << 8 | c[2]);
      return;
    }
    Format::Blend(p, a, s[0], s[1], s[2]);
  }
};

template <class Format, bool kBilinear, bool kSampleAlpha, bool kTinted>
void VertexColouredSpans(const SpanVertex* vertices, void* destination, int32_t pitch, const SpanTexture* texture,
                         const SpanTint* tint) {
  VertexColouredPixel<Format, kBilinear, kSampleAlpha, kTinted> op{*texture, {}};
  if (kTinted) {
    const int32_t channels[4] = {tint->alpha, tint->red, tint->green, tint->blue};
    for (int i = 0; i < 4; ++i) op.tint[i] = uint32_t(channels[i]);
  }
  WalkColoured<kTinted>(vertices, tint, destination, pitch, op);
}

}  // namespace

void InstallVertexColouredSpans(SpanFillFn* table) {
  ForEachFormat([table](auto format, int group) {
    using Format = decltype(format);
    constexpr int kColoured = kSwitchTextured | kSwitchVertexColours;
    constexpr int kAlpha = kColoured | kSwitchAlpha;
    constexpr int kTint = kSwitchTint;
    constexpr int kBi = kSwitchBilinear;
    table[group | kColoured] = VertexColouredSpans<Format, false, false, false>;
    table[group | kColoured | kBi] = VertexColouredSpans<Format, true, false, false>;
    table[group | kAlpha] = VertexColouredSpans<Format, false, true, false>;
    table[group | kAlpha | kBi] = VertexColouredSpans<Format, true, true, false>;
    table[group | kColoured | kTint] = VertexColouredSpans<Format, false, false, true>;
    table[group | kColoured | kTint | kBi] = VertexColouredSpans<Format, true, false, true>;
    table[group | kAlpha | kTint] = VertexColouredSpans<Format, false, true, true>;
    table[group | kAlpha | kTint | kBi] = VertexColouredSpans<Format, true, true, true>;
  });
}

}  // namespace TriangleRasterizer
