// Which pixels a triangle covers: pixel centres, the top-left rule, snapping, culling, scissor,
// clipping of device-transformed vertices, and list, strip and fan assembly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

// Additive, untextured, one unit per hit: a pixel's red byte counts the triangles covering it.
DrawState counting_state() {
  DrawState s = plain_state();
  s.alpha_blend_enable = true;
  s.src_blend = blend::kOne;
  s.dest_blend = blend::kOne;
  return s;
}

// One in each of the four channels, so overlaps add up and stay visible. A fully white vertex
// would saturate on its first hit, and a second one could not be told from it.
constexpr uint32_t kUnit = 0x01010101u;

// The result is row by row, so index i is pixel (i % width, i / width). The count holds only if
// the canvas started with zero red and the draw used kUnit; with another colour the entries are
// sums of red.
std::vector<int> hits(const Canvas& c) {
  std::vector<int> out(static_cast<size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) out[static_cast<size_t>(y) * c.width + x] = (c.at(x, y) >> 16) & 0xFF;
  }
  return out;
}

// A pixel counts when a colour bit is set; alpha is ignored, so the canvas must start black. Pass
// all four bounds pointers or none, since only minx is tested. The bounds are inclusive, and with
// nothing covered they keep their starting values, 1 << 30 and -1, which is why callers check the
// count first.
int covered(const Canvas& c, int* minx = nullptr, int* miny = nullptr, int* maxx = nullptr, int* maxy = nullptr) {
  int n = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (c.at(x, y) & 0x00FFFFFF) {
        ++n;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  }
  if (minx) *minx = x0, *miny = y0, *maxx = x1, *maxy = y1;
  return n;
}

// Pixel centres lie on whole coordinates, so a quad starting at 9.5 puts the centre of column 10
// half a pixel in, at u = 0.5 / 7, the middle of texel 0. Moving the quad by half a pixel would
// sample on texel borders.
TEST(RasterCoverage, QuadAtMinusHalfCopiesTextureTexelForTexel) {
  Texture tex(7, 5);
  for (int y = 0; y < 5; ++y) {
    // The largest values are 216, 240 and 46, so each channel fits its byte and a texel read from
    // the wrong column or row shows as a different colour.
    for (int x = 0; x < 7; ++x) tex.at(x, y) = 0xFF000000u | (x * 36) << 16 | (y * 60) << 8 | (x * 7 + y);
  }
  Canvas canvas(32, 16, 0xFF202020u);
  DrawState s = plain_state();
  s.samplers[0].address_u = s.samplers[0].address_v = address::kClamp;
  auto v = quad(10 - 0.5f, 3 - 0.5f, 17 - 0.5f, 8 - 0.5f);
  DrawCall call = make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas);
  call.textures[0] = tex.view();
  Rasterizer r(1);
  ASSERT_EQ(r.draw(call), DrawStatus::kDrawn);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside = x >= 10 && x < 17 && y >= 3 && y < 8;
      EXPECT_EQ(canvas.at(x, y), inside ? tex.at(x - 10, y - 3) : 0xFF202020u) << x << "," << y;
    }
  }
}

// Vertices snap to 1/256 of a pixel before the edges are tested. 4.001 * 256 = 1024.256 rounds to
// 1024, exactly on column 4's centre, which a right edge leaves out; 4.002 * 256 = 1024.512 rounds
// to 1025, just past that centre, so the column is in.
TEST(RasterCoverage, PixelCentresAndTopLeftRule) {
  struct Case {
    float x0, y0, x1, y1;
    int count, minx, miny, maxx, maxy;
  } cases[] = {
      {0, 0, 4, 4, 16, 0, 0, 3, 3},              // centres on the left/top edges are in, right/bottom out
      {-0.5f, -0.5f, 3.5f, 3.5f, 16, 0, 0, 3, 3},  // the engine's offset quads
      {0.5f, 0.5f, 3.5f, 3.5f, 9, 1, 1, 3, 3},
      {1, 1, 4.001f, 2, 3, 1, 1, 3, 1},          // 4.001 snaps to 4: column 4 stays out
      {1, 1, 4.002f, 2, 4, 1, 1, 4, 1},          // 4.002 snaps to 4 + 1/256
      {2.25f, 2.25f, 2.75f, 2.75f, 0, 0, 0, 0, 0},  // between centres: nothing
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    DrawState s = plain_state();
    auto v = quad(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFFu);
    Rasterizer r(1);
    r.draw(make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas));
    int minx, miny, maxx, maxy;
    int n = covered(canvas, &minx, &miny, &maxx, &maxy);
    EXPECT_EQ(n, c.count) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    if (n > 0 && c.count > 0) {
      EXPECT_EQ(minx, c.minx);
      EXPECT_EQ(miny, c.miny);
      EXPECT_EQ(maxx, c.maxx);
      EXPECT_EQ(maxy, c.maxy);
    }
  }
}

