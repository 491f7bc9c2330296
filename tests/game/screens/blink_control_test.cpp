// The blink control: a fixed number of lit and dark phases of equal length after a start, then
// idle and dark.
#include <gtest/gtest.h>

#include <string>

#include "game/screens/blink_control.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;

class BlinkControlTest : public game_test::ScreenHarness {
 protected:
  static void set_blink(const std::string& path, const std::string& name, const std::string& value) {
    quern::loom::LoomPropertyHolder holder(path, quern::loom::kCommonPropertyManagerId);
    holder.find_or_add_property(name, value, nullptr)->set_value(value);
  }
  // 'L' lit, 'd' dark, one letter per 0.25 s step.
  static std::string run(fh::BlinkControl& blink, int steps) {
    std::string phases;
    for (int i = 0; i < steps; ++i) {
      blink.on_update(0.25f);
      phases += blink.is_dark() ? 'd' : 'L';
    }
    return phases;
  }
};

TEST_F(BlinkControlTest, EachPhaseLastsWholeFramesAndTheLastDarkPhaseNeverEnds) {
  set_blink("root/tests/blink_default", "blink_delay", "0.3");
  fh::BlinkControl blink("root/tests/blink_default");
  EXPECT_TRUE(blink.is_dark()) << "idle before a start";
  EXPECT_EQ(run(blink, 3), "ddd") << "nothing happens before a start";

  blink.start();
  // Three blinks of 0.3 s at 0.25 s frames: lit at steps 1-2, dark 3-4, lit 5-6, ..., dark
  // from step 11 on.
  EXPECT_EQ(run(blink, 16), "LLddLLddLLdddddd");
}

TEST_F(BlinkControlTest, TheSettingsAreReadOnceAtConstruction) {
  struct Case {
    const char* count;
    const char* delay;
    const char* expected;
  };
  const Case cases[] = {
      {"0", "0.3", "dddddd"},   // a count of 0 stays idle and dark
      {"1", "0.5", "LLdddd"},   // 0.5 s: lit for two frames, then the one dark phase stays
      {"2", "0.2", "LdLddd"},   // under a frame: every phase lasts one step
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = "root/tests/blink_" + std::to_string(n++);
    set_blink(path, "blink_count", c.count);
    set_blink(path, "blink_delay", c.delay);
    fh::BlinkControl blink(path);
    set_blink(path, "blink_count", "9");
    blink.start();
    EXPECT_EQ(run(blink, 6), c.expected) << "count " << c.count << ", delay " << c.delay;
  }
}

TEST_F(BlinkControlTest, StartingAgainWhileBlinkingRestartsTheCount) {
  set_blink("root/tests/blink_restart", "blink_count", "2");
  fh::BlinkControl blink("root/tests/blink_restart");
  blink.start();
  EXPECT_EQ(run(blink, 5), "LLddL") << "in the second and last lit phase";
  blink.start();
  EXPECT_EQ(run(blink, 9), "LLddLLddd") << "two whole blinks again";
}

}  // namespace
