// Matrix product and inverse, normalisation and perpendicular vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "q/math/matrix4.h"
#include "q/math/vector3.h"

namespace {

using quern::math::Matrix4;
using quern::math::Vector3;

Matrix4 from_rows(const float (&v)[16]) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m.e[i / 4][i % 4] = v[i];
  return m;
}

void expect_near(const Matrix4& actual, const Matrix4& expected, float tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual(i, j), expected(i, j), tolerance) << "at " << i << "," << j;
}

TEST(Matrix4, ProductIsRowTimesColumnAndWorksOnItself) {
  const Matrix4 a = from_rows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
  const Matrix4 b = from_rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
  Matrix4 p = a;
  p *= b;
  expect_near(p, from_rows({2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 6, 12, 20, 1}), 0.0f);
  // Squaring in place reads only old values.
  Matrix4 s = a;
  s *= s;
  expect_near(s, from_rows({1, 4, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 6, 14, 10, 1}), 0.0f);
}

TEST(Matrix4, InverseOfIdentityTranslationAndPermutation) {
  Matrix4 out = from_rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(&quern::math::inverse(out, Matrix4()), &out);
  expect_near(out, Matrix4(), 0.0f);

  // Powers of two keep every step exact; other values pivot on scales such as 1/7 * 7, which
  // single precision rounds.
  const Matrix4 move = from_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, -4, 2, 1});
  Matrix4 back;
  quern::math::inverse(back, move);
  expect_near(back, from_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 4, -2, 1}), 0.0f);
  EXPECT_EQ(move(3, 0), 0.5f);  // the input is left alone
  quern::math::inverse(back, from_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5f, -3, 7, 1}));
  expect_near(back, from_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2.5f, 3, -7, 1}), 1e-6f);

  // Rows 0 and 2 exchanged, and 1 and 3: its own transpose.
  const Matrix4 swap = from_rows({0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0});
  const Matrix4 cycle = from_rows({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0});
  Matrix4 inv;
  quern::math::inverse(inv, swap);
  expect_near(inv, swap, 0.0f);
  quern::math::inverse(inv, cycle);
  expect_near(inv, from_rows({0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), 0.0f);

  // A general matrix: the inverse times the matrix is the identity within float rounding.
  const Matrix4 m = from_rows({2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 5, -2, 3, 1});
  Matrix4 r;
  quern::math::inverse(r, m);
  Matrix4 check = m;
  check *= r;
  expect_near(check, Matrix4(), 1e-5f);
  // In place: the input is copied before it is overwritten.
  Matrix4 same = m;
  quern::math::inverse(same, same);
  expect_near(same, r, 0.0f);
}

TEST(Matrix4, ZeroRowGivesNonFiniteValuesWithoutError) {
  const Matrix4 m = from_rows({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  Matrix4 out;
  quern::math::inverse(out, m);
  bool non_finite = false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) non_finite = non_finite || !std::isfinite(out(i, j));
  EXPECT_TRUE(non_finite);
}

TEST(Vector3, PerpendicularAndNormalize) {
  struct Row {
    Vector3<float> in;
    Vector3<float> out;
  };
  const Row rows[] = {
      {{0, 0, 5}, {0, 1, 0}},
      {{0, 0, -2}, {0, -1, 0}},
      {{3, 4, 0}, {0.8f, -0.6f, 0}},
      {{0, 2, 9}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    Vector3<float> out(7, 7, 7);
    EXPECT_EQ(&quern::math::perpendicular(out, r.in), &out);
    EXPECT_FLOAT_EQ(out.x, r.out.x) << r.in.x << " " << r.in.y << " " << r.in.z;
    EXPECT_FLOAT_EQ(out.y, r.out.y);
    EXPECT_FLOAT_EQ(out.z, r.out.z);
  }
  Vector3<float> v(0, 3, 4);
  quern::math::normalize(v);
  EXPECT_FLOAT_EQ(v.y, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  Vector3<float> zero;
  quern::math::normalize(zero);
  EXPECT_FALSE(std::isfinite(zero.x));
  static_assert(sizeof(Vector3<float>) == 12, "three floats");
  static_assert(sizeof(Matrix4) == 64, "sixteen floats");
}

}  // namespace
