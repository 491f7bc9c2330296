// The toolkit's small helpers: powers of two, fitting a size into a box, the path parts, the
// screen-aspect question, white with an alpha and the evenly spaced random values.
#include "src/quern/loom/utils.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/shell/random.h"
#include "platform/sysinfo.h"
#include "win32/sysinfo.h"

namespace {

namespace ql = quern::loom;
using quern::math::Dimensions2;
using quern::math::Point2;

// The function answers twice, through its result and by rewriting its argument. The two agree in
// every row but the last, and zero rounds up to 1.
TEST(LoomUtilsTest, RoundUpToPowerOfTwo) {
  struct Case {
    unsigned in, result, stored;
  } cases[] = {
      {0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {600, 1024, 1024}, {1024, 1024, 1024}, {0x80000000u, 0x80000000u, 0x80000000u},
      // Above 2^31 there is no power to store: the answer is 2^31 and the value stays.
      {0x80000001u, 0x80000000u, 0x80000001u},
  };
  for (const Case& c : cases) {
    unsigned value = c.in;
    EXPECT_EQ(ql::round_up_to_power_of_two(value), c.result) << c.in;
    EXPECT_EQ(value, c.stored) << c.in;
  }
}

TEST(LoomUtilsTest, FitSizeScalesIntoTheBoxAndCentres) {
  Dimensions2<int> s{800, 600};
  Point2<int> offset;
  // The tighter side sets the scale: 1024 / 800 = 1.28 against 1024 / 600 = 1.71, so the height
  // becomes 600 * 1.28 = 768 and the 256 rows left over are halved into an offset of 128.
  ql::fit_size(s, {1024, 1024}, offset);
  EXPECT_EQ(s, (Dimensions2<int>{1024, 768}));
  EXPECT_EQ(offset, (Point2<int>{0, 128}));

  // Rounded to the nearest pixel: 33 x 50 / 101 is 16.3, the rest of the box split evenly.
  s = {101, 33};
  ql::fit_size(s, {50, 50}, offset);
  EXPECT_EQ(s, (Dimensions2<int>{50, 16}));
  EXPECT_EQ(offset, (Point2<int>{0, 17}));

  Dimensions2<float> f{800, 600};
  Point2<float> foffset;
  // The same rule without rounding to pixels: 1000 / 800 = 1.25 gives a height of 750, and half of
  // the remaining 250 is 125.
  ql::fit_size(f, {1000, 1000}, foffset);
  EXPECT_FLOAT_EQ(f.width, 1000);
  EXPECT_FLOAT_EQ(f.height, 750);
  EXPECT_FLOAT_EQ(foffset.x, 0);
  EXPECT_FLOAT_EQ(foffset.y, 125);
}

TEST(LoomUtilsTest, FitSizeOfAnEmptySizeStaysZero) {
  Dimensions2<int> s{0, 0};
  // Starting at 7 shows that the offset is overwritten with zero even when there is no size to
  // scale, instead of being left as it was.
  Point2<int> offset{7, 7};
  ql::fit_size(s, {1024, 768}, offset);
  EXPECT_EQ(s, (Dimensions2<int>{0, 0}));
  EXPECT_EQ(offset, (Point2<int>{0, 0}));

  Dimensions2<float> f{0, 0};
  Point2<float> foffset{7, 7};
  ql::fit_size(f, {0, 0}, foffset);
  EXPECT_EQ(f.width, 0.0f);
  EXPECT_EQ(f.height, 0.0f);
  EXPECT_EQ(foffset, (Point2<float>{0, 0}));
}

// The folder keeps its trailing separator, so folder plus name gives the path back in each row.
// The stem loses only the last extension, and a dot in a folder's name does not count as one.
TEST(LoomUtilsTest, PathParts) {
  struct Case {
    const char *path, *name, *folder, *stem;
  } cases[] = {
      {"data\\images\\logo.png", "logo.png", "data\\images\\", "logo"},
      {"data/images/logo.png", "logo.png", "data/images/", "logo"},
      {"a.b/c", "c", "a.b/", "c"},
      {"logo.tar.gz", "logo.tar.gz", "", "logo.tar"},
      {"data\\", "", "data\\", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ql::file_name(c.path), c.name) << c.path;
    EXPECT_EQ(ql::folder_of(c.path), c.folder) << c.path;
    EXPECT_EQ(ql::file_stem(c.path), c.stem) << c.path;
  }
}

TEST(LoomUtilsTest, CloserToTheScreensAspect) {
  platform::set_system_metric(SM_CXSCREEN, 1600);
  platform::set_system_metric(SM_CYSCREEN, 1000);
  // The screen is 1600 / 1000 = 1.6, so the first aspect is at distance 0 and the second at about
  // 0.27.
  EXPECT_TRUE(ql::is_closer_to_screen_aspect(1.6f, 1.3333f));
  EXPECT_FALSE(ql::is_closer_to_screen_aspect(1.3333f, 1.6f));
  // Equally far on both sides is not closer.
  EXPECT_FALSE(ql::is_closer_to_screen_aspect(1.5f, 1.7f));
  platform::reset_system_metrics();
}

TEST(LoomUtilsTest, WhiteWithAlphaClamps) {
  // Half of 255 is 127.5, which comes out as 128; alphas outside 0 to 1 end at 0 or 255.
  EXPECT_EQ(ql::white_with_alpha(0.5f), Loom::Color(255, 255, 255, 128));
  EXPECT_EQ(ql::white_with_alpha(-1.0f), Loom::Color(255, 255, 255, 0));
  EXPECT_EQ(ql::white_with_alpha(3.0f), Loom::Color(255, 255, 255, 255));
}

TEST(LoomUtilsTest, RandomBetweenTakesOneOfAHundredAndOneSteps) {
  // An empty or reversed range gives back the first argument.
  EXPECT_EQ(ql::random_between(5.0f, 5.0f), 5.0f);
  EXPECT_EQ(ql::random_between(5.0f, 1.0f), 5.0f);
  Loom::SeededRandomGuard seeded;
  Loom::SeedRandom(7);
  std::set<int> steps;
  for (int i = 0; i < 3000; ++i) {
    const float v = ql::random_between(1.0f, 2.0f);
    ASSERT_GE(v, 1.0f);
    ASSERT_LE(v, 2.0f);
    // Turns the value back into its step number: 1.37 gives about 37. Adding 0.5 before the cast
    // rounds to the nearest step, where plain truncation could turn 36.9999 into 36.
    const float step = (v - 1.0f) * 100.0f;
    EXPECT_NEAR(step, float(int(step + 0.5f)), 1e-3f);
    steps.insert(int(step + 0.5f));
  }
  // Both ends can be drawn, so the steps run from 0 to 100. With 3000 draws each step is expected
  // about 30 times, which makes a gap very unlikely.
  EXPECT_EQ(steps.size(), 101u);
}

}  // namespace
