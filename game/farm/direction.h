#pragma once
// The eight screen directions (y grows downward), by which bugs and the helper pick pictures.
#include <cstdint>

#include "q/math/point2.h"

namespace quern::fern_hollow {

enum Direction : int32_t {
  kDirectionLeft = 0,
  kDirectionRight = 1,
  kDirectionUp = 2,
  kDirectionDown = 3,
  kDirectionLeftUp = 4,
  kDirectionRightUp = 5,
  kDirectionLeftDown = 6,
  kDirectionRightDown = 7,
  kDirectionNone = 8,
};

// Exact comparison: any difference on an axis makes the direction diagonal.
int32_t direction_between(const math::Point2<int>& from, const math::Point2<int>& to);
// "left", "right", ... for 0..7; empty for anything else.
const char* direction_name(int32_t direction);

}  // namespace quern::fern_hollow
