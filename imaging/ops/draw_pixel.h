#pragma once
// The per-pixel rule of the draw: a source pixel with alpha laid over a destination pixel.
#include <cstdint>

#include "imaging/ops/copy_pixel.h"
#include "q/g/pixel_types.h"

namespace quern::g {

// The source's alpha on the 0..255 scale: a nibble times 17, one bit as 0 or 255.
template <class S>
constexpr unsigned draw_alpha(const S& s) {
  static_assert(S::alpha_bits > 0, "the draw weights only sources with alpha");
  return convert_alpha<S::alpha_bits, 8>(s.alpha());
}

// d and s at the destination's channel width, each product rounded down on its own.
constexpr unsigned draw_mix(unsigned d, unsigned s, unsigned a) { return ((d * (256 - a)) >> 8) + ((s * a) >> 8); }

// Alpha 0 writes nothing, 255 is the copy's conversion; in between red, green and blue mix at the
// destination's widths and its alpha and x bits stay.
template <class D, class S>
struct PelDrawStd {
  void operator()(std::uint8_t* at, const S& s) const {
    const unsigned a = draw_alpha(s);
    if (a == 0) return;
    D d = load_pixel<D>(at);
    if (a == 255) {
      copy_pixel(d, s);
    } else {
      d.set_red(draw_mix(d.red(), convert_channel<S::red_bits, D::red_bits>(s.red()), a));
      d.set_green(draw_mix(d.green(), convert_channel<S::green_bits, D::green_bits>(s.green()), a));
      d.set_blue(draw_mix(d.blue(), convert_channel<S::blue_bits, D::blue_bits>(s.blue()), a));
    }
    store_pixel(at, d);
  }
};

}  // namespace quern::g
