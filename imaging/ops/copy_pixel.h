#pragma once
// The copy's conversion of one pixel, which the draw and the blend reuse for their opaque cases.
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

}  // namespace quern::g
