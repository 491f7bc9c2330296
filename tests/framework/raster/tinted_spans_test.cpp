// Tinted textured spans, without and with the alpha switch: the worked values of every format
// group, the thresholds on the tinted alpha, the skip on the sample's alpha, and the tint
// channels DrawStrip hands over.
#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"

namespace raster_test {
namespace {

struct Case {
  int entry;
  SpanTint tint;  // alpha, red, green, blue
  uint32_t texel;
  uint32_t destination;
  uint32_t expected;
};

// Point entries sample a one-texel texture; bilinear ones the centre of texel (1, 1) of a 4x4
// texture filled with the texel, where its neighbours weigh nothing.
uint32_t Draw(const Case& c) {
  const bool bilinear = (c.entry & kSwitchBilinear) != 0;
  const std::vector<uint32_t> texels(bilinear ? 16 : 1, c.texel);
  const SpanTexture texture = {texels.data(), bilinear ? 4 : 1, int32_t(texels.size())};
  const double at = bilinear ? 1.5 : 0.25;
  return DrawPixel(c.entry, c.destination, Fixed(0, 0, at, at), &texture, &c.tint);
}

void Check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(Draw(*c), c->expected) << "entry " << c->entry << ", tint alpha " << c->tint.alpha << ", texel "
                                     << std::hex << c->texel << " over " << c->destination;
  }
}

// On an opaque white texture the sample's alpha is 255 (point) or P_a = 254 with P = 0xFEFDFDFD
// (bilinear, at a texel centre), so the routines with and without the alpha switch agree.
TEST_F(RasterTest, TintedSpansWithAndWithoutAlphaAgreeOnOpaqueTexels) {
  const Case rows[] = {
      // Tint alpha 240 gives a = 239 and blends; 241 gives 240 and stores.
      {kSwitchTextured | kSwitchTint, {240, 255, 255, 255}, kWhite, 0xFF000000, 0xFFEDEDED},
      {kSwitchTextured | kSwitchTint, {241, 255, 255, 255}, kWhite, 0xFF000000, 0xFFFEFEFE},
      {kGroup565 | kSwitchTextured | kSwitchTint, {240, 255, 255, 255}, kWhite, 0, 0xEF7D},
      {kGroup565 | kSwitchTextured | kSwitchTint, {241, 255, 255, 255}, kWhite, 0, 0xFFFF},
      {kGroup555 | kSwitchTextured | kSwitchTint, {240, 255, 255, 255}, kWhite, 0, 0x77BD},
      {kGroup555 | kSwitchTextured | kSwitchTint, {241, 255, 255, 255}, kWhite, 0, 0x7FFF},
      // Bilinear: the tint alpha darkens even the opaque store.
      {19, {254, 255, 255, 255}, kWhite, 0, 0xFFFAFAFA},
      {kGroup888 | 19, {254, 255, 255, 255}, kWhite, 0, 0xFFFAFAFA},
      {kGroup565 | 19, {254, 255, 255, 255}, kWhite, 0, 0xFFDF},
      {kGroup555 | 19, {254, 255, 255, 255}, kWhite, 0, 0x7FFF},
      {19, {255, 255, 128, 0}, kWhite, 0, 0xFFFB7D00},
  };
  for (int alpha : {0, int(kSwitchAlpha)}) {
    std::vector<Case> cases(std::begin(rows), std::end(rows));
    for (Case& c : cases) c.entry |= alpha;
    Check(cases.data(), cases.data() + cases.size());
  }
}

