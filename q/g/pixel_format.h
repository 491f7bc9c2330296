#pragma once
// Pixel format codes and their sizes. A packed value is a pixel's little-endian memory content
// zero-extended to 32 bits; colours, keys and conversion results travel in that form.
#include <cstdint>

namespace quern::g {

enum FormatCode : int {
  format_none = 0,
  format_rgb888 = 1,
  format_rgbx8888 = 2,
  format_rgba8888 = 3,
  format_rgb565 = 4,
  format_rgbx5551 = 5,
  format_rgba5551 = 6,
  format_rgbx4444 = 7,
  format_rgba4444 = 8,
  format_8bit = 9,
  format_16bit = 10,
  format_32bit = 11,
  format_two_byte = 12,
};

inline constexpr int format_code_count = 13;

// Every pitch and buffer size of the imaging code comes from here. Codes outside 0-12 have no
// pixels at all, so they give 0 rather than a stray read.
constexpr int bytes_per_pixel(int code) {
  constexpr int sizes[format_code_count] = {4, 3, 4, 4, 2, 2, 2, 2, 2, 1, 2, 4, 2};
  return code >= 0 && code < format_code_count ? sizes[code] : 0;
}

constexpr bool is_known_format(int code) { return code >= 0 && code < format_code_count; }

// Codes 1-8: the only formats with channels, pixel types and conversions.
constexpr bool is_colour_format(int code) { return code >= format_rgb888 && code <= format_rgba4444; }

}  // namespace quern::g
