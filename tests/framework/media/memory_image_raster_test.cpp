// The matrix and triangle blits of memory images: what they hand the triangle rasterizer (through
// recording entries of its span table) and what the real span routines then draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/raster/raster_fixture.h"
#include "framework/raster/reference.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/matrix.h"
#include "memory_image_fixture.h"

using Loom::Color;
using Loom::Matrix3;
using Loom::MemoryImage;
using Loom::Rect;
using Loom::TriVertex;
using media_test::Bits;
using media_test::Loose;
using namespace TriangleRasterizer;

namespace {

// Each test gets the real table, or recorders in every entry; the table is put back after.
using RasterBlit = raster_test::RasterTest;
using raster_test::Call;
using raster_test::gCalls;
using raster_test::InstallRecorders;

std::vector<uint32_t> Opaque(int count) {
  std::vector<uint32_t> pixels;
  for (int i = 0; i < count; ++i) pixels.push_back(0xFF000000u | uint32_t(i * 0x0B0703));
  return pixels;
}

// An atlas window (4, 2, 4, 2) of an 8 x 4 parent.
struct Window {
  Loose parent{Opaque(32), 8, 4};
  MemoryImage image;
  Window() {
    const int rect[4] = {4, 2, 4, 2};
    image.SetAtlasParent(std::shared_ptr<MemoryImage>(&parent, [](MemoryImage*) {}), rect);
    image.mWidth = 4;
    image.mHeight = 2;
  }
};

// A recorded vertex as pixels and texels.
struct Corner {
  double x, y, u, v;
  bool operator<(const Corner& o) const { return std::tie(x, y, u, v) < std::tie(o.x, o.y, o.u, o.v); }
  bool operator==(const Corner& o) const { return x == o.x && y == o.y && u == o.u && v == o.v; }
};

// The distinct corners of all recorded triangles.
std::vector<Corner> Corners() {
  std::vector<Corner> corners;
  for (const Call& call : gCalls)
    for (const SpanVertex& r : call.records)
      corners.push_back({r.x / 65536.0, r.y / 65536.0, r.u / 65536.0, r.v / 65536.0});
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  return corners;
}

}  // namespace

TEST_F(RasterBlit, MatrixQuadCornersSwitchesAndFormat) {
  InstallRecorders();
  struct Case {
    const char* name;
    bool forcedOpaque;
    bool blend;
    Color colour;
    int entry;
  };
  const Case cases[] = {
      {"plain", false, false, Color::White, kGroup8888 | kSwitchTextured},
      {"forced opaque", true, false, Color::White, kGroup888 | kSwitchTextured},
      {"blended", false, true, Color::White, kGroup8888 | kSwitchTextured | kSwitchAlpha | kSwitchBilinear},
      {"tinted", false, false, Color(10, 20, 30, 40), kGroup8888 | kSwitchTextured | kSwitchTint},
  };
  for (const Case& c : cases) {
    gCalls.clear();
    Loose source(Opaque(8), 4, 2);
    Loose dest(std::vector<uint32_t>(50 * 40, 0xFF000000u), 50, 40);
    if (c.forcedOpaque) dest.SetForcedAlphaMode(false, false);
    const int before = dest.mChangeCount;
    dest.BlitMatrix(&source, 20, 10, Matrix3(), Rect(0, 0, 50, 40), c.colour, 0, Rect(0, 0, 4, 2), c.blend);
    ASSERT_EQ(gCalls.size(), 2u) << c.name;
    for (const Call& call : gCalls) {
      EXPECT_EQ(call.entry, c.entry) << c.name;
      EXPECT_EQ(call.destination, dest.GetBits()) << c.name;
      EXPECT_EQ(call.pitch, 200) << c.name;
      EXPECT_EQ(call.texture.width, 4) << c.name;
    }
    // The centre lands on (20, 10): corners at 20 -+ 2 - 0.5 and 10 -+ 1 - 0.5.
    EXPECT_EQ(Corners(), (std::vector<Corner>{{17.5, 8.5, 0, 0}, {17.5, 10.5, 0, 2}, {21.5, 8.5, 4, 0}, {21.5, 10.5, 4, 2}}))
        << c.name;
    EXPECT_EQ(dest.mChangeCount, before + 1) << c.name;
  }
}

