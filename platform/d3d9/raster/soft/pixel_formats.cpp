/*
 * Converts single pixels between their packed form in memory and a 32-bit ARGB word, with one
 * switch on the format per operation. read_texel decodes the texture-only formats itself and hands
 * the rest to read_target, which write_target mirrors. For a format outside the lists, reading
 * gives 0 and writing does nothing, so a new format has to be added to the predicates, the pixel
 * size and the conversions together.
 */
#include "platform/d3d9/raster/soft/pixel_formats.h"

#include <cstring>

#include "platform/d3d9/raster/soft/color_math.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// The memcpy helpers work at any address, so a row needs no particular alignment; words are in the
// machine's own byte order.
uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Without has_alpha the top bit is ignored: the word 0x0000 then has alpha 255, and with it alpha
// 0.
uint32_t unpack_1555(uint16_t v, bool has_alpha) {
  uint32_t a = has_alpha ? ((v >> 15) ? 255u : 0u) : 255u;
  uint32_t r = widen_channel((v >> 10) & 31, 31);
  uint32_t g = widen_channel((v >> 5) & 31, 31);
  uint32_t b = widen_channel(v & 31, 31);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Alpha is cut at the midpoint, so 127 stores 0 and 128 stores 1. Without has_alpha the top bit is
// always set.
uint16_t pack_1555(uint32_t argb, bool has_alpha) {
  Rgba c = unpack_argb(argb);
  uint32_t a = has_alpha ? (c.a >= 128 ? 1u : 0u) : 1u;
  return static_cast<uint16_t>((a << 15) | (narrow_channel(c.r, 31) << 10) |
                               (narrow_channel(c.g, 31) << 5) | narrow_channel(c.b, 31));
}

}  // namespace

bool is_texture_format(uint32_t format) {
  switch (format) {
    case fmt::kA8R8G8B8:
    case fmt::kX8R8G8B8:
    case fmt::kR5G6B5:
    case fmt::kX1R5G5B5:
    case fmt::kA1R5G5B5:
    case fmt::kA4R4G4B4:
    case fmt::kP8:
      return true;
    default:
      return false;
  }
}

// A texture format that read_texel does not decode itself must be listed here and handled in
// read_target.
bool is_target_format(uint32_t format) {
  switch (format) {
    case fmt::kA8R8G8B8:
    case fmt::kX8R8G8B8:
    case fmt::kR5G6B5:
    case fmt::kX1R5G5B5:
    case fmt::kA1R5G5B5:
      return true;
    default:
      return false;
  }
}

// Answers 2 for any format it does not name, unknown ones included, so check the format first.
int bytes_per_pixel(uint32_t format) {
  switch (format) {
    case fmt::kA8R8G8B8:
    case fmt::kX8R8G8B8:
      return 4;
    case fmt::kP8:
      return 1;
    default:
      return 2;
  }
}

// Drops alpha; unpack_r5g6b5 brings it back as 255.
uint16_t pack_r5g6b5(uint32_t argb) {
  Rgba c = unpack_argb(argb);
  return static_cast<uint16_t>((narrow_channel(c.r, 31) << 11) | (narrow_channel(c.g, 63) << 5) |
                               narrow_channel(c.b, 31));
}

uint32_t unpack_r5g6b5(uint16_t v) {
  uint32_t r = widen_channel((v >> 11) & 31, 31);
  uint32_t g = widen_channel((v >> 5) & 63, 63);
  uint32_t b = widen_channel(v & 31, 31);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32_t read_texel(const TextureView& texture, const uint8_t* row, int x) {
  switch (texture.format) {
    case fmt::kA4R4G4B4: {
      // Multiplying a 4-bit value by 0x11 repeats its digit, which maps 0 to 15 exactly onto 0 to
      // 255. The word 0xF84C becomes 0xFF8844CC.
      uint32_t v = load16(row + 2 * x);
      return ((v >> 12) & 15) * 0x11000000u | ((v >> 8) & 15) * 0x110000u |
             ((v >> 4) & 15) * 0x1100u | (v & 15) * 0x11u;
    }
    case fmt::kP8: {
      if (!texture.palette) return 0xFFFFFFFFu;
      // The index is a whole byte, so the palette must have an entry for every value the texture
      // holds, up to 255.
      const PaletteEntry& e = texture.palette[row[x]];
      return (uint32_t(e.alpha) << 24) | (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) |
             e.blue;
    }
    default:
      // The other texture formats are target formats too.
      return read_target(texture.format, row, x);
  }
}

uint32_t read_target(uint32_t format, const uint8_t* row, int x) {
  switch (format) {
    case fmt::kA8R8G8B8:
      return load32(row + 4 * x);
    case fmt::kX8R8G8B8:
      // The stored top byte is ignored, whatever it holds.
      return load32(row + 4 * x) | 0xFF000000u;
    case fmt::kR5G6B5:
      return unpack_r5g6b5(load16(row + 2 * x));
    case fmt::kX1R5G5B5:
      return unpack_1555(load16(row + 2 * x), false);
    case fmt::kA1R5G5B5:
      return unpack_1555(load16(row + 2 * x), true);
    default:
      return 0;
  }
}

// x counts pixels, not bytes, and must already lie inside the row, since no bounds are tested
// here.
void write_target(uint32_t format, uint8_t* row, int x, uint32_t argb) {
  switch (format) {
    case fmt::kA8R8G8B8:
      store32(row + 4 * x, argb);
      break;
    case fmt::kX8R8G8B8:
      store32(row + 4 * x, argb | 0xFF000000u);
      break;
    case fmt::kR5G6B5:
      store16(row + 2 * x, pack_r5g6b5(argb));
      break;
    case fmt::kX1R5G5B5:
      store16(row + 2 * x, pack_1555(argb, false));
      break;
    case fmt::kA1R5G5B5:
      store16(row + 2 * x, pack_1555(argb, true));
      break;
    default:
      break;
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
