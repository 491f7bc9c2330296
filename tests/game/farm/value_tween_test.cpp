// The value tween's runs and the screen directions between two points.
#include <gtest/gtest.h>

#include <string>

#include "game/farm/direction.h"
#include "game/farm/value_tween.h"

namespace {

namespace fh = quern::fern_hollow;

TEST(ValueTweenTest, ARunMovesLinearlyAndEndsExactlyAtTheTarget) {
  fh::ValueTween tween(10.0f);
  tween.start(20.0f, 2.0f);
  // A quarter of the 2-second run has passed, so the value is 10 + (20 - 10) * 0.5 / 2 = 12.5.
  EXPECT_TRUE(tween.update(0.5f));
  EXPECT_FLOAT_EQ(tween.value(), 12.5f);
  // The update that completes the run still returns true, although running() is false right after
  // it; only the next update returns false.
  EXPECT_TRUE(tween.update(1.5f));  // reaches the duration exactly
  EXPECT_EQ(tween.value(), 20.0f);
  EXPECT_FALSE(tween.running());
  EXPECT_FALSE(tween.update(1.0f));
  EXPECT_EQ(tween.value(), 20.0f);
}

TEST(ValueTweenTest, AZeroDurationStartsNothing) {
  fh::ValueTween tween(3.0f);
  // The value stays at 3 and does not jump to the target 9.
  tween.start(9.0f, 0.0f);
  EXPECT_FALSE(tween.running());
  EXPECT_FALSE(tween.update(1.0f));
  EXPECT_EQ(tween.value(), 3.0f);
}

TEST(ValueTweenTest, FinishEndsARunAndChangesNothingWhenIdle) {
  fh::ValueTween tween(1.0f);
  tween.set_value(4.0f);
  tween.finish();
  EXPECT_EQ(tween.value(), 4.0f);

  tween.start(8.0f, 4.0f);
  tween.update(1.0f);
  EXPECT_FLOAT_EQ(tween.value(), 5.0f);
  // A value set mid-run is overwritten by the run's own line at the next frame.
  tween.set_value(0.0f);
  EXPECT_TRUE(tween.running());
  // Two of the four seconds have passed, counted from the start value 4 and not from the 0 just
  // set: 4 + (8 - 4) * 2 / 4 = 6.
  tween.update(1.0f);
  EXPECT_FLOAT_EQ(tween.value(), 6.0f);
  tween.finish();
  EXPECT_EQ(tween.value(), 8.0f);
  EXPECT_FALSE(tween.running());
}

TEST(DirectionTest, DirectionsCompareCoordinatesExactly) {
  struct Case {
    int ax, ay, bx, by;
    int32_t code;
    std::string name;
  };
  // Y grows downwards. One unit of difference is enough for a diagonal, so (0, 0) to (10, 1) is
  // right_down; equal points give code 8 and an empty name.
  const Case cases[] = {
      {0, 0, 10, 1, 7, "right_down"}, {5, 5, 5, 0, 2, "up"},        {5, 0, 5, 5, 3, "down"},
      {0, 3, 4, 3, 1, "right"},       {4, 3, 0, 3, 0, "left"},      {4, 4, 0, 0, 4, "left_up"},
      {0, 4, 4, 0, 5, "right_up"},    {4, 0, 0, 4, 6, "left_down"}, {7, 7, 7, 7, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t code = fh::direction_between({c.ax, c.ay}, {c.bx, c.by});
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(fh::direction_name(code), c.name);
  }
}

}  // namespace
