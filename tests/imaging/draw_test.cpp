#include <gtest/gtest.h>

#include <vector>

#include "op_helpers.h"
#include "padded_image.h"
#include "pair_table.h"
#include "q/g/palette.h"

using namespace quern::g;
using namespace imaging_test;

namespace {

const BinaryRun run_draw = [](Image& d, Image& s) { draw(d, 0, 0, s); };

// Per destination: Rgba8888 alpha 128 and Rgba4444 nibble 8 (A = 136) sources mixed at the
// destination's widths, its alpha and x bits kept.
struct MixRow {
  int dst_code;
  std::uint32_t before;
  std::uint32_t from_8888;
  std::uint32_t from_4444;
};
const MixRow mixed[] = {
    {format_rgbx8888, 0xEE102030, 0xEE6C4231, 0xEE734531}, {format_rgba8888, 0x40102030, 0x406C4231, 0x40734531},
    {format_rgb888, 0x102030, 0x6C4231, 0x734531},         {format_rgb565, 0x1086, 0x69C6, 0x69C5},
    {format_rgba5551, 0x0886, 0x3506, 0x34E5},             {format_rgbx5551, 0x0886, 0x3506, 0x34E5},
    {format_rgba4444, 0x5123, 0x5642, 0x5632},             {format_rgbx4444, 0xF123, 0xF642, 0xF632},
};

bool has_alpha(int code) { return code == format_rgba8888 || code == format_rgba5551 || code == format_rgba4444; }

}  // namespace

TEST(DrawPairs, AlphaSourcesMixAtTheDestinationWidths) {
  for (const MixRow& row : mixed) {
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba8888, 0x80C86432), row.from_8888)
        << row.dst_code;
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba4444, 0x8C63), row.from_4444) << row.dst_code;
    // Alpha 0 (and an Rgba5551 pixel without its bit) leaves the destination as it was.
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba8888, 0x00C86432), row.before);
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba4444, 0x0C63), row.before);
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba5551, 0x6586), row.before);
  }
}

TEST(DrawPairs, OpaqueAndAlphaLessSourcesAreCopied) {
  // Opaque versions of the three alpha columns give the copy of those opaque pixels.
  const PairRow opaque[] = {
      {format_rgbx8888, 0xEE102030, {0, 0xFFC86432, 0, 0, 0xEECE6331, 0, 0xEECC6633, 0}},
      {format_rgba8888, 0x40102030, {0, 0xFFC86432, 0, 0, 0xFFCE6331, 0, 0xFFCC6633, 0}},
      {format_rgbx5551, 0x0886, {0, 0x6186, 0, 0, 0x6586, 0, 0x6586, 0}},
      {format_rgba4444, 0x5123, {0, 0xFC63, 0, 0, 0xFC63, 0, 0xFC63, 0}},
  };
  for (const PairRow& row : opaque) {
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba8888, 0xFFC86432), row.after[1]);
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba5551, 0xE586), row.after[4]);
    EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, format_rgba4444, 0xFC63), row.after[6]);
  }
  for (const PairRow& row : copy_rows) {
    for (int i = 0; i < 8; ++i) {
      if (has_alpha(table_codes[i])) continue;
      EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, table_codes[i], table_sources[i]), row.after[i])
          << "to " << row.dst_code << " from " << table_codes[i];
    }
  }
}

TEST(DrawPairs, OpaqueSourcesDrawAsTheirCopyOnEveryDestination) {
  // Alpha 255 (nibble 15, bit 15) is the copy's conversion, alpha and x bits included.
  const BinaryRun run_copy = [](Image& d, Image& s) { assign(d, 0, 0, s); };
  const struct {
    int code;
    std::uint32_t pixel;
  } opaque[] = {{format_rgba8888, 0xFFC86432}, {format_rgba4444, 0xFC63}, {format_rgba5551, 0xE586}};
  for (const PairRow& row : copy_rows)
    for (const auto& src : opaque)
      EXPECT_EQ(one_pixel(run_draw, row.dst_code, row.before, src.code, src.pixel),
                one_pixel(run_copy, row.dst_code, row.before, src.code, src.pixel))
          << "to " << row.dst_code << " from " << src.code;
}

