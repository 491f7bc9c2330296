// The strip entry: which triangles reach the routine, in which record order, through which entry
// of the table, and what the records hold.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "raster_fixture.h"

namespace raster_test {
namespace {

// Runs DrawStrip with recorders in place of the fill routines, so each triangle that gets through
// is added to gCalls with its table entry, records, texture and tint, and no pixel is painted.
class DrawStripTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    InstallRecorders();
  }

  // The defaults are an opaque white tint, no texture, format 0x8888 and a clip of 100 by 100,
  // which holds most of the triangles used here whole. A test names only what it varies.
  void Draw(const std::vector<StripVertex>& strip, Loom::MemoryImage* texture = nullptr,
            Loom::Color colour = Loom::Color(255, 255, 255, 255), int format = 0x8888, bool bilinear = false,
            bool vertexColours = false, int mode = 0, Loom::Rect clip = Loom::Rect(0, 0, 100, 100)) {
    DrawStrip(strip.data(), int(strip.size()), texture, colour, mode, clip, pixels_, 400, format, bilinear,
              vertexColours);
  }

  // Records hold 16.16 fixed-point numbers, so 1.5 is compared as 98304, or 0x18000.
  static bool At(const SpanVertex& r, float x, float y) { return r.x == int32_t(x * 65536) && r.y == int32_t(y * 65536); }

  // Serves only as an address to compare. It is far smaller than the clip and the pitch of 400
  // imply, so a test that lets a real routine run must bring its own canvas.
  uint32_t pixels_[4] = {};
  // The images differ in their alpha: all 0xFF, one texel at 0x80, and one texel at 0. The last
  // two make DrawStrip choose an entry with alpha.
  TextureImage opaque_{std::vector<uint32_t>(16, 0xFF336699), 4, 4};
  TextureImage translucent_{std::vector<uint32_t>{0xFF000000, 0x80FFFFFF, 0xFF000000, 0xFF000000}, 2, 2};
  TextureImage holed_{std::vector<uint32_t>{0xFF000000, 0x00FFFFFF, 0xFF000000, 0xFF000000}, 2, 2};
};

TEST_F(DrawStripTest, OddTrianglesOfAStripSwapTheirLastTwoVertices) {
  Draw({{1, 1, 0, 0, 0}, {9, 1, 0, 0, 0}, {1, 9, 0, 0, 0}, {9, 9, 0, 0, 0}}, nullptr, Loom::Color(255, 255, 255, 255),
       0x8888, false, true);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_TRUE(At(gCalls[0].records[0], 1, 1) && At(gCalls[0].records[1], 9, 1) && At(gCalls[0].records[2], 1, 9));
  // The second triangle has strip vertices 1, 2, 3 and is recorded as 1, 3, 2. Without the swap it
  // would turn the opposite way to the first.
  EXPECT_TRUE(At(gCalls[1].records[0], 9, 1) && At(gCalls[1].records[1], 9, 9) && At(gCalls[1].records[2], 1, 9));
  EXPECT_EQ(gCalls[0].destination, pixels_);
  EXPECT_EQ(gCalls[0].pitch, 400);
}

TEST_F(DrawStripTest, AClippedPentagonIsDrawnAsAFanAroundItsFirstVertex) {
  const std::vector<StripVertex> strip = {{-5, -5, 0, 0, 0}, {15, 2, 0, 0, 0}, {2, 15, 0, 0, 0}};
  ClipList polygon;
  // The clip of 20 by 20 given to Draw below becomes the inclusive limits 0 to 19 here. Both must
  // agree, or the expected corners would differ from the drawn ones.
  const int n = ClipToRect(strip[0], strip[1], strip[2], polygon, 0, 19, 0, 19);
  ASSERT_EQ(n, 5);
  std::vector<SpanVertex> expected;
  for (int i = 0; i < n; ++i) expected.push_back(Fixed(polygon[i]->x, polygon[i]->y));
  Draw(strip, nullptr, Loom::Color(255, 255, 255, 255), 0x8888, false, true, 0, Loom::Rect(0, 0, 20, 20));
  // Five corners give three triangles: 0 1 2, 0 2 3 and 0 3 4.
  ASSERT_EQ(gCalls.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const SpanVertex* r = gCalls[k].records;
    EXPECT_TRUE(r[0].x == expected[0].x && r[0].y == expected[0].y);
    EXPECT_TRUE(r[1].x == expected[k + 1].x && r[1].y == expected[k + 1].y);
    EXPECT_TRUE(r[2].x == expected[k + 2].x && r[2].y == expected[k + 2].y);
  }
}

