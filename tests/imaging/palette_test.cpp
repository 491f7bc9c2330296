/*
 * Checks how a palette finds the nearest entry, converts its entries and caches a whole converted
 * table, and then how PelFmt borrows or owns a palette and converts colours through it. Most
 * palettes are built by rgb888_palette from literals in index order, and nearest_entry turns a
 * packed colour into the byte order that the search takes. Reading past the last entry yields 0,
 * while writing there throws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "q/g/palette.h"
#include "q/g/pel_fmt.h"
#include "q/g/pixel_format.h"

using namespace quern::g;

namespace {

Palette rgb888_palette(std::initializer_list<std::uint32_t> colours) {
  Palette p(format_rgb888, static_cast<unsigned>(colours.size()));
  unsigned i = 0;
  for (std::uint32_t c : colours) p.set_entry(i++, c);
  return p;
}

unsigned nearest_entry(const Palette& p, std::uint32_t rgb) {
  // Blue goes first: 0x123456 is passed as 56 34 12.
  const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                               static_cast<std::uint8_t>(rgb >> 16)};
  return p.nearest_index(bgr);
}

}  // namespace

TEST(Palette, NearestIndexTiesThresholdAndEmpty) {
  // 0x640000 lies at squared distance 100^2 = 10000 from black: never close enough.
  const Palette far = rgb888_palette({0x640000, 0x006400});
  // Both entries are exactly 10000 away, so neither qualifies and the answer falls back to index
  // 0.
  EXPECT_EQ(nearest_entry(far, 0x000000), 0u);
  const Palette ties = rgb888_palette({0xFF0000, 0x000010, 0x100000, 0x000010});
  EXPECT_EQ(nearest_entry(ties, 0x080000), 2u);  // 0x000010 is farther (64+256) than 0x100000 (64)
  EXPECT_EQ(nearest_entry(ties, 0x000008), 1u);  // index 1 and 3 tie: the earlier wins
  EXPECT_EQ(nearest_entry(ties, 0x000010), 1u);
  // 99^2 = 9801 is below the threshold.
  const Palette just = rgb888_palette({0xFFFFFF, 0x630000});
  // White at index 0 is far too distant, so the 1 can only come from accepting the entry at 9801.
  EXPECT_EQ(nearest_entry(just, 0x000000), 1u);
  EXPECT_EQ(nearest_entry(Palette(), 0x123456), 0u);
}

TEST(Palette, NearestIndexOfA16BitPaletteComparesIn8Bits) {
  Palette p(format_rgb565, 2);
  p.set_entry(0, 0xF800);  // red 255
  p.set_entry(1, 0x001F);  // blue 255
  // Blue 31 of 31 widens to 255, so 240 is 15 away, a squared distance of 225.
  EXPECT_EQ(nearest_entry(p, 0x0000F0), 1u);
  EXPECT_EQ(nearest_entry(p, 0xFF0000), 0u);
}

TEST(Palette, ConvertedCacheFollowsTheLastCode) {
  Palette p = rgb888_palette({0xFF0000, 0x00FF00});
  const std::uint8_t* as565 = p.converted(format_rgb565);
  EXPECT_EQ(p.cache_code(), format_rgb565);
  // Slots are two bytes wide with the low byte first, so entry 1 sits in bytes 2 and 3.
  EXPECT_EQ(as565[0] | as565[1] << 8, 0xF800);
  EXPECT_EQ(as565[2] | as565[3] << 8, 0x07E0);
  EXPECT_EQ(p.converted(format_rgb565), as565);  // same code: the cache unchanged
  const std::uint8_t* as8888 = p.converted(format_rgba8888);
  EXPECT_EQ(p.cache_code(), format_rgba8888);
  // The top byte is widened before the shift, because 0xFF << 24 does not fit an int. The alpha is
  // 0xFF since the entries come from a format without alpha.
  EXPECT_EQ(as8888[4] | as8888[5] << 8 | as8888[6] << 16 | static_cast<std::uint32_t>(as8888[7]) << 24, 0xFF00FF00u);
  // Every index byte has a slot; those past count are zero.
  EXPECT_EQ(as8888[255 * 4 + 3], 0);
  // A known code without colour channels gives zeros, whereas a code outside the known range
  // throws.
  const std::uint8_t* channel_less = p.converted(format_8bit);
  EXPECT_EQ(channel_less[0], 0);
  EXPECT_THROW(p.converted(13), std::invalid_argument);

  Palette copy;
  // Fills the cache first, so that the 0 below shows the assignment resetting it.
  copy.converted(format_rgb565);
  copy = p;
  EXPECT_EQ(copy.cache_code(), 0);
  EXPECT_EQ(copy.count(), 2u);
  EXPECT_EQ(copy.convert_entry(1, format_rgb888), 0x00FF00u);
}

TEST(Palette, EntryRgbaAndConvertEntry) {
  Palette x(format_rgbx8888, 1);
  x.set_entry(0, 0xAA112233);
  std::uint8_t out[4] = {9, 9, 9, 9};
  // Writes red, green, blue in that order, the reverse of the bytes that nearest_index takes.
  x.entry_rgba(out, 0);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(out[1], 0x22);
  EXPECT_EQ(out[2], 0x33);
  EXPECT_EQ(out[3], 9);  // left to the caller
  Palette a(format_rgba8888, 1);
  a.set_entry(0, 0xAA112233);
  a.entry_rgba(out, 0);
  EXPECT_EQ(out[3], 0xAA);
  Palette w(format_rgb565, 1);
  w.entry_rgba(out, 0);
  // The fourth byte still held 0xAA from the call before, so a 565 entry does write it, unlike the
  // rgbx8888 entry above.
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  // Makes the byte nonzero, so that the 0 below proves the call wrote it.
  out[0] = 9;
  a.entry_rgba(out, 1);  // past the end
  EXPECT_EQ(out[0], 0);

  EXPECT_EQ(a.convert_entry(0, format_rgb565), 0x1106u);  // R 17->2, G 34->8, B 51->6
  EXPECT_EQ(a.convert_entry(1, format_rgb565), 0u);  // past the end
  Palette channel_less(format_16bit, 1);
  EXPECT_EQ(channel_less.convert_entry(0, format_rgb565), 0u);
  EXPECT_THROW(Palette(13, 1), std::invalid_argument);
  EXPECT_THROW(a.set_entry(1, 0), std::out_of_range);
}

// A PelFmt built from a pointer borrows the palette; copying or assigning one makes a palette of
// its own. The inner block destroys all the descriptors before borrowed is looked at again.
TEST(PelFmt, PaletteOwnership) {
  Palette borrowed = rgb888_palette({0x010203});
  {
    PelFmt lender(format_8bit, &borrowed);
    EXPECT_FALSE(lender.owns_palette());
    PelFmt owner;
    owner = lender;
    EXPECT_TRUE(owner.owns_palette());
    ASSERT_NE(owner.palette(), &borrowed);
    EXPECT_EQ(owner.palette()->convert_entry(0, format_rgb888), 0x010203u);

    const PelFmt& same = owner;
    // Dropping the old palette before copying would destroy the very palette being copied.
    owner = same;  // self-assignment changes nothing
    EXPECT_TRUE(owner.owns_palette());
    EXPECT_EQ(owner.palette()->count(), 1u);

    const PelFmt copied(owner);
    EXPECT_NE(copied.palette(), owner.palette());
    EXPECT_EQ(copied.palette()->convert_entry(0, format_rgb888), 0x010203u);

    // A descriptor borrowing the owner's palette can be assigned back to it.
    PelFmt borrower(format_8bit, owner.palette());
    // The source is the palette that owner is about to drop, so the copy has to be made before the
    // old one is deleted.
    owner = borrower;
    EXPECT_EQ(owner.palette()->convert_entry(0, format_rgb888), 0x010203u);

    owner = PelFmt(format_rgb565);  // drops (and deletes) the owned palette
    EXPECT_EQ(owner.palette(), nullptr);
    EXPECT_EQ(owner.code(), format_rgb565);
  }
  EXPECT_EQ(borrowed.count(), 1u);  // the lender never deleted it
}

TEST(PelFmt, ConvertColorAndFromRgba) {
  for (int code : {format_8bit, format_16bit, format_32bit, format_two_byte})
    EXPECT_EQ(PelFmt(code).convert_color(0x1234, format_rgb888), 0u) << code;
  // Red 31 and blue 31 widen to 255 each, and the x byte comes out 0.
  EXPECT_EQ(PelFmt(format_rgb565).convert_color(0xF81F, format_rgbx8888), 0xFF00FFu);
  EXPECT_EQ(PelFmt(format_rgb565).convert_color(0xF81F, format_16bit), 0u);

  const std::uint32_t magenta = 0x00FF00FF;
  EXPECT_EQ(PelFmt(format_rgb565).from_rgba(&magenta), 0xF81Fu);
  EXPECT_EQ(PelFmt(format_rgba5551).from_rgba(&magenta), 0x7C1Fu);  // top byte 0 is alpha 0
  const std::uint32_t opaque = 0xFFFF00FF;
  EXPECT_EQ(PelFmt(format_rgba5551).from_rgba(&opaque), 0xFC1Fu);
  EXPECT_EQ(PelFmt(format_16bit).from_rgba(&opaque), 0u);

  Palette p = rgb888_palette({0x000000, 0xFF00FF});
  const PelFmt indexed(format_8bit, &p);
  // For an indexed format the result is the index of the nearest entry, not a colour.
  EXPECT_EQ(indexed.from_rgba(&magenta), 1u);
  EXPECT_EQ(indexed.convert_color(1, format_rgb565), 0xF81Fu);
  EXPECT_EQ(indexed.convert_color(7, format_rgb565), 0u);  // index past the end
}
