/*
 * Checks blend against fixed results for eight target and eight source formats. The two tables
 * hold the expected pixels at weights 128 and 255: in a row, after[i] is what the target pixel
 * before becomes under source i of table_codes and table_sources. The 255 table also serves weight
 * 256, where colour_bits separates the replaced bits from those the target keeps. The remaining
 * tests pin down rounding, colour keys, an empty rectangle and weights outside 0 to 256.
 */
#include <gtest/gtest.h>

#include <vector>

#include "op_helpers.h"
#include "padded_image.h"
#include "pair_table.h"
#include "q/g/palette.h"

using namespace quern::g;
using namespace imaging_test;

namespace {

BinaryRun run_blend(int k) {
  return [k](Image& d, Image& s) { blend(d, 0, 0, s, k); };
}

// Example for Rgb888 from the first source: red 0xC8 gives 200 * 128 >> 8 = 100, the old red 0x10
// gives 8, and the sum 108 is 0x6C. The alpha or x bits stay those of the target throughout, such
// as 0xEE in the first row and 0x40 in the second.
const PairRow at_128[] = {
    {format_rgbx8888, 0xEE102030, {0xEE6C4231, 0xEE6C4231, 0xEE6C4231, 0xEE6F7530, 0xEE6F4130, 0xEE6F4130, 0xEE6E4331, 0xEE6E4331}},
    {format_rgba8888, 0x40102030, {0x406C4231, 0x406C4231, 0x406C4231, 0x406F7530, 0x406F4130, 0x406F4130, 0x406E4331, 0x406E4331}},
    {format_rgb888, 0x102030, {0x6C4231, 0x6C4231, 0x6C4231, 0x6F7530, 0x6F4130, 0x6F4130, 0x6E4331, 0x6E4331}},
    {format_rgb565, 0x1086, {0x69C6, 0x69C6, 0x69C6, 0x6B66, 0x69C6, 0x69C6, 0x69C6, 0x69C6}},
    {format_rgba5551, 0x0886, {0x3506, 0x3506, 0x3506, 0x35C6, 0x3506, 0x3506, 0x3506, 0x3506}},
    {format_rgbx5551, 0x0886, {0x3506, 0x3506, 0x3506, 0x35C6, 0x3506, 0x3506, 0x3506, 0x3506}},
    {format_rgba4444, 0x5123, {0x5642, 0x5642, 0x5642, 0x5672, 0x5642, 0x5642, 0x5642, 0x5642}},
    {format_rgbx4444, 0xF123, {0xF642, 0xF642, 0xF642, 0xF672, 0xF642, 0xF642, 0xF642, 0xF642}},
};

// The copy for the pairs with special values; a blend for Rgbx8888 from itself (s * 255 >> 8)
// and Rgb565 from itself (interpolated).
const PairRow at_255[] = {
    {format_rgbx8888, 0xEE102030, {0xEEC76331, 0x80C86432, 0xEEC86432, 0xEECECA31, 0xEECE6331, 0xEECE6331, 0xEECC6633, 0xEECC6633}},
    {format_rgba8888, 0x40102030, {0xFFC86432, 0x80C86432, 0xFFC86432, 0xFFCECA31, 0xFFCE6331, 0xFFCE6331, 0x88CC6633, 0xFFCC6633}},
    {format_rgb888, 0x102030, {0xC86432, 0xC86432, 0xC86432, 0xCECA31, 0xCE6331, 0xCE6331, 0xCC6633, 0xCC6633}},
    {format_rgb565, 0x1086, {0xC326, 0xC326, 0xC326, 0xC626, 0xCB06, 0xCB06, 0xCB26, 0xCB26}},
    {format_rgba5551, 0x0886, {0xE186, 0xE186, 0xE186, 0xE726, 0xE586, 0xE586, 0xE586, 0xE586}},
    {format_rgbx5551, 0x0886, {0x6186, 0x6186, 0x6186, 0x6726, 0x6586, 0xE586, 0x6586, 0x6586}},
    {format_rgba4444, 0x5123, {0xFC63, 0x8C63, 0xFC63, 0xFCC3, 0xFC63, 0xFC63, 0x8C63, 0xFC63}},
    {format_rgbx4444, 0xF123, {0xFC63, 0xFC63, 0xFC63, 0xFCC3, 0xFC63, 0xFC63, 0xFC63, 0xAC63}},
};

// The red, green and blue bits of each destination; the rest is alpha or x.
std::uint32_t colour_bits(int code) {
  // Rgb565 has no spare bits, so its whole 16 bits count; the default covers the two 4444 formats,
  // whose top four bits are alpha or x.
  switch (code) {
    case format_rgbx8888:
    case format_rgba8888:
    case format_rgb888: return 0xFFFFFF;
    case format_rgb565: return 0xFFFF;
    case format_rgba5551:
    case format_rgbx5551: return 0x7FFF;
    default: return 0x0FFF;
  }
}

}  // namespace