TEST(DrawPairs, RoundingOfTheMix) {
  struct Case {
    int dst_code;
    std::uint32_t before;
    std::uint32_t source;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {format_rgb888, 0x000000, 0x80FFFFFF, 0x7F7F7F},          // 127: each product rounded down
      {format_rgb888, 0xFFFFFF, 0x80FFFFFF, 0xFEFEFE},          // 254, not 255
      {format_rgb888, 0x000000, 0xFEFFFFFF, 0xFDFDFD},          // alpha 254 gives 253
      {format_rgb888, 0x123456, 0xFFABCDEF, 0xABCDEF},          // alpha 255 is exact
      {format_rgb565, 0xF800, 0x8000FF00, (15u << 11) | (31u << 5)},  // mixed at 5, 6, 5 bits
      {format_rgba8888, 0x00000000, 0x80FFFFFF, 0x007F7F7F},    // the destination alpha stays 0
      {format_rgba8888, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF},    // until a source is opaque
      {format_rgbx8888, 0x12000000, 0xFF010203, 0xFF010203},    // all four bytes from an opaque 8888
  };
  for (const Case& c : cases)
    EXPECT_EQ(one_pixel(run_draw, c.dst_code, c.before, format_rgba8888, c.source), c.expected) << std::hex << c.source;
  // Nibble 8 weighs 136: white over black gives 255 * 136 >> 8 = 135.
  EXPECT_EQ(one_pixel(run_draw, format_rgb888, 0, format_rgba4444, 0x8FFF), 0x878787u);
}

TEST(DrawPairs, PaletteEntriesAreCopiedNotMixed) {
  Palette palette(format_rgba8888, 2);
  palette.set_entry(1, 0x80FF0000);
  PaddedImage indexed(2, 1, PelFmt(format_8bit, &palette));
  indexed.put(1, 0, 1);
  PaddedImage dst(2, 1, PelFmt(format_rgb888));
  dst.fill_all(0x0000FF);
  draw(dst, 0, 0, indexed);
  EXPECT_EQ(dst.all(), (std::vector<std::uint32_t>{0x000000, 0xFF0000}));
}

TEST(DrawPairs, KeyedDrawingSkipsTheWholeKeyOnly) {
  for (int code : {format_rgba8888, format_rgba4444, format_rgba5551}) {
    const std::uint32_t opaque = code == format_rgba8888 ? 0xFF102030u : code == format_rgba4444 ? 0xF123u : 0x8123u;
    const std::uint32_t clear = code == format_rgba8888 ? 0x00102030u : code == format_rgba4444 ? 0x0123u : 0x0123u;
    PaddedImage src(2, 1, PelFmt(code));
    src.put(0, 0, opaque);
    src.put(1, 0, opaque);
    src.set_color_key(clear);  // differs only in alpha: both pixels are drawn
    PaddedImage dst(2, 1, PelFmt(code));
    draw(dst, 0, 0, src);
    EXPECT_EQ(dst.all(), (std::vector<std::uint32_t>{opaque, opaque})) << code;
    src.set_color_key(opaque);  // equal to the key: skipped although opaque
    PaddedImage untouched(2, 1, PelFmt(code));
    draw(untouched, 0, 0, src);
    EXPECT_EQ(untouched.all(), (std::vector<std::uint32_t>{0, 0})) << code;
  }
}

