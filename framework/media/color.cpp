/*
 * Defines opaque white and the overlap of two rectangles, with one template serving both the
 * integer and the floating-point kind.
 */
#include "framework/media/color.h"

#include <algorithm>

namespace Loom {

const Color Color::White(255, 255, 255, 255);

namespace {

// W is wide enough that edges far out of range cannot overflow.
template <class R, class W>
R Intersect(const R& a, const R& b) {
  const W left = std::max<W>(a.mX, b.mX);
  const W right = std::min<W>(W(a.mX) + a.mWidth, W(b.mX) + b.mWidth);
  const W top = std::max<W>(a.mY, b.mY);
  const W bottom = std::min<W>(W(a.mY) + a.mHeight, W(b.mY) + b.mHeight);
  const W width = right - left;
  const W height = bottom - top;
  // Only a negative size means apart. Columns 0 to 9 against a rectangle starting at 10 give left
  // 10, right 10 and width 0, and the position is kept.
  if (width < 0 || height < 0) return R();
  return R(decltype(a.mX)(left), decltype(a.mY)(top), decltype(a.mWidth)(width), decltype(a.mHeight)(height));
}

}  // namespace

Rect Rect::Intersection(const Rect& other) const { return Intersect<Rect, long long>(*this, other); }

DoubleRect DoubleRect::Intersection(const DoubleRect& other) const {
  return Intersect<DoubleRect, double>(*this, other);
}

}  // namespace Loom
