// The main window: placement, mode switches, the 3D failure path, the deferred-message queue,
// mouse buttons with capture, and the cursor kinds.
#include "app_fixture.h"
#include "framework/media/dsound_manager.h"
#include "platform/testing/audio.h"
#include "win32/cursor.h"
#include "win32/msgbox.h"
#include "win32/sysinfo.h"

namespace app_test {
namespace {

// Drives the main window with sent messages and checks what the application does at once, what it
// leaves in its deferred queue and what happens when HandleQueuedMessages empties that queue. Most
// effects are read from the shared call log, the rest from the application's fields and the
// headless platform. A test therefore sends, handles, then looks, and clears the log between steps
// so that older lines cannot satisfy a check. Tests of the 3D failure path choose the device
// profile before the application is constructed.
class WindowAppTest : public AppTest {
protected:
  // A set-up application whose start-up messages are already handled and forgotten.
  void Start(TestApp& app) {
    app.SetUpApp();
    ASSERT_TRUE(app.mInitialized);
    // The order matters: dispatching can put start-up messages into the deferred queue, so that
    // queue is emptied second, and the log is cleared last to drop what both steps wrote.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    app.HandleQueuedMessages(false);
    calls().clear();
  }
  LRESULT Send(TestApp& app, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageW(app.GetMainWindow(), message, wparam, lparam);
  }
  static std::vector<UINT> Queued(const TestApp& app) {
    std::vector<UINT> out;
    // Only the message numbers are kept, so the comparison covers kind and order but not the
    // parameters.
    for (const MSG& m : app.GetDeferredMessages()) out.push_back(m.message);
    return out;
  }
  bool Logged(const std::string& line) { return std::find(calls().begin(), calls().end(), line) != calls().end(); }
};

TEST_F(WindowAppTest, TheQueueCoalescesAsTheTableSays) {
  struct Row {
    const char* name;
    std::vector<std::pair<UINT, WPARAM>> sent;
    std::vector<UINT> queued;
  };
  const Row rows[] = {
      {"two timers in a row queue once", {{WM_TIMER, 100}, {WM_TIMER, 100}}, {WM_TIMER}},
      {"a timer after other input queues again",
       {{WM_TIMER, 100}, {WM_KEYDOWN, 'A'}, {WM_TIMER, 100}},
       {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
      {"nothing after a close", {{WM_CLOSE, 0}, {WM_KEYDOWN, 'A'}, {WM_TIMER, 100}}, {WM_CLOSE}},
      {"one pending colour or display change covers both",
       {{WM_SYSCOLORCHANGE, 0}, {WM_KEYDOWN, 'A'}, {WM_DISPLAYCHANGE, 0}, {WM_SYSCOLORCHANGE, 0}},
       {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
      {"a key the debug hook takes is not queued", {{WM_KEYDOWN, VK_F12}, {WM_KEYDOWN, 'A'}}, {WM_KEYDOWN}},
      {"painting, erasing and cursor messages are answered at once",
       {{WM_ERASEBKGND, 0}, {WM_SETCURSOR, 0}, {WM_SYSCHAR, 'r'}, {WM_ENABLE, 1}},
       {}},
      {"input and activation queue in arrival order",
       {{WM_ACTIVATEAPP, 1}, {WM_MOUSEMOVE, 0}, {WM_CHAR, 'a'}, {WM_MOUSEWHEEL, 0}, {WM_KEYUP, 'A'}},
       {WM_ACTIVATEAPP, WM_MOUSEMOVE, WM_CHAR, WM_MOUSEWHEEL, WM_KEYUP}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new application for each row starts with an empty queue. The row's messages are sent but
    // not handled, which leaves the queue as the window procedure built it.
    TestApp app;
    Start(app);
    for (const auto& [message, wparam] : row.sent) Send(app, message, wparam);
    EXPECT_EQ(Queued(app), row.queued);
  }
}

TEST_F(WindowAppTest, TheProcedureAnswersAsTheTableSays) {
  TestApp app;
  Start(app);
  EXPECT_EQ(Send(app, WM_ERASEBKGND), 1);
  EXPECT_EQ(Send(app, WM_SETCURSOR), 1);
  EXPECT_EQ(Send(app, WM_SYSCHAR, 'R'), 0);
  EXPECT_EQ(Send(app, WM_SYSKEYDOWN, 'X'), 0);
  EXPECT_EQ(Send(app, WM_CLOSE), 0);
  EXPECT_TRUE(Logged("CloseRequested"));
  EXPECT_FALSE(app.IsShutDown());  // until the loop handles the queued close
  app.HandleQueuedMessages(false);
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_TRUE(app.mClosing);
}

TEST_F(WindowAppTest, MouseButtonsMapToClickCountsAndKeepTheCaptureWhileAnotherIsHeld) {
  TestApp app;
  Start(app);
  const HWND main = app.GetMainWindow();
  const LPARAM at = MAKELPARAM(10, 20);
  struct Step {
    UINT message;
    WPARAM wparam;
    const char* call;
    bool captured;  // afterwards
  };
  // The steps form one sequence, as the capture after each depends on the buttons still held from
  // those before. The last number of a button call is 1 or 2 for a left press or double click,
  // negative for the right button and 3 for the middle one. The wheel distance sits in the high
  // word: -240 at 120 a notch gives -2.
  const Step steps[] = {
      {WM_LBUTTONDOWN, 0, "wm.MouseDown 10,20 1", true},
      {WM_RBUTTONDOWN, 0, "wm.MouseDown 10,20 -1", true},
      {WM_LBUTTONUP, 0, "wm.MouseUp 10,20 1", true},  // the right button is still down
      {WM_RBUTTONUP, 0, "wm.MouseUp 10,20 -1", false},
      {WM_LBUTTONDBLCLK, 0, "wm.MouseDown 10,20 2", true},
      {WM_LBUTTONUP, 0, "wm.MouseUp 10,20 1", false},
      {WM_RBUTTONDBLCLK, 0, "wm.MouseDown 10,20 -2", true},
      {WM_RBUTTONUP, 0, "wm.MouseUp 10,20 -1", false},
      {WM_MBUTTONDOWN, 0, "wm.MouseDown 10,20 3", true},
      {WM_MBUTTONUP, 0, "wm.MouseUp 10,20 3", false},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(MAKEWPARAM(0, static_cast<WORD>(-240))), "wm.MouseWheel -2", false},
  };
  bool first = true;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.call);
    calls().clear();
    Send(app, s.message, s.wparam, at);
    app.HandleQueuedMessages(false);
    // A button message first reports the pointer's position as a move, so at least two lines are
    // expected. The wheel is left out of this check.
    if (s.message != WM_MOUSEWHEEL) {
      ASSERT_GE(calls().size(), 2u);
      EXPECT_EQ(calls()[0], "wm.MouseMove 10,20");
      if (first) { EXPECT_TRUE(Logged("demo 7")); }  // the mouse entered the window
      first = false;
    }
    EXPECT_EQ(calls().back(), s.call);
    EXPECT_EQ(GetCapture() == main, s.captured);
  }
}

TEST_F(WindowAppTest, AltEnterAndMaximiseSwitchToFullScreenUnlessAModeFailed) {
  TestApp app;
  Start(app);
  // The count is taken after set-up, which may have set the level already, so the later check
  // measures only what the switch adds.
  const uint64_t levels = platform::testing::audio::calls("IDirectSound::SetCooperativeLevel");
  Send(app, WM_SYSKEYDOWN, VK_RETURN);
  app.HandleQueuedMessages(false);
  EXPECT_TRUE(Logged("d3d.OpenDevice fullscreen"));
  EXPECT_FALSE(app.mWindowed);
  EXPECT_FALSE(app.mActualWindowed);
  // The sound manager's device follows the new window.
  EXPECT_EQ(platform::testing::audio::calls("IDirectSound::SetCooperativeLevel"), levels + 1);

  // Back to windowed, then a maximise.
  Send(app, WM_SYSKEYDOWN, VK_RETURN);
  app.HandleQueuedMessages(false);
  EXPECT_TRUE(app.mActualWindowed);
  calls().clear();
  // The maximise has to start from windowed mode, which the second Alt+Enter restored, or the
  // full-screen open would prove nothing.
  Send(app, WM_SIZE, SIZE_MAXIMIZED);
  app.HandleQueuedMessages(false);
  EXPECT_TRUE(Logged("d3d.OpenDevice fullscreen"));

  // Enter already down (a repeat, or a key still held when the new window gains focus) switches
  // nothing, however often it comes.
  calls().clear();
  // Bit 30 of a key message's lParam says that the key was already down before it. The loop sends
  // that three times while in full screen, and the mode must stay there.
  for (int i = 0; i < 3; ++i) Send(app, WM_SYSKEYDOWN, VK_RETURN, LPARAM(1) << 30);
  app.HandleQueuedMessages(false);
  EXPECT_FALSE(Logged("d3d.OpenDevice windowed"));
  EXPECT_FALSE(app.mWindowed);

  // After a mode failed, Alt+Enter is an ordinary key.
  Send(app, WM_SYSKEYDOWN, VK_RETURN);
  app.HandleQueuedMessages(false);
  // The flag is set by hand once the application is windowed again. The next Alt+Enter then
  // reaches the widget manager as key 13, which is VK_RETURN, and opens no device.
  app.mFullScreenFailed = true;
  calls().clear();
  Send(app, WM_SYSKEYDOWN, VK_RETURN);
  app.HandleQueuedMessages(false);
  EXPECT_FALSE(Logged("d3d.OpenDevice fullscreen"));
  EXPECT_TRUE(Logged("wm.KeyDown 13"));
  EXPECT_TRUE(app.mWindowed);
}

TEST_F(WindowAppTest, ThePreferredPositionStaysInsideTheWorkArea) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  RECT outer = {0, 0, 640, 480};
  // The 640 by 480 client area grows by the frame here, because the expected positions below
  // concern the outer window, not its picture.
  AdjustWindowRect(&outer, 0x82CA0000u, FALSE);
  const int ow = outer.right - outer.left;
  const int oh = outer.bottom - outer.top;
  struct Row {
    int preferredX, preferredY;
    int x, y;
  };
  // A preference of -1,-1 centres the window across and puts 0.382 of the spare height above it:
  // 600 spare pixels give 229.2, cut to 229. Positions too far out are pulled back to 4 pixels
  // inside the work area, and 100,50 is kept as it is.
  const Row rows[] = {
      {-1, -1, work.left + (work.right - work.left - ow) / 2,
       work.top + static_cast<int>(0.382 * (work.bottom - work.top - oh))},
      {-5000, -5000, work.left + 4, work.top + 4},
      {5000, 5000, work.right - 4 - ow, work.bottom - 4 - oh},
      {100, 50, 100, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.preferredX);
    TestApp app;
    app.mPreferredX = r.preferredX;
    app.mPreferredY = r.preferredY;
    app.SetUpApp();
    RECT placed;
    ASSERT_TRUE(GetWindowRect(app.GetMainWindow(), &placed));
    EXPECT_EQ(placed.left, r.x);
    EXPECT_EQ(placed.top, r.y);
    EXPECT_EQ(placed.right - placed.left, ow);
  }
}

struct BoxSeen {
  int boxes = 0;
  bool windowedAtBox = false;
  std::string text;
  std::string caption;
  UINT type = 0;
  // Starts as a value that is not null, so a null owner afterwards can only have come from a box
  // that was shown.
  HWND owner = reinterpret_cast<HWND>(1);
};

void WatchBoxes(BoxSeen* seen) {
  // The callback keeps the bare pointer, so the record must outlive every box. The tests declare
  // it before the application, which is destroyed first.
  platform::set_message_box_backend([seen](const platform::MessageBoxRequest& request) {
    ++seen->boxes;
    seen->text = request.text;
    seen->caption = request.caption;
    seen->type = request.type;
    seen->owner = request.owner;
    const HWND main = Loom::CurrentApp->GetMainWindow();
    // The style is read while the box is up, since the window's later state would not show which
    // came first. WS_CAPTION is made of two bits, so the whole mask is compared; a window with
    // just a border would pass a test for non-zero.
    seen->windowedAtBox = (GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    return IDOK;
  });
}

// The next application gets the real interface on the profile without a display adapter.
void WithoutAdapter() {
  // Both calls must come before the application is constructed, as its constructor is what makes
  // the Direct3D interface.
  platform::testing::d3d::use_profile("no-adapter");
  UseRealDirect3D();
}

// Sets up watching the message boxes.
void SetUpWithoutAdapter(TestApp& app, bool windowed, BoxSeen* seen) {
  WatchBoxes(seen);
  app.mWindowed = windowed;
  app.SetUpApp();
}

TEST_F(WindowAppTest, WithoutAnAdapterFullScreenFallsBackToWindowedBeforeTheBox) {
  BoxSeen seen;
  WithoutAdapter();
  TestApp app;
  SetUpWithoutAdapter(app, false, &seen);

  std::vector<std::string> opens;
  for (const std::string& c : calls())
    if (c.rfind("d3d.OpenDevice", 0) == 0) opens.push_back(c);
  // The first two attempts are what matters: full screen as asked, then windowed. More may follow
  // without failing the test.
  ASSERT_GE(opens.size(), 2u);
  EXPECT_EQ(opens[0], "d3d.OpenDevice fullscreen");
  EXPECT_EQ(opens[1], "d3d.OpenDevice windowed");
  EXPECT_EQ(seen.boxes, 1);
  EXPECT_TRUE(seen.windowedAtBox);
  EXPECT_EQ(seen.text, "This application requires 3D Acceleration to run.");
  EXPECT_EQ(seen.caption, "You need 3D Acceleration");
  EXPECT_EQ(seen.type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_FALSE(app.mInitialized);
  EXPECT_FALSE(Logged("AfterSetUpHook"));
}

TEST_F(WindowAppTest, WithoutAnAdapterWindowedModeShowsTheBoxAtOnce) {
  BoxSeen seen;
  WithoutAdapter();
  TestApp app;
  SetUpWithoutAdapter(app, true, &seen);
  // Already windowed, there is no other mode to fall back to, so a single attempt leads to the
  // box.
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "d3d.OpenDevice windowed"), 1);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "d3d.OpenDevice fullscreen"), 0);
  EXPECT_EQ(seen.boxes, 1);
  EXPECT_TRUE(app.IsShutDown());
}

TEST_F(WindowAppTest, TheDefaultProfileMakesADeviceThroughTheRuntime) {
  UseRealDirect3D();
  TestApp app;
  app.SetUpApp();
  EXPECT_TRUE(app.mInitialized);
  EXPECT_TRUE(platform::message_box_log().empty());
}

TEST_F(WindowAppTest, ApplyCursorChoosesByKind) {
  TestApp app;
  Start(app);
  // The kinds apply only with the mouse inside; outside, the arrow would show for each row, as the
  // end of this test checks.
  app.mMouseIn = true;
  struct Row {
    int kind;
    LPCSTR shape;  // null: a built-in mask cursor, or none
    bool visible;
  };
  const Row rows[] = {
      {0, IDC_ARROW, true},     {1, nullptr, true},       {2, nullptr, true},       {3, IDC_IBEAM, true},
      {4, IDC_NO, true},        {5, IDC_SIZEALL, true},   {6, IDC_SIZENESW, true},  {7, IDC_SIZENS, true},
      {8, IDC_SIZENWSE, true},  {9, IDC_SIZEWE, true},    {10, IDC_WAIT, true},     {11, nullptr, false},
      {12, nullptr, false},     {13, IDC_ARROW, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    app.SetCursorKind(r.kind);
    EXPECT_EQ(GetCursor() != nullptr, r.visible);
    if (r.shape) {
      EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, r.shape));
    } else if (r.visible) {
      EXPECT_EQ(platform::window::headless::cursor_id(), 0);  // a mask cursor
    }
  }

