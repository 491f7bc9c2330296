#pragma once
// The per-pixel rule of the constant-alpha blend.
#include <cstdint>
#include <type_traits>

#include "imaging/ops/copy_pixel.h"
#include "q/g/pixel_types.h"

namespace quern::g {

// The split rule: each product rounded down on its own. k in 0..256.
constexpr unsigned split_mix(unsigned d, unsigned s, unsigned k) { return ((s * k) >> 8) + ((d * (256 - k)) >> 8); }

// The interpolation rule: d + floor((s - d) k / 256), rounding toward minus infinity.
constexpr unsigned interpolate_mix(unsigned d, unsigned s, unsigned k) {
  const int diff = static_cast<int>(s) - static_cast<int>(d);
  return static_cast<unsigned>(static_cast<int>(d) + ((diff * static_cast<int>(k)) >> 8));
}

// A palette source blends as the destination's own format (its entries are converted to it), so
// the pairs below cover palettes with S = D.
template <class D, class S>
struct PelAlphaK {
  // Two pairs blend at every k, 0 and 255 included; Rgb565 onto itself interpolates.
  static constexpr bool interpolates = std::is_same_v<D, Rgb565> && std::is_same_v<S, Rgb565>;
  static constexpr bool special_values = !interpolates && !(std::is_same_v<D, Rgbx8888> && std::is_same_v<S, Rgbx8888>);

  void operator()(std::uint8_t* at, const S& s, unsigned k) const {
    if constexpr (special_values) {
      if (k == 0) return;
      if (k == 255) {
        D d = load_pixel<D>(at);
        copy_pixel(d, s);
        store_pixel(at, d);
        return;
      }
    }
    D d = load_pixel<D>(at);
    const unsigned r = convert_channel<S::red_bits, D::red_bits>(s.red());
    const unsigned g = convert_channel<S::green_bits, D::green_bits>(s.green());
    const unsigned b = convert_channel<S::blue_bits, D::blue_bits>(s.blue());
    if constexpr (interpolates) {
      d.set_red(interpolate_mix(d.red(), r, k));
      d.set_green(interpolate_mix(d.green(), g, k));
      d.set_blue(interpolate_mix(d.blue(), b, k));
    } else {
      d.set_red(split_mix(d.red(), r, k));
      d.set_green(split_mix(d.green(), g, k));
      d.set_blue(split_mix(d.blue(), b, k));
    }
    store_pixel(at, d);
  }
};

}  // namespace quern::g
