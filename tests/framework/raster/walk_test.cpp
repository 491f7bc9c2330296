// The common walk: which pixels a triangle covers (integer sample points, left and top edges in,
// right and bottom out), the row step, and the clamp that keeps degenerate slivers in the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/raster/span_walk.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

// Marks every pixel the walk visits.
struct Mark {
  using Pixel = uint32_t;
  static constexpr int kFirst = 6;
  static constexpr int kCount = 0;
  void operator()(uint32_t* p, const int32_t*) const { ++*p; }
};

constexpr int kWalkSide = 8;

// The rows of the canvas as text, '#' for a marked pixel.
std::vector<std::string> Cover(SpanVertex a, SpanVertex b, SpanVertex c) {
  uint32_t canvas[kWalkSide * kWalkSide] = {};
  const SpanVertex records[3] = {a, b, c};
  Mark mark;
  WalkTriangle(records, canvas, kWalkSide * 4, mark);
  std::vector<std::string> rows;
  for (int y = 0; y < kWalkSide; ++y) {
    std::string row;
    for (int x = 0; x < kWalkSide; ++x) row += canvas[y * kWalkSide + x] == 1 ? '#' : canvas[y * kWalkSide + x] ? '2' : '.';
    rows.push_back(row);
  }
  return rows;
}

const std::vector<std::string> kEmpty(kWalkSide, std::string(kWalkSide, '.'));

TEST(WalkTest, WholePixelTriangleCoversRowsOfFourThreeTwoOne) {
  const std::vector<std::string> expected = {"####....", "###.....", "##......", "#.......",
                                             "........", "........", "........", "........"};
  EXPECT_EQ(Cover(Fixed(0, 0), Fixed(4, 0), Fixed(0, 4)), expected);
  // Either winding, any record order.
  EXPECT_EQ(Cover(Fixed(0, 4), Fixed(4, 0), Fixed(0, 0)), expected);
}

TEST(WalkTest, FlatTopAndFlatBottomDrawOneHalfEach) {
  // Lower half only: rows 1 to 4 of the flat-top triangle.
  EXPECT_EQ(Cover(Fixed(1, 1), Fixed(7, 1), Fixed(1, 5)),
            (std::vector<std::string>{"........", ".######.", ".#####..", ".###....", ".##.....", "........",
                                      "........", "........"}));
  // Upper half only.
  EXPECT_EQ(Cover(Fixed(4, 1), Fixed(1, 4), Fixed(7, 4)),
            (std::vector<std::string>{"........", "........", "...##...", "..####..", "........", "........",
                                      "........", "........"}));
}

TEST(WalkTest, TrianglesBetweenTwoRowsOrOnALineDrawNothing) {
  EXPECT_EQ(Cover(Fixed(0, 1.25), Fixed(6, 1.5), Fixed(2, 1.75)), kEmpty);
  EXPECT_EQ(Cover(Fixed(0, 0), Fixed(3, 3), Fixed(6, 6)), kEmpty);
}

TEST(WalkTest, FractionalEdgesSampleAtIntegerPoints) {
  // At row 1 (the first below y 0.5) the span runs from x 0.5 to 3.0: sample points 1 and 2.
  EXPECT_EQ(Cover(Fixed(0.5, 0.5), Fixed(3.5, 0.5), Fixed(0.5, 3.5))[1], ".##.....");
}

TEST(WalkTest, ARowStepRoundsThePitchDownToWholePixels) {
  uint32_t canvas[4 * 256] = {};
  const SpanVertex records[3] = {Fixed(0, 0), Fixed(1, 0), Fixed(0, 3)};
  Mark mark;
  WalkTriangle(records, canvas, 1026, mark);
  int marked = 0;
  for (uint32_t p : canvas) marked += p;
  EXPECT_EQ(marked, 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(canvas[row * 256], 1u) << row;
}

TEST_F(RasterTest, TheLastColumnAndRowOfTheClipStayUntouched) {
  TextureImage white(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2);
  uint32_t canvas[10 * 10] = {};
  const float l = 2, t = 3, r = 2 + 5 - 1, b = 3 + 4 - 1;
  const StripVertex strip[4] = {{l, t, 0, 0, 0}, {r, t, 1, 0, 0}, {l, b, 0, 1, 0}, {r, b, 1, 1, 0}};
  DrawStrip(strip, 4, &white, Loom::Color(255, 255, 255, 255), 0, Loom::Rect(2, 3, 5, 4), canvas, 40, 0x8888, false,
            false);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 5;
      ASSERT_EQ(canvas[y * 10 + x], inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  }
}

// Slivers a few 16.16 units tall across a row, yet pixels wide, wrap their x steps; the
// clip still holds every write.
TEST_F(RasterTest, DegenerateSliversNeverWriteOutsideTheClip) {
  TextureImage white(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(20, 44);
  std::uniform_int_distribution<int> row(21, 43), units(-60, 60);
  constexpr int kCanvas = 64;
  std::vector<uint32_t> canvas(kCanvas * kCanvas);
  int drawn = 0;
  for (int i = 0; i < 20000; ++i) {
    const float k = float(row(random));
    StripVertex strip[3];
    for (StripVertex& v : strip) v = StripVertex{x(random), k + float(units(random)) / 65536.0f, 0.5f, 0.5f, 0};
    DrawStrip(strip, 3, &white, Loom::Color(255, 255, 255, 255), 0, Loom::Rect(20, 20, 25, 25), canvas.data(),
              kCanvas * 4, 0x8888, false, false);
  }
  for (uint32_t p : canvas) drawn += p != 0;
  EXPECT_GT(drawn, 0);
  for (int yy = 0; yy < kCanvas; ++yy) {
    for (int xx = 0; xx < kCanvas; ++xx) {
      if (xx >= 20 && xx < 45 && yy >= 20 && yy < 45) continue;
      ASSERT_EQ(canvas[yy * kCanvas + xx], 0u) << xx << "," << yy;
    }
  }
}

}  // namespace
}  // namespace raster_test
