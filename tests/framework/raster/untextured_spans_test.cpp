// Untextured spans: the per-pixel choice on the alpha interpolant, the sources each format hands
// to its blend, and the tint applied once per triangle to copies of the vertex colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster_fixture.h"

namespace raster_test {
namespace {

constexpr int kGroups[4] = {kGroup8888, kGroup888, kGroup565, kGroup555};

// Flat colour (200, 100, 50) under alphas around both thresholds, in every group and through
// every switch value of the plain kind. Destinations: 0x80204060 (32-bit), 0x1234 (565), 0x2345 (555).
TEST_F(RasterTest, UntexturedAlphaSkipsUpToEightBlendsUpTo240AndStoresAbove) {
  struct Case {
    int32_t alpha;
    uint32_t expected[4];  // 8888, 888, 565, 555
  } cases[] = {
      {8, {0x80204060, 0x80204060, 0x1234, 0x2345}},
      {9, {0x842B415B, 0xFF25405D, 0x09F2, 0x1F04}},
      {240, {0xF7C26232, 0xFFBC6033, 0xBAE5, 0x5D65}},
      {241, {0xFFC86432, 0xFFC86432, 0xCB26, 0x6586}},
      {255, {0xFFC86432, 0xFFC86432, 0xCB26, 0x6586}},
      // Compared unsigned: an interpolant rounded just below zero stores opaque.
      {-1, {0xFFC86432, 0xFFC86432, 0xCB26, 0x6586}},
  };
  const uint32_t destinations[4] = {0x80204060, 0x80204060, 0x1234, 0x2345};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    SpanVertex colours = Colours(0, 200, 100, 50);
    colours.alpha = c.alpha == -1 ? -1 : c.alpha << 16;
    for (int g = 0; g < 4; ++g) {
      for (int s : {4, 5, 12, 13}) {
        EXPECT_EQ(DrawPixel(kGroups[g] | s, destinations[g], colours), c.expected[g]) << (kGroups[g] | s);
      }
    }
  }
}

TEST_F(RasterTest, UntexturedBlendSourcesPerFormat) {
  // Alpha 240 over a transparent 8888 pixel: combined alpha 240, stored 239.
  EXPECT_EQ(DrawPixel(4, 0x00000000, Colours(240, 200, 100, 50)), 0xEFC76331u);
  EXPECT_EQ(DrawPixel(kGroup888 | 4, 0x00102030, Colours(128, 200, 100, 50)), 0xFF6B4130u);
  // Red 100.9 at a = 240: 8888 weighs its fraction (94), 888 only its integer part (93).
  SpanVertex fractional = Colours(240, 0, 0, 0);
  fractional.red = 0x64E666;
  EXPECT_EQ(DrawPixel(4, 0xFF000000, fractional), 0xFF5E0000u);
  EXPECT_EQ(DrawPixel(kGroup888 | 4, 0xFF000000, fractional), 0xFF5D0000u);
}

// Tint alpha 255 takes vertex alpha 241 to 240.06 (stored: channels 199, 99, 49) and 240 to
// 239.06 (blended with a = 239), in every group and through every tinted switch value.
TEST_F(RasterTest, TintedVertexAlphaCrossesTheThresholdAfterTinting) {
  const SpanTint white = {255, 255, 255, 255};
  struct Case {
    int32_t alpha;
    uint32_t expected[4];
  } cases[] = {
      {241, {0xFFC76331, 0xFFC76331, 0xC306, 0x6186}},
      {240, {0xF7C06131, 0xFFBB6033, 0xBB06, 0x5D85}},
  };
  const uint32_t destinations[4] = {0x80204060, 0x80204060, 0x1234, 0x2345};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    for (int g = 0; g < 4; ++g) {
      for (int s : {6, 7, 14, 15}) {
        EXPECT_EQ(DrawPixel(kGroups[g] | s, destinations[g], Colours(c.alpha, 200, 100, 50), nullptr, &white),
                  c.expected[g])
            << (kGroups[g] | s);
      }
    }
  }
  EXPECT_EQ(DrawPixel(6, 0, Colours(255, 255, 255, 255), nullptr, &white), 0xFFFEFEFEu);
  // Tint alpha 0 leaves every pixel alone; the plain kind ignores the tint altogether.
  const SpanTint clear = {0, 255, 255, 255};
  EXPECT_EQ(DrawPixel(6, 0x12345678, Colours(255, 200, 100, 50), nullptr, &clear), 0x12345678u);
  EXPECT_EQ(DrawPixel(4, 0x12345678, Colours(255, 200, 100, 50), nullptr, &clear), 0xFFC86432u);
}

// A fan reuses record 0 for every triangle: the tinted routines, untextured and textured, must
// leave it as given, so each triangle is tinted once from the polygon's own colours.
TEST_F(RasterTest, TintedRoutinesLeaveTheRecordsUnchanged) {
  const SpanTint tint = {128, 200, 100, 50};
  SpanVertex records[3] = {Fixed(0, 0), Fixed(8, 0), Fixed(0, 8)};
  for (SpanVertex& r : records) {
    const SpanVertex c = Colours(250, 255, 128, 64);
    r.alpha = c.alpha;
    r.red = c.red;
    r.green = c.green;
    r.blue = c.blue;
  }
  SpanVertex before[3];
  std::memcpy(before, records, sizeof records);
  const std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  const SpanTexture white = {texels.data(), 4, 16};
  for (int entry : {6, kGroup888 | 6, 22, 23, 30, 31, kGroup565 | 30}) {
    SCOPED_TRACE(entry);
    uint32_t first[8 * 8], second[8 * 8];
    std::fill(first, first + 64, 0xFF000000u);
    std::fill(second, second + 64, 0xFF000000u);
    const SpanTexture* texture = entry & kSwitchTextured ? &white : nullptr;
    SpanFillTable[entry](records, first, 32, texture, &tint);
    EXPECT_EQ(std::memcmp(before, records, sizeof records), 0);
    SpanFillTable[entry](records, second, 32, texture, &tint);
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
  }
  // At the top vertex the values are its own, tinted once: alpha 250 * 128 / 256 = 125 blends
  // (tinted twice it would be 62).
  uint32_t pixels[8 * 8];
  std::fill(pixels, pixels + 64, 0xFF000000u);
  SpanFillTable[kGroup888 | 6](records, pixels, 32, nullptr, &tint);
  EXPECT_EQ(pixels[0], DrawPixel(kGroup888 | 4, 0xFF000000, Colours(125, 199, 50, 12)));
}

}  // namespace
}  // namespace raster_test