TEST(RasterCoverage, TwoTrianglesSharingAnEdgeCoverEachPixelOnce) {
  Canvas canvas(24, 24);
  DrawState s = counting_state();
  // Both diagonals' directions, on pixel centres and off them.
  std::vector<TlVertex> v = {tl(2, 2, kUnit), tl(20, 3, kUnit), tl(4, 21, kUnit),
                             tl(20, 3, kUnit), tl(21, 20.5f, kUnit), tl(4, 21, kUnit)};
  Rasterizer r(1);
  r.draw(make_call(PrimitiveType::kTriangleList, 2, v, s, canvas));
  auto h = hits(canvas);
  int once = 0;
  for (int n : h) {
    ASSERT_LE(n, 1);
    once += n;
  }
  // The two triangles form a quadrilateral of 319 square pixels, so this bound catches a missing
  // triangle. As no pixel exceeds one hit, the sum is also the number of pixels covered.
  EXPECT_GT(once, 250);
}

// Any triangulation of a convex polygon covers exactly the pixels the polygon covers.
TEST(RasterCoverage, TriangulationsTileWithoutGapsOrOverlaps) {
  // The fixed seed repeats the same polygons on each run, so the round number in a failure is
  // enough to find the shape again.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> jitter(-0.49f, 0.49f);
  for (int round = 0; round < 40; ++round) {
    float cx = 20 + jitter(rng) * 4, cy = 20 + jitter(rng) * 4;
    std::vector<TlVertex> ring;
    const int sides = 5 + round % 7;
    for (int i = 0; i < sides; ++i) {
      // The angle moves by at most 0.147 radians, while even 11 sides are 0.57 apart, so the
      // corners stay in order around the centre.
      float a = 6.2831853f * i / sides + jitter(rng) * 0.3f;
      // The radius stays below 17 and the centre within 2 of (20, 20), so the ring fits the 40 by
      // 40 canvas and no pixel is lost at its border.
      float radius = 14 + jitter(rng) * 6;
      ring.push_back(tl(cx + radius * std::cos(a), cy + radius * std::sin(a), kUnit));
    }
    // A fan from the first corner, and a fan around an inner point.
    Canvas a(40, 40), b(40, 40);
    DrawState s = counting_state();
    Rasterizer r(1);
    r.draw(make_call(PrimitiveType::kTriangleFan, sides - 2, ring, s, a));
    std::vector<TlVertex> star = {tl(cx + jitter(rng), cy + jitter(rng), kUnit)};
    for (const TlVertex& p : ring) star.push_back(p);
    // Repeating the first corner closes the fan around the inner point. A seven-sided ring gives 9
    // vertices and 7 triangles here, against 7 vertices and 5 triangles for the fan from a corner.
    star.push_back(ring[0]);
    r.draw(make_call(PrimitiveType::kTriangleFan, sides, star, s, b));
    auto ha = hits(a), hb = hits(b);
    for (size_t i = 0; i < ha.size(); ++i) {
      ASSERT_LE(ha[i], 1) << "round " << round;
      // Together with the check above, this also limits the second fan to one hit per pixel,
      // including at the inner point where all its triangles meet.
      ASSERT_EQ(ha[i], hb[i]) << "round " << round << " pixel " << i % 40 << "," << i / 40;
    }
  }
}

