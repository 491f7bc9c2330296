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

// The copy's result for every pair; alpha and x bits as the rules give them. The draw gives the
// same for every source without alpha.
inline constexpr PairRow copy_rows[] = {
    {quern::g::format_rgbx8888, 0xEE102030, {0x7FC86432, 0x80C86432, 0xEEC86432, 0xEECECA31, 0xEECE6331, 0xEECE6331, 0xEECC6633, 0xEECC6633}},
    {quern::g::format_rgba8888, 0x40102030, {0xFFC86432, 0x80C86432, 0xFFC86432, 0xFFCECA31, 0xFFCE6331, 0xFFCE6331, 0x88CC6633, 0xFFCC6633}},
    {quern::g::format_rgb888, 0x102030, {0xC86432, 0xC86432, 0xC86432, 0xCECA31, 0xCE6331, 0xCE6331, 0xCC6633, 0xCC6633}},
    {quern::g::format_rgb565, 0x1086, {0xC326, 0xC326, 0xC326, 0xCE46, 0xCB06, 0xCB06, 0xCB26, 0xCB26}},
    {quern::g::format_rgba5551, 0x0886, {0xE186, 0xE186, 0xE186, 0xE726, 0xE586, 0xE586, 0xE586, 0xE586}},
    {quern::g::format_rgbx5551, 0x0886, {0x6186, 0x6186, 0x6186, 0x6726, 0x6586, 0xE586, 0x6586, 0x6586}},
    {quern::g::format_rgba4444, 0x5123, {0xFC63, 0x8C63, 0xFC63, 0xFCC3, 0xFC63, 0xFC63, 0x8C63, 0xFC63}},
    {quern::g::format_rgbx4444, 0xF123, {0xFC63, 0xFC63, 0xFC63, 0xFCC3, 0xFC63, 0xFC63, 0xFC63, 0xAC63}},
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
