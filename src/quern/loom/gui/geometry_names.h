#pragma once
// The toolkit's integer point and size types, named where only references pass.
namespace quern::math {

template <class T>
struct Point2;
template <class T>
struct Dimensions2;

}  // namespace quern::math
