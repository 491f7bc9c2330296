/*
 * Checks a cubic spline over 2D points: its tangents, its values between and outside the keys, and
 * its byte record. The tests fill keys() and call value_at, which sorts the keys and works out
 * their tangents when the spline is not yet prepared. Later calls use that result until the
 * prepared flag is cleared. The flag is part of the record too, so tangents that were read can be
 * used as they are.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animation/cubic_interpolator.h"
#include "anim_test_support.h"

using anim_test::hex;
using anim_test::Input;
using anim_test::Output;
using quern::io::Stream;
using Vector2f = quern::math::Vector2<float>;
using Spline = quern::g::CubicInterpolator<Vector2f>;

namespace {

// The tangents are left for value_at to work out.
Spline::Key key(float x, float y, float time) {
  Spline::Key k;
  k.value = Vector2f(x, y);
  k.time = time;
  return k;
}

void expect_point(const Vector2f& p, float x, float y, const char* what = "") {
  EXPECT_FLOAT_EQ(p.x, x) << what;
  EXPECT_FLOAT_EQ(p.y, y) << what;
}

// One key (1, 2) at 0.5 with stored tangents, tension 0.5, prepared, an end tangent (1, -1).
const char kOneKeyBody[] =
    "00 00 00 00 | 00 00 00 3F | 00 00 00 00 |"
    "%s"
    "00 00 80 3F 00 00 00 40 | 00 00 00 3F | 00 00 40 40 00 00 80 40 | 00 00 A0 40 00 00 C0 40 |"
    "01 | 00 | 01 | 00 00 00 00 00 00 00 00 | 00 00 80 3F 00 00 80 BF";

// The count is put in as hex text before the conversion to bytes, so its escaped form can make the
// record four bytes longer.
std::string one_key_record(const char* count) {
  char text[512];
  std::snprintf(text, sizeof text, kOneKeyBody, count);
  return hex("01 00 00 00") + hex(text);
}

}  // namespace

TEST(CubicInterpolatorTest, FourKeysArePassedThroughWithCatmullRomTangents) {
  Spline spline;
  spline.keys() = {key(0, 0, 0), key(1, 2, 1), key(3, 3, 2), key(4, 0, 3)};
  expect_point(spline.value_at(0), 0, 0, "first key");
  expect_point(spline.value_at(1), 1, 2, "second key");
  expect_point(spline.value_at(2), 3, 3, "third key");
  expect_point(spline.value_at(3), 4, 0, "last key");
  expect_point(spline.value_at(-5), 0, 0, "before");
  expect_point(spline.value_at(7), 4, 0, "after");
  EXPECT_TRUE(spline.prepared());

  // The differences between neighbours are d0 = (1, 2), d1 = (2, 1) and d2 = (1, -3); an inner key
  // takes the mean of the two beside it, an end key the only one it has.
  const auto& k = spline.keys();
  expect_point(k[0].out_tangent, 1, 2, "first key leaves towards the second");
  expect_point(k[1].out_tangent, 1.5f, 1.5f, "(d0 + d1) / 2");
  expect_point(k[1].in_tangent, 1.5f, 1.5f);
  expect_point(k[2].in_tangent, 1.5f, -1);
  expect_point(k[3].in_tangent, 1, -3, "last key arrives from the one before");
  // Halfway between the first two keys: Hermite weights 1/2, 1/8, 1/2, -1/8.
  expect_point(spline.value_at(0.5f), 0.4375f, 1.0625f, "halfway");
}

TEST(CubicInterpolatorTest, ParametersShapeTheInnerTangentsAndEndTangentsOverride) {
  Spline spline;
  spline.keys() = {key(0, 0, 0), key(2, 0, 1), key(2, 4, 2)};
  spline.set_tension(0.5f);
  spline.set_start_tangent(Vector2f(9, 9));
  // Called only to prepare the tangents. Here d0 = (2, 0) and d1 = (0, 4), so the middle key gets
  // half of (1, 2), while the last key's tangent is d1 without the tension applied.
  spline.value_at(0);
  const auto& k = spline.keys();
  expect_point(k[0].out_tangent, 9, 9);
  expect_point(k[1].out_tangent, 0.5f, 1, "half of (d0 + d1) / 2");
  expect_point(k[2].in_tangent, 0, 4);

  // Bias 1 takes the incoming side only; continuity 1 splits the two tangents.
  spline.set_tension(0);
  spline.set_bias(1);
  // Clearing the flag makes the next value_at work the tangents out again with the new parameters.
  // k refers to the spline's own keys, so it shows the new values.
  spline.set_prepared(false);
  spline.value_at(0);
  expect_point(k[1].out_tangent, 2, 0);
  spline.set_bias(0);
  spline.set_continuity(1);
  spline.set_prepared(false);
  spline.value_at(0);
  expect_point(k[1].out_tangent, 0, 4);
  expect_point(k[1].in_tangent, 2, 0);
}

TEST(CubicInterpolatorTest, KeysAreSortedStablyWhenPrepared) {
  Spline spline;
  // The x values number the keys in input order: the three at time 1 must stay 1, 2, 3 behind the
  // one at time 0.
  spline.keys() = {key(1, 0, 1), key(0, 0, 0), key(2, 0, 1), key(3, 0, 1)};
  spline.value_at(0);
  std::vector<float> xs;
  for (const auto& k : spline.keys()) xs.push_back(k.value.x);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3}));
}

TEST(CubicInterpolatorTest, OneKeyHoldsEverywhereAndNoKeysGiveZero) {
  Spline one;
  one.keys() = {key(5, 6, 1)};
  expect_point(one.value_at(0), 5, 6);
  expect_point(one.value_at(1), 5, 6);
  expect_point(one.value_at(9), 5, 6);
  expect_point(Spline().value_at(1), 0, 0);
}

TEST(CubicInterpolatorTest, RecordIsByteExactAndTheCountMayBeEscaped) {
  Spline spline;
  spline.set_tension(0.5f);
  Spline::Key k = key(1, 2, 0.5f);
  // All the tangent parts differ, so swapped fields would change the bytes; the out tangent is
  // stored before the in tangent.
  k.out_tangent = Vector2f(3, 4);
  k.in_tangent = Vector2f(5, 6);
  spline.keys() = {k};
  spline.set_prepared(true);
  spline.set_end_tangent(Vector2f(1, -1));
  Output out;
  spline.write(out.stream);
  EXPECT_EQ(out.bytes(), one_key_record("01 00 00 00 |"));
  // 20 bytes up to and including the count, 28 for the key, then three flag bytes and both end
  // tangents, 3 + 16 = 19. The unset start tangent is stored as zeros.
  EXPECT_EQ(out.bytes().size(), 20u + 28 + 19);

  // FE FF FF FF announces that the real count follows. Both forms must read alike, though writing
  // gives the short one.
  for (const char* count : {"01 00 00 00 |", "FE FF FF FF | 01 00 00 00 |"}) {
    Input in(one_key_record(count));
    Spline back;
    back.read(in.stream);
    EXPECT_EQ(in.stream.state(), 0) << count;
    EXPECT_EQ(in.left(), 0u) << count;
    EXPECT_EQ(back.tension(), 0.5f);
    ASSERT_EQ(back.keys().size(), 1u) << count;
    expect_point(back.keys()[0].out_tangent, 3, 4);
    expect_point(back.keys()[0].in_tangent, 5, 6);
    EXPECT_EQ(back.keys()[0].time, 0.5f);
    EXPECT_TRUE(back.prepared());
    EXPECT_FALSE(back.has_start_tangent());
    EXPECT_TRUE(back.has_end_tangent());
    expect_point(back.end_tangent(), 1, -1);
  }
}

TEST(CubicInterpolatorTest, ACountBeyondTheDataStopsAtTheEnd) {
  // FD FF FF FF is one below the escape value, so it is a plain count of over four billion keys,
  // with only four bytes behind it. The read must end with the data, whatever the count says.
  Input in(hex("01 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | FD FF FF FF | 00 00 80 3F"));
  Spline spline;
  spline.set_prepared(true);
  spline.read(in.stream);
  EXPECT_EQ(in.stream.state() & Stream::fail, Stream::fail);
  EXPECT_LE(spline.keys().size(), 1u);
  EXPECT_FALSE(spline.prepared());  // tangents are worked out again from what arrived
}