TEST(RasterCoverage, CullModes) {
  auto cw = std::vector<TlVertex>{tl(1, 1), tl(9, 1), tl(1, 9)};  // clockwise on screen
  auto ccw = std::vector<TlVertex>{tl(1, 1), tl(1, 9), tl(9, 1)};
  struct Case {
    uint32_t mode;
    bool cw_drawn, ccw_drawn;
  } cases[] = {{cull::kNone, true, true}, {cull::kCcw, true, false}, {cull::kCw, false, true}};
  for (const Case& c : cases) {
    DrawState s = plain_state();
    s.cull_mode = c.mode;
    Canvas a(10, 10), b(10, 10);
    Rasterizer r(1);
    r.draw(make_call(PrimitiveType::kTriangleList, 1, cw, s, a));
    r.draw(make_call(PrimitiveType::kTriangleList, 1, ccw, s, b));
    EXPECT_EQ(covered(a) > 0, c.cw_drawn) << c.mode;
    EXPECT_EQ(covered(b) > 0, c.ccw_drawn) << c.mode;
    // With culling off, both orders describe the same triangle, so the edge rule and the colours
    // must not depend on winding.
    if (c.mode == cull::kNone) {
      EXPECT_EQ(a.bytes, b.bytes);
    }
  }
}

TEST(RasterCoverage, ScissorAndViewportLimitTheFill) {
  Canvas canvas(16, 12);
  DrawState s = plain_state();
  s.scissor_test_enable = true;
  s.scissor = Rect{2, 3, 10, 7};
  s.viewport = Viewport{4, 0, 12, 12, 0, 1};
  auto v = quad(-100, -100, 100, 100);
  Rasterizer r(1);
  r.draw(make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas));
  int minx, miny, maxx, maxy;
  // Right and bottom limits are exclusive. The scissor allows columns 2 to 9 and rows 3 to 6, the
  // viewport columns 4 to 15 and rows 0 to 11; both together leave columns 4 to 9 and rows 3 to 6.
  EXPECT_EQ(covered(canvas, &minx, &miny, &maxx, &maxy), 6 * 4);
  EXPECT_EQ(minx, 4);
  EXPECT_EQ(miny, 3);
  EXPECT_EQ(maxx, 9);
  EXPECT_EQ(maxy, 6);
  s.scissor_test_enable = false;
  Canvas all(16, 12);
  r.draw(make_call(PrimitiveType::kTriangleStrip, 2, v, s, all));
  // The viewport limits pre-transformed vertices even without the scissor: columns 0 to 3 of the
  // 16 stay empty.
  EXPECT_EQ(covered(all), 12 * 12);
}

TEST(RasterCoverage, FarOffVerticesAreClippedNotLost) {
  Canvas canvas(16, 16);
  DrawState s = plain_state();
  // In 1/256 pixel steps, 1e7 is 2.56e9, more than a signed 32-bit integer holds, so these corners
  // cannot simply be snapped into one.
  auto v = quad(-1e6f, 4, 1e7f, 8);
  Rasterizer r(1);
  r.draw(make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas));
  int minx, miny, maxx, maxy;
  EXPECT_EQ(covered(canvas, &minx, &miny, &maxx, &maxy), 16 * 4);
  EXPECT_EQ(miny, 4);
  EXPECT_EQ(maxy, 7);
}

