/*
 * Runs the fatal-error window on a second thread while the test thread plays the user through the
 * headless window system: it finds windows by title, reads their controls, clicks, types and posts
 * messages. Both threads share the crash globals, gCrashTransfer and the platform's window and
 * message-box state. Host, application, system version, clock and queued answers are therefore set
 * before open(). Results the window thread writes are read after closed(), which joins it, or
 * polled for with eventually().
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/crash/recording_crash_app.h"
#include "framework/shell/crash_report.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sysinfo.h"
#include "platform/window/headless.h"
#include "platform/d3d9/golden.h"
#include "support/loopback_http.h"
#include "support/wait.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/messages.h"

namespace {

namespace headless = platform::window::headless;
using Loom::gCrashTransfer;
using test_support::LoopbackHttpServer;
using test_support::eventually;

// The windows run on a thread of their own, as on a crashing thread; the test is the user.
class CrashWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    platform::clear_message_box_log();
    platform::clear_message_box_answers();
  }
  void TearDown() override {
    // closed() has normally joined the thread already. If an ASSERT left the test early it is
    // still running, and destroying a joinable std::thread would terminate the whole test program.
    if (crash_thread_.joinable()) {
      // A test that failed midway: close whatever is open so the thread can end.
      for (HWND h : headless::windows()) PostMessageA(h, WM_CLOSE, 0, 0);
      crash_thread_.join();
    }
    // Comes after the join, so the window thread can no longer be using the transfer, the host or
    // the texts while they are reset.
    gCrashTransfer.Reset();
    Loom::gCrashReportHost = saved_host_;
    for (std::string* s : {&Loom::gCrashTitle, &Loom::gCrashText, &Loom::gCrashUserText, &Loom::gCrashReportFile})
      s->clear();
    headless::reset();
  }

  // The lambda copies the report because the caller's string may be gone before the thread reads
  // it. An earlier run must have been joined first: assigning to a joinable std::thread terminates
  // the program.
  void open(const std::string& report = "Exception: Access Violation\r\n") {
    crash_thread_ = std::thread([report] { Loom::RunFatalErrorWindow("Exception at 0001:00000010", report); });
  }
  // Waits for the run to end; false only when it hangs.
  bool closed() {
    std::atomic<bool> ended{false};
    // std::thread::join has no timeout, so a helper thread does the joining and the test polls a
    // flag, which is atomic because two threads touch it.
    std::thread waiter([&] {
      crash_thread_.join();
      ended = true;
    });
    const bool ok = eventually([&] { return ended.load(); });
    if (!ok)
      for (HWND h : headless::windows()) PostMessageA(h, WM_CLOSE, 0, 0);
    // The helper holds references to this function's locals, so it must end before they go. After
    // a timeout, the WM_CLOSE messages above are what lets the window thread finish and this join
    // return.
    waiter.join();
    return ok;
  }

  // Polls, because the window thread creates its windows at its own pace. Hidden windows don't
  // count, and null comes back if none with that title shows before the wait gives up.
  static HWND window(const std::string& title) {
    HWND found = nullptr;
    eventually([&] {
      for (HWND h : headless::windows()) {
        headless::Shown s;
        if (headless::shown(h, &s) && s.visible && s.title == title) found = h;
      }
      return found != nullptr;
    });
    return found;
  }
  // Send Report, then Continue in the details window: the upload starts.
  static void send_report() {
    HWND fatal = window("Fatal Error!");
    // A failed ASSERT returns from this helper alone, which is why it is void; the calling test
    // goes on.
    ASSERT_NE(fatal, nullptr);
    ASSERT_TRUE(headless::click(control(fatal, "Send Report").hwnd));
    HWND details = window("Error Details");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(headless::click(control(details, "Continue").hwnd));
  }
  // Matches the whole text exactly; without a match the result is a default Control.
  static headless::Control control(HWND parent, const std::string& text) {
    for (const headless::Control& c : headless::controls(parent))
      if (c.text == text) return c;
    return headless::Control{};
  }

  std::thread crash_thread_;
  std::string saved_host_ = Loom::gCrashReportHost;
};

constexpr DWORD kHeader = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;

// Takes a size where RECT holds edges: 8, 8, 384, 84 means right 392 and bottom 92.
bool same_rect(const RECT& r, LONG left, LONG top, LONG width, LONG height) {
  return r.left == left && r.top == top && r.right == left + width && r.bottom == top + height;
}

TEST_F(CrashWindowsTest, WithoutAReportHostOnlyCloseNowIsOffered) {
  Loom::gCrashReportHost.clear();
  open("line 1\r\nline 2\r\n");
  HWND fatal = window("Fatal Error!");
  ASSERT_NE(fatal, nullptr);
  headless::Shown shown;
  ASSERT_TRUE(headless::shown(fatal, &shown));
  EXPECT_EQ(shown.client.right - shown.client.left, 400);
  EXPECT_EQ(shown.client.bottom - shown.client.top, 300);

  const std::vector<headless::Control> controls = headless::controls(fatal);
  // The indexes below rely on this order: header, report, button. The layout fills the 400 by 300
  // client area with 8-pixel margins: header from 8 to 92, report from 92 to 260, button from 268
  // to 292.
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0].class_name, "EDIT");
  EXPECT_EQ(controls[0].text, "An unexpected error has occured!");
  EXPECT_EQ(controls[0].style, kHeader);
  EXPECT_TRUE(same_rect(controls[0].rect, 8, 8, 384, 84));
  EXPECT_EQ(controls[1].text, "line 1\r\nline 2\r\n");
  EXPECT_EQ(controls[1].style, kHeader | WS_BORDER | WS_VSCROLL);
  EXPECT_TRUE(same_rect(controls[1].rect, 8, 92, 384, 168));
  EXPECT_EQ(controls[2].class_name, "BUTTON");
  EXPECT_EQ(controls[2].text, "Close Now");
  EXPECT_EQ(controls[2].style, kButton);
  EXPECT_TRUE(same_rect(controls[2].rect, 8, 268, 384, 24));
  EXPECT_EQ(Loom::gCrashTitle, "Exception at 0001:00000010");
  EXPECT_EQ(Loom::gCrashText, "line 1\r\nline 2\r\n");

  EXPECT_TRUE(headless::click(controls[2].hwnd));
  EXPECT_TRUE(closed());
  EXPECT_FALSE(IsWindow(fatal));
}

TEST_F(CrashWindowsTest, WithoutAnApplicationSendReportIsDisabled) {
  Loom::gCrashReportHost = "127.0.0.1:9";
  open();
  HWND fatal = window("Fatal Error!");
  ASSERT_NE(fatal, nullptr);
  const headless::Control send = control(fatal, "Send Report");
  const headless::Control close = control(fatal, "Close Now");
  EXPECT_EQ(send.style, kButton | WS_DISABLED);
  // The two buttons share the row that "Close Now" fills alone without a host: 8 to 196, a gap of
  // 8, then 204 to 392.
  EXPECT_TRUE(same_rect(send.rect, 8, 268, 188, 24));
  EXPECT_TRUE(same_rect(close.rect, 204, 268, 188, 24));
  EXPECT_FALSE(headless::click(send.hwnd));
  // The close box ends the run as "Close Now" does.
  PostMessageA(fatal, WM_CLOSE, 0, 0);
  EXPECT_TRUE(closed());
}

TEST_F(CrashWindowsTest, SendReportAsksForDetailsThenUploads) {
  crash_test::RecordingCrashApp app;
  LoopbackHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
  Loom::gCrashReportHost = server.url("");
  open();
  HWND fatal = window("Fatal Error!");
  ASSERT_NE(fatal, nullptr);
  ASSERT_TRUE(headless::click(control(fatal, "Send Report").hwnd));

  HWND details = window("Error Details");
  ASSERT_NE(details, nullptr);
  EXPECT_FALSE(IsWindowVisible(fatal));
  const std::vector<headless::Control> controls = headless::controls(details);
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].text, "Please help out by providing as much information as you can about this crash.");
  // Unlike the report box this one lacks ES_READONLY, since the user types into it.
  EXPECT_EQ(controls[1].style, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE);
  EXPECT_TRUE(same_rect(controls[1].rect, 8, 92, 384, 168));
  EXPECT_EQ(controls[2].text, "Continue");
  EXPECT_EQ(controls[2].style, kButton);
  EXPECT_EQ(controls[3].text, "Abort");
  headless::type_text(controls[1].hwnd, "it froze");
  headless::click(controls[2].hwnd);

  EXPECT_TRUE(closed());
  EXPECT_EQ(Loom::gCrashUserText, "it froze");
  EXPECT_EQ(gCrashTransfer.result, Loom::HTTPTransfer::kFinished);
  EXPECT_NE(server.request().find("name=\"usertext\"\r\n\r\nit froze\r\n"), std::string::npos);
  // The run is over, yet the progress window is still expected to be listed and visible, so its
  // controls can be examined here.
  HWND progress = window("Submitting Report");
  ASSERT_NE(progress, nullptr);
  const std::vector<headless::Control> line = headless::controls(progress);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].style, WS_CHILD | WS_VISIBLE | ES_READONLY);
  EXPECT_TRUE(same_rect(line[0].rect, 24, 10, 224, 24));
  EXPECT_TRUE(same_rect(line[1].rect, 72, 36, 96, 22));
  EXPECT_EQ(line[1].text, "Abort");
}

// The prompt repeats where the report was saved: the player can still send it by hand.
TEST_F(CrashWindowsTest, FailedUploadOffersRetryUntilCancelled) {
  crash_test::RecordingCrashApp app;
  Loom::gCrashReportHost = "127.0.0.1:" + std::to_string(LoopbackHttpServer::closed_port());
  Loom::gCrashReportFile = "/home/farmer/.local/state/Stonebrook/FernHollow/crash.txt";
  // Answers are queued before the run because nobody clicks these boxes. Retry leads to a second
  // failed attempt and a second box, and Cancel ends the run, hence the two records below.
  platform::push_message_box_answer(IDRETRY);
  platform::push_message_box_answer(IDCANCEL);
  open();
  send_report();
  EXPECT_TRUE(closed());
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 2u);
  for (const platform::MessageBoxRecord& b : boxes) {
    EXPECT_EQ(b.request.text, "Failed to connect to server.\r\n\r\nThe report was saved as\r\n"
                              "/home/farmer/.local/state/Stonebrook/FernHollow/crash.txt");
    EXPECT_EQ(b.request.caption, "Connection Failed");
    EXPECT_EQ(b.request.type, MB_RETRYCANCEL);
    EXPECT_TRUE(b.request.wide);
  }
}

TEST_F(CrashWindowsTest, ProgressTextCyclesEachSecondAndClosingAborts) {
  crash_test::RecordingCrashApp app;
  // With no reply to give, the server leaves the transfer in progress while the text cycles.
  LoopbackHttpServer server({}, true);
  Loom::gCrashReportHost = server.url("");
  platform::clock::VirtualScope clock(1000);
  open();
  send_report();
  HWND progress = window("Submitting Report");
  ASSERT_NE(progress, nullptr);
  const HWND line = headless::controls(progress)[0].hwnd;
  auto text_is = [&](const std::string& expected) {
    return eventually([&] {
      char text[64] = {};
      GetWindowTextA(line, text, sizeof text);
      return expected == text;
    });
  };
  EXPECT_TRUE(text_is("Please Wait"));
  // One to nine dots, then the bare text on the tenth second and one dot again on the eleventh.
  const char* expected[] = {"Please Wait .", "Please Wait . .", "Please Wait . . .", "Please Wait . . . .",
                            "Please Wait . . . . .", "Please Wait . . . . . .", "Please Wait . . . . . . .",
                            "Please Wait . . . . . . . .", "Please Wait . . . . . . . . .", "Please Wait",
                            "Please Wait ."};
  for (const char* e : expected) {
    // Each text is awaited before the next advance, so the window thread can't fall behind and
    // skip a step.
    platform::clock::advance_ms(1000);
    EXPECT_TRUE(text_is(e)) << e;
  }
  // Waits until the request has arrived, so the abort meets a transfer that is waiting for its
  // reply.
  server.request();
  PostMessageA(progress, WM_CLOSE, 0, 0);
  // The worker sees the abort within its 100 ms socket wait; the next 20 ms tick ends the run.
  EXPECT_TRUE(eventually([] { return gCrashTransfer.result == Loom::HTTPTransfer::kAborted; }));
  // The clock is virtual, so the tick needs this advance. Moving it before the abort is seen could
  // spend the tick on a transfer still in progress.
  platform::clock::advance_ms(20);
  EXPECT_TRUE(closed());
}

TEST_F(CrashWindowsTest, FontsOnlyOnTheNtPlatform) {
  Loom::gCrashReportHost.clear();
  for (uint32_t platform_id : {1u, 2u}) {
    platform::OsVersion version;
    version.platform_id = platform_id;
    // Set before open(), so that the window thread finds this version when it creates its
    // controls.
    platform::set_os_version(version);
    open();
    HWND fatal = window("Fatal Error!");
    ASSERT_NE(fatal, nullptr);
    const std::vector<headless::Control> controls = headless::controls(fatal);
    ASSERT_EQ(controls.size(), 3u);
    for (const headless::Control& c : controls) EXPECT_EQ(c.font != 0, platform_id == 2) << c.text;
    if (platform_id == 2) {
      // Header and button: Arial 9 pt bold; the report: Courier New 8 pt; all Cyrillic.
      const struct {
        size_t control;
        const char* face;
        // A negative height is the character height in pixels. At 96 dpi, 9 pt gives 9 * 96 / 72 =
        // 12, and 8 pt gives 10.67, rounded to 11.
        LONG height;
        LONG weight;
      } expected[] = {{0, "Arial", -12, 700}, {1, "Courier New", -11, 400}, {2, "Arial", -12, 700}};
      for (const auto& e : expected) {
        LOGFONTA font{};
        // GetObjectA returns the number of bytes it stored, so a full LOGFONTA proves the handle
        // is a font. The query comes before the click that closes the window.
        ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(controls[e.control].font), sizeof font, &font),
                  static_cast<int>(sizeof font));
        EXPECT_STREQ(font.lfFaceName, e.face);
        EXPECT_EQ(font.lfHeight, e.height);
        EXPECT_EQ(font.lfWeight, e.weight);
        EXPECT_EQ(font.lfCharSet, RUSSIAN_CHARSET);
      }
    }
    headless::click(controls[2].hwnd);
    // Also joins the thread, which the next round's open() depends on.
    ASSERT_TRUE(closed());
  }
  platform::set_os_version(platform::OsVersion{});
}

// What the user sees of the fatal-error window: its face, the header, the report and the
// buttons, in the fonts the window gives them.
TEST_F(CrashWindowsTest, TheFatalErrorWindowShowsItsPaintedControls) {
  Loom::gCrashReportHost = "reports.example";
  crash_test::RecordingCrashApp app;
  open("Exception: Access Violation (0xc0000005) at 0001:00000010\r\n\r\nEAX:00000001 EBX:0000000B\r\n");
  HWND fatal = window("Fatal Error!");
  ASSERT_NE(fatal, nullptr);
  // The window says when its painting is over: every control painted and the picture presented.
  ASSERT_TRUE(eventually([&] { return headless::painted(fatal); })) << "the window never finished painting";
  headless::Frame frame;
  ASSERT_TRUE(headless::last_frame(fatal, &frame));
  ASSERT_EQ(frame.width, 400);
  ASSERT_EQ(frame.height, 300);
  platform::testing::d3d::Pixels pixels;
  pixels.width = frame.width;
  pixels.height = frame.height;
  // Sets the alpha byte to opaque, whatever the frame holds there.
  for (uint32_t p : frame.pixels) pixels.argb.push_back(0xFF000000u | p);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CRASH_GOLDENS, "fatal_error_window", pixels, false));

  // A click on the window where "Close Now" is drawn reaches the button.
  const headless::Control close = control(fatal, "Close Now");
  // The middle of the button: 204 to 392 gives x 298, and 268 to 292 gives y 280.
  const int x = (close.rect.left + close.rect.right) / 2, y = (close.rect.top + close.rect.bottom) / 2;
  // Goes in as raw mouse input at a position, so the window itself has to find the button under
  // it, unlike headless::click, which is handed the button.
  headless::push({platform::window::mouse_move(fatal, x, y), platform::window::mouse_button(fatal, 1, true, x, y),
                  platform::window::mouse_button(fatal, 1, false, x, y)});
  PostMessageA(fatal, WM_NULL, 0, 0);  // wakes the window's loop to pump the input
  EXPECT_TRUE(closed());
}

}  // namespace
