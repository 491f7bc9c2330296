#pragma once
// The second dispatch of an operation: Impl, the operation's implementation for the format the
// first dispatch found, is built from the operation and visits an image again.
#include <stdexcept>

#include "q/g/image.h"

namespace quern::g {

// Unary operations: the target again, to select the store size.
template <class Impl, class Op>
void again_on_target(const Op& op) {
  Impl impl(op);
  op.image->visit(impl);
}

// Binary operations: the source, to select the pair. missing is the message when there is none.
template <class Impl, class Op>
void again_on_source(const Op& op, const char* missing) {
  if (!op.src) throw std::invalid_argument(missing);
  Impl impl(op);
  op.src->visit(impl);
}

}  // namespace quern::g
