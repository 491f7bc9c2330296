/*
 * Carries two extents of one component type and compares them exactly, without a tolerance.
 */
#pragma once
// A 2D size {width, height}.
namespace quern::math {

template <class T>
struct Dimensions2 {
  // Value-initialization starts arithmetic components at 0 instead of leaving them indeterminate.
  Dimensions2() : width(), height() {}
  Dimensions2(T width, T height) : width(width), height(height) {}

  bool operator==(const Dimensions2& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Dimensions2& o) const { return !(*this == o); }

  T width;
  T height;
};

}  // namespace quern::math
