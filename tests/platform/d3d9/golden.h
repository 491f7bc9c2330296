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
// The same, a pixel counting as equal while no channel differs by more than `tolerance`: for
// pictures made by an outside renderer whose anti-aliasing may move by a step between versions.
::testing::AssertionResult matches_golden(const std::string& dir, const std::string& name,
                                          const platform::testing::d3d::Pixels& actual, bool alpha, int tolerance);

}  // namespace d3d9_golden
