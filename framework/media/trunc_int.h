#pragma once
// Doubles to int toward zero, as the audio libraries' integer volumes take them. Out of int's
// range (or NaN) would not convert: such values stop at the range's ends (NaN at 0).
#include <climits>
#include <cmath>

namespace Loom {

inline int TruncToInt(double value) {
  if (!(value == value)) return 0;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::trunc(value));
}

}  // namespace Loom
