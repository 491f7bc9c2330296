// A real SDL window under an X display (xvfb-run): it opens, shows a frame, hears a click and
// closes; it hears the click that gives it the focus back; full screen it letterboxes the frame
// and maps the pointer into it. Without a display the test skips. With no display reachable the
// back-end refuses.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/window/end_session.h"
#include "platform/window/sdl_x11_errors.h"
#include "platform/window/window_system.h"
#include "support/env_guard.h"
#include "support/x_display.h"
#include "support/x_session.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/sysinfo.h"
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
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_DESTROY || message == WM_QUERYENDSESSION ||
      message == WM_ENDSESSION) {
    received().push_back(MSG{hwnd, message, wparam, lparam, 0, {0, 0}});
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A signal at its default disposition for a scope, whatever the process inherited.
class DefaultSignal {
 public:
  explicit DefaultSignal(int signal) : signal_(signal) {
    struct sigaction as_default = {};
    as_default.sa_handler = SIG_DFL;
    sigaction(signal_, &as_default, &before_);
  }
  ~DefaultSignal() { sigaction(signal_, &before_, nullptr); }
  DefaultSignal(const DefaultSignal&) = delete;
  DefaultSignal& operator=(const DefaultSignal&) = delete;

 private:
  int signal_;
  struct sigaction before_ = {};
};

bool saw(UINT message) {
  for (const MSG& m : received()) {
    if (m.message == message) return true;
  }
  return false;
}

// The SDL back-end on the real clock, under the test's X display; each test's window class.
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
    test_support::keep_x_display_open();
    platform::clock::set_real();
    platform::window::select_backend("sdl");
    ASSERT_EQ(platform::window::backend_name(), "sdl");
    received().clear();
  }
  void TearDown() override {
    platform::window::select_backend("headless");
    // The boxes of the tests after this one have somebody to answer them, even when it failed.
    platform::window::forget_session_end();
  }

  static void register_class(const char16_t* name, UINT style = 0) {
    WNDCLASSW wc = {};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassW(&wc), 0);
  }

  // Pumps the messages until `done` holds; false when the failure guard ran out first.
  static bool pump_until(const std::function<bool()>& done) {
    const uint64_t deadline = platform::clock::now_ms() + test_support::kWaitGuardMs;
    MSG msg;
    while (!done() && platform::clock::now_ms() < deadline) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(5);
    }
    return done();
  }

  // A click at window pixel (x, y), its messages pumped until the button is up again.
  static void click(HWND hwnd, int x, int y) {
    ASSERT_TRUE(platform::window::synthesize_click(hwnd, x, y));
    pump_until([] { return saw(WM_LBUTTONUP); });
    ASSERT_TRUE(saw(WM_LBUTTONDOWN));
  }
};

TEST_F(SdlWindow, OpensHearsAClickAndCloses) {
  register_class(u"SmokeWindow", CS_DBLCLKS);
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
  // Without a graphics card no OpenGL is loaded to show it: one on the processor would stay
  // resident, tens of megabytes, for nothing.
  if (!std::filesystem::exists("/dev/dri") && !std::filesystem::exists("/dev/nvidia0")) {
    std::vector<std::string> gl;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          const std::string name = info->dlpi_name ? info->dlpi_name : "";
          for (const char* part : {"_dri.so", "libLLVM", "libGLX", "libGL.so"})
            if (name.find(part) != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
          return 0;
        },
        &gl);
    EXPECT_TRUE(gl.empty()) << ::testing::PrintToString(gl);
  }
  click(hwnd, 40, 30);
  for (const MSG& m : received()) {
    if (m.message != WM_LBUTTONDOWN) continue;
    EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(m.lParam, MAKELPARAM(40, 30));
  }

  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(saw(WM_DESTROY));
  EXPECT_FALSE(IsWindow(hwnd));
}

