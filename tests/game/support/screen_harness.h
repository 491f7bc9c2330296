#pragma once
// The test bed of the game's screens: the real game application (quern::fern_hollow::App with
// its farm screen system) on the headless back-end, over a scratch copy of the fixture data root
// (tests/fixtures/game) as the current folder, with the player's data and configuration in the
// landed application fixture's scratch folders, the virtual clock stepped 10 ms at a time and
// the generator seeded. Input goes through the display, so it reaches the screens the way the
// player's does: window messages, the framework's widget manager and the toolkit's input
// processor. Frames are captured from the display and compared with reviewed PNG goldens (a
// mismatch writes the actual picture and a picture of the difference to the test's temp dir).
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/screens/app.h"
#include "platform/testing/d3d9.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/gui/screen_stack.h"

namespace quern::fern_hollow {
class FarmScreenSystem;
}

namespace game_test {

// The game's application as game_main makes it, minus the move to the executable's folder.
class ScreenHarnessApp : public quern::fern_hollow::App {
 public:
  bool OverrideChangeDirectory(const std::string&) override { return true; }
  // Off while a test waits out game time whose frames it never looks at.
  bool draws = true;
  bool DrawDirtyStuff() override {
    if (draws) return quern::fern_hollow::App::DrawDirtyStuff();
    // As a frame with nothing new to show: the loop goes on to its sleep.
    mDrawSkipped = true;
    mUpdatedSinceDraw = false;
    return false;
  }
};

class ScreenHarness : public app_test::LoomAppTest {
 protected:
  static constexpr int kStepMs = 10;

  void SetUp() override;
  void TearDown() override;

  ScreenHarnessApp& app() { return *app_; }
  quern::fern_hollow::FarmScreenSystem& screens();
  // Bottom first.
  const quern::screens::ScreenSystem::Stack& stack();
  template <class T>
  boost::shared_ptr<T> top() {
    return boost::dynamic_pointer_cast<T>(stack_system_().top());
  }

  // The application's loop for n updates of 10 ms on the virtual clock, each with the input
  // waiting before it and the drawing after it.
  void step(int n = 1);
  // The same updates undrawn, for a wait of many seconds whose frames no check looks at (a
  // loading screen, which moves on as it is drawn, needs step).
  void step_undrawn(int n);
  // Each input runs one step, so it has reached the screens when the call returns. Positions
  // are in window pixels.
  void move(int x, int y);
  void click(int x, int y);
  // A key of the US layout (platform/window/events.h scancodes), pressed and released.
  void key(uint32_t scancode);
  void type(const std::string& utf8);

  // The game's player folders in this program's scratch data folder, under the publisher's
  // name, emptied.
  static ::testing::AssertionResult use_scratch_profiles(const std::string& publisher);
  static void clear_profiles();

  // The last frame the display showed, opaque.
  platform::testing::d3d::Pixels frame();
  ::testing::AssertionResult frame_matches(const std::string& golden_dir, const std::string& name);

 private:
  quern::screens::ScreenSystem& stack_system_();

  std::unique_ptr<ScreenHarnessApp> app_;
};

}  // namespace game_test