  // An image cursor applies with custom cursors on, and the system cursor goes away.
  static int token;
  // The address of a static stands in for an image, so the deleter does nothing: there is no
  // object to free.
  app.mCursorImages[5] = std::shared_ptr<Loom::Image>(reinterpret_cast<Loom::Image*>(&token), [](Loom::Image*) {});
  app.SetCursorKind(5);
  // Custom cursors are still off, so kind 5 keeps its system shape although an image is now set
  // for it.
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEALL));
  calls().clear();
  app.SetCustomCursors(true);
  EXPECT_TRUE(Logged("d3d.UseCursorImage"));
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_TRUE(app.mCursorChanged);
  // Outside the window the arrow shows and the image goes.
  app.mMouseIn = false;
  app.ApplyCursor();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_FALSE(app.d3d().cursorImageOn);
}

TEST_F(WindowAppTest, TheTimerFindsTheMouseEnteringAndLeaving) {
  TestApp app;
  Start(app);
  app.mMainLoopRunning = true;
  ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);  // as the run does
  POINT inside = {20, 30};
  ClientToScreen(app.GetMainWindow(), &inside);
  const auto moveTo = [](POINT p) {
    // The position is in screen coordinates, which is why the inside point went through
    // ClientToScreen first.
    platform::window::headless::push(platform::window::mouse_move(nullptr, p.x, p.y));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  const auto tick = [&] {
    calls().clear();
    Send(app, WM_TIMER, Loom::LoomAppBase::kWindowTimerId);
    app.HandleQueuedMessages(false);
  };
  moveTo(inside);
  app.HandleQueuedMessages(false);  // the move itself, which also enters
  // Forgetting the mouse without moving it leaves the timer as the only thing that can notice it
  // is inside.
  app.mMouseIn = false;
  tick();
  EXPECT_TRUE(app.mMouseIn);
  EXPECT_EQ(calls(), (CallLog{"demo 7"}));
  tick();
  EXPECT_TRUE(calls().empty());  // no change, nothing recorded

  moveTo(POINT{1000, 700});  // outside the window
  // The move is handled before the tick clears the log, so the leave lines expected below were
  // written by the timer message.
  app.HandleQueuedMessages(false);
  tick();
  EXPECT_FALSE(app.mMouseIn);
  EXPECT_EQ(calls(), (CallLog{"demo 8", "wm.LeaveAll"}));
}