TEST_F(RasterBlit, MatrixTurnsAboutTheCentreAndReadsAnAtlasWindowOfItsParent) {
  InstallRecorders();
  Window window;
  Loose dest(std::vector<uint32_t>(50 * 40, 0xFF000000u), 50, 40);
  Matrix3 turn;
  turn.m[0][0] = 0, turn.m[0][1] = -1, turn.m[1][0] = 1, turn.m[1][1] = 0;
  // Window (0, 0, 2, 2) is parent (4, 2, 2, 2), half-size 1: corner (-1, -1) goes to (1, -1).
  dest.BlitMatrix(&window.image, 20, 10, turn, Rect(0, 0, 50, 40), Color::White, 0, Rect(0, 0, 2, 2), false);
  EXPECT_EQ(Corners(),
            (std::vector<Corner>{{18.5, 8.5, 4, 4}, {18.5, 10.5, 6, 4}, {20.5, 8.5, 4, 2}, {20.5, 10.5, 6, 2}}));
  ASSERT_FALSE(gCalls.empty());
  EXPECT_EQ(gCalls[0].texture.width, 8);
}

TEST_F(RasterBlit, TrianglesMapAtlasCoordinatesAndSwitchVertexColours) {
  InstallRecorders();
  Window window;
  Loose dest(std::vector<uint32_t>(50 * 40, 0xFF000000u), 50, 40);
  TriVertex triangles[2][3] = {};
  const float corners[3][4] = {{1, 1, 0, 0}, {9, 1, 1, 0}, {1, 5, 0, 1}};
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 3; ++i) {
      triangles[t][i].x = corners[i][0];
      triangles[t][i].y = corners[i][1];
      triangles[t][i].u = corners[i][2];
      triangles[t][i].v = corners[i][3];
      triangles[t][i].color = 0;
    }
  triangles[1][2].color = 0x01000000u;
  dest.BlitTriangles(&window.image, triangles, 2, Rect(0, 0, 50, 40), Color::White, 0, 10, 20, false);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].entry, kGroup8888 | kSwitchTextured);
  EXPECT_EQ(gCalls[1].entry, kGroup8888 | kSwitchTextured | kSwitchVertexColours);
  // u 0..1 of the window is 4..8 of the parent's texels, v 0..1 is 2..4.
  EXPECT_EQ(Corners(), (std::vector<Corner>{{11, 21, 4, 2}, {11, 25, 4, 4}, {19, 21, 8, 2}}));
}

TEST_F(RasterBlit, TrianglesOfAnotherModeDrawNothingButMarkTheChange) {
  Loose source(Opaque(16), 4, 4);
  Loose dest(std::vector<uint32_t>(16 * 16, 0xFF000000u), 16, 16);
  TriVertex triangle[1][3] = {};
  triangle[0][1].x = 12;
  triangle[0][2].y = 12;
  triangle[0][1].u = 1;
  triangle[0][2].v = 1;
  // Colours 0: no vertex colours, the plain textured routine.
  for (TriVertex& corner : triangle[0]) corner.color = 0;
  const int before = dest.mChangeCount;
  dest.BlitTriangles(&source, triangle, 1, Rect(0, 0, 16, 16), Color::White, 1, 0, 0, false);
  EXPECT_EQ(Bits(dest), std::vector<uint32_t>(16 * 16, 0xFF000000u));
  EXPECT_EQ(dest.mChangeCount, before + 1);
  // In mode 0 the same triangle draws.
  dest.BlitTriangles(&source, triangle, 1, Rect(0, 0, 16, 16), Color::White, 0, 0, 0, false);
  EXPECT_NE(Bits(dest), std::vector<uint32_t>(16 * 16, 0xFF000000u));
}

// Goldens through the real span routines: a 4 x 4 texture of distinct texels (blue = index + 1)
// or of one colour, drawn onto opaque black 8 x 8 images at the square (2, 2) to (5, 5).
std::vector<uint32_t> Numbered() {
  std::vector<uint32_t> texels;
  for (uint32_t i = 0; i < 16; ++i) texels.push_back(0xFF000000u | (i + 1));
  return texels;
}

Matrix3 QuarterTurn() {
  Matrix3 turn;
  turn.m[0][0] = 0, turn.m[0][1] = -1, turn.m[1][0] = 1, turn.m[1][1] = 0;
  return turn;
}

