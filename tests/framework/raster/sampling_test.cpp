// Point and bilinear fetches at the listed sample points, indices past the texels, and the
// per-pixel choices of the textured routines: skip, blend or store by the sample's alpha.
#include <gtest/gtest.h>

#include <vector>

#include "framework/raster/span_formats.h"
#include "framework/raster/span_sampling.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

SpanTexture Texture(const std::vector<uint32_t>& texels, int width) {
  return SpanTexture{texels.data(), width, int32_t(texels.size())};
}

TEST(SamplingTest, BilinearValuesAtCentresAndCorners) {
  const std::vector<uint32_t> white(16, 0xFFFFFFFF);
  const SpanTexture t = Texture(white, 4);
  EXPECT_EQ(BilinearFetch(t, 0x18000, 0x18000), 0xFEFDFDFDu);  // centre of texel (1, 1)
  EXPECT_EQ(BilinearFetch(t, 0x8000, 0x18000), 0xFEFDFDFDu);   // centre of a column-0 texel
  EXPECT_EQ(BilinearFetch(t, 0x20000, 0x20000), 0xFCFBFBFBu);  // halfway between four
  std::vector<uint32_t> corner(16, 0);
  corner[1 * 4 + 1] = 0xFFFFFFFF;
  EXPECT_EQ(BilinearFetch(Texture(corner, 4), 0x20000, 0x20000), 0x3F3E3E3Eu);
}

TEST(SamplingTest, BilinearDoesNotClampAtTheEdges) {
  // The right neighbour of the last column is the next row's first texel.
  std::vector<uint32_t> texels(16, 0);
  texels[4] = 0xFFFFFFFF;
  EXPECT_EQ(BilinearFetch(Texture(texels, 4), 0x40000, 0x8000), 0x7F7E7E7Eu);
  // Above the first row reads nothing: half the weight is lost.
  const std::vector<uint32_t> white(16, 0xFFFFFFFF);
  EXPECT_EQ(BilinearFetch(Texture(white, 4), 0x18000, 0), 0x7F7E7E7Eu);
}

TEST(SamplingTest, PointFetchWrapsAndTestsEveryIndex) {
  std::vector<uint32_t> wide(2 * 65537, 0);
  wide[65535] = 0xAB000001;
  wide[65536 + 65535] = 0xAB000002;
  const SpanTexture t = Texture(wide, 65537);
  EXPECT_EQ(PointFetch(t, int32_t(0xFFFFFFFF), 0), 0xAB000001u);  // one unit below 0: column 65535
  EXPECT_EQ(PointFetch(t, int32_t(0xFFFFFFFF), 0x10000), 0u);      // 65537 + 65535 is past the count
  const std::vector<uint32_t> small = {1, 2, 3, 4};
  EXPECT_EQ(PointFetch(Texture(small, 2), 0x10000, 0x10000), 4u);
  EXPECT_EQ(PointFetch(Texture(small, 2), 0x20000, 0x10000), 0u);
  EXPECT_EQ(PointFetch(Texture(small, 2), -0x10000, -0x10000), 0u);
}

// One pixel sampled from a one-texel texture.
uint32_t DrawTexel(int entry, uint32_t texel, uint32_t destination) {
  const std::vector<uint32_t> texels = {texel};
  const SpanTexture t = Texture(texels, 1);
  return DrawPixel(entry, destination, Fixed(0, 0, 0.25, 0.25), &t);
}

TEST_F(RasterTest, AlphaRoutinesSkipAtEightBlendBetweenAndStoreFrom240) {
  const uint32_t d = 0x80204060;
  struct Case {
    uint32_t alpha;
    bool skip, store;
  } cases[] = {{0, true, false}, {8, true, false}, {9, false, false}, {239, false, false}, {240, false, true},
               {255, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    const uint32_t texel = c.alpha << 24 | 0xC08040;
    for (int entry : {kGroup8888 | 24, kGroup888 | 24}) {
      const uint32_t out = DrawTexel(entry, texel, d);
      uint32_t expected = d;
      if (c.store) {
        expected = texel | 0xFF000000;
      } else if (!c.skip) {
        const uint32_t a = c.alpha;
        if (entry == 24) {
          expected = d;
          Format8888::Blend(&expected, a, (0xC0 * a) >> 8, (0x80 * a) >> 8, (0x40 * a) >> 8);
        } else {
          expected = d;
          Format888::Blend(&expected, a, (0xC0 * a) >> 8, (0x80 * a) >> 8, (0x40 * a) >> 8);
          EXPECT_EQ(out >> 24, 0xFFu);
        }
      }
      EXPECT_EQ(out, expected) << entry;
    }
  }
}

TEST_F(RasterTest, OpaqueRoutinesIgnoreTheTexelAlpha) {
  EXPECT_EQ(DrawTexel(16, 0x00123456, 0x11111111), 0xFF123456u);
  EXPECT_EQ(DrawTexel(kGroup888 | 16, 0x00123456, 0x11111111), 0xFF123456u);
  // Only the lower-right tap of a sample a quarter texel in lands on the one texel: weight
  // (0xC001 * 0xC001) >> 16, alpha 143, channels 142; stored opaque.
  EXPECT_EQ(DrawTexel(17, 0xFFFFFFFF, 0), 0xFF8E8E8Eu);
  EXPECT_EQ(DrawTexel(kGroup888 | 17, 0xFFFFFFFF, 0), 0xFF8E8E8Eu);
}

}  // namespace
}  // namespace raster_test
