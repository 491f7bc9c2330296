/*
 * Pins down what fill and copy leave in an image's bytes. Images are built from packed values, one
 * operation runs, and the raw pixels are compared, so unchanged pixels are checked as well as
 * written ones. Fill stores the colour's bytes without conversion, while copy converts between
 * colour formats, looks palette indices up and skips pixels equal to the source's colour key.
 * Rectangles give left, top, right and bottom, with right and bottom exclusive. Where an operation
 * must throw, the target is read again afterwards to show that nothing was written.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "image_helpers.h"
#include "padded_image.h"
#include "q/exception.h"
#include "q/g/image_row.h"
#include "q/g/palette.h"

using namespace quern::g;
using imaging_test::all_packed;
using imaging_test::make_image;
using imaging_test::packed_at;

TEST(ImageFill, StoresTheLowBytesOfTheColour) {
  ImageRow rgb;
  make_image(rgb, PelFmt(format_rgb888), 3, 2);
  // Column 1 only, in both rows. With 3 bytes a pixel that is bytes 3 to 5 of the first row, and
  // the colour's top byte 0x04 has no place to go.
  const Rect middle{1, 0, 2, 2};
  rgb.fill(0x04030201, &middle);
  const std::vector<std::uint8_t> row(rgb.pixels(), rgb.pixels() + 9);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 0, 0, 1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(packed_at(rgb, 1, 1), 0x030201u);

  ImageRow word;
  make_image(word, PelFmt(format_rgb565), 2, 2);
  word.fill(0x12345678, nullptr);
  EXPECT_EQ(all_packed(word), (std::vector<std::uint32_t>(4, 0x5678)));

  ImageRow x8;
  make_image(x8, PelFmt(format_rgbx8888), 1, 1);
  x8.fill(0xAB010203, nullptr);
  EXPECT_EQ(packed_at(x8, 0, 0), 0xAB010203u);

  ImageRow clipped;
  make_image(clipped, PelFmt(format_rgba4444), 4, 1);
  // A null rectangle means the whole image cut to the clip, so only columns 1 and 2 are filled.
  clipped.set_clip(Rect{1, 0, 3, 1});
  clipped.fill(0xFFFF, nullptr);
  EXPECT_EQ(all_packed(clipped), (std::vector<std::uint32_t>{0, 0xFFFF, 0xFFFF, 0}));
}

TEST(ImageFill, LongRowsFromEveryAlignment) {
  // Rows long enough for whole vector stores, starting at every offset within 16 bytes; the
  // guard bytes after each row and the pixels around the rectangle stay.
  for (int code : {format_rgba8888, format_rgb565, format_rgb888}) {
    for (int left = 0; left < 9; ++left) {
      imaging_test::PaddedImage image(48, 3, PelFmt(code));
      // Row 0, the columns before left and column 47 lie outside the rectangle, so a store that
      // runs over on either side shows up as a non-zero pixel.
      const Rect r{left, 1, 47, 3};
      image.fill(0x11223344, &r);
      const std::uint32_t stored = code == format_rgba8888 ? 0x11223344u : code == format_rgb565 ? 0x3344u : 0x223344u;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 48; ++x)
          ASSERT_EQ(image.at(x, y), y >= 1 && x >= left && x < 47 ? stored : 0u) << code << " " << left << " " << x;
      EXPECT_TRUE(image.guards_intact());
    }
  }
}

// Fill needs a format with colour channels and no palette. The unchanged zeros show that the
// refusal comes before any store.
TEST(ImageFill, ChannelLessAndPalettisedTargetsThrow) {
  Palette palette(format_rgb888, 4);
  ImageRow indexed;
  make_image(indexed, PelFmt(format_8bit, &palette), 2, 1);
  EXPECT_THROW(indexed.fill(3, nullptr), quern::Exception);
  ImageRow raw;
  make_image(raw, PelFmt(format_32bit), 2, 1);
  EXPECT_THROW(raw.fill(3, nullptr), quern::Exception);
  EXPECT_EQ(all_packed(indexed), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(all_packed(raw), (std::vector<std::uint32_t>{0, 0}));
}

TEST(ImageCopy, ConvertsEachPairByTheRules) {
  struct Case {
    int dst_code;
    std::uint32_t dst_before;
    int src_code;
    std::uint32_t src;
    std::uint32_t expected;
  };
  // Channels are rounded to the nearest step, not cut off: 5 * 31 / 255 = 0.61 becomes 1, while 4
  // * 31 / 255 = 0.49 becomes 0, which gives 0x0821 and 0x0000. One alpha bit follows the same
  // rule, so 0x7F clears it and 0x80 sets it. A source without alpha counts as opaque.
  const Case cases[] = {
      {format_rgb565, 0, format_rgb888, 0xFFFFFF, 0xFFFF},
      {format_rgb565, 0, format_rgb888, 0x040004, 0x0000},
      {format_rgb565, 0, format_rgb888, 0x050305, 0x0821},
      {format_rgba8888, 0, format_rgb565, 0x8000 | 32 << 5, 0xFF848200},  // R 16 -> 132, G 32 -> 130
      {format_rgba5551, 0, format_rgba8888, 0x7F000000, 0x0000},
      {format_rgba5551, 0, format_rgba8888, 0x80000000, 0x8000},
      {format_rgbx8888, 0xAB000000, format_rgb888, 0x010203, 0xAB010203},  // top byte kept
      {format_rgbx8888, 0, format_rgba8888, 0x7F010203, 0x7F010203},      // alpha into the x byte
      {format_rgba8888, 0, format_rgbx8888, 0x00010203, 0xFF010203},
      {format_rgbx5551, 0x8000, format_rgba5551, 0x7FFF, 0xFFFF},  // x bit kept
      {format_rgbx5551, 0x0000, format_rgbx5551, 0x8001, 0x8001},  // same format: whole word
      {format_rgba5551, 0, format_rgbx5551, 0x0421, 0x8421},
      {format_rgb888, 0, format_rgba4444, 0x8F00, 0xFF0000},
      {format_rgbx4444, 0xF000, format_rgb565, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    ImageRow dst, src;
    // The earlier value matters for targets with x bits: a conversion from another format may
    // leave those bits as they were, so the expected value can combine both images.
    make_image(dst, PelFmt(c.dst_code), 1, 1, {c.dst_before});
    make_image(src, PelFmt(c.src_code), 1, 1, {c.src});
    dst.copy(0, 0, &src, nullptr);
    EXPECT_EQ(packed_at(dst, 0, 0), c.expected) << "to " << c.dst_code << " from " << c.src_code;
  }
}

TEST(ImageCopy, SkipsKeyPixelsButNotTheirXBits) {
  struct Case {
    int code;
    std::uint32_t key;
    std::uint32_t pixel;
    bool skipped;
  };
  // The key is compared within the format's own bits. An x nibble or byte is ignored, so 0xF123
  // matches key 0x0123 in Rgbx4444, but alpha counts, so the same pair differs in Rgba4444. Key
  // bits above the pixel size are dropped: 0xFFFF1234 acts as 0x1234 in Rgb565.
  const Case cases[] = {
      {format_rgbx4444, 0x0123, 0xF123, true},  {format_rgba4444, 0x0123, 0xF123, false},
      {format_rgba8888, 0x00112233, 0xFF112233, false}, {format_rgbx8888, 0x00112233, 0xFF112233, true},
      {format_rgb565, 0xFFFF1234, 0x1234, true},
  };
  for (const Case& c : cases) {
    ImageRow dst, src;
    make_image(dst, PelFmt(c.code), 2, 1, {0, 0});
    // The second pixel never equals the key, which shows that a skipped pixel does not end the
    // row.
    make_image(src, PelFmt(c.code), 2, 1, {c.pixel, 0x0001});
    src.set_color_key(c.key);
    dst.copy(0, 0, &src, nullptr);
    EXPECT_EQ(packed_at(dst, 0, 0), c.skipped ? 0u : c.pixel) << "code " << c.code;
    EXPECT_EQ(packed_at(dst, 1, 0), 0x0001u) << "code " << c.code;
  }
}

TEST(ImageCopy, SourceRectangleLandsAtThePosition) {
  ImageRow src, dst;
  make_image(src, PelFmt(format_rgb565), 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  make_image(dst, PelFmt(format_rgb565), 3, 3);
  // Selects the block 5, 6, 8, 9. It lands with its top left at (0, 1), so the top row and the
  // last column stay 0.
  const Rect corner{1, 1, 3, 3};
  dst.copy(0, 1, &src, &corner);
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0, 0, 0, 5, 6, 0, 8, 9, 0}));
  // Past the destination's edge: refused before any pixel is written.
  EXPECT_THROW(dst.copy(2, 2, &src, &corner), std::out_of_range);
  // Pixel (2, 2) itself is inside the target and would have received 5 if the copy had started
  // before checking the whole block.
  EXPECT_EQ(packed_at(dst, 2, 2), 0u);
  // An empty source rectangle is accepted and copies nothing.
  const Rect none{0, 0, 0, 0};
  dst.copy(0, 0, &src, &none);
  EXPECT_EQ(packed_at(dst, 0, 0), 0u);
}

TEST(ImageCopy, PalettisedAndEightBitSources) {
  Palette palette(format_rgb888, 2);
  palette.set_entry(0, 0xFF0000);
  palette.set_entry(1, 0x0000FF);
  ImageRow indexed;
  make_image(indexed, PelFmt(format_8bit, &palette), 3, 1, {1, 0, 200});
  ImageRow dst;
  make_image(dst, PelFmt(format_rgbx8888), 3, 1, {0xAA000000, 0xAA000000, 0xAA000000});
  dst.copy(0, 0, &indexed, nullptr);
  // Whole converted entries: the x byte comes from the conversion; index 200 has no entry.
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0x0000FF, 0xFF0000, 0}));

  ImageRow dst565;
  make_image(dst565, PelFmt(format_rgb565), 3, 1);
  // With a palettised source the key is an index, not a colour. The middle pixel, index 0, would
  // otherwise arrive as red 0xF800.
  indexed.set_color_key(0);
  dst565.copy(0, 0, &indexed, nullptr);
  EXPECT_EQ(all_packed(dst565), (std::vector<std::uint32_t>{0x001F, 0, 0}));

  ImageRow bytes, bytes_copy;
  make_image(bytes, PelFmt(format_8bit), 3, 1, {7, 0x34, 9});
  make_image(bytes_copy, PelFmt(format_8bit), 3, 1);
  bytes.set_color_key(0x1234);  // compared by its low byte
  bytes_copy.copy(0, 0, &bytes, nullptr);
  EXPECT_EQ(all_packed(bytes_copy), (std::vector<std::uint32_t>{7, 0, 9}));

  // Index bytes into a palettised target; nothing between bytes and colours.
  ImageRow indexed_target;
  make_image(indexed_target, PelFmt(format_8bit, &palette), 3, 1);
  // The key set on bytes still applies, so its middle pixel 0x34 is skipped here too and the
  // target keeps 0 there.
  indexed_target.copy(0, 0, &bytes, nullptr);
  EXPECT_EQ(all_packed(indexed_target), (std::vector<std::uint32_t>{7, 0, 9}));
  // Index bytes have no colour to convert into a colour target.
  ImageRow colour;
  make_image(colour, PelFmt(format_rgb565), 3, 1);
  EXPECT_THROW(colour.copy(0, 0, &bytes, nullptr), quern::Exception);
  EXPECT_EQ(all_packed(colour), (std::vector<std::uint32_t>{0, 0, 0}));
  // The opposite direction does not throw but copies nothing: the zeros of colour would otherwise
  // have replaced 7 and 9.
  bytes_copy.copy(0, 0, &colour, nullptr);
  EXPECT_EQ(all_packed(bytes_copy), (std::vector<std::uint32_t>{7, 0, 9}));
  ImageRow raw;
  make_image(raw, PelFmt(format_16bit), 3, 1);
  raw.copy(0, 0, &colour, nullptr);
  EXPECT_EQ(all_packed(raw), (std::vector<std::uint32_t>{0, 0, 0}));
}
