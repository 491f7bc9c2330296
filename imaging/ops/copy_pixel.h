#pragma once
// The copy's conversion of one pixel, which the draw and the blend reuse for their opaque cases.
#include <cstdint>
#include <type_traits>

#include "q/g/pixel_types.h"

namespace quern::g {

// The 32-bit pairs with the same byte meaning copy the whole value, x or alpha byte included.
template <class D, class S>
inline constexpr bool copies_whole_bytes =
    std::is_same_v<D, S> || (std::is_same_v<D, Rgbx8888> && std::is_same_v<S, Rgba8888>);

// The formats whose x bits a conversion leaves as they were; every other format is written whole.
template <class D>
inline constexpr bool keeps_bits_on_copy =
    std::is_same_v<D, Rgbx8888> || std::is_same_v<D, Rgbx5551> || std::is_same_v<D, Rgbx4444>;

// Every other pair converts field by field; the destination's x bits keep their value.
template <class D, class S>
void copy_pixel(D& d, const S& s) {
  if constexpr (std::is_same_v<D, S>)
    d = s;
  else if constexpr (copies_whole_bytes<D, S>)
    d = D::from_packed(s.packed());
  else if constexpr (std::is_same_v<D, Rgba8888> && std::is_same_v<S, Rgbx8888>)
    d = Rgba8888::from_packed(s.packed() | 0xFF000000u);
  else
    pixel_assign(d, s);
}

// The copy of s onto the stored destination pixel at `at`.
template <class D, class S>
void copy_pixel_to(std::uint8_t* at, const S& s) {
  // Only x bits survive a copy; a format without them needs no read of the old pixel.
  D p = keeps_bits_on_copy<D> ? load_pixel<D>(at) : D{};
  copy_pixel(p, s);
  store_pixel(at, p);
}

}  // namespace quern::g
