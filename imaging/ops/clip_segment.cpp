#include "q/g/clip_segment.h"

#include <cstdint>
#include <utility>

namespace quern::g {

namespace {

// The integer clipper computes in 64 bits so that no difference or product of 32-bit coordinates
// overflows; its quotients still truncate toward zero.
template <class T>
struct Pt {
  T x;
  T y;
};

// True when a and b lie strictly on the same side of zero.
bool same_side(std::int64_t a, std::int64_t b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }
bool same_side(float a, float b) { return a * b > 0; }

template <class T>
struct Clipper {
  T x0, y0, x1, y1;

  // Edge at row ey between columns ex0 and ex1.
  bool horizontal_edge(T ey, T ex0, T ex1, Pt<T>& hit) const {
    if (x0 == x1) {
      const bool between = (y0 <= ey && ey <= y1) || (y1 <= ey && ey <= y0);
      if (ex0 <= x0 && x0 <= ex1 && between) {
        hit = {x0, ey};
        return true;
      }
      return false;
    }
    if (same_side(ey - y1, ey - y0)) return false;
    const T slope = (y1 - y0) / (x1 - x0);
    if (slope == 0) return false;
    const T x = x0 + (ey - y0) / slope;
    if (ex0 <= x && x <= ex1) {
      hit = {x, ey};
      return true;
    }
    return false;
  }

  // Edge at column ex between rows ey0 and ey1.
  bool vertical_edge(T ex, T ey0, T ey1, Pt<T>& hit) const {
    if (x0 == x1 || same_side(ex - x0, ex - x1)) return false;
    const T y = y0 + ((y1 - y0) / (x1 - x0)) * (ex - x0);
    if (ey0 <= y && y <= ey1) {
      hit = {ex, y};
      return true;
    }
    return false;
  }
};

template <class T>
bool clip(T x0, T y0, T x1, T y1, T left, T top, T right, T bottom, Pt<T>& first, Pt<T>& last) {
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  auto inside = [&](T x, T y) { return left <= x && x < right && top <= y && y < bottom; };
  const Clipper<T> c{x0, y0, x1, y1};
  bool entered = false;
  if (inside(x0, y0)) {
    first = {x0, y0};
    if (inside(x1, y1)) {
      last = {x1, y1};
      return true;
    }
    entered = true;
  }
  bool left_rect = false;
  if (inside(x1, y1)) {
    last = {x1, y1};
    left_rect = true;
  }
  const T last_column = right - 1;
  const T last_row = bottom - 1;
  Pt<T> hit{};
  T exit_row;
  if (y0 < y1) {
    if (c.horizontal_edge(top, left, last_column, hit)) first = hit, entered = true;
    if (c.vertical_edge(left, top, last_row, hit)) first = hit, entered = true;
    exit_row = last_row;
  } else {
    if (c.horizontal_edge(last_row, left, last_column, hit)) first = hit, entered = true;
    if (c.vertical_edge(left, top, last_row, hit)) first = hit, entered = true;
    exit_row = top;
  }
  if (c.horizontal_edge(exit_row, left, last_column, hit)) last = hit, left_rect = true;
  if (c.vertical_edge(last_column, top, last_row, hit)) last = hit, left_rect = true;
  return entered && left_rect;
}

}  // namespace

// An empty rectangle shows nothing, although its edges, taken as lines, could still be crossed.
bool clip_segment(const IntSegment& segment, const Rect& rect, IntSegment& out) {
  if (!rect.has_area()) return false;
  using T = std::int64_t;
  Pt<T> first{}, last{};
  if (!clip<T>(segment.x0, segment.y0, segment.x1, segment.y1, rect.left, rect.top, rect.right, rect.bottom, first,
               last))
    return false;
  // Every visible point lies inside the rectangle, so it fits 32 bits again.
  out = IntSegment{static_cast<std::int32_t>(first.x), static_cast<std::int32_t>(first.y),
                   static_cast<std::int32_t>(last.x), static_cast<std::int32_t>(last.y)};
  return true;
}

bool clip_segment(const Segment& segment, const Rect& rect, Segment& out) {
  if (!rect.has_area()) return false;
  Pt<float> first{}, last{};
  if (!clip<float>(segment.x0, segment.y0, segment.x1, segment.y1, static_cast<float>(rect.left),
                   static_cast<float>(rect.top), static_cast<float>(rect.right), static_cast<float>(rect.bottom), first,
                   last))
    return false;
  out = Segment{first.x, first.y, last.x, last.y};
  return true;
}

}  // namespace quern::g
