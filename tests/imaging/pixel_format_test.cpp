/*
 * Builds up from the pixel sizes and the channel tables to whole pixels. The tables are held
 * against their rounding rules first, since the expected pixels further down follow from those
 * same roundings. Whole pixels are then converted in two ways: convert_pixel_of picks the formats
 * by code at run time and returns a packed value, while assign works on typed pixels and keeps the
 * x bits already in the destination. Key comparison comes last and leaves x bits out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "q/g/channel_tables.h"
#include "q/g/convert_pixel.h"
#include "q/g/pixel_format.h"
#include "q/g/pixel_types.h"

using namespace quern::g;

TEST(PixelFormat, BytesPerPixelByCode) {
  // Indexed by format code, 0 to 12; codes on either side of that range have size 0.
  const int expected[] = {4, 3, 4, 4, 2, 2, 2, 2, 2, 1, 2, 4, 2};
  for (int code = 0; code < 13; ++code) EXPECT_EQ(bytes_per_pixel(code), expected[code]) << code;
  EXPECT_EQ(bytes_per_pixel(-1), 0);
  EXPECT_EQ(bytes_per_pixel(13), 0);
}

// Each table regenerated from its stated rule with floating point, entry by entry.
TEST(PixelFormat, ChannelTablesFollowTheirRules) {
  // Rounds to nearest: 8 of 15 becomes 8 * 31 / 15 = 16.53, so 17 of 31. The inner lambda copies
  // num and den because it is called after this one has returned.
  auto nearest = [](double num, double den) {
    return [=](int v) { return static_cast<int>(std::floor(v * num / den + 0.5)); };
  };
  // Exact widening, as 15 * 17 = 255 and 1 * 15 = 15.
  auto times = [](int f) { return [=](int v) { return v * f; }; };
  auto shift = [](int s) { return [=](int v) { return v >> s; }; };
  struct Case {
    std::string name;
    const std::uint8_t* table;
    int entries;
    std::function<int(int)> rule;
  };
  // Narrowing by one bit shifts, but 6 to 4 rounds: 3 of 63 is 0.71 of 15 and gives 1, where a
  // shift would give 0. Each entry count is two to the power of the source width, so the loop
  // covers the whole table.
  const Case cases[] = {
      {"1 to 4", table_1_to_4.data(), 2, times(15)},
      {"1 to 8", table_1_to_8.data(), 2, times(255)},
      {"4 to 1", table_4_to_1.data(), 16, [](int v) { return v >= 8 ? 1 : 0; }},
      {"4 to 5", table_4_to_5.data(), 16, nearest(31, 15)},
      {"4 to 6", table_4_to_6.data(), 16, nearest(63, 15)},
      {"4 to 8", table_4_to_8.data(), 16, times(17)},
      {"5 to 4", table_5_to_4.data(), 32, shift(1)},
      {"5 to 6", table_5_to_6.data(), 32, nearest(63, 31)},
      {"5 to 8", table_5_to_8.data(), 32, nearest(255, 31)},
      {"6 to 4", table_6_to_4.data(), 64, nearest(15, 63)},
      {"6 to 5", table_6_to_5.data(), 64, shift(1)},
      {"6 to 8", table_6_to_8.data(), 64, nearest(255, 63)},
      {"8 to 1", table_8_to_1.data(), 256, [](int v) { return v >= 128 ? 1 : 0; }},
      {"8 to 4", table_8_to_4.data(), 256, nearest(15, 255)},
      {"8 to 5", table_8_to_5.data(), 256, nearest(31, 255)},
      {"8 to 6", table_8_to_6.data(), 256, nearest(63, 255)},
  };
  for (const Case& c : cases)
    for (int v = 0; v < c.entries; ++v) ASSERT_EQ(c.table[v], c.rule(v)) << c.name << " entry " << v;

  // The point where rounding turns over: 4 * 31 / 255 is 0.49 and 5 * 31 / 255 is 0.61.
  EXPECT_EQ(table_8_to_5[4], 0);
  EXPECT_EQ(table_8_to_5[5], 1);
  EXPECT_EQ(table_8_to_6[2], 0);
  EXPECT_EQ(table_8_to_6[3], 1);
  EXPECT_EQ(table_5_to_6[16], 33);
  // Filling the low bits by repeating the top ones would give 44 here, and 24 for entry 3 of the 5
  // to 8 table. The rounded values are 44.52 and 24.68, hence 45 and 25.
  EXPECT_EQ(table_6_to_8[11], 45);
  EXPECT_EQ(table_5_to_8[3], 25);
  EXPECT_EQ(table_4_to_8[15], 255);
  EXPECT_EQ(table_5_to_8[31], 255);
  EXPECT_EQ(table_6_to_8[63], 255);
}

TEST(PixelFormat, ConvertPixelEdgeCases) {
  struct Case {
    int src_code;
    std::uint32_t src;
    int dst_code;
    std::uint32_t expected;
  };
  // Alpha narrowed to one bit switches at half range, 0x80 of 8 bits or 8 of 4 bits. Colours round
  // instead: 0x80 is 7.53 of 15, so 0x808080 gives 0xF888. A source without alpha counts as
  // opaque. A destination code that has no channels or is unknown gives 0 and does not throw.
  const Case cases[] = {
      {format_rgb565, 0xFFFF, format_rgb888, 0xFFFFFF},
      {format_rgb565, 0xFFFF, format_rgba8888, 0xFFFFFFFF},
      {format_rgb565, 0x0000, format_rgb888, 0},
      {format_rgb565, 0x0000, format_rgba8888, 0xFF000000},
      {format_rgb888, 0x050505, format_rgb565, 0x0821},  // R, G, B each 1
      {format_rgba8888, 0x7F000000, format_rgba5551, 0x0000},
      {format_rgba8888, 0x80000000, format_rgba5551, 0x8000},
      {format_rgba4444, 0x7000, format_rgba5551, 0x0000},
      {format_rgba4444, 0x8000, format_rgba5551, 0x8000},
      {format_rgba5551, 0x8000, format_rgba4444, 0xF000},
      {format_rgba5551, 0x8000, format_rgba8888, 0xFF000000},
      {format_rgbx5551, 0x8000, format_rgbx5551, 0x8000},  // own 16-bit code: x bit kept
      {format_rgbx5551, 0x8000, format_rgba5551, 0x8000},  // opaque source: alpha set, colour 0
      {format_rgbx4444, 0xF123, format_rgbx4444, 0xF123},
      {format_rgbx8888, 0xAB123456, format_rgbx8888, 0x123456},
      {format_rgba8888, 0xAB123456, format_rgba8888, 0xAB123456},
      {format_rgba8888, 0xAB123456, format_rgbx8888, 0x123456},
      {format_rgb888, 0x123456, format_rgbx8888, 0x123456},
      {format_rgb888, 0x123456, format_rgba8888, 0xFF123456},
      {format_rgbx8888, 0xAB123456, format_rgba8888, 0xFF123456},
      {format_rgba8888, 0xAB123456, format_rgb888, 0x123456},
      {format_rgb565, 0xF81F, format_rgba5551, 0xFC1F},   // R, B unchanged, G 6 to 5, A 1
      {format_rgba5551, 0x0200, format_rgb565, 33 << 5},  // G 16 through 5 to 6
      {format_rgba4444, 0x8421, format_rgba5551, 0xA082},  // R 4->8, G 2->4, B 1->2, A 1
      {format_rgb888, 0x808080, format_rgba4444, 0xF888},
      {format_rgb565, 0xFFFF, format_rgbx4444, 0x0FFF},
      {format_rgb565, 0x07E0, format_rgbx4444, 0x00F0},  // green alone lands in bits 4-7
      {format_rgb565, 0xFFFF, format_none, 0},
      {format_rgb565, 0xFFFF, format_8bit, 0},
      {format_rgb565, 0xFFFF, format_two_byte, 0},
      {format_rgb565, 0xFFFF, 13, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert_pixel_of(c.src_code, &c.src, c.dst_code), c.expected)
        << "from " << c.src_code << " value " << std::hex << c.src << " to " << std::dec << c.dst_code;
  const std::uint32_t any = 0x1234;
  // A source code without channels gives 0 as well.
  EXPECT_EQ(convert_pixel_of(format_8bit, &any, format_rgb888), 0u);
}

TEST(PixelFormat, AssignKeepsTheDestinationXBits) {
  Rgbx5551 x5 = Rgbx5551::from_packed(0x8000);
  // White fills the 15 colour bits, 0x7FFF, and the x bit that was already set makes it 0xFFFF.
  EXPECT_EQ(x5.assign(Rgb565::from_packed(0xFFFF)).packed(), 0xFFFFu);
  Rgbx4444 x4 = Rgbx4444::from_packed(0xA000);
  // Red 255 becomes 15 in bits 8 to 11, and the x nibble 0xA stays. The source alpha of 0 plays no
  // part.
  EXPECT_EQ(x4.assign(Rgba8888::from_packed(0x00FF0000)).packed(), 0xAF00u);
  Rgbx8888 x8 = Rgbx8888::from_packed(0x7F000000);
  EXPECT_EQ(x8.assign(Rgb565::from_packed(0x001F)).packed(), 0x7F0000FFu);
  // Alpha between widths goes through the alpha tables; an opaque source gives all ones.
  Rgba4444 a4;
  EXPECT_EQ(a4.assign(Rgba5551::from_packed(0x7FFF)).packed(), 0x0FFFu);
  EXPECT_EQ(a4.assign(Rgb888::from_packed(0)).packed(), 0xF000u);
  Rgba8888 a8;
  // Alpha 7 of 15 widens to 7 * 17 = 0x77.
  EXPECT_EQ(a8.assign(Rgba4444::from_packed(0x7000)).packed(), 0x77000000u);
}

TEST(PixelFormat, KeyEqualityIgnoresXBits) {
  EXPECT_TRUE(equals_key(Rgbx5551::from_packed(0x8123), 0x0123));
  // The same bits as the line above, but here the top bit is alpha and counts.
  EXPECT_FALSE(equals_key(Rgba5551::from_packed(0x8123), 0x0123));
  EXPECT_TRUE(equals_key(Rgbx4444::from_packed(0xF123), 0x0123));
  EXPECT_TRUE(equals_key(Rgbx8888::from_packed(0xFF123456), 0x00123456));
  EXPECT_FALSE(equals_key(Rgba8888::from_packed(0xFF123456), 0x00123456));
  EXPECT_TRUE(equals_key(Rgb565::from_packed(0x1234), 0xFFFF1234));  // key bits past the pixel
}
