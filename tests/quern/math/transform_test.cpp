#include <gtest/gtest.h>

#include "q/math/node_transform.h"
#include "q/math/quaternion.h"

using quern::math::Quaternion;

namespace {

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
  EXPECT_FLOAT_EQ(u.w * c.w - u.x * c.x - u.y * c.y - u.z * c.z, 1.0f);
  EXPECT_FLOAT_EQ(u.w * c.y + u.y * c.w + u.z * c.x - u.x * c.z, 0.0f);
}

TEST(NodeTransformTest, SettersCopyComponentsAndAccessorsReachTheFieldsInPlace) {
  quern::math::NodeTransform node;
  node.set_translation({1, 2, 3});
  node.set_rotation({0.1f, 0.2f, 0.3f, 0.4f});
  node.set_scale({4, 5, 6});
  EXPECT_EQ(node.translation().z, 3);
  expect_components(node.rotation(), 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(node.scale()->y, 5);

  // The quad builder sets the scale through the address it gets.
  node.scale()->x = 8;
  EXPECT_EQ(node.scale()->x, 8);
  EXPECT_EQ(node.scale(), node.scale());
  (*node.base_transform())(3, 0) = 7;
  EXPECT_EQ((*node.base_transform())(3, 0), 7);
  EXPECT_EQ((*node.base_transform())(0, 0), 1);  // the rest stays the identity
}
