/*
 * Sorts the step between two points into one of eight directions by the signs of its x and y
 * differences, and names the result. From (10, 10) to (12, 9) is right and up, however small the
 * rise.
 */
#include "game/farm/direction.h"

namespace quern::fern_hollow {

int32_t direction_between(const math::Point2<int>& from, const math::Point2<int>& to) {
  if (from.x == to.x) {
    if (from.y < to.y) return kDirectionDown;
    if (to.y < from.y) return kDirectionUp;
    return kDirectionNone;
  }
  if (from.y == to.y) return from.x < to.x ? kDirectionRight : kDirectionLeft;
  if (from.x < to.x) return from.y < to.y ? kDirectionRightDown : kDirectionRightUp;
  return from.y < to.y ? kDirectionLeftDown : kDirectionLeftUp;
}

const char* direction_name(int32_t direction) {
  // The order follows the Direction values, which serve as the index.
  static const char* const kDirectionNames[] = {"left",    "right",    "up",        "down",
                                                "left_up", "right_up", "left_down", "right_down"};
  if (direction < 0 || direction > 7) return "";
  return kDirectionNames[direction];
}

}  // namespace quern::fern_hollow
