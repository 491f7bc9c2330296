/*
 * Composes 2D affine transforms. Each changing operation starts from an identity matrix, fills in
 * one step and multiplies it onto the left of the current value. Points pass through the top two
 * rows with an implied third coordinate of 1, while vectors use all nine cells.
 */
#include "framework/shell/matrix.h"

#include <cmath>

namespace Loom {

Matrix3::Matrix3() { LoadIdentity(); }

void Matrix3::LoadIdentity() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

Matrix3 Matrix3::Multiply(const Matrix3& other) const {
  // A separate result lets callers assign it back over one of the operands.
  Matrix3 product;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      product.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
  return product;
}

Point2f Matrix3::TransformPoint(float x, float y) const {
  return {m[0][0] * x + m[0][1] * y + m[0][2], m[1][0] * x + m[1][1] * y + m[1][2]};
}

Vector3f Matrix3::TransformVector(float x, float y, float z) const {
  return {m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
          m[2][0] * x + m[2][1] * y + m[2][2] * z};
}

void Matrix3::Translate(float x, float y) {
  Matrix3 step;
  step.m[0][2] = x;
  step.m[1][2] = y;
  *this = step.Multiply(*this);
}

void Matrix3::Rotate(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Matrix3 step;
  // These signs send (1, 0) to (c, -s), so a quarter turn gives about (0, -1).
  step.m[0][0] = c;
  step.m[0][1] = s;
  step.m[1][0] = -s;
  step.m[1][1] = c;
  *this = step.Multiply(*this);
}

void Matrix3::Scale(float sx, float sy) {
  Matrix3 step;
  // Earlier translation is scaled too: Translate(10, 0) then Scale(2, 1) leaves 20 in m[0][2].
  step.m[0][0] = sx;
  step.m[1][1] = sy;
  *this = step.Multiply(*this);
}

bool Matrix3::operator==(const Matrix3& other) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m[r][c] != other.m[r][c]) return false;
  return true;
}

}  // namespace Loom
