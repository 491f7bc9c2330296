#pragma once
// One source pixel per colour format, the columns of the per-pair tables of the copy, the draw
// and the blend, and a runner that puts one pixel through an operation.
#include <cstdint>
#include <functional>

#include "padded_image.h"
#include "q/g/pixel_format.h"

namespace imaging_test {

// Column order of the tables: R 200, G 100, B 50 at each format's widths; x bits set where the
// format has them, alpha 128 (8888), 8 (4444) or 1 (5551).
inline constexpr int table_codes[8] = {quern::g::format_rgbx8888, quern::g::format_rgba8888, quern::g::format_rgb888,
                                       quern::g::format_rgb565,   quern::g::format_rgba5551, quern::g::format_rgbx5551,
                                       quern::g::format_rgba4444, quern::g::format_rgbx4444};
inline constexpr std::uint32_t table_sources[8] = {0x7FC86432, 0x80C86432, 0xC86432, 0xCE46,
                                                   0xE586,     0xE586,     0x8C63,   0xAC63};

// A destination row per format: its pixel before the operation and the pixel after it, one per
// source column.
struct PairRow {
  int dst_code;
  std::uint32_t before;
  std::uint32_t after[8];
};

using BinaryRun = std::function<void(quern::g::Image& dst, quern::g::Image& src)>;

// dst 1x1 holding before, src 1x1 holding pixel; returns dst's pixel afterwards.
inline std::uint32_t one_pixel(const BinaryRun& run, int dst_code, std::uint32_t before, int src_code,
                               std::uint32_t pixel) {
  PaddedImage dst(1, 1, quern::g::PelFmt(dst_code));
  PaddedImage src(1, 1, quern::g::PelFmt(src_code));
  dst.put(0, 0, before);
  src.put(0, 0, pixel);
  run(dst, src);
  EXPECT_TRUE(dst.guards_intact());
  return dst.at(0, 0);
}

}  // namespace imaging_test
