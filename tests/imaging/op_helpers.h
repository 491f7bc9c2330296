/*
 * Two paths run through the helpers. Draw, blend and assign go through run_binary, which turns a
 * position and a source rectangle into an equal-sized target and calls blit; the line helpers go
 * through apply_unary, which stores the image and rectangle in the op and calls apply. Either way
 * an OpPtr holds the op, so it goes back to the ImageContext instance even when the operation
 * throws. Points, segments and rectangles are handed over by address and have to stay alive until
 * the operation is done.
 */
#pragma once
// Runs the factory's operations the way their callers do: made by the context, filled in, applied
// to the destination image and released.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "q/exception.h"
#include "q/g/image.h"
#include "q/g/image_context.h"
#include "q/g/op.h"
#include "q/g/op_alpha_k.h"
#include "q/g/op_assign.h"
#include "q/g/op_draw.h"
#include "q/g/op_fill.h"
#include "q/g/op_lines.h"

namespace imaging_test {

// Ops go back through release instead of delete. unique_ptr skips the deleter when the pointer is
// null.
struct Released {
  void operator()(quern::g::Op* op) const { quern::g::ImageContext::instance()->release(op); }
};
template <class T>
using OpPtr = std::unique_ptr<T, Released>;

// src_rect null: the whole source, landing at (x, y).
inline void run_binary(quern::g::BOp& op, quern::g::Image& dst, int x, int y, quern::g::Image& src,
                       const quern::g::Rect* src_rect = nullptr) {
  const quern::g::Rect s = src_rect ? *src_rect : src.rect();
  // The target takes its size from the source rectangle, so nothing is scaled: {1, 1, 5, 4} put at
  // (3, 2) gives {3, 2, 7, 5}.
  const quern::g::Rect target{x, y, x + s.width(), y + s.height()};
  dst.blit(&target, &src, &s, op);
}

inline void draw(quern::g::Image& dst, int x, int y, quern::g::Image& src, const quern::g::Rect* src_rect = nullptr) {
  OpPtr<quern::g::OpDrawStd> op(dst.context()->new_draw());
  run_binary(*op, dst, x, y, src, src_rect);
}

inline void blend(quern::g::Image& dst, int x, int y, quern::g::Image& src, std::int32_t k,
                  const quern::g::Rect* src_rect = nullptr) {
  OpPtr<quern::g::BOpAlphaK> op(dst.context()->new_alpha_blend(k));
  run_binary(*op, dst, x, y, src, src_rect);
}

inline void assign(quern::g::Image& dst, int x, int y, quern::g::Image& src, const quern::g::Rect* src_rect = nullptr) {
  OpPtr<quern::g::OpAssignStd> op(dst.context()->new_assign());
  run_binary(*op, dst, x, y, src, src_rect);
}

// rect null: the whole image.
inline void apply_unary(quern::g::Op* made, quern::g::Image& dst, const quern::g::Rect* rect) {
  // Takes ownership first, so that the op is released however this function is left.
  OpPtr<quern::g::Op> op(made);
  op->image = &dst;
  op->rect = rect;
  dst.apply(*op);
}

inline void hline(quern::g::Image& dst, std::uint32_t colour, int x, int y, int length,
                  std::uint32_t pattern = 0xFFFFFFFFu, const quern::g::Rect* rect = nullptr) {
  // A local is enough here, because the op is applied and released before start goes out of scope.
  const quern::g::Point start{x, y};
  apply_unary(dst.context()->new_hline(colour, &start, length, pattern), dst, rect);
}

inline void vline(quern::g::Image& dst, std::uint32_t colour, int x, int y, int length,
                  std::uint32_t pattern = 0xFFFFFFFFu, const quern::g::Rect* rect = nullptr) {
  const quern::g::Point start{x, y};
  apply_unary(dst.context()->new_vline(colour, &start, length, pattern), dst, rect);
}

inline void line(quern::g::Image& dst, std::uint32_t colour, float x0, float y0, float x1, float y1,
                 const quern::g::Rect* rect = nullptr) {
  const quern::g::Segment segment{x0, y0, x1, y1};
  apply_unary(dst.context()->new_line(colour, &segment, 0xFFFFFFFFu), dst, rect);
}

// True when fn throws quern::Exception with exactly "NOT IMPLEMENTED".
inline bool throws_not_implemented(const std::function<void()>& fn) {
  // A normal return or another message gives false. An exception of an unrelated type is not
  // caught and reaches the test.
  try {
    fn();
  } catch (const quern::Exception& e) {
    return std::strcmp(e.what(), "NOT IMPLEMENTED") == 0;
  }
  return false;
}

}  // namespace imaging_test
