#pragma once
// The raw colour of a line written into one pixel of Size bytes, little-endian.
#include <cstdint>
#include <cstring>

namespace quern::g {

template <int Size>
inline void store_colour(std::uint8_t* at, std::uint32_t colour) {
  if constexpr (Size == 4) {
    std::memcpy(at, &colour, 4);
  } else {
    const std::uint16_t low = static_cast<std::uint16_t>(colour);
    std::memcpy(at, &low, 2);
    if constexpr (Size == 3) at[2] = static_cast<std::uint8_t>(colour >> 16);
  }
}

}  // namespace quern::g
