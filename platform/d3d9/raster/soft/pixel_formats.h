#pragma once
// Texel and target pixel conversions to and from 8-bit ARGB, by the rules of color_math.h.
// Formats without alpha read as opaque; X8R8G8B8 and X1R5G5B5 targets store their unused bits
// set, so a read-back never depends on what was there before.
#include <cstdint>

#include "platform/d3d9/raster/soft/raster_types.h"

namespace platform {
namespace d3d9 {
namespace soft {

bool is_texture_format(uint32_t format);
bool is_target_format(uint32_t format);
int bytes_per_pixel(uint32_t format);

// Texel x of a row; P8 looks the index up in the palette (opaque white without one).
uint32_t read_texel(const TextureView& texture, const uint8_t* row, int x);

uint32_t read_target(uint32_t format, const uint8_t* row, int x);
void write_target(uint32_t format, uint8_t* row, int x, uint32_t argb);

// One 16-bit word from ARGB and back, for the 5-6-5 and 1-5-5-5 layouts.
uint16_t pack_r5g6b5(uint32_t argb);
uint32_t unpack_r5g6b5(uint16_t v);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
