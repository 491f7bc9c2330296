// The frame every renderer of the Direct3D frame benchmarks draws.
#include <cmath>
#include <random>

#include "d3d9_frame_scene.h"

namespace d3d9_frame {

FrameScene make_frame_scene() {
  FrameScene s;
  s.background.resize(static_cast<size_t>(kWidth) * kHeight);
  // Red rises with x, from 40 to 189 at x = 799 (40 + 149), green rises with y, and blue
  // alternates in 32-pixel squares.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      s.background[static_cast<size_t>(y) * kWidth + x] =
          0xFF000000u | uint32_t(40 + x * 150 / kWidth) << 16 | uint32_t(70 + y * 120 / kHeight) << 8 |
          uint32_t(((x / 32 + y / 32) & 1) ? 110 : 80);
  // Four round sprites, clear corners, soft edges, opaque middles.
  for (int k = 0; k < 4; ++k) {
    std::vector<uint32_t> t(kSpriteSize * kSpriteSize);
    const float c = (kSpriteSize - 1) / 2.0f;
    for (int y = 0; y < kSpriteSize; ++y)
      for (int x = 0; x < kSpriteSize; ++x) {
        // Distance from the centre in units of the 63.5-pixel radius. Alpha is full below 0.6 and
        // fades to 0 at 1; at 0.8 it is about half.
        const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
        const uint32_t a = d >= 1 ? 0u : (d < 0.6f ? 255u : uint32_t(255 * (1 - d) / 0.4f));
        t[y * kSpriteSize + x] = a << 24 | uint32_t((x * 2 + k * 60) & 0xFF) << 16 | uint32_t((y * 2) & 0xFF) << 8 |
                                 uint32_t(200 - k * 40);
      }
    s.sprites.push_back(std::move(t));
  }
  // A fixed seed gives the same placement in every process.
  std::mt19937 rng(2024);
  for (int i = 0; i < kSprites; ++i) {
    Placed p;
    // The + 1 makes the last position reachable: 0 to 672, and 672 + 128 = 800 still fits.
    p.x = int(rng() % (kWidth - kSpriteSize + 1));
    p.y = int(rng() % (kHeight - kSpriteSize + 1));
    p.texture = i % 4;
    p.tint = i % 5 == 0 ? 0xC0FFE0A0u : 0xFFFFFFFFu;
    s.placed.push_back(p);
  }
  return s;
}

}  // namespace d3d9_frame