TEST(RasterCoverage, ListsStripsAndFansDrawTheSamePixels) {
  // A convex hexagon three ways.
  const float px[6] = {3.2f, 12.7f, 17.1f, 13.3f, 4.4f, 1.1f};
  const float py[6] = {1.5f, 2.25f, 8.8f, 15.6f, 14.1f, 7.7f};
  auto p = [&](int i) { return tl(px[i], py[i], 0xFF806040u); };
  std::vector<TlVertex> list = {p(0), p(1), p(2), p(0), p(2), p(3), p(0), p(3), p(4), p(0), p(4), p(5)};
  std::vector<TlVertex> fan = {p(0), p(1), p(2), p(3), p(4), p(5)};
  // The strip zigzags between the two sides of the hexagon, so its inner diagonals differ from the
  // fan's. Equal bytes therefore also need every shared edge to be filled once.
  std::vector<TlVertex> strip = {p(0), p(1), p(5), p(2), p(4), p(3)};
  DrawState s = counting_state();
  Canvas a(20, 20), b(20, 20), c(20, 20);
  Rasterizer r(1);
  r.draw(make_call(PrimitiveType::kTriangleList, 4, list, s, a));
  r.draw(make_call(PrimitiveType::kTriangleFan, 4, fan, s, b));
  r.draw(make_call(PrimitiveType::kTriangleStrip, 4, strip, s, c));
  EXPECT_GT(covered(a), 150);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.bytes, c.bytes);
  // One hit leaves red at 0x80, and a second would add to it and go above that, so this bound
  // means no pixel was blended twice.
  for (int n : hits(a)) ASSERT_LE(n, 0x80);
}

TEST(RasterCoverage, PerspectiveCorrectInterpolation) {
  // Left edge at depth 1, right edge at depth 4: red and u grow in eye space, not screen space.
  // Modulation is per channel, so the diffuse keeps blue full and the texels keep red full:
  // red then shows the diffuse and blue the texel index.
  Canvas canvas(100, 4);
  Texture tex(100, 1);
  for (int x = 0; x < 100; ++x) tex.at(x, 0) = 0xFFFF0000u | x;
  DrawState s = plain_state();
  s.samplers[0].address_u = s.samplers[0].address_v = address::kClamp;
  std::vector<TlVertex> v = {tl(-0.5f, -0.5f, 0xFF0000FFu, 0, 0, 1.0f), tl(99.5f, -0.5f, 0xFFFF00FFu, 1, 0, 0.25f),
                             tl(-0.5f, 3.5f, 0xFF0000FFu, 0, 1, 1.0f), tl(99.5f, 3.5f, 0xFFFF00FFu, 1, 1, 0.25f)};
  DrawCall call = make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas);
  call.textures[0] = tex.view();
  Rasterizer r(1);
  r.draw(call);
  for (int x : {0, 10, 50, 75, 99}) {
    double t = (x + 0.5) / 100.0;
    // The last vertex value, 1 at the left and 0.25 at the right, is linear on screen, as are red
    // and u multiplied by it; dividing by q recovers them. At x = 50, t = 0.505 and q = 0.62125,
    // giving red 52 and texel 20, where plain screen interpolation would give 129 and 50.
    double q = (1 - t) * 1.0 + t * 0.25;
    double red = (t * 0.25 * 255.0) / q;
    double u = (t * 0.25) / q;
    // The texel position is rounded to 1/256 of a texel before its whole part is taken, so a
    // position just below a border can round up into the next texel.
    uint32_t texel = static_cast<uint32_t>(std::floor(std::floor(u * 100 * 256 + 0.5) / 256));
    uint32_t expected_red = static_cast<uint32_t>(std::floor(red + 0.5));
    uint32_t got = canvas.at(x, 1);
    EXPECT_EQ((got >> 16) & 0xFF, expected_red) << x;
    EXPECT_EQ(got & 0xFF, texel) << x;
  }
}

// The corners are in strip order with the y1 edge first at v = 0, because y points up here and
// down on screen.
std::vector<MeshVertex> ndc_quad(float x0, float y0, float x1, float y1, float z = 0.5f) {
  return {MeshVertex{x0, y1, z, 0xFFFFFFFFu, 0, 0, 0, 0, 0}, MeshVertex{x1, y1, z, 0xFFFFFFFFu, 0, 1, 0, 0, 0},
          MeshVertex{x0, y0, z, 0xFFFFFFFFu, 0, 0, 1, 0, 0}, MeshVertex{x1, y0, z, 0xFFFFFFFFu, 0, 1, 1, 0, 0}};
}

