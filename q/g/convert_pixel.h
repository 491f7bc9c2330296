#pragma once
// One stored pixel of a colour type read and returned as a packed value of any format code.
#include <cstdint>

#include "q/g/pixel_types.h"

namespace quern::g {

// The result's x bits are 0, except that a 16-bit format asked for its own code returns the
// stored word unchanged. Codes outside 1-8 give 0.
template <class Src>
std::uint32_t convert_pixel(const void* src, int dst_code) {
  const Src s = load_pixel<Src>(src);
  if (dst_code == Src::code) {
    if constexpr (sizeof(Src) == 2)
      return s.packed();
    else
      return s.packed() & Src::key_mask;
  }
  std::uint32_t out = 0;
  dispatch_colour_format(dst_code, [&](auto dst) {
    pixel_assign(dst, s);
    out = dst.packed();
  });
  return out;
}

// The same for a source known only by its code; 0 when that code is not a colour format.
inline std::uint32_t convert_pixel_of(int src_code, const void* src, int dst_code) {
  std::uint32_t out = 0;
  dispatch_colour_format(src_code, [&](auto s) { out = convert_pixel<decltype(s)>(src, dst_code); });
  return out;
}

}  // namespace quern::g
