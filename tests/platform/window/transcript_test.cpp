// Event scripts in, the exact messages a window procedure receives out.
#include <functional>

#include "window_fixture.h"

namespace window_test {
namespace {

namespace sc = platform::window::scancode;
using platform::window::Event;
using platform::window::EventKind;
using platform::window::mouse_button;
using platform::window::mouse_move;
using platform::window::mouse_wheel;
using platform::window::window_event;

// One row of the key table: a script of input events and the exact messages expected from it, in
// order. A message that is missing, extra or out of place fails the row.
struct KeyCase {
  const char* name;
  // Takes the base fixture, so a row can use its tap, press, release and push without knowing the
  // test class that runs it.
  std::function<void(WindowTest&)> script;
  Transcript expected;
};

class KeyTranscript : public WindowTest {
 protected:
  // The window comes first because the scripts name no window: their events carry a null one and
  // still have to reach it. EXPECT_EQ lets the remaining rows run after a mismatch, and the row's
  // name tells which one failed.
  void run(const KeyCase& c) {
    make_window("main");
    c.script(*this);
    EXPECT_EQ(pump(), c.expected) << c.name;
  }
};

TEST_F(KeyTranscript, KeysCharactersAndSystemKeys) {
  // The last number in an expected line is the key's lParam: repeat count in the low word, scan
  // code in bits 16 to 23, then bit 24 extended, bit 29 Alt held, bit 30 already down, bit 31
  // released. A's release is 0xC01E0001: bits 31 and 30, scan code 0x1E, count 1.
  const KeyCase cases[] = {
      {"a letter", [](WindowTest& t) { t.tap(sc::A, "a"); },
       {"WM_KEYDOWN 0x41 0x001E0001", "WM_CHAR 0x61 0x001E0001", "WM_KEYUP 0x41 0xC01E0001"}},
      {"shift",
       [](WindowTest& t) {
         t.press(sc::LShift);
         t.tap(sc::A, "A");
         t.release(sc::LShift);
       },
       {"WM_KEYDOWN 0x10 0x002A0001", "WM_KEYDOWN 0x41 0x001E0001", "WM_CHAR 0x41 0x001E0001",
        "WM_KEYUP 0x41 0xC01E0001", "WM_KEYUP 0x10 0xC02A0001"}},
      {"control characters",
       [](WindowTest& t) {
         // No text is passed with these keys, yet each one yields a WM_CHAR. Only presses are
         // pushed, so no WM_KEYUP is expected.
         t.push(platform::window::us_key(nullptr, true, sc::Backspace));
         t.push(platform::window::us_key(nullptr, true, sc::Tab));
         t.push(platform::window::us_key(nullptr, true, sc::Return));
         t.push(platform::window::us_key(nullptr, true, sc::Escape));
       },
       {"WM_KEYDOWN 0x8 0x000E0001", "WM_CHAR 0x8 0x000E0001", "WM_KEYDOWN 0x9 0x000F0001", "WM_CHAR 0x9 0x000F0001",
        "WM_KEYDOWN 0xD 0x001C0001", "WM_CHAR 0xD 0x001C0001", "WM_KEYDOWN 0x1B 0x00010001",
        "WM_CHAR 0x1B 0x00010001"}},
      {"ctrl letters",
       [](WindowTest& t) {
         // With Ctrl held a letter's character is its place in the alphabet: C is 0x43 and gives
         // 0x3, Z is 0x5A and gives 0x1A. Ctrl itself gives no character.
         t.press(sc::LCtrl);
         t.press(sc::letter('c'));
         t.press(sc::letter('x'));
         t.press(sc::letter('v'));
         t.press(sc::letter('a'));
         t.press(sc::letter('z'));
       },
       {"WM_KEYDOWN 0x11 0x001D0001", "WM_KEYDOWN 0x43 0x002E0001", "WM_CHAR 0x3 0x002E0001",
        "WM_KEYDOWN 0x58 0x002D0001", "WM_CHAR 0x18 0x002D0001", "WM_KEYDOWN 0x56 0x002F0001",
        "WM_CHAR 0x16 0x002F0001", "WM_KEYDOWN 0x41 0x001E0001", "WM_CHAR 0x1 0x001E0001",
        "WM_KEYDOWN 0x5A 0x002C0001", "WM_CHAR 0x1A 0x002C0001"}},
      {"alt combination",
       [](WindowTest& t) {
         // A key struck while Alt is held turns Alt's own release into a plain WM_KEYUP; in the
         // next row, with nothing between, the release is WM_SYSKEYUP. F's release still has bit
         // 29 (0xE0210001), while Alt's has lost it (0xC0380001).
         t.press(sc::LAlt);
         t.tap(sc::letter('f'));
         t.release(sc::LAlt);
       },
       {"WM_SYSKEYDOWN 0x12 0x20380001", "WM_SYSKEYDOWN 0x46 0x20210001", "WM_SYSCHAR 0x66 0x20210001",
        "WM_SYSKEYUP 0x46 0xE0210001", "WM_KEYUP 0x12 0xC0380001"}},
      {"alt alone", [](WindowTest& t) { t.tap(sc::LAlt); },
       {"WM_SYSKEYDOWN 0x12 0x20380001", "WM_SYSKEYUP 0x12 0xC0380001"}},
      {"alt enter",
       [](WindowTest& t) {
         t.press(sc::LAlt);
         t.press(sc::Return);
       },
       {"WM_SYSKEYDOWN 0x12 0x20380001", "WM_SYSKEYDOWN 0xD 0x201C0001", "WM_SYSCHAR 0xD 0x201C0001"}},
      {"f10 is a system key", [](WindowTest& t) { t.tap(sc::F1 + 9); },
       {"WM_SYSKEYDOWN 0x79 0x00440001", "WM_SYSKEYUP 0x79 0xC0440001"}},
      {"ctrl alt enter is not",
       [](WindowTest& t) {
         // Ctrl must go down before Alt: it makes Alt and Return ordinary key messages, though bit
         // 29 still tells that Alt is held (0x201C0001). No WM_CHAR follows Return here, unlike
         // Return alone.
         t.press(sc::LCtrl);
         t.press(sc::LAlt);
         t.press(sc::Return);
       },
       {"WM_KEYDOWN 0x11 0x001D0001", "WM_KEYDOWN 0x12 0x20380001", "WM_KEYDOWN 0xD 0x201C0001"}},
      {"auto-repeat",
       [](WindowTest& t) {
         Event e = platform::window::us_key(nullptr, true, sc::A, "a");
         t.push(e);
         // The repeated press differs by bit 30 alone, 0x001E0001 becoming 0x401E0001. The count
         // stays 1, as each repeat is a message of its own, with its own character.
         e.repeat = true;
         t.push(e);
       },
       {"WM_KEYDOWN 0x41 0x001E0001", "WM_CHAR 0x61 0x001E0001", "WM_KEYDOWN 0x41 0x401E0001",
        "WM_CHAR 0x61 0x401E0001"}},
      {"extended and keypad keys",
       [](WindowTest& t) {
         // Bit 24 separates keys that share a virtual key: the right Ctrl is 0x11 with 0x011D
         // where the left has 0x001D, and the keypad's Enter is 0xD with 0x011C where Return has
         // 0x001C. Keypad plus and minus are not extended.
         t.press(sc::Right);
         t.press(sc::RCtrl);
         t.release(sc::RCtrl);
         t.press(sc::KpPlus, "+");
         t.press(sc::KpMinus, "-");
         t.press(sc::KpEnter);
       },
       {"WM_KEYDOWN 0x27 0x014D0001", "WM_KEYDOWN 0x11 0x011D0001", "WM_KEYUP 0x11 0xC11D0001",
        "WM_KEYDOWN 0x6B 0x004E0001", "WM_CHAR 0x2B 0x004E0001", "WM_KEYDOWN 0x6D 0x004A0001",
        "WM_CHAR 0x2D 0x004A0001", "WM_KEYDOWN 0xD 0x011C0001", "WM_CHAR 0xD 0x011C0001"}},
  };
  for (const KeyCase& c : cases) {
    // Several scripts leave Ctrl or Alt down. Carried into the next row, a held Ctrl would turn
    // the WM_SYSKEYDOWN expected for Alt into WM_KEYDOWN.
    restart();
    run(c);
  }
}

// Characters reach each procedure in its own kind, whichever calls pump the queue.
TEST_F(WindowTest, CharactersFollowTheProcedureKind) {
  // The procedure's kind and the loop's kind vary separately. The expected character follows
  // wide_class alone, so a mixed pair shows a conversion made for the wrong side.
  struct Case {
    bool wide_class;
    bool narrow_loop;
    const char* text;
    const char* expected_char;
  };
  const Case cases[] = {
      {true, false, "\xD0\xB6", "WM_CHAR 0x436 0x00270001"},   // ж, wide throughout
      {false, true, "\xD0\xB6", "WM_CHAR 0xE6 0x00270001"},    // narrow throughout: windows-1251
      {true, true, "\xD0\xB6", "WM_CHAR 0x436 0x00270001"},    // A calls into a wide procedure
      {false, false, "\xD0\xB6", "WM_CHAR 0xE6 0x00270001"},   // W calls into a narrow procedure
      {false, false, "\xE3\x82\xA2", "WM_CHAR 0x3F 0x00270001"},  // no windows-1251 form
  };
  for (const Case& c : cases) {
    restart();
    make_window("main", CS_DBLCLKS, c.wide_class);
    // A Cyrillic layout: the key types a letter no ASCII layout has, so its key is positional.
    push(platform::window::key_event(nullptr, true, sc::Semicolon, 0x0436, c.text));
    // The key message is the same in every row; only the character changes. The katakana letter
    // has no windows-1251 byte, so the narrow procedure gets 0x3F, a question mark.
    EXPECT_EQ(pump(c.narrow_loop), (Transcript{"WM_KEYDOWN 0xBA 0x00270001", c.expected_char})) << c.text;
  }
}

TEST_F(WindowTest, TextWithoutAKeyArrivesAsCharacters) {
  make_window("main");
  // Three UTF-8 bytes make two characters, 0x451 and 0x21. With no key behind them there is no
  // WM_KEYDOWN, and the lParam holds just the count of 1, its scan code zero.
  push(platform::window::text_event(nullptr, "\xD1\x91!"));  // ё!
  EXPECT_EQ(pump(), (Transcript{"WM_CHAR 0x451 0x00000001", "WM_CHAR 0x21 0x00000001"}));
}

TEST_F(WindowTest, DoubleClicksOnlyForDoubleClickClasses) {
  HWND w = make_window("main", CS_DBLCLKS);
  // The third press in a row is a plain WM_LBUTTONDOWN again, not a second double click. In
  // WM_SETCURSOR the high word is the mouse message about to come (0x0203 for the double click)
  // and the low word is 1, the client area.
  for (int clicks = 1; clicks <= 3; ++clicks) {
    push(mouse_button(w, platform::window::kButtonLeft, true, 10, 20, clicks));
    push(mouse_button(w, platform::window::kButtonLeft, false, 10, 20, clicks));
  }
  EXPECT_EQ(pump(), (Transcript{"WM_SETCURSOR main 0x02010001", "WM_LBUTTONDOWN 0x1 0x0014000A",
                                "WM_SETCURSOR main 0x02020001", "WM_LBUTTONUP 0x0 0x0014000A",
                                "WM_SETCURSOR main 0x02030001", "WM_LBUTTONDBLCLK 0x1 0x0014000A",
                                "WM_SETCURSOR main 0x02020001", "WM_LBUTTONUP 0x0 0x0014000A",
                                "WM_SETCURSOR main 0x02010001", "WM_LBUTTONDOWN 0x1 0x0014000A",
                                "WM_SETCURSOR main 0x02020001", "WM_LBUTTONUP 0x0 0x0014000A"}));

  // The same second click on a class without CS_DBLCLKS stays a WM_RBUTTONDOWN.
  restart();
  w = make_window("plain", 0);
  ignore(WM_SETCURSOR);
  push(mouse_button(w, platform::window::kButtonRight, true, 3, 4, 1));
  push(mouse_button(w, platform::window::kButtonRight, false, 3, 4, 1));
  push(mouse_button(w, platform::window::kButtonRight, true, 3, 4, 2));
  EXPECT_EQ(pump(), (Transcript{"WM_RBUTTONDOWN 0x2 0x00040003", "WM_RBUTTONUP 0x0 0x00040003",
                                "WM_RBUTTONDOWN 0x2 0x00040003"}));
}

TEST_F(WindowTest, MouseFlagsAndSignedCoordinatesUnderCapture) {
  HWND w = make_window("main");
  ignore(WM_SETCURSOR);
  key(sc::LCtrl, true);
  push(mouse_button(w, platform::window::kButtonLeft, true, 10, 20));
  push(mouse_button(w, platform::window::kButtonMiddle, true, 10, 20));
  // Empties the queue and drops the result, so that the Ctrl press and the two button presses stay
  // out of the transcript compared below.
  pump();
  SetCapture(w);
  // Dragged out above and left of the window: the captured window hears it, signed.
  push(mouse_move(w, -5, -7));
  // The flags are those after the event: 0x19 while dragging is left 0x1, Ctrl 0x8 and middle
  // 0x10, and the left button's own release leaves 0x18. In 0xFFF9FFFB the high word is y, -7, and
  // the low word is x, -5.
  push(mouse_button(w, platform::window::kButtonLeft, false, -5, -7));
  EXPECT_EQ(pump(), (Transcript{"WM_MOUSEMOVE 0x19 0xFFF9FFFB", "WM_LBUTTONUP 0x18 0xFFF9FFFB"}));
  // No window takes the capture over, hence the zero lParam in WM_CAPTURECHANGED.
  ReleaseCapture();
  EXPECT_EQ(pump(), (Transcript{"WM_CAPTURECHANGED 0x0 0x0"}));
}

TEST_F(WindowTest, WheelSendsWholeNotchesInScreenCoordinates) {
  HWND w = make_window("main");
  // One notch is 120, 0x78 in the high word. The point is given in client pixels and arrives in
  // screen ones: (10, 20) becomes 0x0046006E, which is (110, 70), for a window whose client area
  // starts at (100, 50).
  push(mouse_wheel(w, 1.0f, 10, 20));
  push(mouse_wheel(w, 0.5f, 10, 20));
  push(mouse_wheel(w, 0.75f, 10, 20));  // 1.25 with the rest: one notch, a quarter kept
  // Two whole notches come as two messages of -120 (0xFF88). Had the quarter been kept, -1.75
  // would have given only one.
  push(mouse_wheel(w, -2.0f, 10, 20));  // turning back drops the quarter
  // Shift held shows as 0x4 in the low word of the last wheel message. Its own WM_KEYDOWN is left
  // out of the transcript by the ignore below, set before the pump.
  key(sc::LShift, true);
  push(mouse_wheel(w, 1.0f, 10, 20));
  ignore(WM_KEYDOWN);
  EXPECT_EQ(pump(), (Transcript{"WM_MOUSEWHEEL 0x780000 0x0046006E", "WM_MOUSEWHEEL 0x780000 0x0046006E",
                                "WM_MOUSEWHEEL 0xFF880000 0x0046006E", "WM_MOUSEWHEEL 0xFF880000 0x0046006E",
                                "WM_MOUSEWHEEL 0x780004 0x0046006E"}));
}

TEST_F(WindowTest, FocusAndActivation) {
  HWND main = make_window("main");
  // The order is part of the check: on loss WM_ACTIVATEAPP follows WM_ACTIVATE, on gain it comes
  // before WM_NCACTIVATE, and the focus message is last both times.
  push(window_event(main, EventKind::FocusLost));
  EXPECT_EQ(pump(), (Transcript{"WM_NCACTIVATE 0x0 0x0", "WM_ACTIVATE 0x0 0x0", "WM_ACTIVATEAPP 0x0 0x00000000",
                                "WM_KILLFOCUS 0x0 0x00000000"}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  push(window_event(main, EventKind::FocusGained));
  EXPECT_EQ(pump(), (Transcript{"WM_ACTIVATEAPP 0x1 0x00000000", "WM_NCACTIVATE 0x1 0x0", "WM_ACTIVATE 0x1 0x0",
                                "WM_SETFOCUS 0x0 0x00000000"}));
  EXPECT_EQ(GetFocus(), main);

  // Between two windows of the program the application stays active.
  HWND other = make_window("other", CS_DBLCLKS, true, RECT{0, 0, 100, 100});
  EXPECT_EQ(GetActiveWindow(), other);
  // No WM_ACTIVATEAPP may appear here. Each window's messages name the other one, and the old
  // window is deactivated before the new one is activated.
  push(window_event(main, EventKind::FocusGained));
  EXPECT_EQ(pump(), (Transcript{"other: WM_NCACTIVATE 0x0 main", "other: WM_ACTIVATE 0x0 main",
                                "main: WM_NCACTIVATE 0x1 0x0", "main: WM_ACTIVATE 0x1 other",
                                "other: WM_KILLFOCUS main 0x00000000", "main: WM_SETFOCUS other 0x00000000"}));
}

TEST_F(WindowTest, MinimiseRestoreMaximiseGiveSizeTypes) {
  HWND w = make_window("main");
  // The wParam of WM_SIZE is the kind of change: 1 minimised, 0 restored, 2 maximised. The lParam
  // is height over width, so 0x01E00280 is 640 x 480 and 0x02E20400 is 1024 x 738.
  push(window_event(w, EventKind::Minimized));
  push(window_event(w, EventKind::Minimized));  // told twice, changed once
  push(window_event(w, EventKind::Restored));
  push(window_event(w, EventKind::Maximized));
  // Maximised, the borderless popup fills the 1024x738 work area.
  EXPECT_EQ(pump(), (Transcript{"WM_SIZE 0x1 0x00000000", "WM_SIZE 0x0 0x01E00280", "WM_SIZE 0x2 0x02E20400"}));
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(ShowWindow(w, SW_RESTORE), TRUE);
  EXPECT_EQ(pump(), (Transcript{"WM_SIZE 0x0 0x01E00280"}));
}

TEST_F(WindowTest, CloseBoxAndAltF4CloseThroughTheDefaultProcedure) {
  // Shared by both ways of closing: from SC_CLOSE (0xF060) on they must give the same messages.
  // The window loses activation and focus before WM_DESTROY.
  const Transcript closing = {"WM_SYSCOMMAND 0xF060 0x00000000", "WM_CLOSE 0x0 0x00000000",
                              "WM_NCACTIVATE 0x0 0x0",           "WM_ACTIVATE 0x0 0x0",
                              "WM_ACTIVATEAPP 0x0 0x00000000",   "WM_KILLFOCUS 0x0 0x00000000",
                              "WM_DESTROY 0x0 0x00000000",       "WM_NCDESTROY 0x0 0x00000000"};
  HWND w = make_window("main");
  push(window_event(w, EventKind::CloseRequested));
  EXPECT_EQ(pump(), closing);
  EXPECT_FALSE(IsWindow(w));

  restart();
  w = make_window("main");
  key(sc::LAlt, true);
  // F1 + 3 is F4, virtual key 0x73. Its WM_SYSKEYDOWN has to reach the default procedure, which
  // turns it into the WM_SYSCOMMAND that starts the closing list.
  key(sc::F1 + 3, true);
  Transcript expected = {"WM_SYSKEYDOWN 0x12 0x20380001", "WM_SYSKEYDOWN 0x73 0x203E0001"};
  expected.insert(expected.end(), closing.begin(), closing.end());
  EXPECT_EQ(pump(), expected);
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
}  // namespace window_test
