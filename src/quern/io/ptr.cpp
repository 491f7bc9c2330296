/*
 * Counts uses and holders separately, calling dispose() when the last use goes and destroy() when
 * the last holder goes.
 */
#include "q/io/ptr.h"

namespace quern {

PtrRefs::~PtrRefs() = default;

int PtrRefs::release() {
  // Kept in a local because release_holder() may destroy this block, after which use can no longer
  // be read.
  const int left = --use;
  if (left <= 0) dispose();
  release_holder();
  return left;
}

void PtrRefs::release_holder() {
  if (--holders <= 0) destroy();
}

}  // namespace quern
