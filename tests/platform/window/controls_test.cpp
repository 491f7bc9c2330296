/*
 * Checks child controls on the headless display: button clicks, typing into edit fields, fonts,
 * and where children lie when their parent moves. Input goes in through the headless helpers or as
 * pushed events, a pump delivers it, and the results are read back through Win32 calls, the list
 * of controls or the transcript of messages that the pump returns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/headless.h"
#include "platform/window/window_fixture.h"
#include "win32/controls.h"
#include "win32/window.h"

namespace {

namespace headless = platform::window::headless;
using window_test::WindowTest;

class ControlsTest : public WindowTest {
 protected:
  // Each child sits at (10, 20) and measures 50 by 24, so its right edge is at 60 and its bottom
  // at 44, numbers the tests rely on. For a child window the menu argument carries the control's
  // id.
  HWND child(HWND parent, const char* cls, const char* text, DWORD style, int id) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 20, 50, 24, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  static std::string text_of(HWND h) {
    char text[64] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
  }
};

TEST_F(ControlsTest, ButtonClickReachesTheParentAsACommand) {
  HWND parent = make_window("parent");
  HWND ok = child(parent, "button", "OK", BS_DEFPUSHBUTTON, 7);
  HWND off = child(parent, "BUTTON", "Off", WS_DISABLED, 8);
  ASSERT_NE(ok, nullptr);
  // Clears the messages left from creating the windows, so the next transcript holds only what the
  // clicks caused.
  pump();
  EXPECT_TRUE(headless::click(ok));
  // A disabled button refuses the click, and the transcript below has no line for it.
  EXPECT_FALSE(headless::click(off));
  const window_test::Transcript t = pump();
  // WM_COMMAND with BN_CLICKED (0) in the high word, the id in the low word, the button as lparam.
  char line[64];
  std::snprintf(line, sizeof line, "0x0111 0x7 0x%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(ok)));
  EXPECT_EQ(t, window_test::Transcript{line});

  const std::vector<headless::Control> listed = headless::controls(parent);
  ASSERT_EQ(listed.size(), 2u);
  // The class was given in lower case; names match in either case, and the list shows the
  // registered spelling.
  EXPECT_EQ(listed[0].class_name, "BUTTON");
  EXPECT_EQ(listed[0].id, 7);
  EXPECT_EQ(listed[0].text, "OK");
  EXPECT_EQ(listed[0].style, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON);
  EXPECT_EQ(listed[0].rect.left, 10);
  EXPECT_EQ(listed[0].rect.bottom, 44);
}

TEST_F(ControlsTest, EditTypingAndFonts) {
  HWND parent = make_window("parent");
  HWND edit = child(parent, "Edit", "", ES_MULTILINE, 1);
  HWND fixed = child(parent, "EDIT", "fixed", ES_READONLY, 2);
  // The backspace takes the c away again, which leaves "ab".
  headless::type_text(edit, "abc\b");
  // A read-only field ignores typing but keeps the text it was created with.
  headless::type_text(fixed, "x");
  pump();
  EXPECT_EQ(text_of(edit), "ab");
  EXPECT_EQ(text_of(fixed), "fixed");

  SendMessageA(edit, WM_SETFONT, 0x1234, TRUE);
  // The handle is only stored and handed back, so any number will do for the test.
  EXPECT_EQ(SendMessageA(edit, WM_GETFONT, 0, 0), 0x1234);
  EXPECT_EQ(headless::controls(parent)[0].font, 0x1234u);
  // A font set on one control must not show up on its neighbour.
  EXPECT_EQ(headless::controls(parent)[1].font, 0u);
}

// A child's place is in its parent's client area, however that area comes to move on the screen:
// the desktop or the program moving the window, maximised and back, its frame changed. A child's
// own child keeps its place in the child too.
TEST_F(ControlsTest, ChildrenKeepTheirPlaceWhereverTheParentsClientAreaGoes) {
  using platform::window::EventKind;
  HWND parent = make_window("parent", CS_DBLCLKS, true, RECT{100, 50, 740, 530}, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  HWND panel = child(parent, "EDIT", "", 0, 1);
  // A child of a child, at (3, 4) in the panel, so that a parent's move has to reach two levels
  // down.
  HWND inner = CreateWindowExA(0, "BUTTON", "in", WS_CHILD | WS_VISIBLE, 3, 4, 20, 10, panel,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(2)), nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  pump();
  // Where a window's corner lies in another's client area; the client area's corner on the screen.
  const auto place = [](HWND w, HWND in) {
    RECT r = {};
    GetWindowRect(w, &r);
    POINT p = {r.left, r.top};
    ScreenToClient(in, &p);
    return std::make_pair(p.x, p.y);
  };
  const auto origin = [&] {
    POINT p = {0, 0};
    ClientToScreen(parent, &p);
    return std::make_pair(p.x, p.y);
  };
  // The steps run in this order on the same window, each from the state the one before left:
  // restoring needs the maximised window, and the client edge is added once the caption is gone.
  const std::vector<std::pair<std::string, std::function<void()>>> moves = {
      {"moved by the desktop", [&] { push(window_event(parent, EventKind::Moved, 300, 200)); }},
      {"moved by the program", [&] { SetWindowPos(parent, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"maximised", [&] { push(window_event(parent, EventKind::Maximized)); }},
      {"restored", [&] { push(window_event(parent, EventKind::Restored)); }},
      {"its caption taken off", [&] { SetWindowLongA(parent, GWL_STYLE, WS_POPUP | WS_VISIBLE); }},
      {"a client edge added", [&] { SetWindowLongA(parent, GWL_EXSTYLE, WS_EX_CLIENTEDGE); }},
  };
  for (const auto& [name, move] : moves) {
    SCOPED_TRACE(name);
    const auto before = origin();
    move();
    pump();
    // If the client area had not moved, the checks below would pass without testing anything.
    ASSERT_NE(origin(), before) << "the client area stayed where it was";
    // The place is worked out from screen positions, so it stays (10, 20) only if the child moved
    // on the screen by as much as its parent's client area.
    EXPECT_EQ(place(panel, parent), std::make_pair(LONG{10}, LONG{20}));
    EXPECT_EQ(place(inner, panel), std::make_pair(LONG{3}, LONG{4}));
    const std::vector<headless::Control> listed = headless::controls(parent);
    // Only direct children are listed, so the button inside the panel does not count.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].rect.left, 10);
    EXPECT_EQ(listed[0].rect.top, 20);
    EXPECT_EQ(listed[0].rect.right, 60);
    EXPECT_EQ(listed[0].rect.bottom, 44);
  }
}

}  // namespace
