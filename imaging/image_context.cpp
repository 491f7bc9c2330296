/*
 * Provides one process-wide factory for fill and assign operations; an operation made here must go
 * back through release, which deletes it.
 */
#include "q/g/image_context.h"

#include "q/g/op_assign.h"
#include "q/g/op_fill.h"

namespace quern::g {

ImageContext* ImageContext::instance() {
  static ImageContext context;
  return &context;
}

ImageContext::~ImageContext() = default;

UOpFillStd* ImageContext::new_fill(std::uint32_t colour) { return new UOpFillStd(colour); }

OpAssignStd* ImageContext::new_assign() { return new OpAssignStd(); }

void ImageContext::release(Op* op) { delete op; }

}  // namespace quern::g
