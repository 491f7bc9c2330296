// The destination formats: opaque stores, the blends with their worked values, and every
// source alpha over every destination value staying inside its channels and fields.
#include <gtest/gtest.h>

#include "framework/raster/span_formats.h"

namespace {

using namespace TriangleRasterizer;

TEST(FormatTest, OpaqueStoresKeepTheTopBitsOfEachChannel) {
  uint32_t p32 = 0;
  Format8888::Store(&p32, 0x00C86432);
  EXPECT_EQ(p32, 0xFFC86432u);
  Format888::Store(&p32, 0x12C86432);
  EXPECT_EQ(p32, 0xFFC86432u);
  uint16_t p16 = 0;
  Format565::Store(&p16, 0xFFC86432);
  EXPECT_EQ(p16, 0xCB26);
  Format555::Store(&p16, 0xFFC86432);
  EXPECT_EQ(p16, 0x6586);
  Format555::Store(&p16, 0xFFFFFFFF);
  EXPECT_EQ(p16, 0x7FFF);
}

TEST(FormatTest, BlendsGiveTheWorkedValues) {
  struct Case {
    const char* name;
    void (*blend)(uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t);
    uint32_t destination, a, s[3], expected;
  } cases[] = {
      // (200, 100, 50) premultiplied by 240 with full fractions: 187, 93, 46.
      {"8888 over transparent", Format8888::Blend, 0x00000000, 240, {187, 93, 46}, 0xEFC76331},
      {"8888 both transparent", Format8888::Blend, 0x00FFFFFF, 0, {0, 0, 0}, 0x00000000},
      // A = 256 - ((128 * 156) >> 8) = 178; red (99 * 256 + ((255 * 128) >> 8) * 156) / 178 = 253.
      {"8888 over half", Format8888::Blend, 0x80FF0000, 100, {99, 0, 0}, 0xB1FD0000},
      // A source one above its bound over a transparent pixel would give 256.
      {"8888 quotient 256", Format8888::Blend, 0x00000000, 100, {100, 99, 0}, 0x63FFFD00},
      {"888", Format888::Blend, 0x00102030, 128, {100, 50, 25}, 0xFF6B4130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t p = c.destination;
    c.blend(&p, c.a, c.s[0], c.s[1], c.s[2]);
    EXPECT_EQ(p, c.expected);
  }
  // 565: ia = (255 - 128) >> 3 = 15; fields 31, 63, 31 scale to 14, 29, 14, plus s >> 3, 2, 3.
  uint16_t p = 0xFFFF;
  Format565::Blend(&p, 128, 127, 127, 127);
  EXPECT_EQ(p, (14 + 15) << 11 | (29 + 31) << 5 | (14 + 15));
  p = 0xFFFF;
  Format555::Blend(&p, 128, 127, 127, 127);
  EXPECT_EQ(p, (14 + 15) << 10 | (14 + 15) << 5 | (14 + 15));
}

// Checked without an assertion per value: the loops run 50 million blends.
#define CHECK_BLEND(condition, a, d)                                          \
  if (!(condition)) {                                                         \
    ADD_FAILURE() << #condition << " fails for a " << (a) << ", d " << (d); \
    return;                                                                   \
  }

// For every a and every destination, with the largest source the bound allows.
TEST(FormatTest, NoBlendOverflowsAChannelOrField) {
  for (uint32_t a = 0; a < 256; ++a) {
    const uint32_t s = (255 * a) >> 8;
    const uint32_t ia = (255 - a) >> 3;
    for (uint32_t d = 0; d < 0x10000; ++d) {
      // Each field on its own: a carry out of one would show in its neighbour.
      uint16_t p = uint16_t(d);
      Format565::Blend(&p, a, s, s, s);
      const uint32_t r6 = (((d >> 11) * ia) >> 5) + (s >> 3);
      const uint32_t g6 = ((((d >> 5) & 0x3F) * ia) >> 5) + (s >> 2);
      const uint32_t b6 = (((d & 0x1F) * ia) >> 5) + (s >> 3);
      CHECK_BLEND(r6 <= 31 && g6 <= 63 && b6 <= 31 && p == (r6 << 11 | g6 << 5 | b6), a, d);
      p = uint16_t(d & 0x7FFF);
      Format555::Blend(&p, a, s, s, s);
      const uint32_t r5 = ((((d >> 10) & 0x1F) * ia) >> 5) + (s >> 3);
      const uint32_t g5 = ((((d >> 5) & 0x1F) * ia) >> 5) + (s >> 3);
      const uint32_t b5 = (((d & 0x1F) * ia) >> 5) + (s >> 3);
      CHECK_BLEND(r5 <= 31 && g5 <= 31 && b5 <= 31 && p == (r5 << 10 | g5 << 5 | b5), a, d);
    }
    for (uint32_t dc = 0; dc < 256; ++dc) {
      uint32_t p = 0x00010101 * dc;
      Format888::Blend(&p, a, s, s, s);
      const uint32_t c = s + ((dc * (255 - a)) >> 8);
      CHECK_BLEND(c <= 254 && p == (0xFF000000 | 0x00010101 * c), a, dc);
      for (uint32_t da = 0; da < 256; ++da) {
        if (a == 0 && da == 0) continue;
        const uint32_t A = 256 - (((256 - da) * (256 - a)) >> 8);
        const uint32_t q = (s * 256 + ((dc * da) >> 8) * (256 - a)) / A;
        uint32_t p8 = da << 24 | 0x00010101 * dc;
        Format8888::Blend(&p8, a, s, s, s);
        CHECK_BLEND(q <= 254 && p8 == ((A - 1) << 24 | 0x00010101 * q), a, da << 8 | dc);
      }
    }
  }
}

}  // namespace
