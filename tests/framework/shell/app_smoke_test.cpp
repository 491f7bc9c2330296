// The application object on a real SDL window under an X display (xvfb-run): it sets up, runs
// its loop on the real clock, and quits when its window is asked to close. Without a display
// the test skips.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/shell/loom_app_base.h"
#include "platform/clock.h"
#include "platform/window/window_system.h"
#include "recording_services.h"
#include "support/second_process.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run); the
// font library keeps its configuration, which the device's glyph atlas loaded.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace app_test {
namespace {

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
  test_support::ScratchRuntimeDir runtime("loom-smoke");
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");
  InstallRecordingServices();
  UseRealDirect3D();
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

}  // namespace
}  // namespace app_test
