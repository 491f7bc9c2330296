// The clipper: exact crossing points and colours, vertices on a line kept, triangles outside
// dropped, and the counts of a large random sweep within what the lists hold.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/raster/triangle_rasterizer.h"

namespace {

using namespace TriangleRasterizer;

constexpr float kFar = 1e6f;

StripVertex V(float x, float y, uint32_t colour = 0xFFFFFFFF) { return StripVertex{x, y, x / 10, y / 10, colour}; }

TEST(ClipTest, CutsAgainstTheLeftLineFromTheOutsideVertexInOrder) {
  const StripVertex a = V(0, 0), b = V(10, 0), c = V(0, 10);
  ClipList out;
  ASSERT_EQ(ClipToRect(a, b, c, out, 5, kFar, -kFar, kFar), 3);
  EXPECT_EQ(out[3], nullptr);
  const float expected[3][2] = {{5, 0}, {10, 0}, {5, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i]->x, expected[i][0]) << i;
    EXPECT_EQ(out[i]->y, expected[i][1]) << i;
  }
  EXPECT_EQ(out[1], &b);
  EXPECT_EQ(out[0]->u, 0.5f);
}

TEST(ClipTest, CrossingColoursAreTruncatedPerChannel) {
  const StripVertex outside = V(0, 0, 0xFF000000), inside = V(10, 0, 0xFFFFFFFF);
  EXPECT_EQ(InterpolateAtX(outside, inside, 5)->colour, 0xFF7F7F7Fu);
  const StripVertex top = V(0, 0, 0x00FF2040), bottom = V(0, 4, 0x80000000);
  // t = 0.25: 0 + 0.25 * 128 = 32, 255 - 63.75 = 191.25, 32 - 8 = 24, 64 - 16 = 48.
  EXPECT_EQ(InterpolateAtY(top, bottom, 1)->colour, 0x20BF1830u);
}

TEST(ClipTest, TriangleInsideComesBackAsItsOwnVertices) {
  const StripVertex a = V(1, 1), b = V(8, 2), c = V(3, 9);
  ClipList out;
  ASSERT_EQ(ClipToRect(a, b, c, out, 0, 10, 0, 10), 3);
  EXPECT_EQ(out[0], &a);
  EXPECT_EQ(out[1], &b);
  EXPECT_EQ(out[2], &c);
}

TEST(ClipTest, TouchingKeepsThreeVerticesAndOutsideKeepsNone) {
  ClipList out;
  // One vertex on the left line, the rest left of it.
  const StripVertex a = V(5, 5), b = V(0, 0), c = V(0, 10);
  ASSERT_EQ(ClipToRect(a, b, c, out, 5, kFar, -kFar, kFar), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i]->x, 5, 1e-5) << i;

  struct Case {
    const char* side;
    float dx, dy;
  } cases[] = {{"left", -30, 0}, {"right", 30, 0}, {"above", 0, -30}, {"below", 0, 30}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.side);
    const StripVertex p = V(2 + k.dx, 2 + k.dy), q = V(8 + k.dx, 3 + k.dy), r = V(4 + k.dx, 9 + k.dy);
    EXPECT_EQ(ClipToRect(p, q, r, out, 0, 10, 0, 10), 0);
  }
}

// An emptied result is the empty list whichever pass emptied it, never an unwritten list or the
// polygon of an earlier pass.
TEST(ClipTest, ATriangleAPassRemovesLeavesAnEmptyList) {
  const struct {
    const char* what;
    StripVertex a, b, c;
    float left, right, top, bottom;
  } cases[] = {
      {"left, first pass", V(0, 0), V(4, 1), V(1, 4), 5, kFar, -kFar, kFar},
      {"right", V(0, 0), V(4, 1), V(1, 4), -kFar, -1, -kFar, kFar},
      {"top, after the right pass cut", V(0, 0), V(4, 1), V(1, 4), -kFar, 2, 20, kFar},
      {"top", V(0, 0), V(4, 1), V(1, 4), -kFar, kFar, 20, kFar},
      {"bottom, after three cuts", V(-5, -5), V(20, 0), V(0, 20), 0, 10, 0, -1},
      {"bottom", V(0, 0), V(4, 1), V(1, 4), -kFar, kFar, -kFar, -0.5f},
  };
  const StripVertex stale = V(99, 99);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ClipList out;
    for (const StripVertex*& entry : out) entry = &stale;
    EXPECT_EQ(ClipToRect(k.a, k.b, k.c, out, k.left, k.right, k.top, k.bottom), 0);
    EXPECT_EQ(out[0], nullptr);
  }
}

// A single pass of a list that is no polygon (an input of 3 or more vertices never leaves 1 or 2):
// the count and the null after it.
TEST(ClipTest, PassesOfOneOrTwoVerticesEndTheirList) {
  const StripVertex in_a = V(5, 5), in_b = V(6, 7), out_a = V(-5, 5);
  const struct {
    const char* what;
    std::vector<const StripVertex*> in;
    int count;
  } cases[] = {
      {"one inside", {&in_a}, 1},
      {"one outside", {&out_a}, 0},
      {"two inside", {&in_a, &in_b}, 2},
      {"one in, one out", {&in_a, &out_a}, 3},
      {"none", {}, 0},
  };
  const StripVertex stale = V(99, 99);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<const StripVertex*> in = k.in;
    in.push_back(nullptr);
    ClipList out;
    for (const StripVertex*& entry : out) entry = &stale;
    ASSERT_EQ(ClipLeft(in.data(), out, 0), k.count);
    EXPECT_EQ(out[k.count], nullptr);
  }
}

TEST(ClipTest, NanCoordinatesCountAsInside) {
  const StripVertex a = V(NAN, 0), b = V(-5, 0), c = V(-5, 5);
  const StripVertex* in[4] = {&a, &b, &c, nullptr};
  ClipList out;
  ASSERT_EQ(ClipLeft(in, out, 0), 3);
  EXPECT_EQ(out[0], &a);
}

TEST(ClipTest, RandomTrianglesKeepCountsWithinTheLists) {
  std::mt19937 random(20261212);
  std::uniform_real_distribution<float> coordinate(-60, 160);
  int histogram[kClipListSize] = {};
  for (int i = 0; i < 100000; ++i) {
    const StripVertex a = V(coordinate(random), coordinate(random));
    const StripVertex b = V(coordinate(random), coordinate(random));
    const StripVertex c = V(coordinate(random), coordinate(random));
    ClipList out;
    const int n = ClipToRect(a, b, c, out, 0, 99, 0, 99);
    ASSERT_TRUE(n == 0 || (n >= 3 && n <= 48)) << n;
    ++histogram[n];
    ASSERT_EQ(out[n], nullptr);
    if (n == 0) continue;
    for (int k = 0; k < n; ++k) {
      ASSERT_GE(out[k]->x, -1e-3f);
      ASSERT_LE(out[k]->x, 99 + 1e-3f);
      ASSERT_GE(out[k]->y, -1e-3f);
      ASSERT_LE(out[k]->y, 99 + 1e-3f);
    }
  }
  // Every shape from a plain triangle to a heptagon turns up.
  for (int n = 3; n <= 7; ++n) EXPECT_GT(histogram[n], 0) << n;
}

}  // namespace
