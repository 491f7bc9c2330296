// A file dropped on a real SDL window under an X display (xvfb-run) reaches the window's drop
// target as an enter and a drop. Without a display the test skips.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/drop.h"
#include "platform/window/window_system.h"
#include "support/plain_window.h"
#include "tests/platform/ole/recording_target.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/time.h"
#include "support/wait.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

TEST(SdlDrop, ADroppedFileReachesTheWindowsTarget) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");

  HWND hwnd = test_support::make_plain_window(u"DropWindow", u"Drop", 64, 64, 320, 240);
  ASSERT_NE(hwnd, nullptr);
  drop_test::RecordingTarget target;
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);

  ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd, 40, 30, "/tmp/dropped файл.png"));
  const uint64_t deadline = platform::clock::now_ms() + test_support::kWaitGuardMs;
  MSG msg;
  while (target.calls.size() < 2 && platform::clock::now_ms() < deadline) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  ASSERT_EQ(target.calls.size(), 2u);
  EXPECT_EQ(target.calls[0].rfind("enter 1 ", 0), 0u) << target.calls[0];
  EXPECT_EQ(target.calls[1].rfind("drop 0 ", 0), 0u) << target.calls[1];
  EXPECT_NE(target.calls[1].find("[/tmp/dropped \xf4\xe0\xe9\xeb.png]"), std::string::npos) << target.calls[1];

  RevokeDragDrop(hwnd);
  OleUninitialize();
  DestroyWindow(hwnd);
  platform::window::select_backend("headless");
}

}  // namespace
