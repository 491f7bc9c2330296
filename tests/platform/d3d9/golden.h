#pragma once
// Pictures compared with PNG goldens. FH_UPDATE_GOLDENS=1 rewrites the goldens from what was
// drawn (review the PNGs by eye before committing them). A mismatch writes "<name>.actual.png"
// and "<name>.diff.png" to the test's temp dir.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/d3d9.h"

namespace d3d9_golden {

// The golden is `dir`/`name`.png. `alpha`: the picture's alpha is part of the comparison
// (targets with alpha).
::testing::AssertionResult matches_golden(const std::string& dir, const std::string& name,
                                          const platform::testing::d3d::Pixels& actual, bool alpha);

}  // namespace d3d9_golden
