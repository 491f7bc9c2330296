// The playback's "Jump To Time" dialog on a real SDL window under an X display (xvfb-run): it
// shows its painted controls, and a click on "Ok" answers it with the field's time. Without a
// display the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "platform/clock.h"
#include "platform/window/headless.h"
#include "platform/window/window_system.h"
#include "recording_services.h"
#include "support/second_process.h"
#include "support/wait.h"
#include "win32/dialog.h"

namespace app_test {
namespace {

// The look's period, and how many looks before giving up: only a hung dialog gets that far.
constexpr UINT kLookMs = 100;
constexpr int kMostLooks = test_support::kWaitGuardMs / kLookMs;

struct DialogSeen {
  int ticks = 0;
  int colours = 0;
  bool clicked = false;
};
DialogSeen g_dialog;

HWND visible_window_titled(const std::string& title) {
  for (HWND h : platform::window::headless::windows()) {
    char text[64] = {};
    GetWindowTextA(h, text, sizeof text);
    if (title == text && IsWindowVisible(h)) return h;
  }
  return nullptr;
}

int colours_of(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> seen;
  for (uint32_t p : pixels) {
    p &= 0xFFFFFFu;
    bool known = false;
    for (uint32_t c : seen) known = known || c == p;
    if (!known) seen.push_back(p);
    if (seen.size() > 16) break;
  }
  return static_cast<int>(seen.size());
}

void CALLBACK answer_the_dialog(HWND, UINT, UINT_PTR, DWORD) {
  if (++g_dialog.ticks > kMostLooks || g_dialog.clicked) return;
  const HWND dialog = visible_window_titled("Jump To Time");
  if (!dialog) return;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!platform::window::read_back(dialog, &pixels, &width, &height)) return;
  g_dialog.colours = colours_of(pixels);
  if (g_dialog.colours < 6) return;
  SetDlgItemTextA(dialog, 100, "0:02");
  // "Ok": 60 by 15 units at (30, 25), six pixels per four units across and thirteen per eight down.
  g_dialog.clicked = platform::window::synthesize_click(dialog, 90, 52);
}

TEST(PlaybackDialogOnX, JumpToTimeShowsItsControlsAndTakesAClickOnOk) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  test_support::ScratchRuntimeDir runtime("loom-dialog");
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");
  InstallRecordingServices();
  {
    Loom::LoomAppBase app;
    app.mDemoEnd = 1000;
    g_dialog = DialogSeen{};
    const UINT_PTR looks = SetTimer(nullptr, 0, kLookMs, answer_the_dialog);
    app.ShowJumpToTimeDialog();
    KillTimer(nullptr, looks);
    EXPECT_GE(g_dialog.colours, 6);
    EXPECT_TRUE(g_dialog.clicked);
    // (2 + 1) seconds before the end, in updates of 10 ms.
    EXPECT_EQ(app.mJumpTarget, 700);
  }
  RemoveServices();
}

int g_list_ticks = 0;
bool g_list_clicked = false;

void CALLBACK double_click_a_marker(HWND, UINT, UINT_PTR, DWORD) {
  if (++g_list_ticks > kMostLooks || g_list_clicked) return;
  const HWND dialog = visible_window_titled("Marker List");
  if (!dialog) return;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!platform::window::read_back(dialog, &pixels, &width, &height) || colours_of(pixels) < 4) return;
  // The second entry: the list lies 10 pixels in, behind a 2-pixel edge, 16 pixels an entry.
  g_list_clicked = platform::window::synthesize_click(dialog, 42, 36) && platform::window::synthesize_click(dialog, 42, 36);
}

TEST(PlaybackDialogOnX, MarkerListJumpsToTheMarkerDoubleClicked) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  test_support::ScratchRuntimeDir runtime("loom-dialog");
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  InstallRecordingServices();
  {
    Loom::LoomAppBase app;
    app.mDemoEnd = 1000;
    app.mDemoMarkers = {{"Harvest", 500}, {"Rain", 800}};
    g_list_ticks = 0;
    g_list_clicked = false;
    const UINT_PTR looks = SetTimer(nullptr, 0, kLookMs, double_click_a_marker);
    app.ShowMarkerListDialog();
    KillTimer(nullptr, looks);
    EXPECT_TRUE(g_list_clicked);
    EXPECT_EQ(app.mJumpTarget, 800);
  }
  RemoveServices();
}

}  // namespace
}  // namespace app_test
