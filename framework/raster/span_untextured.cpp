// Untextured spans: the three vertex colours interpolated across the triangle, optionally scaled
// once per triangle by the tint, each pixel skipped, blended or stored by its alpha interpolant.
#include <type_traits>

#include "framework/raster/span_formats.h"
#include "framework/raster/span_routines.h"
#include "framework/raster/span_walk.h"

namespace TriangleRasterizer {
namespace {

// Thresholds on the 16.16 alpha interpolant, compared unsigned: a value rounded below zero
// reads as huge and stores opaque.
constexpr uint32_t kOpaqueAbove = 0xF00000;
constexpr uint32_t kSkipUpTo = 0x80000;

template <class Format>
struct ColouredPixel {
  using Pixel = typename Format::Pixel;
  static constexpr int kFirst = 2;  // alpha, red, green, blue
  static constexpr int kCount = 4;

  void operator()(Pixel* p, const int32_t* q) const {
    const uint32_t alpha = uint32_t(q[0]), red = uint32_t(q[1]), green = uint32_t(q[2]), blue = uint32_t(q[3]);
    if (alpha > kOpaqueAbove) {
      Format::Store(p, ((red >> 16) & 0xFF) << 16 | ((green >> 16) & 0xFF) << 8 | ((blue >> 16) & 0xFF));
      return;
    }
    if (alpha <= kSkipUpTo) return;
    const uint32_t a = alpha >> 16;
    if (std::is_same<Format, Format8888>::value) {
      // The 32-bit composite keeps more of the interpolants: red to 16 fraction bits, green to 8.
      Format::Blend(p, a, ((a * red) >> 24) & 0xFF, ((a * (green >> 8)) >> 16) & 0xFF, ((a * (blue >> 16)) >> 8) & 0xFF);
    } else {
      // Blue is kept to its byte like the others, so a value rounded below zero cannot carry
      // into the neighbouring channel.
      Format::Blend(p, a, (a * ((red >> 16) & 0xFF)) >> 8, (a * ((green >> 16) & 0xFF)) >> 8,
                    (a * ((blue >> 16) & 0xFF)) >> 8);
    }
  }
};

template <class Format, bool kTinted>
void ColouredSpans(const SpanVertex* vertices, void* destination, int32_t pitch, const SpanTexture*,
                   const SpanTint* tint) {
  ColouredPixel<Format> op;
  WalkColoured<kTinted>(vertices, tint, destination, pitch, op);
}

}  // namespace

void InstallUntexturedSpans(SpanFillFn* table) {
  ForEachFormat([table](auto format, int group) {
    using Format = decltype(format);
    // The bilinear and alpha switches make no difference without a texture.
    for (int s : {4, 5, 12, 13}) table[group | s] = ColouredSpans<Format, false>;
    for (int s : {6, 7, 14, 15}) table[group | s] = ColouredSpans<Format, true>;
  });
}

}  // namespace TriangleRasterizer
