// A file dropped on a real SDL window under an X display (xvfb-run) reaches the drop receiver
// under the cursor. Without a display the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/shell/app_fixture.h"
#include "platform/clock.h"
#include "platform/window/window_system.h"
#include "support/plain_window.h"
#include "src/quern/loom/drop_target.h"
#include "win32/messages.h"
#include "win32/time.h"
#include "support/wait.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace ql = quern::loom;

// Lets the test lend the application a window it made itself, by writing the inherited mHWnd.
class WindowedApp : public Loom::LoomAppBase {
 public:
  void set_window(HWND hwnd) { mHWnd = hwnd; }
};

// Logs its callbacks in order. Its 320 by 240 area at the origin matches the size the test passes
// for the window, so the drop at (40, 30) lands inside it.
class Receiver : public ql::DropReceiver {
 public:
  quern::math::Point2<int> position() override { return {0, 0}; }
  quern::math::Dimensions2<int> size() override { return {320, 240}; }
  void on_drag_enter(const ql::DropPoint&, const ql::DropFiles& files) override { add("enter", files); }
  void on_drag_over(const ql::DropPoint&) override { calls.push_back("over"); }
  void on_drag_leave() override { calls.push_back("leave"); }
  void on_drop(const ql::DropPoint& p, const ql::DropFiles& files) override {
    dropped_at = p;
    add("drop", files);
  }
  bool accepts_drop() override { return true; }

  std::vector<std::string> calls;
  ql::DropPoint dropped_at;

 private:
  // Appends each path in brackets, so one file gives "enter [/tmp/picture.png]" and an empty list
  // gives just "enter".
  void add(const char* what, const ql::DropFiles& files) {
    std::string line = what;
    for (const std::string& f : files) line += " [" + f + "]";
    calls.push_back(line);
  }
};

class SdlDropTest : public app_test::AppTest {};

TEST_F(SdlDropTest, ADroppedFileReachesTheReceiverUnderTheCursor) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  // The wait loop below never advances the clock itself, so its deadline needs real time.
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  ASSERT_EQ(platform::window::backend_name(), "sdl");
  HWND hwnd = test_support::make_plain_window(u"ReceiverWindow", u"Drop", 64, 64, 320, 240);
  ASSERT_NE(hwnd, nullptr);
  {
    WindowedApp app;
    app.set_window(hwnd);
    ql::enable_file_drop();
    Receiver receiver;
    ql::drop_manager()->add_receiver(&receiver);

    ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd, 40, 30, "/tmp/picture.png"));
    const uint64_t deadline = platform::clock::now_ms() + test_support::kWaitGuardMs;
    MSG msg;
    // Any callback counts towards the two, and the inner loop empties the queue before the count
    // is checked again, so more than two may be logged.
    while (receiver.calls.size() < 2 && platform::clock::now_ms() < deadline) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(5);
    }
    // The whole log is compared, so an extra "over" or "leave", or a changed order, fails too.
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"enter [/tmp/picture.png]", "drop [/tmp/picture.png]"}));
    EXPECT_EQ(receiver.dropped_at.x, 40);
    EXPECT_EQ(receiver.dropped_at.y, 30);
    // The manager was given the address of a local, so it is removed before the scope ends.
    ql::drop_manager()->remove_receiver(&receiver);
    ql::release_file_drop();
    // The handle is taken back before the application is destroyed, as the test destroys the
    // window itself.
    app.set_window(nullptr);
  }
  DestroyWindow(hwnd);
  platform::window::select_backend("headless");
}

}  // namespace
