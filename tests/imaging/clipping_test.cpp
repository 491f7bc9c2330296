// Every operation with the destination's clipping on, the rectangle crossing each edge of the
// clip in turn: nothing outside the clip changes, everything inside that the operation covers
// does.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "op_helpers.h"
#include "padded_image.h"

using namespace quern::g;
using namespace imaging_test;

namespace {

const Rect clip{1, 1, 4, 3};

bool in_clip(int x, int y) { return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom; }

// Offsets that push a 4 x 3 rectangle past the left, right, top and bottom edges of the clip,
// past two at once, wholly outside, and not at all.
const int offsets[][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-3, -2}, {3, 2}, {-1, 1}, {0, 0}, {-5, 0}};

}  // namespace

TEST(Clipping, BinaryOperationsAtEveryEdge) {
  // An opaque source onto Rgb888 gives the source colour through the copy, the draw and the
  // blend at 256 alike.
  const std::function<void(Image&, int, int, Image&)> ops[] = {
      [](Image& d, int x, int y, Image& s) { assign(d, x, y, s); },
      [](Image& d, int x, int y, Image& s) { draw(d, x, y, s); },
      [](Image& d, int x, int y, Image& s) { blend(d, x, y, s, 256); },
  };
  for (std::size_t op = 0; op < 3; ++op) {
    for (const auto& at : offsets) {
      PaddedImage src(4, 3, PelFmt(format_rgba8888));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) src.put(x, y, 0xFF000000u | 0x010101u * static_cast<std::uint32_t>(1 + x + 4 * y));
      PaddedImage dst(5, 4, PelFmt(format_rgb888));
      dst.set_clip(clip);
      ops[op](dst, at[0], at[1], src);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
          const int sx = x - at[0], sy = y - at[1];
          const bool shown = in_clip(x, y) && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
          EXPECT_EQ(dst.at(x, y), shown ? src.at(sx, sy) & 0xFFFFFF : 0u)
              << "op " << op << " offset " << at[0] << "," << at[1] << " at " << x << "," << y;
        }
      }
      EXPECT_TRUE(dst.guards_intact());
    }
  }
}

TEST(Clipping, FillsAndRunsAtEveryEdge) {
  for (const auto& at : offsets) {
    PaddedImage image(5, 4, PelFmt(format_rgb565));
    image.set_clip(clip);
    const Rect r{at[0], at[1], at[0] + 4, at[1] + 3};
    image.fill(0x1234, &r);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool covered = in_clip(x, y) && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        EXPECT_EQ(image.at(x, y), covered ? 0x1234u : 0u) << at[0] << "," << at[1] << " at " << x << "," << y;
      }
    EXPECT_TRUE(image.guards_intact());
  }
  // Runs through every row and every column, from outside the image to outside it.
  for (int y = -1; y <= 4; ++y) {
    PaddedImage image(5, 4, PelFmt(format_rgba8888));
    image.set_clip(clip);
    hline(image, 7, -3, y, 10);
    for (int yy = 0; yy < 4; ++yy)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(image.at(x, yy), yy == y && in_clip(x, yy) ? 7u : 0u) << y;
  }
  for (int x = -1; x <= 5; ++x) {
    PaddedImage image(5, 4, PelFmt(format_rgb888));
    image.set_clip(clip);
    vline(image, 7, x, 6, -9);
    for (int y = 0; y < 4; ++y)
      for (int xx = 0; xx < 5; ++xx) EXPECT_EQ(image.at(xx, y), xx == x && in_clip(xx, y) ? 7u : 0u) << x;
    // A free line through the image stays inside the clip.
    line(image, 9, -2.0f, -1.0f, 6.0f, 5.0f);
    int inside = 0;
    for (int y = 0; y < 4; ++y)
      for (int xx = 0; xx < 5; ++xx) {
        if (in_clip(xx, y))
          inside += image.at(xx, y) == 9u;
        else
          EXPECT_EQ(image.at(xx, y), 0u);
      }
    EXPECT_GT(inside, 0);
    EXPECT_TRUE(image.guards_intact());
  }
}