TEST_F(RasterBlit, QuarterTurnedMatrixBlitPointSampled) {
  // Texel (x, y) lands on (5 - y, 2 + x): the whole square, each texel once.
  Loose source(Numbered(), 4, 4);
  Loose dest(std::vector<uint32_t>(64, 0xFF000000u), 8, 8);
  dest.BlitMatrix(&source, 4, 4, QuarterTurn(), Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), false);
  std::vector<media_test::Plot> plots;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) plots.push_back({5 - y, 2 + x, Numbered()[size_t(y) * 4 + x]});
  EXPECT_EQ(Bits(dest), media_test::Expected(8, 8, 0xFF000000u, plots));
}

TEST_F(RasterBlit, QuarterTurnedMatrixBlitBilinearAndBlended) {
  // One colour: the same square, every channel blended to c x 255 >> 8.
  Loose source(std::vector<uint32_t>(16, 0xFF806040u), 4, 4);
  Loose dest(std::vector<uint32_t>(64, 0xFF000000u), 8, 8);
  dest.BlitMatrix(&source, 4, 4, QuarterTurn(), Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), true);
  std::vector<media_test::Plot> plots;
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) plots.push_back({x, y, 0xFF7F5F3Fu});
  EXPECT_EQ(Bits(dest), media_test::Expected(8, 8, 0xFF000000u, plots));
}

// Two triangles of the square (0, 0)-(4, 4) as a fan, texture 0..1, corners coloured clockwise
// from the top left.
struct Fan {
  TriVertex triangles[2][3] = {};
  explicit Fan(const uint32_t (&colours)[4]) {
    const float at[4][4] = {{0, 0, 0, 0}, {4, 0, 1, 0}, {4, 4, 1, 1}, {0, 4, 0, 1}};
    const int fan[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k) {
        const float* p = at[fan[t][k]];
        TriVertex& v = triangles[t][k];
        v.x = p[0], v.y = p[1], v.u = p[2], v.v = p[3], v.color = colours[fan[t][k]];
      }
  }
};

TEST_F(RasterBlit, TexturedTriangleFanCopiesOneToOne) {
  // Moved by 1.5: texel (x, y) on (2 + x, 2 + y).
  Loose source(Numbered(), 4, 4);
  Loose dest(std::vector<uint32_t>(64, 0xFF000000u), 8, 8);
  const Fan square({0, 0, 0, 0});
  dest.BlitTriangles(&source, square.triangles, 2, Rect(0, 0, 8, 8), Color::White, 0, 1.5f, 1.5f, false);
  std::vector<media_test::Plot> plots;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) plots.push_back({2 + x, 2 + y, Numbered()[size_t(y) * 4 + x]});
  EXPECT_EQ(Bits(dest), media_test::Expected(8, 8, 0xFF000000u, plots));
}

// Tinted and vertex-coloured goldens: the real routines against the tests' closed-form reference,
// fed the triangles the blit hands the rasterizer. Every texel differs in each channel; `alpha`
// gives texel 5 an alpha of 0x60 and texel 10 one of 0x30, so the alpha switch comes on.
std::vector<uint32_t> Painted(bool alpha) {
  std::vector<uint32_t> texels;
  for (uint32_t i = 0; i < 16; ++i)
    texels.push_back(0xFF000000u | (16 * i + 8) << 16 | (255 - 16 * i) << 8 | (64 + 8 * i));
  if (alpha) texels[5] = (texels[5] & 0xFFFFFF) | 0x60000000u, texels[10] = (texels[10] & 0xFFFFFF) | 0x30000000u;
  return texels;
}

constexpr uint32_t kBackground = 0xFF203040u;

struct GoldenCase {
  const char* name;
  Color colour;
  bool blend;
  bool alphaTexels;
  bool forcedOpaque;
  int entry;
};