// Another program's window takes the focus; a click through the X server that gives it back
// (the focus and the press come together, as a window manager that focuses on click sends them)
// is heard with its release, as on Windows, where the click that activates a window reaches it.
TEST_F(SdlWindow, TheClickThatComesWithTheFocusIsHeard) {
  test_support::XSession x;
  ASSERT_TRUE(x.ready());
  register_class(u"FocusSmoke");
  HWND hwnd = CreateWindowExW(0, u"FocusSmoke", u"Focus smoke", WS_POPUP, 200, 150, 320, 240, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  unsigned long window = 0;
  test_support::XRect shown;
  ASSERT_TRUE(pump_until([&] {
    window = x.find_window("Focus smoke");
    return window && x.geometry(window, &shown) && GetForegroundWindow() == hwnd;
  }));

  x.focus(x.open_window("Another program", test_support::XRect{0, 0, 100, 60}));
  ASSERT_TRUE(pump_until([] { return GetForegroundWindow() == nullptr; })) << "the window kept the focus";

  x.move_pointer(shown.x + 40, shown.y + 30);
  x.focus(window);
  x.click();
  pump_until([] { return saw(WM_LBUTTONUP); });
  EXPECT_TRUE(saw(WM_LBUTTONDOWN));
  EXPECT_TRUE(saw(WM_LBUTTONUP));
  EXPECT_EQ(GetForegroundWindow(), hwnd);
  for (const MSG& m : received())
    if (m.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(m.lParam, MAKELPARAM(40, 30));
    }
  DestroyWindow(hwnd);
}

// The screen the program is told of is 4:3 whatever the desktop's shape; the full-screen window
// covers the desktop and shows the frame letterboxed on black, and a click lands on the frame
// pixel shown under the pointer.
// The session manager's SIGTERM, a closed terminal's SIGHUP and Ctrl+C's SIGINT reach the window as
// the end of the session, the question first, as at a log-off; a signal the caller ignores stays
// ignored.
TEST_F(SdlWindow, TheEndOfTheSessionComesAsItsMessages) {
  register_class(u"EndingWindow");
  HWND hwnd = CreateWindowExW(0, u"EndingWindow", u"Ending", 0x82CA0000u, 64, 64, 200, 150, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    // As from a terminal: a program started under nohup inherits SIGHUP ignored, and keeps it so.
    const DefaultSignal as_from_a_terminal(signal);
    received().clear();
    platform::window::forget_session_end();
    platform::window::catch_end_session_signals();
    ASSERT_EQ(std::raise(signal), 0);
    ASSERT_TRUE(pump_until([] { return saw(WM_ENDSESSION); }));
    std::vector<UINT> order;
    for (const MSG& m : received()) {
      if (m.hwnd == hwnd) order.push_back(m.message);
      if (m.message == WM_ENDSESSION) {
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(TRUE));
      }
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_QUERYENDSESSION, WM_ENDSESSION}));
  }

  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  struct sigaction before = {};
  ASSERT_EQ(sigaction(SIGHUP, &ignored, &before), 0);
  platform::window::catch_end_session_signals();
  struct sigaction now = {};
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
  DestroyWindow(hwnd);
}

