/*
 * Checks that a copy converts each source format to each target format as the tables say, with and
 * without a colour key. The tests go from single pixels through keyed rows and palettes to wide
 * rows that run through the byte values, where the expected 565 pixel is built from the library's
 * own channel tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "op_helpers.h"
#include "padded_image.h"
#include "pair_table.h"
#include "q/g/channel_tables.h"
#include "q/g/palette.h"

using namespace quern::g;
using namespace imaging_test;

TEST(CopyPairs, EveryPairConvertsByTheRules) {
  const BinaryRun run = [](Image& d, Image& s) { assign(d, 0, 0, s); };
  for (const PairRow& row : copy_rows)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(one_pixel(run, row.dst_code, row.before, table_codes[i], table_sources[i]), row.after[i])
          << "to " << row.dst_code << " from " << table_codes[i];
}

TEST(CopyPairs, EveryKeyedPairSkipsOnlyTheKey) {
  for (const PairRow& row : copy_rows) {
    for (int i = 0; i < 8; ++i) {
      PaddedImage dst(3, 1, PelFmt(row.dst_code));
      PaddedImage src(3, 1, PelFmt(table_codes[i]));
      dst.fill_all(row.before);
      src.put(0, 0, table_sources[i]);
      src.put(1, 0, table_sources[i] ^ 1);  // one step of blue away
      src.put(2, 0, table_sources[i]);
      // The key is the middle pixel, which differs from its neighbours in the lowest bit alone.
      // The copy must skip just that one and go on, so the middle keeps before and both sides are
      // converted.
      src.set_color_key(table_sources[i] ^ 1);
      assign(dst, 0, 0, src);
      EXPECT_EQ(dst.all(), (std::vector<std::uint32_t>{row.after[i], row.before, row.after[i]}))
          << "to " << row.dst_code << " from " << table_codes[i];
    }
  }
}

TEST(CopyPairs, PaletteEntriesConvertWholeAndKeysCompareTheWholeIndex) {
  Palette palette(format_rgba8888, 3);
  palette.set_entry(0, 0x00000000);
  palette.set_entry(1, 0x80FF0000);
  palette.set_entry(2, 0xFF00FF00);
  PaddedImage indexed(3, 1, PelFmt(format_8bit, &palette));
  indexed.put(0, 0, 0);
  indexed.put(1, 0, 1);
  indexed.put(2, 0, 2);
  // 16-bit entries take their x bits from the conversion, not from the old destination.
  PaddedImage x5551(3, 1, PelFmt(format_rgbx5551));
  x5551.fill_all(0x8000);
  assign(x5551, 0, 0, indexed);
  // Entry 0 turns the old 0x8000 into 0x0000, so the x bit is not kept from the target; entry 1,
  // 0x80FF0000, gives 0x7C00, as its alpha sets no x bit.
  EXPECT_EQ(x5551.all(), (std::vector<std::uint32_t>{0x0000, 0x7C00, 0x03E0}));
  PaddedImage a4444(3, 1, PelFmt(format_rgba4444));
  indexed.set_color_key(1);
  assign(a4444, 0, 0, indexed);
  EXPECT_EQ(a4444.all(), (std::vector<std::uint32_t>{0x0000, 0x0000, 0xF0F0}));
  // A key above 255 matches no index: its low byte (1) does not count.
  indexed.set_color_key(0x101);
  assign(a4444, 0, 0, indexed);
  EXPECT_EQ(a4444.all(), (std::vector<std::uint32_t>{0x0000, 0x8F00, 0xF0F0}));
  EXPECT_TRUE(a4444.guards_intact());
}

TEST(CopyPairs, Rgb565FromEveryByteFollowsTheTables) {
  // 259 pixels a row: every byte value in every channel, and a tail past whole vector groups.
  for (int code : {format_rgba8888, format_rgbx8888}) {
    PaddedImage src(259, 3, PelFmt(code));
    for (int x = 0; x < 259; ++x) {
      // x wraps after 255, so the last three pixels repeat 0, 1 and 2. v and w are never equal, so
      // channels that changed places would show.
      const std::uint32_t v = static_cast<std::uint32_t>(x) & 0xFF, w = 255 - v;
      // The top bytes 0xA5 and 0x5A must leave no trace in the 565 result.
      src.put(x, 0, 0xA5000000u | v << 16);
      src.put(x, 1, 0x5A000000u | v << 8 | w);
      src.put(x, 2, w << 16 | v);
    }
    PaddedImage dst(259, 3, PelFmt(format_rgb565));
    assign(dst, 0, 0, src);
    for (int x = 0; x < 259; ++x) {
      const unsigned v = static_cast<unsigned>(x) & 0xFF, w = 255 - v;
      ASSERT_EQ(dst.at(x, 0), static_cast<std::uint32_t>(table_8_to_5[v]) << 11) << x;
      ASSERT_EQ(dst.at(x, 1), static_cast<std::uint32_t>(table_8_to_6[v]) << 5 | table_8_to_5[w]) << x;
      ASSERT_EQ(dst.at(x, 2), static_cast<std::uint32_t>(table_8_to_5[w]) << 11 | table_8_to_5[v]) << x;
    }
    EXPECT_TRUE(dst.guards_intact());
  }
}
