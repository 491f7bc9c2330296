/*
 * Converts colour and alpha fields between widths of 1, 4, 5, 6 and 8 bits. Three constexpr
 * builders fill the arrays, and the two converters at the end pick one from their template
 * arguments, so no width is tested at run time. Whichever builder is used, each entry is the
 * nearest value at the target width, so 0 stays 0 and full scale stays full scale. An array has
 * one entry for each source value and nothing checks the index: v must fit in From bits.
 */
#pragma once
// The sixteen channel-width tables. Channel widths never change by arithmetic at run time: every
// widening or narrowing is one lookup here, and the tables themselves are built from their rules
// at compile time.
#include <array>
#include <cstddef>
#include <cstdint>

namespace quern::g {

namespace tables_ {

// nearest(v * num / den) = floor(v * num / den + 1/2); every den is odd, so no exact halves occur.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> nearest_table(unsigned num, unsigned den) {
  std::array<std::uint8_t, N> t{};
  // Doubling both sides of the fraction keeps the added half in whole numbers. For 5 to 8 bits, v
  // = 3 gives (2 * 3 * 255 + 31) / 62 = 25, where 765 / 31 is about 24.7.
  for (std::size_t v = 0; v < N; ++v) t[v] = static_cast<std::uint8_t>((2 * v * num + den) / (2 * den));
  return t;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> times_table(unsigned factor) {
  std::array<std::uint8_t, N> t{};
  // Exact only when the source maximum divides the target maximum, as in 255 / 15 = 17. A product
  // above 255 would wrap in the cast.
  for (std::size_t v = 0; v < N; ++v) t[v] = static_cast<std::uint8_t>(v * factor);
  return t;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> shift_table(unsigned shift) {
  std::array<std::uint8_t, N> t{};
  for (std::size_t v = 0; v < N; ++v) t[v] = static_cast<std::uint8_t>(v >> shift);
  return t;
}

}  // namespace tables_

inline constexpr std::array<std::uint8_t, 2> table_1_to_4 = tables_::times_table<2>(15);
inline constexpr std::array<std::uint8_t, 2> table_1_to_8 = tables_::times_table<2>(255);
// The shift equals rounding to nearest here: 7 / 15 gives 0 and 8 / 15 gives 1.
inline constexpr std::array<std::uint8_t, 16> table_4_to_1 = tables_::shift_table<16>(3);
inline constexpr std::array<std::uint8_t, 16> table_4_to_5 = tables_::nearest_table<16>(31, 15);
inline constexpr std::array<std::uint8_t, 16> table_4_to_6 = tables_::nearest_table<16>(63, 15);
inline constexpr std::array<std::uint8_t, 16> table_4_to_8 = tables_::times_table<16>(17);
inline constexpr std::array<std::uint8_t, 32> table_5_to_4 = tables_::shift_table<32>(1);
inline constexpr std::array<std::uint8_t, 32> table_5_to_6 = tables_::nearest_table<32>(63, 31);
inline constexpr std::array<std::uint8_t, 32> table_5_to_8 = tables_::nearest_table<32>(255, 31);
// A shift by 2 would not round to nearest: 3 * 15 / 63 is about 0.71 and gives 1, but 3 >> 2 is 0.
inline constexpr std::array<std::uint8_t, 64> table_6_to_4 = tables_::nearest_table<64>(15, 63);
inline constexpr std::array<std::uint8_t, 64> table_6_to_5 = tables_::shift_table<64>(1);
inline constexpr std::array<std::uint8_t, 64> table_6_to_8 = tables_::nearest_table<64>(255, 63);
inline constexpr std::array<std::uint8_t, 256> table_8_to_1 = tables_::shift_table<256>(7);
inline constexpr std::array<std::uint8_t, 256> table_8_to_4 = tables_::nearest_table<256>(15, 255);
inline constexpr std::array<std::uint8_t, 256> table_8_to_5 = tables_::nearest_table<256>(31, 255);
inline constexpr std::array<std::uint8_t, 256> table_8_to_6 = tables_::nearest_table<256>(63, 255);

// A colour channel of From bits as a channel of To bits. Equal widths copy.
template <int From, int To>
constexpr std::uint8_t convert_channel(unsigned v) {
  // Equal widths are not masked to From bits. An unsupported pair stops the build, since the
  // assertion depends on the template arguments.
  if constexpr (From == To) return static_cast<std::uint8_t>(v);
  else if constexpr (From == 4 && To == 5) return table_4_to_5[v];
  else if constexpr (From == 4 && To == 6) return table_4_to_6[v];
  else if constexpr (From == 4 && To == 8) return table_4_to_8[v];
  else if constexpr (From == 5 && To == 4) return table_5_to_4[v];
  else if constexpr (From == 5 && To == 6) return table_5_to_6[v];
  else if constexpr (From == 5 && To == 8) return table_5_to_8[v];
  else if constexpr (From == 6 && To == 4) return table_6_to_4[v];
  else if constexpr (From == 6 && To == 5) return table_6_to_5[v];
  else if constexpr (From == 6 && To == 8) return table_6_to_8[v];
  else if constexpr (From == 8 && To == 4) return table_8_to_4[v];
  else if constexpr (From == 8 && To == 5) return table_8_to_5[v];
  else if constexpr (From == 8 && To == 6) return table_8_to_6[v];
  else static_assert(From == To, "no colour table for these widths");
}

// An alpha field of From bits as one of To bits.
template <int From, int To>
constexpr std::uint8_t convert_alpha(unsigned v) {
  // Alpha has tables only among 1, 4 and 8 bits. From 8 to 1 bit, 127 gives 0 and 128 gives 1.
  if constexpr (From == To) return static_cast<std::uint8_t>(v);
  else if constexpr (From == 1 && To == 4) return table_1_to_4[v];
  else if constexpr (From == 1 && To == 8) return table_1_to_8[v];
  else if constexpr (From == 4 && To == 1) return table_4_to_1[v];
  else if constexpr (From == 4 && To == 8) return table_4_to_8[v];
  else if constexpr (From == 8 && To == 1) return table_8_to_1[v];
  else if constexpr (From == 8 && To == 4) return table_8_to_4[v];
  else static_assert(From == To, "no alpha table for these widths");
}

}  // namespace quern::g
