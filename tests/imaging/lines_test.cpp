#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "op_helpers.h"
#include "padded_image.h"
#include "q/g/clip_segment.h"

using namespace quern::g;
using namespace imaging_test;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of image that differ from 0.
Pixels written(const PaddedImage& image) {
  Pixels out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.at(x, y) != 0) out.insert({x, y});
  return out;
}

Pixels row(int y, std::vector<int> columns) {
  Pixels out;
  for (int x : columns) out.insert({x, y});
  return out;
}

Pixels column(int x, int top, int bottom) {
  Pixels out;
  for (int y = top; y < bottom; ++y) out.insert({x, y});
  return out;
}

}  // namespace

TEST(ClipSegment, IntegerRunsAgainstTheRectangle) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    IntSegment in;
    bool visible;
    IntSegment out;
  };
  const Case cases[] = {
      {{-5, 3, 15, 3}, true, {0, 3, 9, 3}},   // through both sides
      {{15, 3, -5, 3}, true, {0, 3, 9, 3}},   // ordered by x
      {{2, 3, 7, 3}, true, {2, 3, 7, 3}},     // inside
      {{4, 10, 8, 10}, false, {}},            // on the row below the last
      {{4, -1, 8, -1}, false, {}},            // above
      {{9, -4, 9, 20}, true, {9, 0, 9, 9}},   // down through the last column
      {{9, 20, 9, -4}, true, {9, 9, 9, 0}},   // up: the first point is the one near the start
      {{3, 5, 3, 5}, true, {3, 5, 3, 5}},     // one pixel
      {{10, 0, 10, 9}, false, {}},            // right of the last column
  };
  for (const Case& c : cases) {
    IntSegment out{};
    EXPECT_EQ(clip_segment(c.in, r, out), c.visible) << c.in.x0 << "," << c.in.y0 << " " << c.in.x1 << "," << c.in.y1;
    if (c.visible) {
      EXPECT_EQ(out.x0, c.out.x0);
      EXPECT_EQ(out.y0, c.out.y0);
      EXPECT_EQ(out.x1, c.out.x1);
      EXPECT_EQ(out.y1, c.out.y1);
    }
  }
  // An empty rectangle shows nothing, though its edges taken as lines would be crossed.
  IntSegment out{};
  EXPECT_FALSE(clip_segment(IntSegment{0, 3, 20, 3}, Rect{5, 0, 5, 10}, out));
}

TEST(ClipSegment, FloatSegments) {
  const Rect r{0, 0, 10, 10};
  Segment out{};
  ASSERT_TRUE(clip_segment(Segment{-4, 0, 4, 8}, r, out));  // enters through the left edge
  EXPECT_EQ(out.x0, 0.0f);
  EXPECT_EQ(out.y0, 4.0f);
  EXPECT_EQ(out.x1, 4.0f);
  EXPECT_EQ(out.y1, 8.0f);
  ASSERT_TRUE(clip_segment(Segment{0, 0, 20, 20}, r, out));  // leaves through the last row
  EXPECT_EQ(out.x1, 9.0f);
  EXPECT_EQ(out.y1, 9.0f);
  EXPECT_FALSE(clip_segment(Segment{-5, 3, -1, 20}, r, out));
  EXPECT_FALSE(clip_segment(Segment{-4, 8, 8, 20}, r, out));  // passes below the corner
}