// Draws through recorders first: every call must come through `entry` with the source's texels,
// the blit's tint and records coloured from `corners` (packed 0xAARRGGBB), and the reference
// replays the calls onto a copy of the background. Then the real table draws onto a fresh image;
// the two must agree, and every pixel of the square (2, 2)-(5, 5) must have been drawn.
template <typename Draw>
void ExpectReferencePicture(const GoldenCase& c, const std::vector<uint32_t>& corners, Draw draw) {
  Loose source(Painted(c.alphaTexels), 4, 4);
  auto image = [&] {
    auto dest = std::make_unique<Loose>(std::vector<uint32_t>(64, kBackground), 8, 8);
    if (c.forcedOpaque) dest->SetForcedAlphaMode(false, false);
    return dest;
  };
  InstallRecorders();
  draw(*image(), source);
  ASSERT_FALSE(gCalls.empty()) << c.name;
  std::vector<uint32_t> expected(64, kBackground);
  for (const Call& call : gCalls) {
    EXPECT_EQ(call.entry, c.entry) << c.name;
    EXPECT_EQ(call.texture.texels, source.GetBits()) << c.name;
    EXPECT_EQ(call.texture.count, 16) << c.name;
    EXPECT_EQ(std::make_tuple(call.tint.alpha, call.tint.red, call.tint.green, call.tint.blue),
              std::make_tuple(c.colour.mAlpha, c.colour.mRed, c.colour.mGreen, c.colour.mBlue))
        << c.name;
    for (const SpanVertex& r : call.records) {
      const uint32_t packed = uint32_t(r.alpha) >> 16 << 24 | uint32_t(r.red) >> 16 << 16 |
                              uint32_t(r.green) >> 16 << 8 | uint32_t(r.blue) >> 16;
      EXPECT_NE(std::find(corners.begin(), corners.end(), packed), corners.end())
          << c.name << std::hex << ", " << packed;
    }
    raster_reference::FillTriangle(raster_reference::RoutineOf(call.entry), call.records, expected.data(), call.pitch,
                                   call.texture, &call.tint);
  }
  for (int i = 0; i < 64; ++i) {
    const bool inside = i % 8 >= 2 && i % 8 < 6 && i / 8 >= 2 && i / 8 < 6;
    EXPECT_EQ(expected[size_t(i)] != kBackground, inside) << c.name << ", pixel " << i;
  }
  InitDrawTable();
  auto dest = image();
  draw(*dest, source);
  EXPECT_EQ(Bits(*dest), expected) << c.name;
}

TEST_F(RasterBlit, TintedMatrixBlitsMatchTheReference) {
  const Color orange(255, 128, 0), faint(255, 128, 0, 160), grey(255, 255, 255, 128);
  const int tinted = kSwitchTextured | kSwitchTint, blended = kSwitchAlpha | kSwitchBilinear;
  const GoldenCase cases[] = {
      {"tinted", orange, false, false, false, kGroup8888 | tinted},
      {"tinted, blended", orange, true, false, false, kGroup8888 | tinted | blended},
      {"tint alpha", grey, false, false, false, kGroup8888 | tinted},
      {"tint alpha, blended", faint, true, false, false, kGroup8888 | tinted | blended},
      {"alpha texels", orange, false, true, false, kGroup8888 | tinted | kSwitchAlpha},
      {"forced opaque", faint, false, false, true, kGroup888 | tinted},
  };
  for (const GoldenCase& c : cases) {
    // Without vertex colours the records carry none.
    ExpectReferencePicture(c, {0u}, [&](MemoryImage& dest, MemoryImage& source) {
      dest.BlitMatrix(&source, 4, 4, QuarterTurn(), Rect(0, 0, 8, 8), c.colour, 0, Rect(0, 0, 4, 4), c.blend);
    });
  }
}

TEST_F(RasterBlit, VertexColouredTrianglesMatchTheReference) {
  // The fan moved by 1.5 with coloured corners, one of them half transparent.
  const uint32_t colours[4] = {0xFFFF8040u, 0xC040FF80u, 0x80FFFFFFu, 0xFF8080FFu};
  const Fan square(colours);
  const Color orange(255, 128, 0), faint(255, 128, 0, 160);
  const int coloured = kSwitchTextured | kSwitchVertexColours, blended = kSwitchAlpha | kSwitchBilinear;
  const GoldenCase cases[] = {
      {"coloured", Color::White, false, false, false, kGroup8888 | coloured},
      {"coloured, blended", Color::White, true, false, false, kGroup8888 | coloured | blended},
      {"alpha texels", Color::White, false, true, false, kGroup8888 | coloured | kSwitchAlpha},
      {"tinted", orange, false, false, false, kGroup8888 | coloured | kSwitchTint},
      {"tinted, blended", faint, true, false, false, kGroup8888 | coloured | kSwitchTint | blended},
      {"forced opaque", orange, false, false, true, kGroup888 | coloured | kSwitchTint},
  };
  for (const GoldenCase& c : cases) {
    const std::vector<uint32_t> corners(std::begin(colours), std::end(colours));
    ExpectReferencePicture(c, corners, [&](MemoryImage& dest, MemoryImage& source) {
      dest.BlitTriangles(&source, square.triangles, 2, Rect(0, 0, 8, 8), c.colour, 0, 1.5f, 1.5f, c.blend);
    });
  }
}
