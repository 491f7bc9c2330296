// Key tables, the cursor counter, the procedure chain and window longs, the clipboard's text forms,
// frames and the work area, and presented frames on the headless display.
#include "window_fixture.h"

#include <cstring>

#include "win32/clipboard.h"
#include "win32/cursor.h"
#include "platform/window/window_system.h"
#include "win32/errors.h"
#include "win32/sysinfo.h"

namespace window_test {
namespace {

namespace sc = platform::window::scancode;
namespace headless = platform::window::headless;

// The top bit says whether the key is held; the toggle in bit 0 is masked away, so a toggled key
// that is up counts as not down.
bool down(SHORT state) { return (state & 0x8000) != 0; }

// GetAsyncKeyState follows the keyboard at once; GetKeyState follows the messages taken.
TEST_F(WindowTest, AsyncKeysFollowInputSyncKeysFollowRetrieval) {
  make_window("main");
  key(sc::RCtrl, true);
  key(sc::CapsLock, true);
  key(sc::CapsLock, false);
  MSG msg;
  // Peeking without removal leaves the Ctrl press in the queue. The asynchronous state already
  // shows all three key events, while the synchronous state has not moved.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(down(GetAsyncKeyState(VK_CONTROL)));
  EXPECT_TRUE(down(GetAsyncKeyState(VK_RCONTROL)));
  EXPECT_FALSE(down(GetAsyncKeyState(VK_LCONTROL)));
  // Exactly 1: Caps Lock is up again, so the high bit is clear, and its single press has set the
  // toggle.
  EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 1);
  EXPECT_FALSE(down(GetKeyState(VK_CONTROL)));
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);

  // Taking one message moves the synchronous state by that one key. Caps Lock stays 0 until pump
  // takes the messages behind it.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_TRUE(down(GetKeyState(VK_CONTROL)));
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
  pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
  BYTE table[256];
  ASSERT_TRUE(GetKeyboardState(table));
  // Every key's toggle bit flips with each press, as on Windows.
  EXPECT_EQ(table[VK_CONTROL], 0x81);
  EXPECT_EQ(table[VK_RCONTROL], 0x81);
  EXPECT_EQ(table[VK_LCONTROL], 0x00);
  // Caps Lock was pressed and released, which leaves the toggle 0x01. Ctrl is still held after its
  // one press, so it has 0x80 and 0x01 together.
  EXPECT_EQ(table[VK_CAPITAL], 0x01);

  key(sc::RCtrl, false);
  pump();
  // Only the high bit is compared, since the toggle from the one press outlasts the release.
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
}

// ShowCursor answers the new count, and the cursor shows while that is zero or more. From 0 the
// calls give -1, -2, -1, 0 and 1, so two hides need two shows before the cursor is back.
TEST_F(WindowTest, ShowCursorCounts) {
  make_window("main");
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
  EXPECT_TRUE(headless::cursor_visible());
  EXPECT_EQ(headless::cursor_id(), 32649);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(headless::cursor_visible());
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_FALSE(headless::cursor_visible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(headless::cursor_visible());
  EXPECT_EQ(ShowCursor(TRUE), 1);
  CURSORINFO info = {};
  // The size has to be filled in before the call, as GetCursorInfo checks it.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, static_cast<DWORD>(CURSOR_SHOWING));
  // No shape shows nothing, whatever the counter says.
  SetCursor(nullptr);
  EXPECT_FALSE(headless::cursor_visible());
}

// The procedure that the chained ones below pass each message on to. A window procedure has no
// parameter to spare for it, so it lives here and must be set before the next message reaches the
// window.
WNDPROC g_previous = nullptr;

LRESULT CALLBACK chained(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Pushed before the call onward, so this line stands ahead of the one wide_proc records for the
  // same message.
  if (message == WM_USER) log().push_back("chained first");
  return CallWindowProcW(g_previous, hwnd, message, wparam, lparam);
}

// A narrow procedure put in front of a wide one: each hears characters in its own kind.
LRESULT CALLBACK chained_narrow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CHAR) log().push_back("narrow sees " + describe(message, wparam, lparam));
  return CallWindowProcA(g_previous, hwnd, message, wparam, lparam);
}

