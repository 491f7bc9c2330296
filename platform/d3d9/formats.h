#pragma once
// Pixel formats the runtime can hold, and the colour conversions of its own pixel paths.
#include <cstdint>

#include "d3d9/d3d9.h"

namespace platform {
namespace d3d9 {

// Bytes per pixel of a format a surface can be made of; 0 for any other (compressed, video and
// floating-point formats are never created here).
UINT bytes_per_pixel(D3DFORMAT format);
bool is_depth_format(D3DFORMAT format);
// Formats a colour surface can be read and written in (A8R8G8B8 form); P8 and A8P8 read through
// a palette and cannot be written.
bool can_read_colour(D3DFORMAT format);
bool can_write_colour(D3DFORMAT format);

// One pixel as A8R8G8B8; formats without alpha read as opaque. `palette` serves P8 and A8P8
// (null: palette index as grey, opaque).
uint32_t read_argb(D3DFORMAT format, const BYTE* pixel, const PALETTEENTRY* palette);
// Narrower channels keep their top bits (truncation, as the engine's own conversions do).
void write_argb(D3DFORMAT format, BYTE* pixel, uint32_t argb);

// The display format a full-screen back buffer of this format scans out from.
D3DFORMAT display_format_of(D3DFORMAT back_buffer);

// Number of mip levels of a full chain down to 1x1.
UINT full_level_count(UINT width, UINT height);
inline bool is_pow2(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace d3d9
}  // namespace platform
