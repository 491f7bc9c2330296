#pragma once
// An orientation quaternion of four components {x, y, z, w}, w being the scalar part.
namespace quern::math {

template <class T>
struct Quaternion {
  Quaternion() : x(), y(), z(), w() {}
  Quaternion(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}

  T x;
  T y;
  T z;
  T w;
};

// All four components negated: the same rotation.
template <class T>
Quaternion<T> negate(const Quaternion<T>& q) {
  return Quaternion<T>(-q.x, -q.y, -q.z, -q.w);
}

// The vector part negated: the inverse rotation of a unit quaternion.
template <class T>
Quaternion<T> conjugate(const Quaternion<T>& q) {
  return Quaternion<T>(-q.x, -q.y, -q.z, q.w);
}

}  // namespace quern::math