TEST(LineRuns, HorizontalRuns) {
  PaddedImage image(20, 8, PelFmt(format_rgb565));
  hline(image, 1, 10, 5, 3);
  EXPECT_EQ(written(image), row(5, {10, 11, 12, 13}));
  image.fill_all(0);
  hline(image, 1, 10, 5, -3);
  EXPECT_EQ(written(image), row(5, {7, 8, 9, 10}));
  image.fill_all(0);
  hline(image, 1, 4, 2, 0);  // one pixel
  EXPECT_EQ(written(image), row(2, {4}));

  // The pattern keeps its phase from the start point when the rectangle cuts the run.
  image.fill_all(0);
  const Rect from_11{11, 0, 20, 8};
  hline(image, 1, 10, 1, 8, 0x55555555, &from_11);
  EXPECT_EQ(written(image), row(1, {12, 14, 16, 18}));
  image.fill_all(0);
  hline(image, 1, 18, 1, -8, 0x55555555);  // columns 10 to 18; bit (X - 18) mod 32
  EXPECT_EQ(written(image), row(1, {10, 12, 14, 16, 18}));

  // From left - 5 to right + 5: exactly left to right - 1, with that alone locked.
  image.fill_all(0);
  image.locks.clear();
  const Rect middle{3, 0, 9, 8};
  hline(image, 1, -2, 4, 15, 0xFFFFFFFF, &middle);
  EXPECT_EQ(written(image), row(4, {3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(image.locks.size(), 1u);
  EXPECT_EQ(image.locks[0].rect, (Rect{3, 4, 9, 5}));
  // Rows outside the rectangle take no lock at all.
  image.locks.clear();
  const Rect band{0, 2, 20, 6};
  hline(image, 1, 0, 6, 19, 0xFFFFFFFF, &band);
  hline(image, 1, 0, 1, 19, 0xFFFFFFFF, &band);
  EXPECT_TRUE(image.locks.empty());
  EXPECT_TRUE(image.guards_intact());
}

TEST(LineRuns, VerticalRuns) {
  PaddedImage image(6, 10, PelFmt(format_rgba8888));
  const Rect r{1, 2, 5, 8};
  vline(image, 1, 4, -3, 20, 0xFFFFFFFF, &r);  // column right - 1, through the whole rectangle
  EXPECT_EQ(written(image), column(4, 2, 8));
  image.fill_all(0);
  vline(image, 1, 2, 3, -2);
  EXPECT_EQ(written(image), column(2, 1, 4));
  // Downward, bit (Y - y) mod 32: start -3, bit 5 set, so row 2.
  image.fill_all(0);
  vline(image, 1, 2, -3, 20, 1u << 5);
  EXPECT_EQ(written(image), column(2, 2, 3));
  // Upward from below the image: numbered from the upper end with the lower end's offset
  // (9 - 12 = -3), so bit 0 falls on row 3.
  image.fill_all(0);
  vline(image, 1, 2, 12, -12, 1u);
  EXPECT_EQ(written(image), column(2, 3, 4));
  EXPECT_TRUE(image.guards_intact());
}

TEST(LineRuns, StoresTheRawColourByPixelSize) {
  PaddedImage rgb(3, 1, PelFmt(format_rgb888));
  hline(rgb, 0x04030201, 0, 0, 2);
  EXPECT_EQ(rgb.all(), (std::vector<std::uint32_t>{0x030201, 0x030201, 0x030201}));
  EXPECT_TRUE(rgb.guards_intact());
  PaddedImage word(2, 2, PelFmt(format_rgba4444));
  vline(word, 0x12345678, 1, 0, 1);
  EXPECT_EQ(word.all(), (std::vector<std::uint32_t>{0, 0x5678, 0, 0x5678}));
  PaddedImage x8(2, 1, PelFmt(format_rgbx8888));
  line(x8, 0xAB010203, 0, 0, 1, 0);
  EXPECT_EQ(x8.all(), (std::vector<std::uint32_t>{0xAB010203, 0xAB010203}));
}

TEST(FreeLines, WalkTheLongerAxisRoundingDown) {
  PaddedImage image(8, 8, PelFmt(format_rgb565));
  line(image, 1, 0, 0, 4, 2);
  EXPECT_EQ(written(image), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
  image.fill_all(0);
  line(image, 1, 0, 2, 4, 0);
  EXPECT_EQ(written(image), (Pixels{{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}));
  image.fill_all(0);
  line(image, 1, 2, 0, 3, 6);  // y-major: one pixel a row
  const Pixels steep = written(image);
  EXPECT_EQ(steep.size(), 7u);
  for (int y = 0; y <= 6; ++y)
    EXPECT_EQ(std::count_if(steep.begin(), steep.end(), [y](const auto& p) { return p.second == y; }), 1) << y;
  image.fill_all(0);
  line(image, 1, 5, 5, 5, 5);
  EXPECT_EQ(written(image), (Pixels{{5, 5}}));
  // Closer than a pixel on one column: only the first end.
  image.fill_all(0);
  line(image, 1, 3.2f, 1.1f, 3.2f, 1.8f);
  EXPECT_EQ(written(image), (Pixels{{3, 1}}));
}

TEST(FreeLines, StayInsideTheRectangleAndTheLock) {
  PaddedImage image(10, 10, PelFmt(format_rgb888));
  const Rect r{2, 2, 6, 6};
  line(image, 1, 0, 0, 9, 9, &r);
  EXPECT_EQ(written(image), (Pixels{{2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  image.fill_all(0);
  image.locks.clear();
  line(image, 1, -3, 0, -1, 9, &r);  // wholly outside
  EXPECT_TRUE(written(image).empty());
  EXPECT_TRUE(image.locks.empty());

  // The last step goes to column 8, past both the lock and the rectangle: not written.
  image.fill_all(0);
  image.locks.clear();
  const Rect top_left{0, 0, 8, 4};
  line(image, 1, 0.5f, 0.5f, 7.7f, 3.2f, &top_left);
  EXPECT_EQ(written(image), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}}));
  ASSERT_EQ(image.locks.size(), 1u);
  EXPECT_EQ(image.locks[0].rect, (Rect{0, 0, 8, 4}));
  // The same walk ending in the rectangle's last column and row.
  image.fill_all(0);
  line(image, 1, 1.5f, 0.5f, 7.5f, 3.5f, &top_left);
  for (const auto& p : written(image)) {
    EXPECT_LT(p.first, 8);
    EXPECT_LT(p.second, 4);
  }
  EXPECT_TRUE(image.guards_intact());

  const float nan = std::nanf("");
  EXPECT_THROW(line(image, 1, nan, 0, 1, 1), std::invalid_argument);
  EXPECT_THROW(line(image, 1, 0, 0, INFINITY, 1), std::invalid_argument);
}

TEST(UnaryStores, TheRawColourByPixelSizeInEveryFormat) {
  // The fill and the three line kinds store the colour's low bytes, unconverted, as many as the
  // format's pixel holds.
  const std::uint32_t colour = 0xA1B2C3D4;
  const int codes[] = {format_rgb888,   format_rgbx8888, format_rgba8888, format_rgb565,
                       format_rgbx5551, format_rgba5551, format_rgbx4444, format_rgba4444};
  for (int code : codes) {
    const int size = bytes_per_pixel(code);
    const std::uint32_t stored = size == 4 ? colour : colour & ((1u << (8 * size)) - 1u);
    PaddedImage image(4, 4, PelFmt(code));
    const Rect one{1, 0, 2, 1};
    image.fill(colour, &one);
    hline(image, colour, 0, 1, 1);
    vline(image, colour, 3, 1, 1);
    line(image, colour, 0, 3, 2, 3);
    const Pixels expected{{1, 0}, {0, 1}, {1, 1}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(written(image), expected) << code;
    for (const auto& p : expected) EXPECT_EQ(image.at(p.first, p.second), stored) << code;
    EXPECT_TRUE(image.guards_intact()) << code;
  }
}
