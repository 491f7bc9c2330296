#pragma once
// Operation objects: visitors over pixel formats. An image's apply calls the visit of its own
// format; a concrete operation builds an implementation for that format and dispatches it again
// (on the source image for binary operations), so every format pair gets its own loop.
#include <cstdint>

#include "q/g/rect.h"

namespace quern::g {

class Image;

struct Op {
  Op() = default;
  Op(const Op&) = default;
  Op& operator=(const Op&) = default;
  virtual ~Op();

  // The base visits do nothing.
  virtual void visit_indexed();
  virtual void visit_format12();
  virtual void visit_format9();
  virtual void visit_format10();
  virtual void visit_format11();
  virtual void visit_rgbx4444();
  virtual void visit_rgba4444();
  virtual void visit_rgbx5551();
  virtual void visit_rgba5551();
  virtual void visit_rgb565();
  virtual void visit_rgb888();
  virtual void visit_rgba8888();
  virtual void visit_rgbx8888();

  // Target rectangle: null for the whole image; inside a visit it is set and already clipped.
  const Rect* rect = nullptr;
  Image* image = nullptr;
};

// Unary operation: one colour, a packed pixel of the target's format.
struct UOp : Op {
  std::uint32_t colour = 0;
};

// Binary operation: a source image and the rectangle of it to use.
struct BOp : Op {
  Image* src = nullptr;
  const Rect* src_rect = nullptr;
};

}  // namespace quern::g
