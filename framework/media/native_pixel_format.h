#pragma once
// The screen's pixel layout as the Direct3D interface reports it: where red, green and blue sit
// in a native pixel value and how many bits each keeps.
#include <cstdint>

namespace Loom {

struct NativePixelFormat {
  uint32_t mRedMask = 0;
  uint32_t mGreenMask = 0;
  uint32_t mBlueMask = 0;
  int mRedBits = 0;
  int mGreenBits = 0;
  int mBlueBits = 0;
  int mRedShift = 0;
  int mGreenShift = 0;
  int mBlueShift = 0;

  // The pixel's colour premultiplied by (alpha + 1) / 256 and packed into this layout, with the
  // pixel's own alpha kept in the top byte.
  uint32_t ToNative(uint32_t argb) const {
    const uint32_t k = (argb >> 24) + 1;
    const uint32_t red = ((((argb & 0xFF0000u) * k) >> 8) >> ((24 - mRedBits) & 31)) << (mRedShift & 31);
    const uint32_t green = ((((argb & 0xFF00u) * k) >> 8) >> ((16 - mGreenBits) & 31)) << (mGreenShift & 31);
    const uint32_t blue = ((((argb & 0xFFu) * k) >> 8) >> ((8 - mBlueBits) & 31)) << (mBlueShift & 31);
    return (red & mRedMask) | (green & mGreenMask) | (blue & mBlueMask) | (argb & 0xFF000000u);
  }
};

}  // namespace Loom
