#pragma once
// A 3D value of three components {x, y, z}.
namespace quern::math {

template <class T>
struct Vector3 {
  Vector3() : x(), y(), z() {}
  Vector3(T x, T y, T z) : x(x), y(y), z(z) {}

  T x;
  T y;
  T z;
};

// Divides by the length in place; a zero vector gives values that are not finite.
Vector3<float>& normalize(Vector3<float>& v);
// A unit vector at right angles to `in` (the zero vector for a zero input).
Vector3<float>& perpendicular(Vector3<float>& out, const Vector3<float>& in);
float dot(const Vector3<float>& a, const Vector3<float>& b);
Vector3<float> cross(const Vector3<float>& a, const Vector3<float>& b);

}  // namespace quern::math
