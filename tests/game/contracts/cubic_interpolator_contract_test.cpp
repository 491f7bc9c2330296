// What the game's curve motion relies on from the engine's spline: keys of one time keep their
// order, the ends hold outside the keys, fixed end tangents replace the neighbour differences,
// and each coordinate is a cubic Hermite blend worked out in 32-bit floats.
#include <gtest/gtest.h>

#include "animation/cubic_interpolator.h"

namespace {

using Vector2f = quern::math::Vector2<float>;
using Spline = quern::g::CubicInterpolator<Vector2f>;

Spline::Key key(float x, float y, float time) {
  Spline::Key k;
  k.value = Vector2f(x, y);
  k.time = time;
  return k;
}

// One coordinate of a segment, each product and sum rounded to float as it is made.
float hermite(float s, float p0, float leaving, float p1, float arriving) {
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * p0 + h10 * leaving + h01 * p1 + h11 * arriving;
}

TEST(CubicInterpolatorContractTest, KeysOfOneTimeKeepTheirOrderAndTheLastOneHoldsAfterwards) {
  Spline spline;
  spline.keys() = {key(1, 1, 1), key(0, 0, 0), key(2, 2, 1)};
  EXPECT_FALSE(spline.prepared());
  const Vector2f at_end = spline.value_at(1);
  ASSERT_EQ(spline.keys().size(), 3u);
  EXPECT_EQ(spline.keys()[0].value.x, 0);
  EXPECT_EQ(spline.keys()[1].value.x, 1) << "the earlier of the two keys at time 1 stays first";
  EXPECT_EQ(spline.keys()[2].value.x, 2);
  EXPECT_EQ(at_end.x, 2) << "at the last time: the last key";
  EXPECT_EQ(spline.value_at(5).y, 2);
  EXPECT_EQ(spline.value_at(-1).y, 0) << "before the first key: the first";

  // Editing the keys needs the flag cleared, or the old tangents stay.
  spline.keys().push_back(key(3, 3, 2));
  spline.set_prepared(false);
  EXPECT_EQ(spline.value_at(2).x, 3);
}

TEST(CubicInterpolatorContractTest, EndTangentsAreTheNeighbourDifferencesUnlessFixed) {
  Spline spline;
  spline.keys() = {key(0, 0, 0), key(4, 2, 1), key(6, 8, 2)};
  spline.value_at(0);
  EXPECT_EQ(spline.keys()[0].out_tangent.x, 4);
  EXPECT_EQ(spline.keys()[0].out_tangent.y, 2);
  EXPECT_EQ(spline.keys()[2].in_tangent.x, 2);
  EXPECT_EQ(spline.keys()[2].in_tangent.y, 6);

  spline.set_start_tangent(Vector2f(0, 0));
  spline.set_end_tangent(Vector2f(-1, 5));
  spline.set_prepared(false);
  spline.value_at(0);
  EXPECT_EQ(spline.keys()[0].out_tangent.x, 0);
  EXPECT_EQ(spline.keys()[0].out_tangent.y, 0);
  EXPECT_EQ(spline.keys()[2].in_tangent.x, -1);
  EXPECT_EQ(spline.keys()[2].in_tangent.y, 5);
}

TEST(CubicInterpolatorContractTest, SegmentsBlendTheirEndsAndTangentsInSinglePrecision) {
  // A flight's keys: P0 at 0, P1 lifted at T / 2, P2 at T, flat ends; inner tangents (P2 - P0) / 2.
  Spline spline;
  spline.keys() = {key(137, 411, 0), key(271, 233, 0.375f), key(405, 97, 0.75f)};
  spline.set_start_tangent(Vector2f(0, 0));
  spline.set_end_tangent(Vector2f(0, 0));
  const Vector2f middle_tangent(134, -157);
  for (float u : {0.03f, 0.1f, 0.2f, 0.33f}) {
    SCOPED_TRACE(u);
    const float s = u / 0.375f;
    const Vector2f p = spline.value_at(u);
    EXPECT_EQ(p.x, hermite(s, 137, 0, 271, middle_tangent.x));
    EXPECT_EQ(p.y, hermite(s, 411, 0, 233, middle_tangent.y));
  }
  for (float u : {0.4f, 0.6f, 0.7f}) {
    SCOPED_TRACE(u);
    const float s = (u - 0.375f) / 0.375f;
    const Vector2f p = spline.value_at(u);
    EXPECT_EQ(p.x, hermite(s, 271, middle_tangent.x, 405, 0));
    EXPECT_EQ(p.y, hermite(s, 233, middle_tangent.y, 97, 0));
  }
}

}  // namespace
