#include <gtest/gtest.h>

#include <cstdio>

#include "platform/window/headless.h"
#include "platform/window/window_fixture.h"
#include "win32/controls.h"

namespace {

namespace headless = platform::window::headless;
using window_test::WindowTest;

class ControlsTest : public WindowTest {
 protected:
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
  pump();
  EXPECT_TRUE(headless::click(ok));
  EXPECT_FALSE(headless::click(off));
  const window_test::Transcript t = pump();
  // WM_COMMAND with BN_CLICKED (0) in the high word, the id in the low word, the button as lparam.
  char line[64];
  std::snprintf(line, sizeof line, "0x0111 0x7 0x%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(ok)));
  EXPECT_EQ(t, window_test::Transcript{line});

  const std::vector<headless::Control> listed = headless::controls(parent);
  ASSERT_EQ(listed.size(), 2u);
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
  headless::type_text(edit, "abc\b");
  headless::type_text(fixed, "x");
  pump();
  EXPECT_EQ(text_of(edit), "ab");
  EXPECT_EQ(text_of(fixed), "fixed");

  SendMessageA(edit, WM_SETFONT, 0x1234, TRUE);
  EXPECT_EQ(SendMessageA(edit, WM_GETFONT, 0, 0), 0x1234);
  EXPECT_EQ(headless::controls(parent)[0].font, 0x1234u);
  EXPECT_EQ(headless::controls(parent)[1].font, 0u);
}

}  // namespace
