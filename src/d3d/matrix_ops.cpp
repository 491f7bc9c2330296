// Composing operations of the 4x4 matrix, point transforms and rotations from an axis, in
// plain single precision.
#include <cmath>

#include "q/math/matrix3.h"
#include "q/math/matrix4.h"

namespace quern::math {

// The product is finished in r before out is written, so out may be a or b.
Matrix4& multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.e[i][k] * b.e[k][j];
      r[i][j] = sum;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.e[i][j] = r[i][j];
  return out;
}

// Equals multiplying by a translation matrix on the right, so with row vectors the move comes
// after what the matrix already does. When column 3 is (0, 0, 0, 1), only row 3 changes.
Matrix4& Matrix4::translate(float x, float y, float z) {
  for (int i = 0; i < 4; ++i) {
    e[i][0] += x * e[i][3];
    e[i][1] += y * e[i][3];
    e[i][2] += z * e[i][3];
  }
  return *this;
}

// Scales whole columns, the translation in row 3 included: moving by x = 2 and then scaling x by 3
// leaves e[3][0] at 6.
Matrix4& Matrix4::scale(const Vector4<float>& v) {
  for (int i = 0; i < 4; ++i) {
    e[i][0] *= v.x;
    e[i][1] *= v.y;
    e[i][2] *= v.z;
    e[i][3] *= v.w;
  }
  return *this;
}

Matrix4& Matrix4::scale(const Vector4<int>& v) {
  return scale(Vector4<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
                              static_cast<float>(v.w)));
}

// Column 3 stays as it was, while row 3 is turned with the others, so an earlier translation is
// rotated about the origin.
Matrix4& Matrix4::rotate(const Matrix3& r) {
  for (int i = 0; i < 4; ++i) {
    // Each new element needs all three old ones of its row, so none can be overwritten early.
    float row[3];
    for (int j = 0; j < 3; ++j) row[j] = e[i][0] * r.e[0][j] + e[i][1] * r.e[1][j] + e[i][2] * r.e[2][j];
    for (int j = 0; j < 3; ++j) e[i][j] = row[j];
  }
  return *this;
}

// The comparison is exact: a product that is off by rounding does not count as identity, nor does
// one holding a NaN.
bool Matrix4::is_identity() const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (e[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// Treats p as a row vector with w = 1. Column 3 is ignored and nothing is divided by w, so a
// projection needs the Vector4 transform instead. The locals let out be p itself, which the
// one-argument form relies on.
void Matrix4::transform_point(const Vector3<float>& p, Vector3<float>& out) const {
  const float x = p.x * e[0][0] + p.y * e[1][0] + p.z * e[2][0] + e[3][0];
  const float y = p.x * e[0][1] + p.y * e[1][1] + p.z * e[2][1] + e[3][1];
  const float z = p.x * e[0][2] + p.y * e[1][2] + p.z * e[2][2] + e[3][2];
  out = Vector3<float>(x, y, z);
}

void Matrix4::transform_point(Vector3<float>& point) const { transform_point(point, point); }

template <>
Vector4<float>& Vector4<float>::transform(const Matrix4& m) {
  // The four sums must all see the old components, so they are stored only afterwards.
  const float tx = x * m.e[0][0] + y * m.e[1][0] + z * m.e[2][0] + w * m.e[3][0];
  const float ty = x * m.e[0][1] + y * m.e[1][1] + z * m.e[2][1] + w * m.e[3][1];
  const float tz = x * m.e[0][2] + y * m.e[1][2] + z * m.e[2][2] + w * m.e[3][2];
  const float tw = x * m.e[0][3] + y * m.e[1][3] + z * m.e[2][3] + w * m.e[3][3];
  x = tx;
  y = ty;
  z = tz;
  w = tw;
  return *this;
}

Matrix3::Matrix3() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i][j] = i == j ? 1.0f : 0.0f;
}

// The angle is in radians and the axis may have any length but zero. The signs suit row vectors: a
// quarter turn about (0, 0, 1) sets e[0][1] to 1 and takes (1, 0, 0) to (0, 1, 0).
Matrix3::Matrix3(const Vector3<float>& axis, float angle) : Matrix3() {
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // Without a direction the identity from the delegated constructor stays, which also makes a zero
  // axis_angle vector mean no rotation.
  if (length == 0.0f) return;
  const float a = axis.x / length;
  const float b = axis.y / length;
  const float c = axis.z / length;
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  const float t = 1.0f - cs;
  e[0][0] = cs + a * a * t;
  e[0][1] = a * b * t + c * sn;
  e[0][2] = a * c * t - b * sn;
  e[1][0] = a * b * t - c * sn;
  e[1][1] = cs + b * b * t;
  e[1][2] = b * c * t + a * sn;
  e[2][0] = a * c * t + b * sn;
  e[2][1] = b * c * t - a * sn;
  e[2][2] = cs + c * c * t;
}

namespace {

float length_of(const Vector3<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// The axis is the vector itself: the constructor above divides it by this same length.
Matrix3::Matrix3(const Vector3<float>& axis_angle) : Matrix3(axis_angle, length_of(axis_angle)) {}

}  // namespace quern::math
