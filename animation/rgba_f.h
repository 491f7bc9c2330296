#pragma once
// A colour of four floats, as materials, fog and their controllers keep it.
#include "framework/media/color.h"
#include "framework/media/trunc_int.h"

namespace quern::loom::a3d {

struct RgbaF {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;
};

// Each of red, green and blue times 255 plus 0.5, truncated; always opaque.
inline Loom::Color to_color(const RgbaF& c) {
  const auto channel = [](float value) {
    const float scaled = value * 255.0f + 0.5f;
    return Loom::TruncToInt(scaled);
  };
  return Loom::Color(channel(c.red), channel(c.green), channel(c.blue), 255);
}

}  // namespace quern::loom::a3d
