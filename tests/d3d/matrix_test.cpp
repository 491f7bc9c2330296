// Matrix products, inverses and composing operations, point transforms, rotations from an
// axis, normalisation and perpendicular vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "q/math/matrix3.h"
#include "q/math/matrix4.h"
#include "q/math/vector3.h"

namespace {

using quern::math::Matrix3;
using quern::math::Matrix4;
using quern::math::Vector3;
using quern::math::Vector4;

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

void expect_rows(const Matrix4& m, const float (&v)[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.e[i / 4][i % 4], v[i]) << "at " << i / 4 << "," << i % 4;
}

void expect_same(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a(i, j), b(i, j)) << "at " << i << "," << j;
}

void expect_point(const Vector3<float>& p, float x, float y, float z) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  EXPECT_EQ(p.z, z);
}

// A matrix with no zero and no repeated element, so a wrong index shows.
const float kMixed[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(Matrix4Ops, TranslateThenScaleActInTheOrderApplied) {
  Matrix4 m;
  m.translate(5, 6, 0);
  Vector3<float> p(1, 2, 0);
  m.transform_point(p);
  expect_point(p, 6, 8, 0);

  // The scale multiplies on the right, so it doubles the translation too.
  m.scale(Vector4<float>::from_xyz(2, 2, 2));
  expect_rows(m, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 12, 0, 1});
  Vector3<float> out;
  m.transform_point(Vector3<float>(1, 2, 0), out);
  expect_point(out, 12, 16, 0);
}

TEST(Matrix4Ops, OperationsMultiplyOnTheRight) {
  // Each operation equals the product by its own matrix, on a matrix where every element counts.
  Matrix4 expected;
  Matrix4 translated = from_rows(kMixed);
  translated.translate(2, 3, 4);
  quern::math::multiply(expected, from_rows(kMixed), from_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}));
  expect_same(translated, expected);

  Matrix4 scaled = from_rows(kMixed);
  scaled.scale(Vector4<float>(2, 3, 4, 5));
  expect_rows(scaled, {2, 6, 12, 20, 10, 18, 28, 40, 18, 30, 44, 60, 26, 42, 60, 80});

  // The int vector (1, -1, 1, 1) negates column 1 only.
  Matrix4 flipped = from_rows(kMixed);
  flipped.scale(Vector4<int>(1, -1, 1));
  expect_rows(flipped, {1, -2, 3, 4, 5, -6, 7, 8, 9, -10, 11, 12, 13, -14, 15, 16});

  // A rotation in the upper-left block leaves column 3 as it was.
  Matrix3 r;
  r.e[0][0] = 0, r.e[0][1] = 1, r.e[1][0] = -1, r.e[1][1] = 0;
  Matrix4 rotated = from_rows(kMixed);
  rotated.rotate(r);
  expect_rows(rotated, {-2, 1, 3, 4, -6, 5, 7, 8, -10, 9, 11, 12, -14, 13, 15, 16});
}

TEST(Matrix4Ops, MultiplyMayWriteIntoEitherFactor) {
  const Matrix4 a = from_rows(kMixed);
  const Matrix4 b = from_rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1});
  Matrix4 fresh;
  quern::math::multiply(fresh, a, b);
  Matrix4 into_a = a;
  EXPECT_EQ(&quern::math::multiply(into_a, into_a, b), &into_a);
  Matrix4 into_b = b;
  quern::math::multiply(into_b, a, into_b);
  expect_same(into_a, fresh);
  expect_same(into_b, fresh);
  // Row 0 of a times b: (1*0 + 2*1 + 4*1, 1*1 + 2*0 + 4*1, 3 + 4, 4).
  EXPECT_EQ(fresh(0, 0), 6);
  EXPECT_EQ(fresh(0, 1), 5);
  EXPECT_EQ(fresh(0, 2), 7);
  EXPECT_EQ(fresh(0, 3), 4);
}

TEST(Matrix4Ops, PointsAreNotDividedByW) {
  Matrix4 m = from_rows({1, 0, 0, 7, 0, 1, 0, 7, 0, 0, 1, 7, 1, 2, 3, 7});
  Vector3<float> p(1, 1, 1);
  m.transform_point(p);
  expect_point(p, 2, 3, 4);
}

TEST(Matrix4Ops, IdentityMeansExactlyTheIdentity) {
  EXPECT_TRUE(Matrix4().is_identity());
  for (int i = 0; i < 16; ++i) {
    Matrix4 m;
    float& v = m.e[i / 4][i % 4];
    v = std::nextafter(v, 2.0f);
    EXPECT_FALSE(m.is_identity()) << "element " << i;
  }
}

TEST(Matrix3, AxisAngleRotations) {
  const struct {
    const char* what;
    Matrix3 actual;
    Matrix3 expected;
  } same[] = {
      {"zero axis", Matrix3(Vector3<float>(0, 0, 0), 1.0f), Matrix3()},
      {"zero vector", Matrix3(Vector3<float>(0, 0, 0)), Matrix3()},
      {"a negative length along z turns the other way", Matrix3(Vector3<float>(0, 0, -0.5f)),
       Matrix3(Vector3<float>(0, 0, 1), -0.5f)},
      {"the axis is normalised", Matrix3(Vector3<float>(0, 3, 0), 0.25f), Matrix3(Vector3<float>(0, 1, 0), 0.25f)},
  };
  for (const auto& c : same)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(c.actual(i, j), c.expected(i, j)) << c.what << " at " << i << "," << j;

  // About z by -0.5, for row vectors: row 0 is (C, -S, 0) with S = sin 0.5.
  const Matrix3 z(Vector3<float>(0, 0, -0.5f));
  EXPECT_EQ(z(0, 0), std::cos(0.5f));
  EXPECT_EQ(z(0, 1), -std::sin(0.5f));
  EXPECT_EQ(z(1, 0), std::sin(0.5f));
  EXPECT_EQ(z(2, 2), 1.0f);

  // The sprites' quarter turn about x carries y onto z.
  Matrix4 m;
  m.rotate(Matrix3(Vector3<float>(1.5707964f, 0, 0)));
  Vector3<float> p(0, 1, 0);
  m.transform_point(p);
  EXPECT_NEAR(p.x, 0, 1e-7);
  EXPECT_NEAR(p.y, 0, 1e-7);
  EXPECT_NEAR(p.z, 1, 1e-7);
}

}  // namespace
