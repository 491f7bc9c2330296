#pragma once
// A 3x3 float rotation stored row by row, for row vectors like Matrix4.
#include "q/math/vector3.h"

namespace quern::math {

struct Matrix3 {
  // The identity.
  Matrix3();
  // The rotation by `angle` radians about `axis`; a zero axis gives the identity.
  Matrix3(const Vector3<float>& axis, float angle);
  // The rotation about the direction of `axis_angle` by its length in radians; the zero
  // vector gives the identity.
  explicit Matrix3(const Vector3<float>& axis_angle);

  float& operator()(int row, int column) { return e[row][column]; }
  float operator()(int row, int column) const { return e[row][column]; }

  float e[3][3];
};

}  // namespace quern::math
