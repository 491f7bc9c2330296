/*
 * Divides a fraction by its Euclidean greatest common divisor: 1024 and 768 share 256, giving 4:3.
 */
#include "framework/media/reduced_ratio.h"

void ReducedRatio::Set(int numerator, int denominator) {
  int g = numerator;
  int c = denominator;
  while (c != 0) {
    int r = g % c;
    g = c;
    c = r;
  }
  if (g == 0) return;
  mNumerator = numerator / g;
  mDenominator = denominator / g;
}
