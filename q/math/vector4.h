#pragma once
// A homogeneous 4D value {x, y, z, w}; the engine uses it with float and with int components.
namespace quern::math {

struct Matrix4;

template <class T>
struct Vector4 {
  Vector4() : x(), y(), z(), w() {}
  Vector4(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}
  // A point: w is 1.
  Vector4(T x, T y, T z) : x(x), y(y), z(z), w(1) {}

  static Vector4 from_xyz(T x, T y, T z) { return Vector4(x, y, z, T(1)); }

  // The row vector times m, w included (no division by w); defined for float components.
  Vector4& transform(const Matrix4& m);

  T x;
  T y;
  T z;
  T w;
};

}  // namespace quern::math
