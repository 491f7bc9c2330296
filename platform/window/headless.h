#pragma once
// The headless back-end's test side: a virtual 1024x768 display (work area 0,0-1024,738) whose
// input comes from a script, whose frames are kept, and whose clipboard and browser are records.
// Message box answers are scripted in platform/message_box.h. With PLATFORM_HEADLESS_SHOWN
// naming a file, every top-level window that comes up appends "<process id> <title>" and a line
// end to it, so a test can watch a program it started.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/events.h"
#include "win32/window.h"

namespace platform {
namespace window {
namespace headless {

// Chooses the headless back-end and starts afresh: no windows, classes, queues, timers,
// registered messages, cursors, clipboard text or input state.
void reset();

// Events for the next pump (the next PeekMessage or GetMessage of the windows' thread).
void push(const Event& event);
void push(const std::vector<Event>& events);

struct Frame {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // X8R8G8B8, width per row
};
uint64_t frames_presented();
bool last_frame(HWND hwnd, Frame* out);
// Whether a top-level window shows all its painting: it is visible and presented, and neither it
// nor any window inside it waits for a paint or is in the middle of one.
bool painted(HWND top);

// What the display shows of a top-level window.
struct Shown {
  std::string title;  // UTF-8
  RECT client = {0, 0, 0, 0};
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  int icon_width = 0;  // 0 without an icon
  int icon_height = 0;
};
bool shown(HWND hwnd, Shown* out);

std::vector<std::string> opened_urls();
void set_clipboard_text(const std::string& utf8);
void clear_clipboard();
bool clipboard_text(std::string* utf8);

// The IDC_ number of the cursor shown (0 for a mask cursor), and whether any cursor shows.
int cursor_id();
bool cursor_visible();

// A child window of a parent, as the user sees it; rect is in the parent's client area.
struct Control {
  HWND hwnd = nullptr;
  std::string class_name;  // as registered ("EDIT", "BUTTON", or the program's own)
  std::string text;        // UTF-8
  DWORD style = 0;
  int id = 0;
  RECT rect = {0, 0, 0, 0};
  uintptr_t font = 0;  // the WM_SETFONT handle of a system control; 0 when none was given
};
// In creation order.
std::vector<Control> controls(HWND parent);
// Every top-level window, in creation order.
std::vector<HWND> windows();
// Posts a left click (button down, then up) to a control; false, and nothing posted, when it is
// gone, disabled or hidden. The owning thread's message loop delivers it.
bool click(HWND control);
// Posts WM_CHAR for each windows-1251 byte.
bool type_text(HWND control, const std::string& cp1251);

}  // namespace headless
}  // namespace window
}  // namespace platform
