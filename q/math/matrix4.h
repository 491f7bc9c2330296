#pragma once
// A 4x4 float matrix stored row by row, used with row vectors: a point is p * M and the
// translation lies in the fourth row. Every composing operation multiplies on the right, so
// operations act on points in the order they were applied.
#include "q/math/vector3.h"
#include "q/math/vector4.h"

namespace quern::math {

struct Matrix3;

struct Matrix4 {
  // The identity.
  Matrix4();

  float& operator()(int row, int column) { return e[row][column]; }
  float operator()(int row, int column) const { return e[row][column]; }

  // this = this * other; every product is formed from the old values, so m *= m squares m.
  Matrix4& operator*=(const Matrix4& other);

  // this = this * T, T the translation by (x, y, z).
  Matrix4& translate(float x, float y, float z);
  // this = this * diag(v.x, v.y, v.z, v.w): each column times its component.
  Matrix4& scale(const Vector4<float>& v);
  Matrix4& scale(const Vector4<int>& v);
  // this = this * r, r in the upper-left 3x3; the fourth column stays.
  Matrix4& rotate(const Matrix3& r);

  // Exactly the identity, every float compared bit for bit in value.
  bool is_identity() const;

  // p * M for the point (x, y, z, 1), without the division by w.
  void transform_point(Vector3<float>& point) const;
  void transform_point(const Vector3<float>& point, Vector3<float>& out) const;

  float e[4][4];
};

template <>
Vector4<float>& Vector4<float>::transform(const Matrix4& m);

// out = a * b and returns out; out may be a or b.
Matrix4& multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);

// Writes the inverse of `in` into `out` and returns `out`. No singularity test: a singular
// matrix gives very large or non-finite values.
Matrix4& inverse(Matrix4& out, const Matrix4& in);

}  // namespace quern::math
