/*
 * Drives the timer from a virtual clock, so elapsed times come out exact and no test has to wait.
 */
#include "framework/shell/precision_timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(PrecisionTimer, NeverStartedIsZero) {
  Loom::PrecisionTimer timer;
  EXPECT_EQ(timer.ElapsedMs(), 0.0);
  timer.Stop();
  EXPECT_EQ(timer.ElapsedMs(), 0.0);
}

TEST(PrecisionTimer, MeasuresOnTheClock) {
  platform::clock::VirtualScope clock(1000);
  Loom::PrecisionTimer timer;
  timer.Start();
  platform::clock::advance_ns(12500000);  // 12.5 ms
  EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 12.5);
  EXPECT_TRUE(timer.IsRunning());
  platform::clock::advance_ms(10);
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  // Time after Stop must not count: 12.5 + 10 gives 22.5, not 122.5.
  platform::clock::advance_ms(100);
  EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 22.5);
}

}  // namespace
