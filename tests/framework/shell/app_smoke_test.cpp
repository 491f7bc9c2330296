// The application object on a real SDL window under an X display (xvfb-run): it sets up, runs
// its loop on the real clock, and quits when its window is asked to close; one Alt+Enter typed
// through the X server switches it to full screen once, where its picture keeps its shape between
// bars and a click lands on the picture point shown under it. Without a display the test skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/window/window_system.h"
#include "recording_services.h"
#include "support/second_process.h"
#include "support/x_display.h"
#include "support/x_keyboard.h"
#include "win32/input.h"
#include "win32/window.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run); the
// font library keeps its configuration, which the device's glyph atlas loaded.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace app_test {
namespace {

// The real clock, the SDL window and the real Direct3D stand-in, as a player's run has them, and
// a player's command line: the test program's own switches (a repeat, a shuffle) are not the app's.
void UseTheRealWindow() {
  platform::set_command_line({"loomsmoke"});
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");
  InstallRecordingServices();
  UseRealDirect3D();
}

class SmokeApp : public Loom::LoomAppBase {
public:
  SmokeApp() { mProductName = "LoomSmoke"; }
  void UpdateFrames() override {
    LoomAppBase::UpdateFrames();
    // A few updates in, the user closes the window.
    if (mUpdateCount == 5) PostMessageW(GetMainWindow(), WM_CLOSE, 0, 0);
  }
};

TEST(AppSmoke, OpensTheRealWindowRunsAndQuits) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  test_support::keep_x_display_open();
  test_support::ScratchRuntimeDir runtime("loom-smoke");
  ASSERT_NO_FATAL_FAILURE(UseTheRealWindow());
  {
    SmokeApp app;
    app.SetUpApp();
    ASSERT_TRUE(app.mInitialized);
    RECT client;
    ASSERT_TRUE(GetClientRect(app.GetMainWindow(), &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);

    app.RunApp();
    EXPECT_TRUE(app.IsShutDown());
    EXPECT_TRUE(app.mClosing);
    EXPECT_GE(app.mUpdateCount, 5);
    EXPECT_GE(app.mDrawCount, 1);
    EXPECT_FALSE(app.mCursorThreadRunning);
  }
  RemoveServices();
}

// The first press the widget manager heard after the given call, if any.
const std::string* mouse_down_after(size_t first) {
  for (size_t i = first; i < calls().size(); ++i)
    if (calls()[i].rfind("wm.MouseDown ", 0) == 0) return &calls()[i];
  return nullptr;
}

// Runs a script once per update; the script closes the window when it is done.
class ScriptedSmokeApp : public Loom::LoomAppBase {
 public:
  explicit ScriptedSmokeApp(std::function<void(ScriptedSmokeApp&)> script) : script_(std::move(script)) {
    mProductName = "LoomSmoke";
  }
  void UpdateFrames() override {
    LoomAppBase::UpdateFrames();
    script_(*this);
  }

 private:
  std::function<void(ScriptedSmokeApp&)> script_;
};

TEST(AppSmoke, OneAltEnterSwitchesToFullScreenOnceKeepingThePicturesShapeAndTheMouseOnIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  test_support::keep_x_display_open();
  test_support::XKeyboard x;
  if (!x.ready()) GTEST_SKIP() << "no XTest library to type with";
  test_support::ScratchRuntimeDir runtime("loom-smoke");
  ASSERT_NO_FATAL_FAILURE(UseTheRealWindow());
  {
    enum class Stage { kShown, kSwitching, kFullScreen, kClicked } stage = Stage::kShown;
    std::vector<bool> modes;  // the windowed flag at every change, from the start
    int on_stage = 0;
    int native_w = 0, native_h = 0;
    uint32_t bar_colour = 1;
    int expected_x = 0, expected_y = 0;
    size_t calls_at_click = 0;
    ScriptedSmokeApp app([&](ScriptedSmokeApp& a) {
      ++on_stage;
      if (modes.empty() || modes.back() != a.IsWindowed()) modes.push_back(a.IsWindowed());
      // A failure guard only: every stage below waits for the app itself.
      if (a.mUpdateCount > 6000) PostMessageW(a.GetMainWindow(), WM_CLOSE, 0, 0);
      const HWND window = a.GetMainWindow();
      switch (stage) {
        case Stage::kShown: {
          if (on_stage < 10 || !a.mHasFocus) return;
          // The keys go to the window under the pointer.
          POINT centre = {a.mWidth / 2, a.mHeight / 2};
          ClientToScreen(window, &centre);
          x.move_pointer(centre.x, centre.y);
          x.key("Alt_L", true);
          x.key("Return", true);
          x.key("Return", false);
          x.key("Alt_L", false);
          stage = Stage::kSwitching;
          on_stage = 0;
          return;
        }
        case Stage::kSwitching:
          if (a.IsWindowed()) return;
          stage = Stage::kFullScreen;
          on_stage = 0;
          return;
        case Stage::kFullScreen: {
          // Two seconds of updates in full screen: a second switch would have come by now.
          if (on_stage < 120) return;
          std::vector<uint32_t> shown;
          if (!platform::window::read_back(window, &shown, &native_w, &native_h)) return;
          // The 4:3 picture as large as it fits, centred.
          const double scale = std::min(double(native_w) / a.mWidth, double(native_h) / a.mHeight);
          const int bw = int(a.mWidth * scale + 0.5), bh = int(a.mHeight * scale + 0.5);
          const int left = (native_w - bw) / 2, top = (native_h - bh) / 2;
          // A point of the bar above, or of the one on the left.
          const size_t bar = top > 1 ? static_cast<size_t>(top / 2) * native_w + native_w / 2
                                     : static_cast<size_t>(native_h / 2) * native_w + std::max(left / 2, 0);
          bar_colour = shown[bar] & 0xFFFFFFu;
          // The recording widget manager maps nothing: it hears the window's own pixels, those of
          // the frame the device presents.
          RECT client;
          GetClientRect(window, &client);
          expected_x = client.right * 3 / 4;
          expected_y = client.bottom / 4;
          calls_at_click = calls().size();
          platform::window::synthesize_click(window, left + 3 * bw / 4, top + bh / 4);
          stage = Stage::kClicked;
          on_stage = 0;
          return;
        }
        case Stage::kClicked:
          if (!mouse_down_after(calls_at_click) && on_stage < 600) return;
          PostMessageW(window, WM_CLOSE, 0, 0);
          return;
      }
    });
    app.SetUpApp();
    ASSERT_TRUE(app.mInitialized);
    app.RunApp();
    EXPECT_EQ(modes, (std::vector<bool>{true, false})) << "windowed, then full screen once";
    EXPECT_EQ(stage, Stage::kClicked);
    EXPECT_GT(native_w, 0);
    if (native_w * 3 != native_h * 4) {
      EXPECT_EQ(bar_colour, 0u) << "a black bar beside the picture";
    }
    const std::string* down = mouse_down_after(calls_at_click);
    ASSERT_NE(down, nullptr);
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(down->c_str(), "wm.MouseDown %d,%d", &x, &y), 2) << *down;
    EXPECT_NEAR(x, expected_x, 1);
    EXPECT_NEAR(y, expected_y, 1);
  }
  RemoveServices();
}

}  // namespace
}  // namespace app_test