TEST(DrawPairs, SmallGolden) {
  // Opaque green, white at 128, transparent, red at 64 over Rgb565 blue (31), placed at (1, 0).
  PaddedImage src(2, 2, PelFmt(format_rgba8888));
  src.put(0, 0, 0xFF00FF00);
  src.put(1, 0, 0x80FFFFFF);
  src.put(0, 1, 0x00123456);
  src.put(1, 1, 0x40FF0000);
  PaddedImage dst(3, 2, PelFmt(format_rgb565));
  dst.fill_all(0x001F);
  draw(dst, 1, 0, src);
  // (15, 31, 15 + 15) and (31 * 64 >> 8 = 7, 0, 31 * 192 >> 8 = 23).
  EXPECT_EQ(dst.all(), (std::vector<std::uint32_t>{0x001F, 0x07E0, 0x7BFE, 0x001F, 0x001F, 0x3817}));
  EXPECT_TRUE(dst.guards_intact());
}

TEST(DrawPairs, LongRowsFollowTheRuleForEveryAlpha) {
  // 259 pixels a row: whole groups of four and a tail, every alpha value, keyed and not, into
  // both 32-bit destinations and onto the source image itself.
  const int w = 259;
  for (bool keyed : {false, true}) {
    for (int code : {format_rgba8888, format_rgbx8888}) {
      PaddedImage src(w, 2, PelFmt(format_rgba8888));
      PaddedImage dst(w, 2, PelFmt(code));
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < w; ++x) {
          const std::uint32_t a = static_cast<std::uint32_t>(x + 3 * y) & 0xFF;
          src.put(x, y, (a << 24) | ((0x10203u * static_cast<std::uint32_t>(x + 1)) & 0xFFFFFF));
          dst.put(x, y, 0x5A000000u | ((0xFEDCBA - 0x30507u * static_cast<std::uint32_t>(x)) & 0xFFFFFF));
        }
      }
      const std::uint32_t key = src.at(77, 1);
      if (keyed) src.set_color_key(key);
      PaddedImage before(w, 2, PelFmt(code));
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) before.put(x, y, dst.at(x, y));
      draw(dst, 0, 0, src);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < w; ++x) {
          const std::uint32_t s = src.at(x, y), d = before.at(x, y), a = s >> 24;
          std::uint32_t expected = d;
          if (keyed && s == key) {
          } else if (a == 255) {
            expected = s;
          } else if (a != 0) {
            expected = d & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
              const std::uint32_t dc = d >> shift & 0xFF, sc = s >> shift & 0xFF;
              expected |= (((dc * (256 - a)) >> 8) + ((sc * a) >> 8)) << shift;
            }
          }
          ASSERT_EQ(dst.at(x, y), expected) << "keyed " << keyed << " code " << code << " at " << x << "," << y;
        }
      }
      EXPECT_TRUE(dst.guards_intact());
    }
  }
}

TEST(DrawPairs, DrawingAnImageOntoItselfRunsPixelByPixel) {
  // Each pixel is drawn over its right-hand neighbour after that neighbour's own source pixel
  // was read from the original: the destination row is walked left to right.
  PaddedImage image(5, 1, PelFmt(format_rgba8888));
  for (int x = 0; x < 5; ++x) image.put(x, 0, 0x80000000u | (0x40u << (8 * (x % 3))));
  const Rect head{0, 0, 4, 1};
  draw(image, 1, 0, image, &head);
  // Pixel 1 becomes 0x40 blue over 0x40 green mixed at 128, and so on down the row: every step
  // reads the pixel written one step before.
  std::uint32_t expect = image.at(0, 0);
  EXPECT_EQ(expect, 0x80000040u);
  std::uint32_t s = 0x80000040u;
  const std::uint32_t originals[5] = {0x80000040u, 0x80004000u, 0x80400000u, 0x80000040u, 0x80004000u};
  for (int x = 1; x < 5; ++x) {
    std::uint32_t d = originals[x], out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      out |= ((((d >> shift & 0xFF) * 128) >> 8) + (((s >> shift & 0xFF) * 128) >> 8)) << shift;
    EXPECT_EQ(image.at(x, 0), out) << x;
    s = out;
  }
}
