// The game in a real SDL window under an X display (xvfb-run), on the platform's virtual clock: a
// new player "Ann" is named, and once the main menu shows her the window layer saves the next
// presented frame and closes the window. That frame is the headless tour's reviewed main-menu
// golden, pixel for pixel: both come from the same software drawing. Without a display the test
// skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/start_up/game_main_fixture.h"
#include "platform/d3d9/png_file.h"
#include "platform/window/window_system.h"
#include "support/second_process.h"
#include "win32/input.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run); the
// font library keeps its configuration.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

using namespace game_main_test;

std::vector<uint32_t> opaque_png(const std::string& path, int* width, int* height) {
  std::vector<uint32_t> pixels;
  if (!platform::d3d9::read_png(path, &pixels, width, height)) return {};
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

TEST_F(GameMainTest, TheRealWindowShowsTheMainMenuFrameOfTheHeadlessTour) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  test_support::ScratchRuntimeDir runtime("fh-real-window");
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");
  const std::string shot = run_ / "main_menu_ann.png";

  std::string last_kind;
  int on_top = 0;
  bool named = false;
  bool shot_asked = false;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (on_top != kSettleUpdates) return;
    const HWND window = app.GetMainWindow();
    if (kind == "new_user" && !named) {
      named = true;
      for (char c : std::string("Ann")) PostMessageW(window, WM_CHAR, static_cast<WPARAM>(c), 1);
      PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
      PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC0000001);
    } else if (kind == "main_menu" && named && !shot_asked) {
      shot_asked = true;
      platform::testing::d3d::set_smoke(1, shot);
    }
  };
  const int status = run(script);
  platform::testing::d3d::set_smoke(0, "");
  platform::window::select_backend("headless");

  EXPECT_EQ(status, 0);
  ASSERT_TRUE(shot_asked);
  int width = 0, height = 0, golden_width = 0, golden_height = 0;
  const std::vector<uint32_t> shown = opaque_png(shot, &width, &height);
  const std::vector<uint32_t> golden =
      opaque_png(std::string(FH_START_UP_GOLDENS) + "/start_main_menu_ann.png", &golden_width, &golden_height);
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  ASSERT_EQ(golden_width, width);
  ASSERT_EQ(golden_height, height);
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != golden[i];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
