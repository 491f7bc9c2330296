#pragma once
// Doubles to integers toward zero. Values out of the type's range (or NaN) would not convert:
// they stop at the range's ends (NaN at 0).
#include <climits>
#include <cmath>
#include <cstdint>

namespace Loom {

inline int TruncToInt(double value) {
  if (!(value == value)) return 0;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::trunc(value));
}

inline int64_t TruncToInt64(double value) {
  if (!(value == value)) return 0;
  // 2^63 is exact as a double; the largest int64 is not.
  if (value < -9223372036854775808.0) return INT64_MIN;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  return static_cast<int64_t>(value);
}

}  // namespace Loom