TEST(BlendPairs, EveryPairAtHalfAndAt255) {
  for (int t = 0; t < 2; ++t) {
    const PairRow* rows = t == 0 ? at_128 : at_255;
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(one_pixel(run_blend(t == 0 ? 128 : 255), rows[r].dst_code, rows[r].before, table_codes[i],
                            table_sources[i]),
                  rows[r].after[i])
            << "k " << (t == 0 ? 128 : 255) << " to " << rows[r].dst_code << " from " << table_codes[i];
  }
}

// Weight 0 must leave the target as it was, and weight 256 must replace its colour while its alpha
// or x bits stay. For example Rgba8888 0x40102030 under the first source becomes 0x40C86432,
// although the 255 table has 0xFFC86432 there.
TEST(BlendPairs, WeightsZeroAnd256ForEveryPair) {
  Palette palette(format_rgba8888, 1);
  palette.set_entry(0, 0x80C86432);
  for (int r = 0; r < 8; ++r) {
    const PairRow& copy = at_255[r];  // only the colour bits of the copy are used, for k = 256
    const std::uint32_t keep = ~colour_bits(copy.dst_code);
    for (int i = 0; i < 9; ++i) {
      // The ninth source is an 8-bit image with a palette; its pixel is left at index 0, the entry
      // set above.
      const bool indexed = i == 8;
      PaddedImage src(1, 1, indexed ? PelFmt(format_8bit, &palette) : PelFmt(table_codes[i]));
      if (!indexed) src.put(0, 0, table_sources[i]);
      for (int k : {0, 256}) {
        PaddedImage dst(1, 1, PelFmt(copy.dst_code));
        dst.put(0, 0, copy.before);
        blend(dst, 0, 0, src, k);
        std::uint32_t expected = copy.before;
        if (k == 256) {
          // Rgbx8888 and Rgb565 from themselves are in the table as blends: use the source.
          const std::uint32_t converted =
              indexed ? palette.convert_entry(0, copy.dst_code)
              : (copy.dst_code == table_codes[i] && (i == 0 || i == 3)) ? table_sources[i]
                                                                         : copy.after[i];
          expected = (converted & ~keep) | (copy.before & keep);
        }
        EXPECT_EQ(dst.at(0, 0), expected) << "k " << k << " to " << copy.dst_code << " from " << i;
      }
    }
  }
  // Pure green 565 at 256 into Rgbx8888.
  EXPECT_EQ(one_pixel(run_blend(256), format_rgbx8888, 0xAB123456, format_rgb565, 0x07E0), 0xAB00FF00u);
}

TEST(BlendPairs, SplitAndInterpolationRulesDiffer) {
  // Blue 1 over blue 1 at 128: kept by interpolation, lost by the split rule.
  EXPECT_EQ(one_pixel(run_blend(128), format_rgb565, 0x0001, format_rgb565, 0x0001), 0x0001u);
  // The split rule shifts each product down by itself: 1 * 128 >> 8 is 0 for source and target
  // alike, so their sum is 0. Interpolation adds a scaled difference, here 0, to the target's 1.
  EXPECT_EQ(one_pixel(run_blend(128), format_rgba5551, 0x0001, format_rgba5551, 0x0001), 0x0000u);
  // Interpolation gives 31 + (-31 * 128 >> 8) = 31 - 16 = 15, and the split rule gives 31 * 128 >>
  // 8 = 15, so here both agree.
  EXPECT_EQ(one_pixel(run_blend(128), format_rgb565, 0x001F, format_rgb565, 0x0000), 0x000Fu);
  EXPECT_EQ(one_pixel(run_blend(128), format_rgba5551, 0x001F, format_rgba5551, 0x0000), 0x000Fu);
  // Interpolation rounds toward minus infinity: 31 toward 0 at 1 step is 30.
  EXPECT_EQ(one_pixel(run_blend(1), format_rgb565, 0x001F, format_rgb565, 0x0000), 0x001Eu);
  // Rgbx8888 from itself has no special weights: 255 scales every channel down by one.
  EXPECT_EQ(one_pixel(run_blend(255), format_rgbx8888, 0xFF000000, format_rgbx8888, 0x00FF8001), 0xFFFE7F00u);
  // Its unused byte takes an Rgba8888 source's alpha at 255 only.
  EXPECT_EQ(one_pixel(run_blend(255), format_rgbx8888, 0x11000000, format_rgba8888, 0x22FFFFFF), 0x22FFFFFFu);
  EXPECT_EQ(one_pixel(run_blend(254), format_rgbx8888, 0x11000000, format_rgba8888, 0x22FFFFFF), 0x11FDFDFDu);
}

