#pragma once
// Whole rows of the commonest unkeyed conversions, several pixels at a time: the texture uploads
// between the 32-bit formats and Rgb565. Each gives exactly what the copy's per-pixel rule gives,
// whatever instruction set runs it.
#include <cstdint>
#include <type_traits>

#include "platform/vector_isa.h"
#include "q/g/pixel_types.h"

namespace quern::g {

// n pixels each; the rows of one call never overlap.
void convert_row_565_from_8888(std::uint8_t* dst, const std::uint8_t* src, int n,
                               platform::VectorIsa isa = platform::best_vector_isa());
// Alpha (or, for Rgbx8888, the x byte) as the rule has it: 255, or the destination's own byte.
void convert_row_rgba8888_from_565(std::uint8_t* dst, const std::uint8_t* src, int n,
                                   platform::VectorIsa isa = platform::best_vector_isa());
void convert_row_rgbx8888_from_565(std::uint8_t* dst, const std::uint8_t* src, int n,
                                   platform::VectorIsa isa = platform::best_vector_isa());
void convert_row_rgba8888_from_rgbx8888(std::uint8_t* dst, const std::uint8_t* src, int n,
                                        platform::VectorIsa isa = platform::best_vector_isa());

// Whether the pair (D, S) has a row routine; where not, the pixel loop serves.
template <class D, class S>
inline constexpr bool has_convert_row =
    (std::is_same_v<D, Rgb565> && (std::is_same_v<S, Rgba8888> || std::is_same_v<S, Rgbx8888>)) ||
    ((std::is_same_v<D, Rgba8888> || std::is_same_v<D, Rgbx8888>) && std::is_same_v<S, Rgb565>) ||
    (std::is_same_v<D, Rgba8888> && std::is_same_v<S, Rgbx8888>);

template <class D, class S>
void convert_row(std::uint8_t* dst, const std::uint8_t* src, int n, platform::VectorIsa isa) {
  static_assert(has_convert_row<D, S>, "no row routine for this pair");
  if constexpr (std::is_same_v<D, Rgb565>)
    convert_row_565_from_8888(dst, src, n, isa);
  else if constexpr (std::is_same_v<S, Rgbx8888>)
    convert_row_rgba8888_from_rgbx8888(dst, src, n, isa);
  else if constexpr (std::is_same_v<D, Rgba8888>)
    convert_row_rgba8888_from_565(dst, src, n, isa);
  else
    convert_row_rgbx8888_from_565(dst, src, n, isa);
}

}  // namespace quern::g
