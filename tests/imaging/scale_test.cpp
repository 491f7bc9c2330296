#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "image_helpers.h"
#include "padded_image.h"
#include "q/g/image_row.h"
#include "q/g/palette.h"

using namespace quern::g;
using namespace imaging_test;

namespace {

// Pixel (x, y) of a w x h image holds 1 + x + w * y.
void number_pixels(ImageRow& image, int code, int w, int h) {
  std::vector<std::uint32_t> values;
  for (int i = 0; i < w * h; ++i) values.push_back(static_cast<std::uint32_t>(1 + i));
  make_image(image, PelFmt(code), w, h, values);
}

}  // namespace

TEST(ScaleFrom, NearestSamplesStartHalfAStepIn) {
  ImageRow src, dst;
  number_pixels(src, format_rgb565, 4, 4);
  dst.scale_from(src, 2, 2, 0);
  EXPECT_EQ(dst.format().code(), format_rgb565);
  // Source pixels (1, 1), (3, 1), (1, 3), (3, 3).
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{6, 8, 14, 16}));

  number_pixels(src, format_rgb888, 2, 2);
  dst.scale_from(src, 4, 4, 0);
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

  // An 8-bit image is point sampled whatever the mode.
  number_pixels(src, format_8bit, 4, 1);
  dst.scale_from(src, 2, 1, 2);
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{2, 4}));
}

TEST(ScaleFrom, FilteredGoldenAndTheKeyedFamily) {
  ImageRow src, dst;
  make_image(src, PelFmt(format_rgb888), 4, 2,
             {0x0A0000, 0x140000, 0x000010, 0x000020, 0x1E0000, 0x290000, 0x000030, 0x000041});
  dst.scale_from(src, 2, 1, 1);
  // Means of the 2 x 2 blocks, rounded down: red 101 / 4 and blue 161 / 4.
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0x190000, 0x000028}));

  make_image(src, PelFmt(format_rgb888), 4, 4);
  put_packed(src, 0, 0, 0xFF0000);
  put_packed(src, 1, 0, 0x0000FF);
  put_packed(src, 0, 1, 0x0000FF);
  put_packed(src, 1, 1, 0x0000FF);
  dst.scale_from(src, 2, 2, 1);
  EXPECT_EQ(packed_at(dst, 0, 0), 0x3F00BFu);
  src.set_color_key(0xFF0000);  // the key pixel leaves the mean
  dst.scale_from(src, 2, 2, 1);
  EXPECT_EQ(packed_at(dst, 0, 0), 0x0000FFu);
}

TEST(ScaleFrom, FractionalStepGolden) {
  // 3 to 2 columns, wrapped: the first pixel spans [0, 1.5) and takes a, then b whole; the second
  // spans [1.5, 3) and takes halfway between b and c, then c whole. Means rounded down per byte:
  // (a + b) / 2 and (b + 3 c) / 4.
  ImageRow src, dst;
  make_image(src, PelFmt(format_rgba8888), 3, 1, {0x10203040, 0x50607088, 0x90A0B0F1});
  dst.scale_from(src, 2, 1, 4);
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0x30405064, 0x8090A0D6}));
}

TEST(ScaleFrom, SameSizeIsAKeyedCopy) {
  ImageRow src, dst;
  make_image(src, PelFmt(format_rgbx4444), 2, 1, {0xF123, 0x0456});
  src.set_color_key(0x0123);
  make_image(dst, PelFmt(format_rgb565), 5, 5);
  dst.scale_from(src, 2, 1, 3);
  // The pixel that the keyed copy skips holds the key from the fill before it.
  EXPECT_EQ(dst.format().code(), format_rgbx4444);
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0x0123, 0x0456}));
  EXPECT_TRUE(dst.has_color_key());
  EXPECT_EQ(dst.color_key(), 0x0123u);

  ImageRow one, other;
  make_image(one, PelFmt(format_rgba8888), 1, 1, {0x80402010});
  other.scale_from(one, 1, 1, 0);
  EXPECT_EQ(packed_at(other, 0, 0), 0x80402010u);
  EXPECT_FALSE(other.has_color_key());

  // Index bytes have no fill operation; the key byte is written directly.
  Palette palette(format_rgb888, 4);
  ImageRow indexed, copy;
  make_image(indexed, PelFmt(format_8bit, &palette), 2, 1, {3, 1});
  indexed.set_color_key(3);
  copy.scale_from(indexed, 2, 1, 0);
  EXPECT_EQ(all_packed(copy), (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(copy.color_key(), 3u);
  ASSERT_NE(copy.format().palette(), nullptr);
  EXPECT_NE(copy.format().palette(), &palette);
}

TEST(ScaleFrom, OntoItself) {
  ImageRow image;
  number_pixels(image, format_rgba8888, 3, 2);
  image.scale_from(image, 3, 2, 1);
  EXPECT_EQ(all_packed(image), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));

  for (int mode : {0, 1, 4}) {
    for (bool keyed : {false, true}) {
      ImageRow self, separate, copy;
      make_image(self, PelFmt(format_rgba8888), 5, 3,
                 {0xFF102030, 0x80FFFFFF, 0x00000000, 0xFF0000FF, 0x40404040, 0x12345678, 0xFF102030, 0x9ABCDEF0,
                  0x11111111, 0x80FFFFFF, 0xFF00FF00, 0x01020304, 0xFF102030, 0x55555555, 0xAAAAAAAA});
      if (keyed) self.set_color_key(0xFF102030);
      copy.scale_from(self, 5, 3, 0);
      separate.scale_from(copy, 2, 4, mode);
      self.scale_from(self, 2, 4, mode);
      EXPECT_EQ(all_packed(self), all_packed(separate)) << "mode " << mode << " keyed " << keyed;
    }
  }
}

TEST(ScaleFrom, LocksAndOddArguments) {
  PaddedImage src(4, 4, PelFmt(format_rgb565));
  PaddedImage dst(1, 1, PelFmt(format_rgb565));
  dst.scale_from(src, 2, 3, 0);
  ASSERT_FALSE(dst.locks.empty());
  EXPECT_EQ(dst.locks.back().rect, (Rect{0, 0, 2, 3}));
  EXPECT_EQ(dst.locks.back().mode, Image::write_discard);
  ASSERT_FALSE(src.locks.empty());
  EXPECT_EQ(src.locks.back().rect, (Rect{0, 0, 4, 4}));
  EXPECT_EQ(src.locks.back().mode, Image::read_only);
  EXPECT_EQ(dst.unlocks, 1);
  EXPECT_EQ(src.unlocks, 1);

  EXPECT_THROW(dst.scale_from(src, 0, 3, 0), std::invalid_argument);
  EXPECT_THROW(dst.scale_from(src, 3, 40000, 0), std::invalid_argument);
  EXPECT_EQ(dst.width(), 2);
  EXPECT_EQ(dst.height(), 3);

  // No routine for the mode or for the format: re-created, left as created.
  src.fill_all(0xFFFF);
  dst.scale_from(src, 2, 2, 5);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(4, 0));
  PaddedImage raw(4, 4, PelFmt(format_32bit));
  raw.fill_all(7);
  dst.scale_from(raw, 2, 2, 1);
  EXPECT_EQ(dst.format().code(), format_32bit);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(4, 0));
  raw.set_color_key(7);
  dst.scale_from(raw, 4, 4, 0);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(16, 0));

  // A source that lost its pixels gives nothing.
  src.no_pixels = true;
  dst.scale_from(src, 3, 3, 1);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(9, 0));
  EXPECT_TRUE(dst.guards_intact());
}
