/*
 * Keeps the throw out of line, so callers need only a declaration.
 */
#include "imaging/ops/not_implemented.h"

#include "q/exception.h"

namespace quern::g {

void not_implemented() { quern::throw_exception("NOT IMPLEMENTED"); }

}  // namespace quern::g
