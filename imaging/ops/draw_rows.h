#pragma once
// Whole rows of the commonest draws, an Rgba8888 source over a 32-bit or an Rgb565 destination,
// several pixels at a time with exactly PelDrawStd's arithmetic. A row reads its source ahead of
// what it writes, so the two rows must not overlap.
#include <cstdint>

#include "platform/vector_isa.h"

namespace quern::g {

// Onto Rgba8888 or Rgbx8888 (one rule for both). keyed: pixels whose whole value equals key are
// skipped.
void draw_row_8888(std::uint8_t* dst, const std::uint8_t* src, int n, bool keyed, std::uint32_t key,
                   platform::VectorIsa isa = platform::best_vector_isa());
void draw_row_565(std::uint8_t* dst, const std::uint8_t* src, int n, bool keyed, std::uint32_t key,
                  platform::VectorIsa isa = platform::best_vector_isa());

}  // namespace quern::g
