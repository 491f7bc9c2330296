// The screen system the game reaches: one put in place, else the makers' application's, which a
// framework application without it does not have.
#include <gtest/gtest.h>

#include "game/screens/screen_system_access.h"
#include "game_app_scope.h"
#include "src/quern/loom/gui/screen_system.h"

namespace {

namespace fh = quern::fern_hollow;

TEST(ScreenSystemAccessTest, APlacedSystemIsAnsweredUntilTakenBack) {
  game_test::GameAppScope app;
  EXPECT_EQ(fh::screen_system(), nullptr);
  quern::loom::ScreenSystem placed(nullptr, nullptr);
  fh::set_screen_system(&placed);
  EXPECT_EQ(fh::screen_system(), &placed);
  fh::set_screen_system(nullptr);
  EXPECT_EQ(fh::screen_system(), nullptr);
}

}  // namespace
