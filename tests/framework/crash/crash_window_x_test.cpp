// The fatal-error window on a real SDL window under an X display (xvfb-run): what it paints
// shows, and a click on its "Close Now" button ends it. Without a display the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/shell/crash_report.h"
#include "platform/clock.h"
#include "platform/window/headless.h"
#include "platform/window/window_system.h"
#include "support/wait.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/window.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run); the
// font library keeps its configuration.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

struct Seen {
  HWND fatal = nullptr;
  int ticks = 0;
  int distinct_colours = 0;
  bool clicked = false;
};
Seen g_seen;

// The look's period, and how many looks before giving up: only a hung window gets that far.
constexpr UINT kLookMs = 100;
constexpr int kMostLooks = test_support::kWaitGuardMs / kLookMs;

HWND find_fatal_window() {
  for (HWND h : platform::window::headless::windows()) {
    char title[64] = {};
    GetWindowTextA(h, title, sizeof title);
    if (std::string(title) == "Fatal Error!" && IsWindowVisible(h)) return h;
  }
  return nullptr;
}

// Runs in the windows' own loop: looks at what the window shows, then clicks "Close Now".
void CALLBACK look_then_click(HWND, UINT, UINT_PTR, DWORD) {
  ++g_seen.ticks;
  if (g_seen.clicked) return;
  if (g_seen.ticks > kMostLooks) {
    // Give up; the test fails on the missing click.
    if (g_seen.fatal) PostMessageA(g_seen.fatal, WM_CLOSE, 0, 0);
    return;
  }
  g_seen.fatal = find_fatal_window();
  if (!g_seen.fatal) return;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!platform::window::read_back(g_seen.fatal, &pixels, &width, &height)) return;
  std::vector<uint32_t> colours;
  for (uint32_t p : pixels) {
    p &= 0xFFFFFFu;
    bool known = false;
    for (uint32_t c : colours) known = known || c == p;
    if (!known) colours.push_back(p);
    if (colours.size() > 16) break;
  }
  g_seen.distinct_colours = static_cast<int>(colours.size());
  // Text in two fonts, a bordered report and buttons: many colours once all is painted.
  if (g_seen.distinct_colours < 8) return;
  // "Close Now" spans the bottom row of the client area without a report host.
  g_seen.clicked = platform::window::synthesize_click(g_seen.fatal, 200, 280);
}

TEST(CrashWindowOnX, TheFatalErrorWindowShowsItsPaintingAndClosesOnAClick) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");
  Loom::gCrashReportHost.clear();
  SetTimer(nullptr, 0, kLookMs, look_then_click);
  Loom::RunFatalErrorWindow("Exception at 0001:00000010", "Exception: Access Violation\r\n");
  EXPECT_NE(g_seen.fatal, nullptr);
  EXPECT_GE(g_seen.distinct_colours, 8);
  EXPECT_TRUE(g_seen.clicked);
  EXPECT_LE(g_seen.ticks, kMostLooks);
}

}  // namespace
