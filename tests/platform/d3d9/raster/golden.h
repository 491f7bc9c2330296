#pragma once
// Pictures compared with the PNG goldens in golden/. FH_UPDATE_GOLDENS=1 rewrites the goldens
// from what the rasterizer draws (review the PNGs by eye before committing them). A mismatch
// writes "<name>.actual.png" and "<name>.diff.png" to the test's temp dir.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/d3d9.h"

namespace raster_test {

// `alpha`: the picture's alpha is part of the comparison (targets with alpha).
::testing::AssertionResult matches_golden(const std::string& name,
                                          const platform::testing::d3d::Pixels& actual, bool alpha);

}  // namespace raster_test
