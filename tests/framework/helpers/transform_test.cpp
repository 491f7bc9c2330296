/*
 * Checks the 3 by 3 matrix on its own, then the Transform that keeps a simple form while it can
 * and reports IsComplex once it cannot. Steps compose in call order, each acting on the result of
 * those before it. The last test runs the same steps through both types and compares the matrices.
 */
#include "framework/shell/matrix.h"
#include "framework/shell/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kQuarter = 1.5707964f;

void ExpectNear(const Loom::Matrix3& a, const Loom::Matrix3& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

TEST(Matrix3, StepsApplyAfterWhatIsThere) {
  Loom::Matrix3 m;
  m.Translate(10, 0);
  m.Scale(2, 3);
  // (1, 1) moves to (11, 1) and then scales to (22, 3); scaling first would give (12, 3).
  const Loom::Point2f p = m.TransformPoint(1, 1);
  EXPECT_FLOAT_EQ(p.x, 22);
  EXPECT_FLOAT_EQ(p.y, 3);
  // With z = 0 the translation drops out and only the scale is left.
  const Loom::Vector3f v = m.TransformVector(1, 1, 0);
  EXPECT_FLOAT_EQ(v.x, 2);
  EXPECT_FLOAT_EQ(v.y, 3);
  EXPECT_FLOAT_EQ(v.z, 0);
}

TEST(Matrix3, PositiveAngleTurnsCounterClockwiseOnScreen) {
  Loom::Matrix3 m;
  m.Rotate(0.5f);
  const Loom::Point2f p = m.TransformPoint(1, 0);
  EXPECT_FLOAT_EQ(p.x, std::cos(0.5f));
  // Minus, because y grows downwards on screen.
  EXPECT_FLOAT_EQ(p.y, -std::sin(0.5f));
}

TEST(Matrix3, MultiplyIsRowTimesColumn) {
  Loom::Matrix3 a, b;
  float v = 1;
  for (auto& row : a.m)
    for (float& x : row) x = v++;
  for (auto& row : b.m)
    for (float& x : row) x = v++;
  // a holds 1 to 9 and b 10 to 18, as v runs on from one into the other.
  const Loom::Matrix3 p = a.Multiply(b);
  EXPECT_FLOAT_EQ(p.m[0][0], 1 * 10 + 2 * 13 + 3 * 16);
  EXPECT_FLOAT_EQ(p.m[2][1], 7 * 11 + 8 * 14 + 9 * 17);
}

TEST(Transform, FirstTranslationComesBeforeTheRotation) {
  Loom::Transform t;
  t.Translate(10, 0);
  t.Rotate(kQuarter);
  EXPECT_FALSE(t.IsComplex());
  // The origin moves to (10, 0), then turns to (0, -10); rotating first would leave it at (10, 0).
  const Loom::Point2f p = t.GetMatrix().TransformPoint(0, 0);
  EXPECT_NEAR(p.x, 0, 1e-4f);
  EXPECT_NEAR(p.y, -10, 1e-4f);
}

TEST(Transform, RotateThenScaleIsComplex) {
  Loom::Transform t;
  t.Rotate(0.3f);
  t.Scale(2, 3);
  EXPECT_TRUE(t.IsComplex());
  Loom::Matrix3 r, s;
  r.Rotate(0.3f);
  s.Scale(2, 3);
  // The later step stands on the left, because points are multiplied as columns.
  ExpectNear(t.GetMatrix(), s.Multiply(r));
}

TEST(Transform, MirrorStaysSimple) {
  Loom::Transform flip;
  flip.Scale(-1, 1);
  EXPECT_FALSE(flip.IsComplex());
  EXPECT_FLOAT_EQ(flip.GetMatrix().m[0][0], -1);
  Loom::Transform stretch;
  // A factor of -1 fits the simple form and -2 does not; the matrix holds the right factor either
  // way.
  stretch.Scale(-2, 1);
  EXPECT_TRUE(stretch.IsComplex());
  EXPECT_FLOAT_EQ(stretch.GetMatrix().m[0][0], -2);
}

TEST(Transform, RotateDegUsesSinglePrecisionPi) {
  Loom::Transform deg, rad;
  deg.RotateDeg(180);
  rad.Rotate(3.1415927f);
  EXPECT_EQ(deg.GetMatrix(), rad.GetMatrix());
}

// Every sequence must give the plain matrix product, simple form or not.
TEST(Transform, SimpleFormMatchesTheMatrix) {
  struct Step {
    char op;
    float a, b;
  };
  const std::vector<std::vector<Step>> cases = {
      {{'t', 3, 4}, {'r', 0.7f, 0}, {'t', -2, 5}},
      {{'s', 2, 3}, {'t', 5, 6}},
      {{'t', 1, 1}, {'s', 2, 2}},
      {{'r', 0.2f, 0}, {'r', 0.4f, 0}, {'t', 1, 2}},
      // A translation after a rotation or scale must turn or stretch with a later step.
      {{'r', 0.5f, 0}, {'t', 10, 0}, {'r', 0.5f, 0}},
      {{'s', 2, 2}, {'t', 10, 0}, {'s', 3, 3}},
      {{'s', -1, 1}, {'t', 4, 0}, {'s', 1, 2}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Loom::Transform t;
    Loom::Matrix3 m;
    for (const Step& s : cases[i]) {
      if (s.op == 't') t.Translate(s.a, s.b), m.Translate(s.a, s.b);
      if (s.op == 'r') t.Rotate(s.a), m.Rotate(s.a);
      if (s.op == 's') t.Scale(s.a, s.b), m.Scale(s.a, s.b);
    }
    SCOPED_TRACE(i);
    ExpectNear(t.GetMatrix(), m);
  }
}

}  // namespace
