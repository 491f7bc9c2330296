#pragma once
// A 2D position {x, y}.
namespace quern::math {

template <class T>
struct Point2 {
  Point2() : x(), y() {}
  Point2(T x, T y) : x(x), y(y) {}

  bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point2& o) const { return !(*this == o); }

  T x;
  T y;
};

}  // namespace quern::math
