#pragma once
// The pinned arithmetic of the pixel path. Every product of two 8-bit values is rounded as
// (a*b + 127) / 255; blends sum their two products before that single rounding; narrowing a
// channel to n bits rounds to nearest, (c*max + 127) / 255, and widening rounds to nearest too,
// (x*255 + max/2) / max. Goldens depend on these lines, so they do not change lightly.
#include <cstdint>

namespace platform {
namespace d3d9 {
namespace soft {

// x / 255 for 0 <= x < 65535 without a division.
inline uint32_t div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline uint32_t mul255(uint32_t a, uint32_t b) { return div255(a * b + 127); }

inline uint32_t clamp255(int v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v)); }

inline uint32_t widen_channel(uint32_t x, uint32_t max) { return (x * 255 + max / 2) / max; }
inline uint32_t narrow_channel(uint32_t c, uint32_t max) { return (c * max + 127) / 255; }

struct Rgba {
  uint32_t r, g, b, a;
};

inline Rgba unpack_argb(uint32_t c) {
  return Rgba{(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
}
inline uint32_t pack_argb(const Rgba& c) { return (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b; }

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