TEST_F(DrawStripTest, SwitchesAndFormatPickTheEntry) {
  // The entry is a sum of switches: 1 bilinear, 2 tint, 4 vertex colours, 8 alpha, 16 texture, and
  // the format in steps of 0x20. An opaque texture drawn bilinearly gives 16 + 8 + 1 = 25, since
  // bilinear brings alpha with it, but only when there is a texture.
  struct Case {
    const char* name;
    Loom::MemoryImage* texture;
    Loom::Color colour;
    int format;
    bool bilinear, vertexColours;
    int entry;
  } cases[] = {
      {"untextured white", nullptr, Loom::Color(255, 255, 255, 255), 0x8888, false, false, 0},
      {"alpha 254 tints", nullptr, Loom::Color(255, 255, 255, 254), 0x8888, false, false, 2},
      {"vertex colours", nullptr, Loom::Color(255, 255, 255, 255), 0x8888, true, true, 5},
      {"untextured bilinear has no alpha", nullptr, Loom::Color(255, 255, 255, 255), 0x8888, true, false, 1},
      {"opaque texture", &opaque_, Loom::Color(255, 255, 255, 255), 0x8888, false, false, 16},
      {"tinted texture", &opaque_, Loom::Color(1, 255, 255, 255), 0x8888, false, false, 18},
      {"bilinear forces alpha", &opaque_, Loom::Color(255, 255, 255, 255), 0x8888, true, false, 25},
      {"texture with alpha", &translucent_, Loom::Color(255, 255, 255, 255), 0x8888, false, false, 24},
      {"texture with holes", &holed_, Loom::Color(255, 255, 255, 255), 0x8888, false, true, 28},
      {"888", &opaque_, Loom::Color(255, 255, 255, 255), 0x888, false, false, 0x20 | 16},
      {"565", &opaque_, Loom::Color(255, 255, 255, 255), 0x565, false, false, 0x40 | 16},
      {"555", &opaque_, Loom::Color(255, 255, 255, 255), 0x555, false, false, 0x60 | 16},
      {"other codes are 8888", &opaque_, Loom::Color(255, 255, 255, 255), 0x1555, false, false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the call of the previous case, so that the count of 1 belongs to this one.
    gCalls.clear();
    Draw({{1, 1, 0, 0, 0}, {9, 1, 1, 0, 0}, {1, 9, 0, 1, 0}}, c.texture, c.colour, c.format, c.bilinear,
         c.vertexColours);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].entry, c.entry);
  }
}

