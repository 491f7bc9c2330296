// Loading screens switch the loading mode on and off: the random numbers drawn while loading
// leave the seeded sequence where it was.
#include "app_fixture.h"
#include "framework/shell/random.h"

namespace app_test {
namespace {

TEST_F(AppTest, LoadingModeRestoresTheSeededRandomSequence) {
  TestApp app;
  Loom::SeededRandomGuard seeded;
  Loom::SeedRandom(7);
  const int first = Loom::Rand();
  const int second = Loom::Rand();

  Loom::SeedRandom(7);
  EXPECT_EQ(Loom::Rand(), first);
  app.SetLoadingMode(true);
  for (int i = 0; i < 5; ++i) Loom::Rand();
  app.SetLoadingMode(false);
  EXPECT_EQ(Loom::Rand(), second);

  // Switching to the mode already set changes nothing.
  app.SetLoadingMode(false);
  EXPECT_NE(Loom::Rand(), second);
}

}  // namespace
}  // namespace app_test