TEST_F(WindowAppTest, FocusFollowsActivationAndMinimising) {
  TestApp app;
  Start(app);
  app.mActive = true;
  app.UpdateFocusState();
  app.Unmute(false);
  while (app.mMuteCount > 0) app.Unmute(true);
  calls().clear();
  Send(app, WM_SIZE, SIZE_MINIMIZED);
  app.HandleQueuedMessages(false);
  EXPECT_TRUE(app.mMinimized);
  EXPECT_EQ(app.mMuteCount, 2);  // once for the minimise, once for the lost focus
  EXPECT_TRUE(Logged("wm.LostFocus"));
  EXPECT_TRUE(Logged("wm.MouseUpAll"));
  EXPECT_EQ(app.GetSoundManager()->GetEffectsVolume(), 0.0);
  calls().clear();
  Send(app, WM_SIZE, SIZE_RESTORED);
  app.HandleQueuedMessages(false);
  EXPECT_FALSE(app.mMinimized);
  // Restoring takes back both mutes, and with the count at zero the effects volume returns from 0
  // to the stored 0.85.
  EXPECT_EQ(app.mMuteCount, 0);
  EXPECT_TRUE(Logged("wm.GotFocus"));
  EXPECT_TRUE(Logged("wm.MarkTreeDirty"));
  EXPECT_DOUBLE_EQ(app.GetSoundManager()->GetEffectsVolume(), 0.85);
}

}  // namespace
}  // namespace app_test
