#pragma once
// A colour of four floats, as materials and their controllers keep it.
namespace quern::loom::a3d {

struct RgbaF {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;
};

}  // namespace quern::loom::a3d
