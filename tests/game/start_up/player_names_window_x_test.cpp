// The screens that show a player's name in a real SDL window (under a virtual X server): the same
// tour as headless, and the farmer list's frame equal to the headless golden.
#include <cstdlib>

#include "game/start_up/player_names_tour.h"
#include "platform/window/window_system.h"

namespace {

class PlayerNamesInAWindow : public player_names_tour::PlayerNamesTour {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
    PlayerNamesTour::SetUp();
  }
};

TEST_F(PlayerNamesInAWindow, EachScreenShowsTheNamesAsTyped) {
  IN_OWN_PROCESS({
    platform::window::select_backend("sdl");
    check(tour(), "window_");
  });
}

}  // namespace
