/*
 * Hands out the operations that fill, draw lines, copy, draw and blend, each newly allocated and
 * owned by the caller until it goes back through release. One shared context serves the whole
 * program.
 */
#include "q/g/image_context.h"

#include <stdexcept>

#include "q/g/op_alpha_k.h"
#include "q/g/op_assign.h"
#include "q/g/op_draw.h"
#include "q/g/op_fill.h"

namespace quern::g {

ImageContext* ImageContext::instance() {
  // Built on the first call; the language makes concurrent first calls wait for that one
  // construction.
  static ImageContext context;
  return &context;
}

ImageContext::~ImageContext() = default;

void ImageContext::hook_1(void*, void*) {}

UOpFillStd* ImageContext::new_fill(std::uint32_t colour) { return new UOpFillStd(colour); }

UOpHLineStd* ImageContext::new_hline(std::uint32_t colour, const Point* start, std::int32_t length,
                                     std::uint32_t pattern) {
  // Checked before the dereference below, so a null start raises an exception and nothing is
  // allocated.
  if (!start) throw std::invalid_argument("horizontal line without a start point");
  return new UOpHLineStd(colour, *start, length, pattern);
}

UOpVLineStd* ImageContext::new_vline(std::uint32_t colour, const Point* start, std::int32_t length,
                                     std::uint32_t pattern) {
  if (!start) throw std::invalid_argument("vertical line without a start point");
  return new UOpVLineStd(colour, *start, length, pattern);
}

UOpLineStd* ImageContext::new_line(std::uint32_t colour, const Segment* segment, std::uint32_t pattern) {
  if (!segment) throw std::invalid_argument("line without a segment");
  return new UOpLineStd(colour, *segment, pattern);
}

OpAssignStd* ImageContext::new_assign() { return new OpAssignStd(); }

OpDrawStd* ImageContext::new_draw() { return new OpDrawStd(); }

BOpAlphaK* ImageContext::new_alpha_blend(std::int32_t k) { return new BOpAlphaK(k); }

// Pairs with the plain new of the methods above; null is accepted and does nothing.
void ImageContext::release(Op* op) { delete op; }

}  // namespace quern::g
