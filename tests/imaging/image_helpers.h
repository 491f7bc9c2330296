/*
 * Writes and reads test pixels as raw bytes, so the checks do not rest on the image class's own
 * fill, copy or get_pixel.
 */
#pragma once
// Small builders for test images: pixels given and read back as packed values, row by row.
#include <cstdint>
#include <vector>

#include "q/g/image_row.h"
#include "q/g/pel_fmt.h"
#include "q/g/pixel_format.h"

namespace imaging_test {

// Stores the low byte first and as many bytes as the format's pixel holds, so 0x04030201 in a
// 3-byte format leaves 01 02 03. Neither x nor y is checked against the image size.
inline void put_packed(quern::g::ImageRow& image, int x, int y, std::uint32_t v) {
  const int size = quern::g::bytes_per_pixel(image.format().code());
  std::uint8_t* p = image.pixels() + y * image.pitch() + x * size;
  for (int i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t packed_at(const quern::g::ImageRow& image, int x, int y) {
  const int size = quern::g::bytes_per_pixel(image.format().code());
  const std::uint8_t* p = image.pixels() + y * image.pitch() + x * size;
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

// values holds width * height packed pixels, rows top to bottom.
inline void make_image(quern::g::ImageRow& image, const quern::g::PelFmt& format, int width, int height,
                       const std::vector<std::uint32_t>& values = {}) {
  // An omitted or short list leaves the remaining pixels as create made them; a list longer than
  // width * height would write past the last row.
  image.create(width, height, format);
  for (std::size_t i = 0; i < values.size(); ++i)
    put_packed(image, static_cast<int>(i % width), static_cast<int>(i / width), values[i]);
}

inline std::vector<std::uint32_t> all_packed(const quern::g::ImageRow& image) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(packed_at(image, x, y));
  return out;
}

}  // namespace imaging_test
