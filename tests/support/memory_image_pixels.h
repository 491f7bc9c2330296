#pragma once
// A memory image's pixels in the form the PNG golden comparison takes (tests/platform/d3d9/golden.h).
#include <cstddef>
#include <cstdint>

#include "framework/media/memory_image.h"
#include "platform/testing/d3d9.h"

namespace test_support {

inline platform::testing::d3d::Pixels pixels_of(Loom::MemoryImage& image) {
  platform::testing::d3d::Pixels pixels;
  pixels.width = image.GetWidth();
  pixels.height = image.GetHeight();
  const uint32_t* bits = image.GetBits();
  pixels.argb.assign(bits, bits + static_cast<size_t>(pixels.width) * pixels.height);
  return pixels;
}

}  // namespace test_support