TEST_F(WindowTest, ProcedureChainAndPointerSizedLongs) {
  HWND w = make_window("main");
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(chained)));
  EXPECT_EQ(g_previous, &wide_proc);
  EXPECT_EQ(GetWindowLongW(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(chained));
  // A sent message runs the procedures at once; pump only collects the two lines. WM_USER has no
  // entry in the fixture's name table and shows as 0x0400.
  SendMessageW(w, WM_USER, 5, 6);
  EXPECT_EQ(pump(), (Transcript{"chained first", "0x0400 0x5 0x00000006"}));

  // User data keeps a whole 64-bit pointer.
  static int object;
  const LONG_PTR p = reinterpret_cast<LONG_PTR>(&object);
  EXPECT_EQ(SetWindowLongPtrW(w, GWL_USERDATA, p), 0);
  EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), p);
  // Both halves of the value are in use, so a store cut to 32 bits would come back as something
  // other than this. Each setter answers the value before it: first 0, then the pointer, whichever
  // of the A, W or Ptr forms is called.
  const LONG_PTR high = static_cast<LONG_PTR>(0x7FEDCBA987654321LL);
  EXPECT_EQ(SetWindowLongA(w, GWL_USERDATA, high), p);
  EXPECT_EQ(GetWindowLongPtrW(w, GWL_USERDATA), high);

  // The wide procedure has to go back in first. Otherwise g_previous would become chained itself,
  // and chained, which calls g_previous, would call itself without end.
  SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(chained_narrow)));
  EXPECT_FALSE(IsWindowUnicode(w));
  // Character 0x0436 reaches the narrow procedure as its windows-1251 byte 0xE6, and
  // CallWindowProcA turns it back into 0x436 for the wide one behind it.
  PostMessageW(w, WM_CHAR, 0x0436, 1);  // ж
  EXPECT_EQ(pump(), (Transcript{"narrow sees WM_CHAR 0xE6 0x00000001", "WM_CHAR 0x436 0x00000001"}));

  // Zero is also a proper stored value, so only the last error tells a bad handle from empty user
  // data.
  EXPECT_EQ(GetWindowLongW(reinterpret_cast<HWND>(0x1234), GWL_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// The text is copied while the block is locked, because the pointer is good only until the unlock.
// The handle still belongs to the clipboard and is not freed here.
std::string narrow_of(HANDLE h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s = p ? p : "";
  GlobalUnlock(h);
  return s;
}

std::u16string wide_of(HANDLE h) {
  const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
  std::u16string s = p ? p : u"";
  GlobalUnlock(h);
  return s;
}

TEST_F(WindowTest, ClipboardTextInBothFormsAndUtf8Outside) {
  HWND w = make_window("main");
  // Written as windows-1251, the system holds UTF-8 and the wide form is made on demand.
  ASSERT_TRUE(OpenClipboard(w));
  ASSERT_TRUE(EmptyClipboard());
  const char text[] = "\xCF\xF0\xE8\xE2\xE5\xF2 1";  // Привет 1
  // The size takes in the terminating zero that CF_TEXT needs: eight characters and the zero make
  // nine bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  // Once this succeeds the system owns the block, so the test must not free it.
  ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
  ASSERT_TRUE(CloseClipboard());
  std::string system;
  ASSERT_TRUE(headless::clipboard_text(&system));
  EXPECT_EQ(system, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 1");
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(wide_of(GetClipboardData(CF_UNICODETEXT)), u"\u041F\u0440\u0438\u0432\u0435\u0442 1");
  ASSERT_TRUE(CloseClipboard());

  // Text another program put there reads in both forms; what windows-1251 lacks becomes '?'.
  headless::set_clipboard_text("\xD0\xB6\xE2\x82\xAC\xE3\x82\xA2");  // ж € ア
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(w));
  // In windows-1251 the first character is 0xE6 and the euro sign 0x88; the katakana letter has no
  // code there. The wide form below keeps all three.
  EXPECT_EQ(narrow_of(GetClipboardData(CF_TEXT)), "\xE6\x88?");
  EXPECT_EQ(wide_of(GetClipboardData(CF_UNICODETEXT)), u"\u0436\u20AC\u30A2");
  ASSERT_TRUE(CloseClipboard());

  headless::clear_clipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
}

TEST_F(WindowTest, FramesWorkAreaAndPresentedFrames) {
  RECT work = {};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1024);
  EXPECT_EQ(work.bottom, 738);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

  // The windowed style: a fixed frame and a caption around the asked-for client area.
  const DWORD style = 0x82CA0000u;
  RECT r = {0, 0, 800, 600};
  // The rectangle grows outward from the client area, so left and top turn negative. With a frame
  // of 3 and a caption of 20, {0, 0, 800, 600} would become {-3, -23, 803, 603}.
  ASSERT_TRUE(AdjustWindowRect(&r, style, FALSE));
  const int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
  EXPECT_EQ(r.left, -frame);
  EXPECT_EQ(r.top, -frame - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(r.right, 800 + frame);
  EXPECT_EQ(r.bottom, 600 + frame);
  // Centres the outer window, frame and caption included, in the work area, which is 30 pixels
  // shorter than the screen.
  const int x = (work.right - (r.right - r.left)) / 2, y = (work.bottom - (r.bottom - r.top)) / 2;
  HWND w = make_window("main", CS_DBLCLKS, true, RECT{x, y, x + r.right - r.left, y + r.bottom - r.top},
                       style | WS_VISIBLE);
  RECT client;
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  POINT origin = {0, 0};
  ASSERT_TRUE(ClientToScreen(w, &origin));
  EXPECT_EQ(origin.x, x + frame);
  // r.top is negative, so subtracting it moves down by the frame and the caption to where the
  // client area begins.
  EXPECT_EQ(origin.y, y - r.top);
  headless::Shown shown;
  ASSERT_TRUE(headless::shown(w, &shown));
  EXPECT_EQ(shown.client.left, origin.x);
  EXPECT_EQ(shown.client.right, origin.x + 800);
  EXPECT_TRUE(shown.visible);
  EXPECT_FALSE(shown.fullscreen);

  // A frame with a wider pitch is kept row by row.
  std::vector<uint32_t> pixels(4 * 2, 0xDEADBEEFu);
  pixels[0] = 0x00010203u;
  pixels[5] = 0x00FFFFFFu;
  platform::window::present(w, pixels.data(), 3, 2, 4 * sizeof(uint32_t));
  headless::Frame f;
  ASSERT_TRUE(headless::last_frame(w, &f));
  EXPECT_EQ(f.width, 3);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.pixels, (std::vector<uint32_t>{0x00010203u, 0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu, 0x00FFFFFFu,
                                             0xDEADBEEFu}));
}

}  // namespace
}  // namespace window_test
