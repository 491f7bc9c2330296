#pragma once
// A fraction kept in lowest terms, for comparing window shapes with 4:3.

class ReducedRatio {
 public:
  ReducedRatio() = default;

  // Both values divided by their greatest common divisor; 0:0 has none and leaves the ratio
  // unchanged.
  void Set(int numerator, int denominator);

  int mNumerator = 1;
  int mDenominator = 1;
};
