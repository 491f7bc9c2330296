// A real SDL window under an X display (xvfb-run): it opens, shows a frame, hears a click and
// closes. Without a display the test skips. With no display reachable the back-end refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/window/window_system.h"
#include "support/env_guard.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/time.h"
#include "support/wait.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

std::vector<MSG>& received() {
  static std::vector<MSG> r;
  return r;
}

LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_DESTROY) {
    received().push_back(MSG{hwnd, message, wparam, lparam, 0, {0, 0}});
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool saw(UINT message) {
  for (const MSG& m : received()) {
    if (m.message == message) return true;
  }
  return false;
}

TEST(SdlWindow, OpensHearsAClickAndCloses) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");

  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = u"SmokeWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  RECT r = {0, 0, 320, 240};
  const DWORD style = 0x82CA0000u;
  ASSERT_TRUE(AdjustWindowRect(&r, style, FALSE));
  HWND hwnd = CreateWindowExW(0, u"SmokeWindow", u"Smoke", style, 64, 64, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);

  std::vector<uint32_t> frame(320 * 240, 0x00336699u);
  platform::window::present(hwnd, frame.data(), 320, 240, 320 * 4);
  ASSERT_TRUE(platform::window::synthesize_click(hwnd, 40, 30));

  const uint64_t deadline = platform::clock::now_ms() + test_support::kWaitGuardMs;
  MSG msg;
  while (!saw(WM_LBUTTONUP) && platform::clock::now_ms() < deadline) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  ASSERT_TRUE(saw(WM_LBUTTONDOWN));
  for (const MSG& m : received()) {
    if (m.message != WM_LBUTTONDOWN) continue;
    EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(m.lParam, MAKELPARAM(40, 30));
  }

  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(saw(WM_DESTROY));
  EXPECT_FALSE(IsWindow(hwnd));
  platform::window::select_backend("headless");
}

TEST(SdlWindow, DoesNotStartWithoutADisplayToShowOn) {
  // A machine with a DRM device can show windows without X.
  if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "a DRM device may show windows";
  test_support::EnvGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
  setenv("DISPLAY", ":4093", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_THROW(platform::window::select_backend("sdl"), std::runtime_error);
  EXPECT_EQ(platform::window::backend_name(), "headless");
}

}  // namespace