TEST_F(DrawStripTest, RecordsCarryTextureCoordinatesColoursAndTheTint) {
  Draw({{1.5f, 2.25f, 0.5f, 0.25f, 0x80FF4001}, {9, 1, 1, 0, 0}, {1, 9, 0, 1, 0}}, &opaque_,
       Loom::Color(10, 20, 30, 40), 0x8888, false, true);
  ASSERT_EQ(gCalls.size(), 1u);
  const Call& c = gCalls[0];
  const SpanVertex& r = c.records[0];
  EXPECT_EQ(r.x, 0x18000);
  EXPECT_EQ(r.y, 0x24000);
  EXPECT_EQ(r.u, 2 << 16);  // 0.5 of 4 texels
  EXPECT_EQ(r.v, 1 << 16);
  // 0x80FF4001 is split into alpha 0x80, red 0xFF, green 0x40 and blue 1, each moved up 16 bits
  // like the coordinates.
  EXPECT_EQ(r.alpha, 0x80 << 16);
  EXPECT_EQ(r.red, 0xFF << 16);
  EXPECT_EQ(r.green, 0x40 << 16);
  EXPECT_EQ(r.blue, 1 << 16);
  EXPECT_EQ(c.texture.texels, opaque_.GetBits());
  EXPECT_EQ(c.texture.width, 4);
  EXPECT_EQ(c.texture.count, 16);
  // The tint travels beside the records and is not multiplied into the vertex colours. Color takes
  // red, green, blue, alpha, so the 40 given last is the alpha.
  EXPECT_EQ(c.tint.alpha, 40);
  EXPECT_EQ(c.tint.red, 10);
  EXPECT_EQ(c.tint.green, 20);
  EXPECT_EQ(c.tint.blue, 30);
}

TEST_F(DrawStripTest, NothingIsDrawnForAdditiveModeShortStripsOrAnEmptyTable) {
  const std::vector<StripVertex> triangle = {{1, 1, 0, 0, 0}, {9, 1, 1, 0, 0}, {1, 9, 0, 1, 0}};
  // The final argument is the mode; 1 must draw nothing although the triangle is valid.
  Draw(triangle, &opaque_, Loom::Color(255, 255, 255, 255), 0x8888, false, false, 1);
  Draw({triangle[0], triangle[1]}, &opaque_);
  EXPECT_TRUE(gCalls.empty());

  // A null entry has to be skipped, not called. SetUp installs the recorders again for the next
  // test of this fixture.
  std::fill(SpanFillTable, SpanFillTable + kSpanFillEntries, nullptr);
  uint32_t canvas[16 * 16] = {};
  DrawStrip(triangle.data(), 3, &opaque_, Loom::Color(255, 255, 255, 255), 0, Loom::Rect(0, 0, 16, 16), canvas, 64,
            0x8888, false, false);
  for (uint32_t p : canvas) ASSERT_EQ(p, 0u);
}

TEST_F(DrawStripTest, ATriangleWithANonFiniteCoordinateIsSkippedAlone) {
  // Only the strip's last triangle holds the NaN vertex.
  Draw({{1, 1, 0, 0, 0}, {9, 1, 0, 0, 0}, {1, 9, 0, 0, 0}, {9, 9, 0, 0, 0}, {NAN, 9, 0, 0, 0}}, nullptr,
       Loom::Color(255, 255, 255, 255), 0x8888, false, true);
  Draw({{1, 1, 0, 0, 0}, {INFINITY, 1, 0, 0, 0}, {1, 9, 0, 0, 0}}, nullptr, Loom::Color(255, 255, 255, 255), 0x8888,
       false, true);
  // The first strip has three triangles and loses the one with the NaN, the second has only one
  // and loses it, which leaves 2 calls.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_TRUE(At(gCalls[1].records[0], 9, 1));
}

TEST_F(DrawStripTest, AFlatColouredUntexturedTriangleLeavesTheDestination) {
  // Puts the real routines back in place of the recorders, because this test looks at pixels.
  InitDrawTable();
  uint32_t canvas[16 * 16];
  // The fill is neither zero nor one of the colours passed in, so any write would show. With
  // vertex colours off and no texture, even the tint must not reach the canvas.
  std::fill(canvas, canvas + 256, 0x12345678u);
  const StripVertex triangle[3] = {{1, 1, 0, 0, 0xFFFFFFFF}, {9, 1, 0, 0, 0xFFFFFFFF}, {1, 9, 0, 0, 0xFFFFFFFF}};
  DrawStrip(triangle, 3, nullptr, Loom::Color(200, 10, 10, 255), 0, Loom::Rect(0, 0, 16, 16), canvas, 64, 0x8888,
            false, false);
  for (uint32_t p : canvas) ASSERT_EQ(p, 0x12345678u);
}

}  // namespace
}  // namespace raster_test
