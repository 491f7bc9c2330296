// The curve motion: three keys whose middle one is lifted above the midpoint, a clock clamped
// to the duration, and the shapes the tension and bias give the middle tangents.
#include <gtest/gtest.h>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/interpolator_manager.h"

namespace {

using quern::fern_hollow::InterpolatorManager;
using Vector2f = InterpolatorManager::Vector2f;

// Compares exactly, without tolerance. That works because the expected values, such as 137.5, are
// exact in binary floating point.
void expect_point(const Vector2f& p, float x, float y, const char* what) {
  EXPECT_EQ(p.x, x) << what;
  EXPECT_EQ(p.y, y) << what;
}

// A flight from (100, 400) to (300, 200) with its midpoint at (200, 300). build() comes last
// because it makes the keys from the values set before it.
InterpolatorManager flight(float curve, float duration) {
  InterpolatorManager m;
  m.set_start(Vector2f(100, 400));
  m.set_end(Vector2f(300, 200));
  m.set_curve(curve);
  m.set_duration(duration);
  m.build();
  return m;
}

TEST(InterpolatorManagerTest, ANewCurveHasItsDefaultsAndFixedFlatEnds) {
  InterpolatorManager m;
  expect_point(m.start(), 200, 200, "start");
  expect_point(m.end(), 800, 600, "end");
  EXPECT_EQ(m.duration(), 10);
  EXPECT_EQ(m.curve(), 30);
  EXPECT_EQ(m.time(), 0);
  EXPECT_EQ(m.progress(), 0);
  EXPECT_TRUE(m.interpolator().keys().empty());
  EXPECT_EQ(m.interpolator().bias(), 0);
  EXPECT_EQ(m.interpolator().tension(), 0);
  EXPECT_EQ(m.interpolator().continuity(), 0);
  ASSERT_TRUE(m.interpolator().has_start_tangent());
  ASSERT_TRUE(m.interpolator().has_end_tangent());
  expect_point(m.interpolator().start_tangent(), 0, 0, "start tangent");
  expect_point(m.interpolator().end_tangent(), 0, 0, "end tangent");

  // The keys appear only now. The middle one sits at half the duration, and lifting means a
  // smaller y: 400 - 30 = 370.
  m.build();
  const auto& keys = m.interpolator().keys();
  ASSERT_EQ(keys.size(), 3u);
  expect_point(keys[1].value, 500, 370, "midpoint (500, 400) lifted by 30");
  EXPECT_EQ(keys[1].time, 5);
  EXPECT_EQ(keys[2].time, 10);
}

TEST(InterpolatorManagerTest, TheMiddleOfTheFlightPassesCurvePixelsAboveTheMidpoint) {
  // The middle key is (200, 300 - 85) = (200, 215). A quarter of the way gives x = 50 + 100 - 12.5
  // = 137.5 and y = 200 + 107.5 + 12.5 = 320. Times outside 0 to 2 are held at the ends.
  InterpolatorManager m = flight(85, 2);
  expect_point(m.position_at(1), 200, 215, "half time: (200, 300) lifted by 85");
  expect_point(m.position_at(-0.5f), 100, 400, "before 0");
  expect_point(m.position_at(0), 100, 400, "at 0");
  expect_point(m.position_at(2), 300, 200, "at T");
  expect_point(m.position_at(9), 300, 200, "past T");
  // Weights at s = 1/2: 1/2 P0 + 1/8 * 0 + 1/2 P1 - 1/8 R, R = (P2 - P0) / 2 = (100, -100).
  expect_point(m.position_at(0.5f), 137.5f, 320, "a quarter of the way");
  // The same with the end tangent 0 and L = R in the second half.
  expect_point(m.position_at(1.5f), 262.5f, 195, "three quarters of the way");
}

TEST(InterpolatorManagerTest, TensionAndBiasShapeTheMiddleTangents) {
  struct Case {
    const char* what;
    float bias, tension;
    Vector2f tangent;  // leaving and arriving alike
  };
  // P0 (100, 400), P1 (200, 250), P2 (300, 200): P1 - P0 = (100, -150), P2 - P1 = (100, -50).
  const Case cases[] = {
      {"plain: (P2 - P0) / 2", 0, 0, Vector2f(100, -100)},
      {"tension 1: at rest at P1", 0, 1, Vector2f(0, 0)},
      {"bias 1: P1 - P0", 1, 0, Vector2f(100, -150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InterpolatorManager m = flight(50, 2);
    // flight() has already built the curve once, so it is built again after the bias and tension
    // change.
    m.set_bias(c.bias);
    m.set_tension(c.tension);
    m.build();
    m.position_at(0.5f);
    // With a curve of 50 the middle key is (200, 250). Bias 1 takes all of the incoming step (100,
    // -150) and none of the outgoing one; tension 1 cancels both.
    const auto& middle = m.interpolator().keys()[1];
    expect_point(middle.value, 200, 250, "P1");
    expect_point(middle.out_tangent, c.tangent.x, c.tangent.y, "leaving");
    expect_point(middle.in_tangent, c.tangent.x, c.tangent.y, "arriving");
  }
}

TEST(InterpolatorManagerTest, TheClockStopsAtTheDuration) {
  InterpolatorManager m = flight(85, 2);
  m.advance(0.5f);
  EXPECT_EQ(m.progress(), 0.25f);
  EXPECT_FALSE(m.finished());
  expect_point(m.position(), 137.5f, 320, "at 0.5");
  // 0.5 + 5 would be 5.5 s; the clock is held at 2, so progress stays at 1 and the position at the
  // end point.
  m.advance(5);
  EXPECT_EQ(m.time(), 2);
  EXPECT_TRUE(m.finished());
  EXPECT_EQ(m.progress(), 1);
  expect_point(m.position(), 300, 200, "at the end");

  // A zero duration counts as already finished, with progress 1 and not the result of a division
  // by zero.
  InterpolatorManager still = flight(85, 0);
  EXPECT_EQ(still.progress(), 1) << "no duration";
  EXPECT_TRUE(still.finished());
}

TEST(InterpolatorManagerTest, ThePathIsDrawnWhiteAndTheColourIsPutBack) {
  InterpolatorManager m = flight(20, 0.1f);
  Loom::MemoryImage image;
  image.Create(400, 500);
  image.Clear();
  Loom::Graphics g(&image);
  g.SetColor(Loom::Color(10, 20, 30, 40));
  // Drawing needs its own colour, so the caller's colour, alpha included, must be back afterwards.
  m.draw_path(&g);
  EXPECT_EQ(g.GetColor().ToInt(), Loom::Color(10, 20, 30, 40).ToInt());
  const uint32_t* pixels = image.GetBits();
  // The index is row 400 times the width of 400, plus column 100: the start point. Each colour
  // channel may fall slightly short of full white.
  for (int shift : {0, 8, 16}) EXPECT_GE((pixels[400 * 400 + 100] >> shift) & 0xFF, 0xF0u) << "white at the start";
  EXPECT_EQ(pixels[0], 0u) << "away from the path";
}

}  // namespace
