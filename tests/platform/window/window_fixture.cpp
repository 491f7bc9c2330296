/*
 * Turns the messages that test windows receive into lines of text and drives the queue that
 * delivers them. Both window procedures hand a message to record, which drops ignored numbers, has
 * describe build the line and appends it to one shared transcript; default handling of the
 * matching A or W kind follows. pump empties the queue, then hands the transcript over and clears
 * it. Handle names, ignored numbers and the transcript are function-local statics that outlive a
 * fixture object, so SetUp goes through restart to put them back to a known state.
 */
#include "window_fixture.h"

#include <cstdio>
#include <set>

#include "platform/text.h"

namespace window_test {

namespace {

std::map<HWND, std::string>& names() {
  static std::map<HWND, std::string> n;
  return n;
}

std::set<UINT>& ignored() {
  static std::set<UINT> i;
  return i;
}

const std::map<UINT, const char*>& message_names() {
  static const std::map<UINT, const char*> m = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"},
      {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_DISPLAYCHANGE, "WM_DISPLAYCHANGE"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
      {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
      {WM_MBUTTONUP, "WM_MBUTTONUP"},
      {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_XBUTTONDOWN, "WM_XBUTTONDOWN"},
      {WM_XBUTTONUP, "WM_XBUTTONUP"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {WM_MOUSEHOVER, "WM_MOUSEHOVER"},
      {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
      {WM_QUIT, "WM_QUIT"},
  };
  return m;
}

// The digit count is a minimum width, not a limit: 0x41 gives "0x41" with 1 digit and "0x00000041"
// with 8.
std::string hex(uint64_t v, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return buffer;
}

// Zero stays a number even if a null handle was given a name, so "no window" reads as "0x0".
std::string handle_or_hex(uint64_t v, int digits) {
  auto it = names().find(reinterpret_cast<HWND>(static_cast<uintptr_t>(v)));
  if (v != 0 && it != names().end()) return it->second;
  return hex(v, digits);
}

void record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ignored().count(message)) return;
  std::string line = describe(message, wparam, lparam);
  auto it = names().find(hwnd);
  // The window's name goes in front only once two or more windows are named; a test with one
  // window compares bare lines.
  if (names().size() > 1 && it != names().end()) line = it->second + ": " + line;
  log().push_back(line);
}

}  // namespace

std::string describe(UINT message, WPARAM wparam, LPARAM lparam) {
  auto it = message_names().find(message);
  std::string line = it != message_names().end() ? it->second : hex(message, 4);
  // Only these messages have a parameter looked up as a handle. Elsewhere a number that happens to
  // equal a named handle is still printed as a number.
  const bool handle_w = message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SETCURSOR;
  const bool handle_l = message == WM_ACTIVATE || message == WM_NCACTIVATE || message == WM_CAPTURECHANGED;
  line += " " + (handle_w ? handle_or_hex(wparam, 1) : hex(wparam, 1));
  // A handle keeps its full width for the lookup, while other values are cut to their low 32 bits:
  // an lparam of -1 prints as 0xFFFFFFFF, not as sixteen digits.
  line += " " + (handle_l ? handle_or_hex(static_cast<uint64_t>(lparam), 1)
                          : hex(static_cast<uint32_t>(static_cast<uint64_t>(lparam)), 8));
  return line;
}

void name_window(HWND hwnd, const std::string& name) { names()[hwnd] = name; }
void ignore(UINT message) { ignored().insert(message); }
void unignore(UINT message) { ignored().erase(message); }

Transcript& log() {
  static Transcript l;
  return l;
}

LRESULT CALLBACK wide_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Recorded before the default handling, so a message which that handling sends back to the
  // window lands after the one that caused it.
  record(hwnd, message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK narrow_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  record(hwnd, message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

void WindowTest::SetUp() {
  clock_ = new platform::clock::VirtualScope(100000);
  restart();
}

void WindowTest::restart() {
  platform::window::headless::reset();
  names().clear();
  // The assignment replaces the whole set, so a test's own ignore and unignore calls are lost at
  // each restart.
  ignored() = {WM_PAINT, WM_ERASEBKGND, WM_NCCREATE, WM_CREATE, WM_GETTEXT};
  log().clear();
}

void WindowTest::TearDown() {
  platform::window::headless::reset();
  names().clear();
  log().clear();
  delete clock_;
}

HWND WindowTest::make_window(const std::string& name, UINT class_style, bool wide, RECT rect, DWORD style) {
  // restart leaves the counter alone, so a test that restarts the display still registers each
  // class under a new name.
  const std::string class_name = "TestClass" + std::to_string(++classes_);
  HWND hwnd = nullptr;
  if (wide) {
    const std::u16string cls = platform::cp1251_to_utf16(class_name);
    WNDCLASSW wc = {};
    wc.style = class_style;
    wc.lpfnWndProc = wide_proc;
    wc.lpszClassName = cls.c_str();
    EXPECT_NE(RegisterClassW(&wc), 0);
    // The rectangle holds edges but the call takes a size: the default 100, 50, 740, 530 makes a
    // window of 640 by 480.
    hwnd = CreateWindowExW(0, cls.c_str(), u"test", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  } else {
    WNDCLASSA wc = {};
    wc.style = class_style;
    wc.lpfnWndProc = narrow_proc;
    wc.lpszClassName = class_name.c_str();
    EXPECT_NE(RegisterClassA(&wc), 0);
    hwnd = CreateWindowExA(0, class_name.c_str(), "test", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  }
  EXPECT_NE(hwnd, nullptr);
  name_window(hwnd, name);
  pump();
  log().clear();
  return hwnd;
}

Transcript WindowTest::pump(bool narrow_loop) {
  MSG msg;
  if (narrow_loop) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // For a key press this may post a WM_CHAR, which the same loop then picks up on a later
      // turn.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  } else {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Holds lines from directly sent messages too, as they were recorded since the last pump without
  // passing through this loop.
  Transcript out = log();
  log().clear();
  return out;
}

}  // namespace window_test
