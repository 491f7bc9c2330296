/*
 * Checks that negate and conjugate flip the right signs of a quaternion, and that a conjugate
 * undoes a rotation.
 */
#include <gtest/gtest.h>

#include "q/math/quaternion.h"

using quern::math::Quaternion;

namespace {

// Exact comparison is enough because changing a sign never rounds, and a negated zero still equals
// zero.
void expect_components(const Quaternion<float>& q, float x, float y, float z, float w) {
  EXPECT_EQ(q.x, x);
  EXPECT_EQ(q.y, y);
  EXPECT_EQ(q.z, z);
  EXPECT_EQ(q.w, w);
}

}  // namespace

TEST(QuaternionTest, NegateFlipsAllFourConjugateOnlyTheVectorPart) {
  expect_components(quern::math::conjugate(Quaternion<float>(0, 0, 0, 1)), 0, 0, 0, 1);
  expect_components(quern::math::negate(Quaternion<float>(0, 0, 0, 1)), 0, 0, 0, -1);
  const Quaternion<float> q(0.5f, -0.25f, 2, -3);
  expect_components(quern::math::negate(q), -0.5f, 0.25f, -2, 3);
  expect_components(quern::math::conjugate(q), -0.5f, 0.25f, -2, -3);
  // The conjugate of a unit quaternion undoes its rotation: q * conj(q) has no vector part.
  const Quaternion<float> u(0, 0.6f, 0, 0.8f);
  const Quaternion<float> c = quern::math::conjugate(u);
  // Here 0.8 * 0.8 + 0.6 * 0.6 = 1, and below 0.8 * -0.6 + 0.6 * 0.8 = 0.
  EXPECT_FLOAT_EQ(u.w * c.w - u.x * c.x - u.y * c.y - u.z * c.z, 1.0f);
  EXPECT_FLOAT_EQ(u.w * c.y + u.y * c.w + u.z * c.x - u.x * c.z, 0.0f);
}
