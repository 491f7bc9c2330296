/*
 * Turns a fixed-point texture position into one 32-bit colour. Each texel index goes through the
 * stage's address mode before any memory is read, so neighbours that linear filtering takes beyond
 * an edge wrap, mirror, clamp or become border colour independently.
 */
#include "platform/d3d9/raster/soft/sampler.h"

#include "platform/d3d9/raster/soft/pixel_formats.h"
#include "platform/d3d9/raster/soft/primitive_setup.h"

namespace platform {
namespace d3d9 {
namespace soft {

int64_t address_texel(int64_t i, int64_t size, uint32_t mode) {
  if (i >= 0 && i < size) return i;
  switch (mode) {
    case address::kWrap: {
      int64_t m = i % size;
      // The remainder of a negative index is negative or zero, so -1 with size 4 gives -1 and
      // moves to 3.
      return m < 0 ? m + size : m;
    }
    case address::kMirror: {
      // One period runs forwards then backwards: with size 4, index 5 gives 7 - 5 = 2, and -1
      // becomes 7, then 0.
      int64_t period = 2 * size;
      int64_t m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case address::kBorder:
      return -1;
    default:
      return i < 0 ? 0 : size - 1;
  }
}

namespace {

uint32_t fetch(const StageConfig& st, int64_t i, int64_t j) {
  const TextureView& tex = st.texture;
  int64_t x = address_texel(i, tex.width, st.sampler.address_u);
  int64_t y = address_texel(j, tex.height, st.sampler.address_v);
  // Either axis alone can select the border; -1 must never reach the address computation below.
  if (x < 0 || y < 0) return st.sampler.border_color;
  return read_texel(tex, tex.bits + y * static_cast<int64_t>(tex.pitch), static_cast<int>(x));
}

}  // namespace

uint32_t sample_texture(const StageConfig& st, uint32_t filter, int64_t s, int64_t t) {
  if (filter != filter::kLinear) return fetch(st, floor_div(s, 256), floor_div(t, 256));
  s -= 128;
  t -= 128;
  int64_t i = floor_div(s, 256), j = floor_div(t, 256);
  uint32_t fu = static_cast<uint32_t>(s - i * 256), fv = static_cast<uint32_t>(t - j * 256);
  uint32_t c00 = fetch(st, i, j), c10 = fetch(st, i + 1, j);
  uint32_t c01 = fetch(st, i, j + 1), c11 = fetch(st, i + 1, j + 1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t a = (c00 >> shift) & 0xFF, b = (c10 >> shift) & 0xFF;
    uint32_t c = (c01 >> shift) & 0xFF, d = (c11 >> shift) & 0xFF;
    uint32_t top = a * (256 - fu) + b * fu;
    uint32_t bottom = c * (256 - fu) + d * fu;
    // The four weights sum to 65536, so 32768 rounds to nearest and the sum fits 32 bits.
    uint32_t v = (top * (256 - fv) + bottom * fv + 32768) >> 16;
    out |= v << shift;
  }
  return out;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
