// Retrieval order of the message queue, timers, and hover and leave tracking on the virtual clock.
#include "window_fixture.h"

#include "win32/time.h"

namespace window_test {
namespace {

using platform::window::kButtonLeft;
using platform::window::mouse_button;
using platform::window::mouse_move;

TEST_F(WindowTest, PostedThenInputThenPaintThenTimer) {
  HWND w = make_window("main");
  ignore(WM_SETCURSOR);
  unignore(WM_PAINT);
  ASSERT_NE(SetTimer(w, 7, 100, nullptr), 0u);
  platform::clock::advance_ms(350);
  InvalidateRect(w, nullptr, FALSE);
  push(mouse_move(w, 1, 1));
  push(mouse_move(w, 2, 2));
  push(mouse_move(w, 3, 3));
  push(mouse_button(w, kButtonLeft, true, 3, 3));
  push(mouse_move(w, 4, 4));
  push(mouse_move(w, 5, 5));
  // The input reaches the queue first; a message posted after it still comes before it.
  MSG peeked;
  ASSERT_TRUE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(peeked.message, WM_MOUSEMOVE);
  PostMessageW(w, WM_USER, 1, 2);

  EXPECT_EQ(pump(), (Transcript{"0x0400 0x1 0x00000002", "WM_MOUSEMOVE 0x0 0x00030003", "WM_LBUTTONDOWN 0x1 0x00030003",
                                "WM_MOUSEMOVE 0x1 0x00050005", "WM_PAINT 0x0 0x00000000", "WM_TIMER 0x7 0x00000000"}));
  // However late, a timer gives one WM_TIMER; the next falls an interval after it was taken.
  platform::clock::advance_ms(99);
  EXPECT_EQ(pump(), Transcript{});
  platform::clock::advance_ms(1);
  EXPECT_EQ(pump(), (Transcript{"WM_TIMER 0x7 0x00000000"}));
  EXPECT_TRUE(KillTimer(w, 7));
  platform::clock::advance_ms(1000);
  EXPECT_EQ(pump(), Transcript{});
}

// Paint and timers wait for an otherwise empty queue even when a procedure keeps posting.
TEST_F(WindowTest, PaintAndTimerWaitForPostedMessages) {
  HWND w = make_window("main");
  unignore(WM_PAINT);
  SetTimer(w, 1, 10, nullptr);
  platform::clock::advance_ms(10);
  InvalidateRect(w, nullptr, FALSE);
  for (int i = 0; i < 3; ++i) PostMessageW(w, WM_USER + i, 0, 0);
  MSG msg;
  std::vector<UINT> order;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    // Posted while the queue drains: still ahead of paint and timer.
    if (msg.message == WM_USER) PostMessageW(w, WM_USER + 9, 0, 0);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 9, WM_PAINT, WM_TIMER}));
}

TEST_F(WindowTest, FiltersTakeLaterMessagesAndQuitComesAfterPosted) {
  HWND w = make_window("main");
  ignore(WM_SETCURSOR);
  push(mouse_move(w, 1, 1));
  PostMessageW(w, WM_USER, 0, 0);
  PostQuitMessage(3);
  PostMessageW(w, WM_USER + 1, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_MOUSEMOVE);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  std::vector<UINT> order;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_QUIT}));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowTest, HoverIsOneShotAndLeaveEndsTracking) {
  HWND w = make_window("main");
  ignore(WM_SETCURSOR);
  ignore(WM_MOUSEMOVE);
  push(mouse_move(w, 10, 10));
  pump();
  TRACKMOUSEEVENT t = {sizeof t, TME_HOVER | TME_LEAVE, w, 300};
  ASSERT_TRUE(TrackMouseEvent(&t));
  platform::clock::advance_ms(200);
  push(mouse_move(w, 12, 8));  // inside the hover rectangle: the wait goes on
  EXPECT_EQ(pump(), Transcript{});
  platform::clock::advance_ms(99);
  EXPECT_EQ(pump(), Transcript{});
  platform::clock::advance_ms(1);
  EXPECT_EQ(pump(), (Transcript{"WM_MOUSEHOVER 0x0 0x0008000C"}));
  platform::clock::advance_ms(1000);
  EXPECT_EQ(pump(), Transcript{});

  // Armed again, a move beyond the rectangle starts the wait afresh.
  ASSERT_TRUE(TrackMouseEvent(&t));
  platform::clock::advance_ms(200);
  push(mouse_move(w, 20, 8));
  platform::clock::advance_ms(200);
  EXPECT_EQ(pump(), Transcript{});
  TRACKMOUSEEVENT q = {sizeof q, TME_QUERY, w, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.dwFlags, TME_HOVER | TME_LEAVE);
  EXPECT_EQ(q.dwHoverTime, 300u);

  // Off the window: one leave, and nothing is tracked any more.
  push(mouse_move(nullptr, 5, 5));
  EXPECT_EQ(pump(), (Transcript{"WM_MOUSELEAVE 0x0 0x00000000"}));
  platform::clock::advance_ms(1000);
  EXPECT_EQ(pump(), Transcript{});
  q.dwFlags = TME_QUERY;
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.dwFlags, 0u);

  // Asking for a leave while outside answers at once.
  TRACKMOUSEEVENT l = {sizeof l, TME_LEAVE, w, 0};
  ASSERT_TRUE(TrackMouseEvent(&l));
  EXPECT_EQ(pump(), (Transcript{"WM_MOUSELEAVE 0x0 0x00000000"}));
}

}  // namespace
}  // namespace window_test