// A display that went away between the X library's poll and its write: with a window up the write
// fails (and the display's IO error ends the session) instead of SIGPIPE ending the program before
// it saves anything.
TEST_F(SdlWindow, AWriteToAConnectionGoneIsNoSignal) {
  const DefaultSignal as_from_a_terminal(SIGPIPE);
  register_class(u"PipeWindow");
  HWND hwnd = CreateWindowExW(0, u"PipeWindow", u"Pipe", 0x82CA0000u, 64, 64, 200, 150, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  close(pair[1]);
  errno = 0;
  EXPECT_EQ(write(pair[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(pair[0]);
  // What the program starts (a browser, the system's box) gets SIGPIPE at its default: a shell
  // that sends it to itself ends by it (one that inherits it ignored cannot even trap it).
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 0", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the shell ended by itself with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  DestroyWindow(hwnd);
}

// The video's end forgets the connection it watched: a later start's, which may come at the same
// address, is watched again.
TEST_F(SdlWindow, TheVideosEndForgetsTheConnectionItWatched) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    if (start > 0) platform::window::select_backend("sdl");
    register_class(start == 0 ? u"WatchedWindow" : u"WatchedAgain");
    HWND hwnd = CreateWindowExW(0, start == 0 ? u"WatchedWindow" : u"WatchedAgain", u"Watched", 0x82CA0000u, 64, 64,
                                200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_TRUE(platform::window::watching_x11_display());
    DestroyWindow(hwnd);
    platform::window::select_backend("headless");
    EXPECT_FALSE(platform::window::watching_x11_display());
  }
}

TEST_F(SdlWindow, FullScreenKeepsThePicturesShapeAndAClickReachesThePointShown) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(sw, 0);
  EXPECT_EQ(sw * 3, sh * 4) << sw << " x " << sh;

  register_class(u"FullScreenSmoke");
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, u"FullScreenSmoke", u"Smoke", WS_POPUP | WS_VISIBLE, 0, 0, sw, sh,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // Left half red, right half blue.
  std::vector<uint32_t> frame(static_cast<size_t>(sw) * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) frame[static_cast<size_t>(y) * sw + x] = x < sw / 2 ? 0x00E02010u : 0x001030C0u;
  platform::window::present(hwnd, frame.data(), sw, sh, sw * 4);

  std::vector<uint32_t> shown;
  int out_w = 0, out_h = 0;
  ASSERT_TRUE(platform::window::read_back(hwnd, &shown, &out_w, &out_h));
  const auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * out_w + x] & 0xFFFFFFu; };
  // The picture's height over its width stays 3:4 in the window, centred.
  const double scale = std::min(double(out_w) / sw, double(out_h) / sh);
  const int bw = int(sw * scale + 0.5), bh = int(sh * scale + 0.5);
  const int left = (out_w - bw) / 2, top = (out_h - bh) / 2;
  EXPECT_EQ(at(left + bw / 4, top + bh / 2), 0xE02010u);
  EXPECT_EQ(at(left + 3 * bw / 4, top + bh / 2), 0x1030C0u);
  EXPECT_EQ(at(left + 2, top + 2), 0xE02010u);
  EXPECT_EQ(at(left + bw - 3, top + bh - 3), 0x1030C0u);
  if (top > 1) {
    EXPECT_EQ(at(out_w / 2, top / 2), 0u) << "a bar above";
    EXPECT_EQ(at(out_w / 2, out_h - 1 - top / 2), 0u) << "a bar below";
  }
  if (left > 1) {
    EXPECT_EQ(at(left / 2, out_h / 2), 0u) << "a bar on the left";
    EXPECT_EQ(at(out_w - 1 - left / 2, out_h / 2), 0u) << "a bar on the right";
  }

  // Three quarters across and a quarter down the picture, in the window's own pixels.
  click(hwnd, left + 3 * bw / 4, top + bh / 4);
  for (const MSG& m : received()) {
    if (m.message != WM_LBUTTONDOWN) continue;
    EXPECT_NEAR(GET_X_LPARAM(m.lParam), 3 * sw / 4, 1);
    EXPECT_NEAR(GET_Y_LPARAM(m.lParam), sh / 4, 1);
  }
  DestroyWindow(hwnd);
}

// One thread at a time reaches the display, and none once it is lost: a thread thrown out of the X
// library keeps its lock on the connection, on which another thread inside would wait for ever.
TEST(SdlDisplayCalls, OneThreadAtATimeAndNoneOnceTheDisplayIsLost) {
  std::atomic<bool> inside{false}, release{false}, second_ran{false}, second_reached{true};
  std::atomic<pid_t> second_thread{0};
  std::thread first([&] {
    platform::window::on_display([&] {
      inside = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      platform::window::lose_window_system();
      throw platform::window::DisplayLost();
    });
  });
  ASSERT_TRUE(test_support::eventually([&] { return inside.load(); }));
  std::thread second([&] {
    second_thread = test_support::this_thread_tid();
    second_reached = platform::window::on_display([&] { second_ran = true; });
  });
  EXPECT_TRUE(test_support::eventually([&] {
    return second_ran || (second_thread != 0 && test_support::blocked_on_lock(second_thread));
  }));
  EXPECT_FALSE(second_ran) << "two threads reached the display at once";
  release = true;
  first.join();
  second.join();
  EXPECT_FALSE(second_ran) << "a thread reached the display after it was lost";
  EXPECT_FALSE(second_reached);
  platform::window::forget_session_end();
}

TEST(SdlWindowStart, DoesNotStartWithoutADisplayToShowOn) {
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