TEST(BlendPairs, KeyedSources) {
  struct Case {
    int code;
    std::uint32_t key;
    std::uint32_t pixel;
    bool skipped;
  };
  // The x bits take no part in the comparison, so 0xFF102030 matches the key 0x00102030 as
  // Rgbx8888; alpha bits do, so the same pixel does not match as Rgba8888. Key bits above the
  // pixel's width are dropped, as in 0xABCD1234 for the 565 pixel 0x1234.
  const Case cases[] = {
      {format_rgbx8888, 0x00102030, 0xFF102030, true},   {format_rgba8888, 0x00102030, 0xFF102030, false},
      {format_rgbx5551, 0x0123, 0x8123, true},           {format_rgba5551, 0x0123, 0x8123, false},
      {format_rgbx4444, 0x0123, 0xF123, true},           {format_rgba4444, 0x0123, 0xF123, false},
      {format_rgb565, 0xABCD1234, 0x1234, true},         {format_rgb888, 0xFF102030, 0x102030, true},
  };
  for (const Case& c : cases) {
    PaddedImage src(1, 1, PelFmt(c.code));
    src.put(0, 0, c.pixel);
    src.set_color_key(c.key);
    PaddedImage dst(1, 1, PelFmt(format_rgb888));
    dst.put(0, 0, 0x010203);
    blend(dst, 0, 0, src, 256);
    // At weight 256 a pixel that is not skipped takes the source colour, which differs from
    // 0x010203 in all these cases, so an unchanged target means the key matched.
    EXPECT_EQ(dst.at(0, 0) == 0x010203u, c.skipped) << c.code;
  }
  // A palette key above 255 matches no index.
  Palette palette(format_rgb888, 2);
  palette.set_entry(0, 0x804020);
  palette.set_entry(1, 0xFFFFFF);
  PaddedImage indexed(2, 1, PelFmt(format_8bit, &palette));
  indexed.put(1, 0, 1);
  PaddedImage dst(2, 1, PelFmt(format_rgb888));
  indexed.set_color_key(300);
  blend(dst, 0, 0, indexed, 128);
  EXPECT_EQ(dst.all(), (std::vector<std::uint32_t>{0x402010, 0x7F7F7F}));
  indexed.set_color_key(1);
  dst.fill_all(0);
  blend(dst, 0, 0, indexed, 255);
  EXPECT_EQ(dst.all(), (std::vector<std::uint32_t>{0x804020, 0}));
}

TEST(BlendPairs, EmptySourceAndWeightsOutOfRange) {
  PaddedImage src(2, 2, PelFmt(format_rgb888));
  src.fill_all(0xFFFFFF);
  PaddedImage dst(2, 2, PelFmt(format_rgb888));
  dst.fill_all(0x102030);
  // Left and right are equal, so the rectangle has no width; the target is still locked once, but
  // nothing is written.
  const Rect none{1, 1, 1, 2};
  blend(dst, 0, 0, src, 256, &none);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(4, 0x102030));
  EXPECT_EQ(dst.locks.size(), 1u);
  // Beyond the ends the weight is the nearer end.
  blend(dst, 0, 0, src, -40);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(4, 0x102030));
  blend(dst, 0, 0, src, 5000);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(4, 0xFFFFFF));
  EXPECT_TRUE(dst.guards_intact());
}