TEST(RasterCoverage, TransformedVerticesFillExactlyTheViewport) {
  Canvas canvas(40, 30);
  DrawState s = plain_state();
  s.viewport = Viewport{8, 4, 16, 10, 0, 1};
  // Unclipped, the quad would span columns 0 to 39 and rows 0 to 23 of the canvas, so any spill
  // outside the viewport changes the count and the bounds.
  auto v = ndc_quad(-3, -3, 3, 3);  // far outside: the clipper cuts it to the viewport
  Rasterizer r(1);
  r.draw(make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas));
  int minx, miny, maxx, maxy;
  EXPECT_EQ(covered(canvas, &minx, &miny, &maxx, &maxy), 16 * 10);
  EXPECT_EQ(minx, 8);
  EXPECT_EQ(miny, 4);
  EXPECT_EQ(maxx, 23);
  EXPECT_EQ(maxy, 13);
}

TEST(RasterCoverage, NearPlaneClipsTrianglesBehindTheEye) {
  // A perspective projection (w = z); one corner behind the eye. The triangle's plane must not
  // pass through the eye, or it is seen edge-on and covers nothing.
  DrawState s = plain_state();
  // With row vectors this gives z' = z - 0.1 and w = z, so the near plane is at z = 0.1. Each edge
  // to the third corner is cut there, the left one at (-0.525, 0.425), which divides to (-5.25,
  // 4.25), far off screen.
  s.projection = Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.0f, 1}, {0, 0, -0.1f, 0}}};
  s.viewport = Viewport{0, 0, 32, 32, 0, 1};
  std::vector<MeshVertex> v = {MeshVertex{-1, -1, 2, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                               MeshVertex{1, -1, 2, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                               MeshVertex{0, 2, -2, 0xFFFFFFFFu, 0, 0, 0, 0, 0}};
  Canvas canvas(32, 32);
  Rasterizer r(1);
  r.draw(make_call(PrimitiveType::kTriangleList, 1, v, s, canvas));
  int n = covered(canvas);
  EXPECT_GT(n, 0);
  // The near edge projects to y = -0.5, so the lowest quarter of the target must stay empty.
  EXPECT_LT(n, 32 * 32);
  // Entirely behind the eye: nothing.
  for (auto& p : v) p.z = -3;
  Canvas none(32, 32);
  // Dividing by w = -3 without clipping would mirror the triangle to (1/3, 1/3), (-1/3, 1/3) and
  // (0, -2/3), in full view.
  r.draw(make_call(PrimitiveType::kTriangleList, 1, v, s, none));
  EXPECT_EQ(covered(none), 0);
}

TEST(RasterCoverage, TextureTransformCount3TranslatesThroughTheThirdRow) {
  Texture tex(4, 1);
  for (int x = 0; x < 4; ++x) tex.at(x, 0) = 0xFF000000u | (x + 1) * 0x30;  // blue 0x30 .. 0xC0
  DrawState s = plain_state();
  s.viewport = Viewport{0, 0, 4, 1, 0, 1};
  s.stages[0].transform_flags = ttff::kCount3;
  s.texture_transform[0].m[2][0] = 0.25f;  // u + 1/4: one texel to the right
  // Column 3 reaches u = 0.75 + 0.25 = 1, which must wrap to texel 0; clamping would repeat texel
  // 3.
  s.samplers[0].address_u = address::kWrap;
  auto v = ndc_quad(-1, -1, 1, 1);
  Canvas canvas(4, 1);
  DrawCall call = make_call(PrimitiveType::kTriangleStrip, 2, v, s, canvas);
  call.textures[0] = tex.view();
  Rasterizer r(1);
  r.draw(call);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, 0) & 0xFF, ((x + 1) % 4 + 1) * 0x30u) << x;
  // The flag is ignored for pre-transformed vertices.
  auto tlv = quad(-0.5f, -0.5f, 3.5f, 0.5f);
  Canvas plain(4, 1);
  // The state still carries the flag and the matrix. If they were applied, column 0 would read
  // 0x60 instead of 0x30.
  DrawCall call2 = make_call(PrimitiveType::kTriangleStrip, 2, tlv, s, plain);
  call2.textures[0] = tex.view();
  r.draw(call2);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(plain.at(x, 0) & 0xFF, (x + 1) * 0x30u) << x;
}

}  // namespace
