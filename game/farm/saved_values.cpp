/*
 * Each check returns its argument unchanged when it passes and otherwise throws OutOfRange with
 * the caller's description, so a reader can wrap a value on its way into a field.
 */
#include "game/farm/saved_values.h"

#include <cmath>

namespace quern::fern_hollow::saved {

float coordinate(float value, const char* what) {
  if (!std::isfinite(value)) throw OutOfRange(what);
  return in_range(value, kFieldReachMin, kFieldReachMax, what);
}

// Both bounds are whole, so the casts lose nothing: 4096 passes and 4097 throws.
int32_t coordinate(int32_t value, const char* what) {
  return in_range(value, static_cast<int32_t>(kFieldReachMin), static_cast<int32_t>(kFieldReachMax), what);
}

int32_t amount(int32_t value, const char* what) { return in_range(value, -kAmountLimit, kAmountLimit, what); }

int32_t extent(int32_t value, const char* what) {
  return in_range(value, 0, static_cast<int32_t>(kFieldReachMax), what);
}

float time(float value, const char* what) {
  if (!std::isfinite(value)) throw OutOfRange(what);
  return in_range(value, -kTimeLimit, kTimeLimit, what);
}

float finite(float value, const char* what) {
  if (!std::isfinite(value)) throw OutOfRange(what);
  return value;
}

}  // namespace quern::fern_hollow::saved
