#pragma once
// Rectangles of the imaging code: right and bottom are exclusive.

namespace quern::g {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  // A width or height of 0 or less holds no pixel.
  constexpr bool has_area() const { return width() > 0 && height() > 0; }

  // The part inside clip; an empty intersection keeps right >= left and bottom >= top.
  constexpr Rect clipped_to(const Rect& clip) const {
    Rect c{left > clip.left ? left : clip.left, top > clip.top ? top : clip.top,
           right < clip.right ? right : clip.right, bottom < clip.bottom ? bottom : clip.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
  }

  friend constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
};

}  // namespace quern::g
