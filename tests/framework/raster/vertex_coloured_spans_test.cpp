// Textured spans modulated by vertex colours, without and with the tint and the alpha switch:
// the worked values of every format group, the thresholds, the skips on the sample's alpha, and
// the tint applied to copies of the records.
#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"

namespace raster_test {
namespace {

constexpr SpanTint kWhiteTint = {255, 255, 255, 255};

struct VertexCase {
  int entry;
  int vertex[4];  // alpha, red, green, blue at all three vertices
  SpanTint tint;
  uint32_t texel;
  uint32_t destination;
  uint32_t expected;
  double at = 0;  // bilinear sample point; 0 is the centre of texel (1, 1)
};

// Point entries sample a one-texel texture; bilinear ones a 4x4 texture filled with the texel.
uint32_t DrawVertexCase(const VertexCase& c) {
  const bool bilinear = (c.entry & kSwitchBilinear) != 0;
  const std::vector<uint32_t> texels(bilinear ? 16 : 1, c.texel);
  const SpanTexture texture = {texels.data(), bilinear ? 4 : 1, int32_t(texels.size())};
  const double at = bilinear ? (c.at ? c.at : 1.5) : 0.25;
  SpanVertex values = Colours(c.vertex[0], c.vertex[1], c.vertex[2], c.vertex[3]);
  values.u = values.v = int32_t(at * 65536);
  return DrawPixel(c.entry, c.destination, values, &texture, &c.tint);
}

void CheckVertexCases(const VertexCase* begin, const VertexCase* end) {
  for (const VertexCase* c = begin; c != end; ++c) {
    EXPECT_EQ(DrawVertexCase(*c), c->expected)
        << "entry " << c->entry << ", vertex alpha " << c->vertex[0] << ", tint alpha " << c->tint.alpha << ", texel "
        << std::hex << c->texel << " over " << c->destination;
  }
}

#define WHITE 255, 255, 255

TEST_F(RasterTest, VertexColouredSpansTakeTheirAlphaFromTheVertices) {
  const VertexCase cases[] = {
      {20, {255, WHITE}, kWhiteTint, kWhite, 0x12345678, 0xFFFEFEFE},
      {kGroup888 | 20, {255, WHITE}, kWhiteTint, kWhite, 0x12345678, 0xFFFEFEFE},
      {kGroup565 | 20, {255, WHITE}, kWhiteTint, kWhite, 0x1234, 0xFFFF},
      {kGroup555 | 20, {255, WHITE}, kWhiteTint, kWhite, 0x1234, 0x7FFF},
      // The texel's alpha makes no difference.
      {20, {255, WHITE}, kWhiteTint, 0x80FFFFFF, 0x12345678, 0xFFFEFEFE},
      {20, {255, 255, 128, 0}, kWhiteTint, 0x00FF80FF, 0, 0xFFFE4000},
      // A = 240 blends, 241 stores.
      {20, {240, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFFEDEDED},
      {20, {241, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFFFEFEFE},
      // A = 0 still rewrites the destination.
      {20, {0, WHITE}, kWhiteTint, kWhite, 0xFFFFFFFF, 0xFEFEFEFE},
      {20, {0, 10, 20, 30}, kWhiteTint, kWhite, 0xFF123456, 0xFE113355},
      {kGroup888 | 20, {0, WHITE}, kWhiteTint, kWhite, 0xFFFFFFFF, 0xFFFEFEFE},
      {kGroup565 | 20, {0, WHITE}, kWhiteTint, kWhite, 0xFFFF, 0xF7BE},
      {kGroup555 | 20, {0, WHITE}, kWhiteTint, kWhite, 0x7FFF, 0x7BDE},
      // Over a transparent 8888 pixel.
      {20, {0, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {20, {1, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {20, {2, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {21, {0, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {21, {1, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {20, {128, WHITE}, kWhiteTint, kWhite, 0x00000000, 0x7EFDFDFD},
      {20, {128, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFF7E7E7E},
      // Bilinear: the vertex alpha darkens the opaque store too.
      {21, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFBFBFB},
      {kGroup888 | 21, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFBFBFB},
      {kGroup565 | 21, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFDF},
      {21, {241, WHITE}, kWhiteTint, kWhite, 0, 0xFFEDEDED},
      // s = a over a transparent pixel: the quotient 256 stores full.
      {21, {64, WHITE}, kWhiteTint, kWhite, 0, 0x3EFFFFFF},
      // A texture transparent everywhere filters to black.
      {21, {255, WHITE}, kWhiteTint, 0x00FFFFFF, 0x12345678, 0xFF000000},
  };
  CheckVertexCases(std::begin(cases), std::end(cases));
}

TEST_F(RasterTest, VertexColouredAlphaSpansMultiplyTheSampleAlphaByTheVertexAlpha) {
  const VertexCase cases[] = {
      // The sample's alpha alone decides the skip.
      {28, {255, WHITE}, kWhiteTint, 0x08FFFFFF, 0xFF000000, 0xFF000000},
      {28, {255, WHITE}, kWhiteTint, 0x09FFFFFF, 0xFF000000, 0xFF070707},
      {kGroup565 | 28, {255, WHITE}, kWhiteTint, 0x08FFFFFF, 0x1234, 0x1234},
      {28, {255, WHITE}, kWhiteTint, 0xF0FFFFFF, 0xFF000000, 0xFFEDEDED},
      {28, {255, WHITE}, kWhiteTint, 0xF1FFFFFF, 0xFF000000, 0xFFFEFEFE},
      {28, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFEFEFE},
      {kGroup888 | 28, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFEFEFE},
      {kGroup565 | 28, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFF},
      {kGroup555 | 28, {255, WHITE}, kWhiteTint, kWhite, 0, 0x7FFF},
      {29, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFBFBFB},
      {kGroup888 | 29, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFFBFBFB},
      {kGroup565 | 29, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFDF},
      {kGroup555 | 29, {255, WHITE}, kWhiteTint, kWhite, 0, 0x7FFF},
      {28, {128, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFF7E7E7E},
      {29, {128, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFF7E7E7E},
      {kGroup888 | 28, {128, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFF7E7E7E},
      {kGroup888 | 29, {128, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFF7E7E7E},
      {kGroup565 | 28, {128, WHITE}, kWhiteTint, kWhite, 0, 0x7BEF},
      // Vertex alpha 0 does not skip.
      {28, {0, WHITE}, kWhiteTint, kWhite, 0xFFFFFFFF, 0xFEFEFEFE},
      {28, {0, WHITE}, kWhiteTint, kWhite, 0x80123456, 0x7F123456},
      {kGroup888 | 28, {0, WHITE}, kWhiteTint, kWhite, 0xFFFFFFFF, 0xFFFEFEFE},
      {kGroup565 | 28, {0, WHITE}, kWhiteTint, kWhite, 0xFFFF, 0xF7BE},
      {kGroup555 | 28, {0, WHITE}, kWhiteTint, kWhite, 0x7FFF, 0x7BDE},
      {28, {0, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {28, {1, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {28, {2, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      // Bilinear: texel alpha 9 filters to 8 and skips.
      {29, {255, WHITE}, kWhiteTint, 0x09FFFFFF, 0x12345678, 0x12345678},
      {kGroup555 | 29, {255, WHITE}, kWhiteTint, 0x09FFFFFF, 0x1234, 0x1234},
  };
  CheckVertexCases(std::begin(cases), std::end(cases));
}

TEST_F(RasterTest, VertexColouredAlphaSpansSkipTexelsPastTheTexture) {
  std::vector<uint32_t> texels(16);
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000 | i * 0x100101;
  const SpanTexture texture = {texels.data(), 4, 16};
  SpanVertex values = Colours(255, 255, 255, 255);
  values.u = 5 << 16;
  values.v = 3 << 16;  // index 17
  EXPECT_EQ(DrawPixel(28, 0x12345678, values, &texture), 0x12345678u);
  values.v = 1 << 16;  // index 9
  EXPECT_EQ(DrawPixel(28, 0x12345678, values, &texture), 0xFF8F0808u);
}

TEST_F(RasterTest, TintedVertexColouredSpansApplyTheTintTwice) {
  const SpanTint half = {128, 255, 255, 255};
  const VertexCase cases[] = {
      {22, {255, WHITE}, kWhiteTint, kWhite, 0x12345678, 0xFFFCFCFC},
      {kGroup888 | 22, {255, WHITE}, kWhiteTint, kWhite, 0x12345678, 0xFFFCFCFC},
      {kGroup565 | 22, {255, WHITE}, kWhiteTint, kWhite, 0x1234, 0xFFFF},
      {kGroup555 | 22, {255, WHITE}, kWhiteTint, kWhite, 0x1234, 0x7FFF},
      {22, {255, WHITE}, kWhiteTint, 0x00FFFFFF, 0x12345678, 0xFFFCFCFC},
      // Vertex alpha 242 tints to A = 240 and blends; 243 to 241 and stores.
      {22, {242, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFFEBEBEB},
      {22, {243, WHITE}, kWhiteTint, kWhite, 0xFF000000, 0xFFFCFCFC},
      {22, {255, WHITE}, half, kWhite, 0xFF000000, 0xFF3D3D3D},
      {kGroup888 | 22, {255, WHITE}, half, kWhite, 0xFF000000, 0xFF3D3D3D},
      {kGroup565 | 22, {255, WHITE}, half, kWhite, 0, 0x39E7},
      {kGroup555 | 22, {255, WHITE}, half, kWhite, 0, 0x1CE7},
      // Tint alpha 0 still rewrites the destination.
      {22, {255, WHITE}, {0, 255, 255, 255}, kWhite, 0xFF808080, 0xFE7F7F7F},
      {22, {255, 10, 20, 30}, {0, 255, 255, 255}, kWhite, 0xFF123456, 0xFE113355},
      {kGroup888 | 22, {255, WHITE}, {0, 255, 255, 255}, kWhite, 0xFFFFFFFF, 0xFFFEFEFE},
      {kGroup565 | 22, {255, WHITE}, {0, 255, 255, 255}, kWhite, 0xFFFF, 0xF7BE},
      {kGroup555 | 22, {255, WHITE}, {0, 255, 255, 255}, kWhite, 0x7FFF, 0x7BDE},
      // Vertex alphas 0, 2 and 3 tint to A = 0, 1 and 2; 4 to A = 3.
      {22, {0, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {22, {2, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {22, {3, WHITE}, kWhiteTint, kWhite, 0x00123456, 0},
      {22, {4, WHITE}, kWhiteTint, kWhite, 0x00123456, 0x01808080},
      // Bilinear halfway between four texels, P = 0xFCFBFBFB.
      {23, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFF5F5F5, 2.0},
      {kGroup888 | 23, {255, WHITE}, kWhiteTint, kWhite, 0, 0xFFF5F5F5, 2.0},
      {kGroup565 | 23, {255, WHITE}, kWhiteTint, kWhite, 0, 0xF7BE, 2.0},
      {kGroup555 | 23, {255, WHITE}, kWhiteTint, kWhite, 0, 0x7BDE, 2.0},
  };
  CheckVertexCases(std::begin(cases), std::end(cases));
}

TEST_F(RasterTest, TintedVertexColouredAlphaSpansCombineThreeAlphas) {
  const SpanTint half = {128, 255, 255, 255};
  const VertexCase cases[] = {
      {30, {255, WHITE}, {254, 255, 255, 255}, kWhite, 0, 0xFFFCFCFC},
      {31, {255, WHITE}, {254, 255, 255, 255}, kWhite, 0, 0xFFF5F5F5},
      {kGroup888 | 31, {255, WHITE}, {254, 255, 255, 255}, kWhite, 0, 0xFFF5F5F5},
      // Tint alpha 249: still opaque for point samples, blended for bilinear ones.
      {30, {255, WHITE}, {249, 255, 255, 255}, kWhite, 0, 0xFFFCFCFC},
      {31, {255, WHITE}, {249, 255, 255, 255}, kWhite, 0, 0xEEFBFBFB},
      {31, {255, WHITE}, {250, 255, 255, 255}, kWhite, 0, 0xFFEDEDED},
      {30, {255, WHITE}, {248, 255, 255, 255}, kWhite, 0, 0xEDFBFBFB},
      {30, {200, WHITE}, half, kWhite, 0xFF000000, 0xFF303030},
      // The sample's alpha alone decides the skip.
      {30, {255, WHITE}, kWhiteTint, 0x08FFFFFF, 0xFF000000, 0xFF000000},
      {30, {255, WHITE}, kWhiteTint, 0x09FFFFFF, 0xFF000000, 0xFF070707},
      {kGroup565 | 30, {255, WHITE}, kWhiteTint, 0x08FFFFFF, 0x1234, 0x1234},
      {kGroup555 | 31, {255, WHITE}, kWhiteTint, 0x09FFFFFF, 0x1234, 0x1234},
      // a = 0 still rewrites the destination.
      {30, {0, WHITE}, kWhiteTint, kWhite, 0xFF808080, 0xFE7F7F7F},
      {30, {255, WHITE}, {0, 255, 255, 255}, kWhite, 0xFF808080, 0xFE7F7F7F},
      {30, {0, WHITE}, kWhiteTint, kWhite, 0x00808080, 0},
      {kGroup888 | 30, {0, WHITE}, kWhiteTint, kWhite, 0xFF808080, 0xFF7F7F7F},
      {kGroup565 | 30, {0, WHITE}, kWhiteTint, kWhite, 0xFFFF, 0xF7BE},
      {kGroup555 | 30, {0, WHITE}, kWhiteTint, kWhite, 0x7FFF, 0x7BDE},
      // s = a = 20: over alpha 1 the quotient fits, over alpha 0 it is 256 and stores full.
      {31, {84, WHITE}, half, 0xFAFFFFFF, 0x01000000, 0x14F3F3F3},
      {31, {84, WHITE}, half, 0xFAFFFFFF, 0x00000000, 0x13FFFFFF},
  };
  CheckVertexCases(std::begin(cases), std::end(cases));
}

// Near the edge whose two vertices have red 0, the walk's rounding leaves red at pixel (4, 7) a
// few 2^-16 below zero; taken as 0, it does not come out full red.
TEST_F(RasterTest, TintedVertexColouredAlphaSpansTakeAChannelBelowZeroAsZero) {
  const std::vector<uint32_t> texels = {kWhite};
  const SpanTexture texture = {texels.data(), 1, 1};
  SpanVertex records[3] = {Colours(255, 255, 0, 0), Colours(255, 0, 0, 0), Colours(255, 0, 0, 0)};
  const int32_t xy[3][2] = {{332287, 210793}, {488794, 414867}, {173469, 475922}};
  for (int i = 0; i < 3; ++i) {
    records[i].x = xy[i][0];
    records[i].y = xy[i][1];
  }
  uint32_t pixels[8 * 8] = {};
  SpanFillTable[30](records, pixels, 32, &texture, &kWhiteTint);
  EXPECT_EQ(pixels[7 * 8 + 4], 0xFF000000u);
}

#undef WHITE

}  // namespace
}  // namespace raster_test
