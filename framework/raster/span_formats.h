#pragma once
// The four destination formats: how an opaque colour is stored and how a premultiplied source
// colour (8-bit channels) with alpha a is blended over the destination pixel. Unsigned 32-bit
// arithmetic throughout, truncating, never rounding.
#include <cstdint>

#include "framework/raster/triangle_rasterizer.h"

namespace TriangleRasterizer {

// 32-bit ARGB with destination alpha.
struct Format8888 {
  using Pixel = uint32_t;
  static void Store(Pixel* p, uint32_t c) { *p = c | 0xFF000000u; }
  static void Blend(Pixel* p, uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb) {
    const uint32_t d = *p;
    const uint32_t da = d >> 24;
    const uint32_t combined = 256 - (((256 - da) * (256 - a)) >> 8);
    if (combined == 0) {
      *p = 0;
      return;
    }
    auto channel = [&](uint32_t s, uint32_t dc) {
      const uint32_t q = (s * 256 + ((dc * da) >> 8) * (256 - a)) / combined;
      // A source one above its bound over a transparent pixel gives 256: keep it at full.
      return q > 255 ? 255u : q;
    };
    *p = (combined - 1) << 24 | channel(sr, (d >> 16) & 0xFF) << 16 | channel(sg, (d >> 8) & 0xFF) << 8 |
         channel(sb, d & 0xFF);
  }
};

// 32-bit, colour only: the alpha byte is written 0xFF and never read.
struct Format888 {
  using Pixel = uint32_t;
  static void Store(Pixel* p, uint32_t c) { *p = c | 0xFF000000u; }
  static void Blend(Pixel* p, uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb) {
    const uint32_t d = *p;
    const uint32_t ia = 255 - a;
    *p = 0xFF000000u | (sr + ((((d >> 16) & 0xFF) * ia) >> 8)) << 16 | (sg + ((((d >> 8) & 0xFF) * ia) >> 8)) << 8 |
         (sb + (((d & 0xFF) * ia) >> 8));
  }
};

struct Format565 {
  using Pixel = uint16_t;
  static uint32_t Pack(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F); }
  static void Store(Pixel* p, uint32_t c) { *p = Pixel(Pack(c)); }
  static void Blend(Pixel* p, uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb) {
    const uint32_t d = *p;
    const uint32_t ia = (255 - a) >> 3;
    const uint32_t scaled = (((d >> 11) * ia) >> 5) << 11 | ((((d >> 5) & 0x3F) * ia) >> 5) << 5 | (((d & 0x1F) * ia) >> 5);
    *p = Pixel(scaled + Pack(sr << 16 | sg << 8 | sb));
  }
};

// Bit 15 stays zero.
struct Format555 {
  using Pixel = uint16_t;
  static uint32_t Pack(uint32_t c) { return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F); }
  static void Store(Pixel* p, uint32_t c) { *p = Pixel(Pack(c)); }
  static void Blend(Pixel* p, uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb) {
    const uint32_t d = *p;
    const uint32_t ia = (255 - a) >> 3;
    const uint32_t scaled = ((((d >> 10) & 0x1F) * ia) >> 5) << 10 | ((((d >> 5) & 0x1F) * ia) >> 5) << 5 |
                            (((d & 0x1F) * ia) >> 5);
    *p = Pixel(scaled + Pack(sr << 16 | sg << 8 | sb));
  }
};

// Calls install(format, group) with an object of each destination format and its group bits.
template <class Install>
void ForEachFormat(Install install) {
  install(Format8888{}, int(kGroup8888));
  install(Format888{}, int(kGroup888));
  install(Format565{}, int(kGroup565));
  install(Format555{}, int(kGroup555));
}

}  // namespace TriangleRasterizer
