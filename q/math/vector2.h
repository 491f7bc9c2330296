#pragma once
// A 2D value of two components {x, y}.
namespace quern::math {

template <class T>
struct Vector2 {
  Vector2() : x(), y() {}
  Vector2(T x, T y) : x(x), y(y) {}

  T x;
  T y;
};

}  // namespace quern::math
