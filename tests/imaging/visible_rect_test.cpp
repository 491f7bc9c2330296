/*
 * Checks that visible_rect returns the half-open box around the pixels that an image's colour key,
 * or alpha for format_rgba8888, does not hide. A table runs one helper per format with no mark,
 * one mark and two marks on a 6 x 5 background. The other tests take an image without a single
 * hidden pixel, one never given a key, one without columns and one of format_none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image_helpers.h"
#include "q/g/image_row.h"

using namespace quern::g;
using imaging_test::make_image;
using imaging_test::put_packed;

namespace {

// key, background and mark are packed values for the format in code. mark_visible says whether the
// box must count a mark pixel.
struct Case {
  int code;
  std::uint32_t key;         // also the background
  std::uint32_t background;  // stored in every pixel
  std::uint32_t mark;        // stored at the marked pixels
  bool mark_visible;
};

Rect visible_with_marks(const Case& c, std::vector<std::pair<int, int>> marks) {
  ImageRow image;
  make_image(image, PelFmt(c.code), 6, 5, std::vector<std::uint32_t>(30, c.background));
  for (auto [x, y] : marks) put_packed(image, x, y, c.mark);
  image.set_color_key(c.key);
  // No expected box has -1 sides, so a call that left out untouched could not pass for an empty
  // result.
  Rect out{-1, -1, -1, -1};
  image.visible_rect(out);
  return out;
}

}  // namespace

TEST(VisibleRect, ByFormat) {
  const Case cases[] = {
      {format_rgb888, 0x00FF00, 0x00FF00, 0x00FF01, true},
      {format_rgbx8888, 0x00FF00, 0xAA00FF00, 0xBB00FF00, false},  // x byte only
      {format_rgbx8888, 0x00FF00, 0x0000FF00, 0x0000FF01, true},
      {format_rgba8888, 0x12345678, 0x00FFFFFF, 0x01000000, true},  // alpha decides, not the key
      {format_rgba8888, 0x00000000, 0x00000000, 0x00FFFFFF, false},
      {format_rgb565, 0xF81F, 0xF81F, 0xF81E, true},
      {format_rgbx5551, 0x7C1F, 0x7C1F, 0xFC1F, false},  // bit 15 only
      {format_rgba5551, 0x7C1F, 0x7C1F, 0xFC1F, true},   // the alpha bit counts
      {format_rgbx4444, 0x0F0F, 0x0F0F, 0xAF0F, false},
      {format_rgba4444, 0x0F0F, 0x0F0F, 0xAF0F, true},
      {format_8bit, 0x1207, 0x07, 0x08, true},           // the key's low byte
      {format_16bit, 0x12340001, 0x0001, 0x0002, true},  // its low 16 bits
      {format_32bit, 0x12340001, 0x12340001, 0x12340002, true},
      {format_two_byte, 0xFF0102, 0x0102, 0x0202, true},
  };
  for (const Case& c : cases) {
    const Rect none{0, 0, 0, 0};
    EXPECT_EQ(visible_with_marks(c, {}), none) << "code " << c.code;
    // Right and bottom are exclusive: pixel (2, 3) alone gives {2, 3, 3, 4}.
    const Rect one = c.mark_visible ? Rect{2, 3, 3, 4} : none;
    EXPECT_EQ(visible_with_marks(c, {{2, 3}}), one) << "code " << c.code;
    // Each side found by its own search.
    const Rect box = c.mark_visible ? Rect{1, 1, 6, 5} : none;
    // Pixel (1, 4) sets left 1 and bottom 5, pixel (5, 1) sets top 1 and right 6.
    EXPECT_EQ(visible_with_marks(c, {{1, 4}, {5, 1}}), box) << "code " << c.code;
  }
}

TEST(VisibleRect, WholeImageWhenEveryPixelDiffers) {
  // Here the background itself has bit 15 set and the key has not, so all 30 pixels count without
  // a mark.
  const Case alpha_bit{format_rgba5551, 0x7C1F, 0xFC1F, 0xFC1F, true};
  EXPECT_EQ(visible_with_marks(alpha_bit, {}), (Rect{0, 0, 6, 5}));
}

TEST(VisibleRect, NeverKeyedImageComparesWithZero) {
  ImageRow image;
  make_image(image, PelFmt(format_rgb565), 4, 4);
  Rect out{-1, -1, -1, -1};
  image.visible_rect(out);
  EXPECT_EQ(out, (Rect{0, 0, 0, 0}));
  put_packed(image, 1, 2, 0x0001);
  image.visible_rect(out);
  EXPECT_EQ(out, (Rect{1, 2, 2, 3}));
}

TEST(VisibleRect, EmptyImagesAndUnknownCodes) {
  ImageRow flat;
  flat.create(0, 3, PelFmt(format_rgb565));
  Rect out{-1, -1, -1, -1};
  flat.visible_rect(out);
  EXPECT_EQ(out, (Rect{0, 0, 0, 0}));

  ImageRow unset;
  make_image(unset, PelFmt(format_none), 2, 2, {1, 2, 3, 4});
  // The sevens must survive: for format_none the call leaves out as it was, unlike the zero-width
  // image above, whose box is set to zeros.
  out = Rect{7, 7, 7, 7};
  unset.visible_rect(out);
  EXPECT_EQ(out, (Rect{7, 7, 7, 7}));
}
