#pragma once
// Whole rows for the memory images' software drawing, whose pixels are 32-bit ARGB words: the
// fill, and the untinted alpha draw onto an opaque row with the lane rule those images blend by.
#include <cstddef>
#include <cstdint>

#include "platform/vector_isa.h"

namespace quern::g {

// n copies of value.
void fill_row_32(std::uint32_t* dst, std::size_t n, std::uint32_t value);

// Each source pixel of alpha a over its destination pixel: a = 0 leaves it, a = 255 copies the
// source, anything between writes alpha 255 and colours weighted a/256 and (256 - a)/256 as the
// lane arithmetic gives them: red and green as one truncated sum (d (256 - a) + s a) >> 8, blue
// as two truncated terms (d (256 - a) >> 8) + (s a >> 8). The rows must not overlap.
void draw_row_lanes_onto_opaque(std::uint32_t* dst, const std::uint32_t* src, int n,
                                platform::VectorIsa isa = platform::best_vector_isa());

// The rule for one pixel.
constexpr std::uint32_t draw_lanes_onto_opaque(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const std::uint32_t na = 256 - a;
  const std::uint32_t rb = (((d & 0x00FF00FFu) * na >> 8) + ((s & 0x00FF00FFu) * a >> 8)) & 0x00FF00FFu;
  const std::uint32_t g = (((d & 0x0000FF00u) * na >> 8) + ((s & 0x0000FF00u) * a >> 8)) & 0x0000FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace quern::g
