#pragma once
// The integer pixel arithmetic the software drawing of memory images shares. Pixels are 32-bit
// ARGB; red and blue travel together in one lane (0x00FF00FF), green alone (0x0000FF00). Weights
// are out of 256 and at most 256, so neither lane overflows 32 bits or spills into the other.
#include <algorithm>
#include <cstdint>

namespace Loom {

constexpr uint32_t kRedBlueLane = 0x00FF00FFu;
constexpr uint32_t kGreenLane = 0x0000FF00u;

// Each product truncated on its own: red comes out as one truncated sum (the low bits of the two
// red terms meet above blue), blue as the sum of two truncated terms, green as one truncated sum.
inline uint32_t LerpLanes(uint32_t d, uint32_t s, uint32_t ws, uint32_t wd) {
  const uint32_t rb = (((d & kRedBlueLane) * wd >> 8) + ((s & kRedBlueLane) * ws >> 8)) & kRedBlueLane;
  const uint32_t g = (((d & kGreenLane) * wd >> 8) + ((s & kGreenLane) * ws >> 8)) & kGreenLane;
  return rb | g;
}

// The alpha a destination of alpha da reaches when a source of alpha a is laid over it, and the
// source's weight out of 256 (the destination's is 256 minus it). Undefined for newA 0.
inline uint32_t CompositeAlpha(uint32_t da, uint32_t a) { return da + ((255 - da) * a) / 255; }
inline uint32_t SourceWeight(uint32_t a, uint32_t newA) { return (a * 255) / newA; }

// colour over d at effective alpha a (0 to 255): every channel exactly (c sw + d dw) >> 8, the
// alpha newA; both alphas 0 give 0. colour's own alpha byte is ignored.
inline uint32_t CompositeOver(uint32_t d, uint32_t colour, uint32_t a) {
  const uint32_t newA = CompositeAlpha(d >> 24, a);
  if (newA == 0) return 0;
  const uint32_t sw = SourceWeight(a, newA);
  const uint32_t dw = 256 - sw;
  const uint32_t rb = (((colour & kRedBlueLane) * sw + (d & kRedBlueLane) * dw) >> 8) & kRedBlueLane;
  const uint32_t g = (((colour & kGreenLane) * sw + (d & kGreenLane) * dw) >> 8) & kGreenLane;
  return newA << 24 | rb | g;
}

// A colour channel that indexes the add-clamp table together with a pixel channel: kept inside it.
inline uint32_t TableChannel(int c) { return uint32_t(std::clamp(c, 0, 255)); }

}  // namespace Loom