TEST_F(RasterTest, TintedSpansTakeTheirAlphaFromTheTintAlone) {
  const Case cases[] = {
      // The texel's alpha plays no part.
      {18, {255, 255, 128, 0}, kWhite, 0x12345678, 0xFFFE7F00},
      {18, {255, 255, 128, 0}, 0x00FFFFFF, 0x12345678, 0xFFFE7F00},
      {kGroup888 | 18, {255, 255, 128, 0}, 0x00FFFFFF, 0x12345678, 0xFFFE7F00},
      {kGroup565 | 18, {255, 255, 128, 0}, kWhite, 0x1234, 0xFBE0},
      {kGroup555 | 18, {255, 255, 128, 0}, 0x00FFFFFF, 0x1234, 0x7DE0},
      {18, {128, 255, 255, 255}, kWhite, 0xFF000000, 0xFF7E7E7E},
      {18, {128, 255, 255, 255}, kWhite, 0x00000000, 0x7EFDFDFD},
      {kGroup888 | 18, {128, 255, 255, 255}, kWhite, 0xFF000000, 0xFF7E7E7E},
      {kGroup565 | 18, {128, 255, 255, 255}, kWhite, 0, 0x7BEF},
      {kGroup555 | 18, {128, 255, 255, 255}, kWhite, 0, 0x3DEF},
      // Tint alpha 0 still rewrites the destination through the blend.
      {18, {0, 255, 255, 255}, kWhite, 0xFFFFFFFF, 0xFEFEFEFE},
      {18, {0, 255, 255, 255}, kWhite, 0xFF123456, 0xFE113355},
      {kGroup888 | 18, {0, 255, 255, 255}, kWhite, 0xFFFFFFFF, 0xFFFEFEFE},
      {kGroup565 | 18, {0, 255, 255, 255}, kWhite, 0xFFFF, 0xF7BE},
      {kGroup555 | 18, {0, 255, 255, 255}, kWhite, 0x7FFF, 0x7BDE},
      // Over a transparent 8888 pixel a combined alpha of 0 or 1 leaves 0.
      {18, {0, 255, 255, 255}, kWhite, 0x00123456, 0},
      {18, {1, 255, 255, 255}, kWhite, 0x00123456, 0},
      {18, {2, 255, 255, 255}, kWhite, 0x00123456, 0},
      // A texture transparent everywhere filters to black, stored opaque.
      {19, {254, 255, 255, 255}, 0x00FFFFFF, 0x80808080, 0xFF000000},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST_F(RasterTest, TintedAlphaSpansMultiplyTheSampleAlphaByTheTintAlpha) {
  const Case cases[] = {
      // The sample alpha alone decides the skip: 8 skips, 9 draws.
      {26, {254, 255, 255, 255}, 0x08FFFFFF, 0xFF000000, 0xFF000000},
      {26, {254, 255, 255, 255}, 0x09FFFFFF, 0xFF000000, 0xFF070707},
      {kGroup888 | 26, {254, 255, 255, 255}, 0x08FFFFFF, 0xFF000000, 0xFF000000},
      {kGroup565 | 26, {254, 255, 255, 255}, 0x08FFFFFF, 0x1234, 0x1234},
      {kGroup555 | 26, {254, 255, 255, 255}, 0x08FFFFFF, 0x1234, 0x1234},
      {26, {255, 255, 128, 0}, 0x80FFFFFF, 0xFF000000, 0xFF7E3F00},
      {26, {255, 255, 128, 0}, 0x80FFFFFF, 0x00000000, 0x7EFD7E00},
      {kGroup888 | 26, {255, 255, 128, 0}, 0x80FFFFFF, 0xFF000000, 0xFF7E3F00},
      {kGroup565 | 26, {255, 255, 128, 0}, 0x80FFFFFF, 0, 0x79E0},
      {kGroup555 | 26, {255, 255, 128, 0}, 0x80FFFFFF, 0, 0x3CE0},
      // Drawn, yet a = 0 or 1 over a transparent pixel leaves 0.
      {26, {28, 255, 255, 255}, 0x09FFFFFF, 0x00123456, 0},
      {26, {29, 255, 255, 255}, 0x09FFFFFF, 0x00123456, 0},
      {26, {0, 255, 255, 255}, kWhite, 0xFFFFFFFF, 0xFEFEFEFE},
      // Bilinear at a texel centre, P = 0xFEFDFDFD.
      {27, {128, 255, 255, 255}, kWhite, 0xFF000000, 0xFF7E7E7E},
      {27, {128, 255, 255, 255}, kWhite, 0x00000000, 0x7EFDFDFD},
      {kGroup888 | 27, {128, 255, 255, 255}, kWhite, 0xFF000000, 0xFF7E7E7E},
      {kGroup565 | 27, {128, 255, 255, 255}, kWhite, 0, 0x7BEF},
      {kGroup555 | 27, {128, 255, 255, 255}, kWhite, 0, 0x3DEF},
      // Texel alpha 9 filters to P_a = 8 and skips; 10 to 9 and draws.
      {27, {254, 255, 255, 255}, 0x09FFFFFF, 0xFF000000, 0xFF000000},
      {27, {254, 255, 255, 255}, 0x0AFFFFFF, 0xFF000000, 0xFF060606},
      {kGroup555 | 27, {254, 255, 255, 255}, 0x09FFFFFF, 0x1234, 0x1234},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST_F(RasterTest, TintedAlphaSpansSkipTexelsPastTheTexture) {
  const std::vector<uint32_t> texels = {kWhite};
  const SpanTexture texture = {texels.data(), 1, 1};
  const SpanTint tint = {255, 255, 255, 255};
  for (int entry : {26, kGroup888 | 26}) EXPECT_EQ(DrawPixel(entry, 0x12345678, Fixed(0, 0, 1.5, 0), &texture, &tint), 0x12345678u);
}

// Out-of-range channels reach the routines clamped to 0-255; the switch still sees the colour
// as given, so (255, 255, 255, 256) tints like opaque white through the tinted routine.
TEST_F(RasterTest, DrawStripClampsTintChannelsToTheirByte) {
  TextureImage white(std::vector<uint32_t>(4, kWhite), 2, 2);
  const StripVertex strip[3] = {{0, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0}};
  auto draw = [&](const Loom::Color& colour, int format) {
    uint32_t pixels[4 * 4] = {};
    DrawStrip(strip, 3, &white, colour, 0, Loom::Rect(0, 0, 4, 4), pixels, 16, format, false, false);
    return pixels[0];
  };
  for (int format : {0x8888, 0x888}) {
    EXPECT_EQ(draw(Loom::Color(300, -5, 128, 999), format), 0xFFFE007Fu);
    EXPECT_EQ(draw(Loom::Color(255, 0, 128, 255), format), 0xFFFE007Fu);
    EXPECT_EQ(draw(Loom::Color(255, 255, 255, 256), format), 0xFFFEFEFEu);
    EXPECT_EQ(draw(Loom::Color(-20, 255, 255, -1), format), format == 0x888 ? 0xFF000000u : 0u);
  }
}

}  // namespace
}  // namespace raster_test
