#pragma once
// A vertex of the textured triangle drawing: nine 32-bit members, three vertices to a triangle.
#include <cstdint>

namespace Loom {

struct TriVertex {
  float x = 0;
  float y = 0;
  float z = 0;    // not read by the software blits
  float rhw = 1;  // not read by the software blits
  float u = 0;    // fractions of the texture's width and height
  float v = 0;
  float u2 = 0;  // not read by the software blits
  float v2 = 0;
  uint32_t color = 0xFFFFFFFF;  // packed ARGB
};

}  // namespace Loom
