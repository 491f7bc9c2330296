#pragma once
// What a person does to a program's windows through the X server, and what the screen then shows:
// windows found by title and resized or maximised as a window manager or a hand would, a window of
// its own that takes the focus as another program's does, the pointer and the keys moved through
// the XTest extension (as a real mouse and keyboard: the server's own keyboard state moves too),
// key events sent straight to a window as another program sends them (XSendEvent), and pixels
// read back from the root window. X errors (a window gone meanwhile) are counted, never fatal.
// No X header reaches the tests; Xlib's names stay in its source file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct XRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class XSession {
 public:
  // The display of DISPLAY, or the one named.
  explicit XSession(const char* display = nullptr);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const;
  int screen_width() const;
  int screen_height() const;

  // The viewable window whose name is the title (searched through the whole tree, so a window
  // manager's frames do not hide it), other than `except`; 0 for none.
  unsigned long find_window(const std::string& title, unsigned long except = 0);
  // A window's inside on the screen; false when it is gone.
  bool geometry(unsigned long window, XRect* out);
  void resize(unsigned long window, int width, int height);
  // Moved (the outside's corner) and resized at once.
  void move_resize(unsigned long window, int x, int y, int width, int height);
  // Asks the window manager to maximise the window (the EWMH state message).
  void maximise(unsigned long window);
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  void close(unsigned long window);
  // Takes the requests to map a top-level window and grants none, as a window manager that hangs
  // does (the program's window never shows); false when another session takes them already.
  bool hold_maps();
  // A window whose map request came since the last call (0 for none).
  unsigned long held_map();
  // Destroys the window as another program can (xdotool's windowclose): its owner is not asked.
  void destroy(unsigned long window);
  // Closes the connection of the program that made the window, from the server's side: to that
  // program the display has gone away (XKillClient).
  void cut_off_owner(unsigned long window);
  // Whether a window manager runs (EWMH's supporting-window check).
  bool window_manager_runs();

  // A plain window of this session's own, as another program's window is to the program under
  // test: mapped with the title given where the window manager (or, without one, `at`) places it.
  // It goes with the session.
  unsigned long open_window(const std::string& title, const XRect& at);
  // Gives a viewable window the keyboard focus, as a program that takes it does.
  void focus(unsigned long window);

  void move_pointer(int x, int y);
  bool pointer(int* x, int* y);
  void button(int number, bool down);
  void click(int number = 1);
  // A key by its X name ("Alt_L", "Return") through XTest.
  void key(const char* name, bool down);
  // The same as an event sent to one window by another program (XSendEvent); the state carries
  // Alt (Mod1) when alt is set.
  void send_key(unsigned long window, const char* name, bool down, bool alt);

  // The screen's pixel as X8R8G8B8.
  uint32_t root_pixel(int x, int y);
  // The screen's pixels inside the area, row after row, as X8R8G8B8; empty when it lies off the
  // screen.
  std::vector<uint32_t> root_pixels(const XRect& area);
  // Errors the server answered since the session opened.
  int errors() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A virtual X server of its own, of the screen size given, for tests that need a display of
// another size than the one they run under. display() is empty when it could not start.
class XServer {
 public:
  // `options` go to the server after the screen's (e.g. "-fp", "built-ins": its own fonts only).
  XServer(int width, int height, const std::vector<std::string>& options = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }
  // Starts a light window manager (openbox) on it; false when none could start in time.
  bool start_window_manager();

 private:
  std::string display_;
  int server_pid_ = -1;
  int manager_pid_ = -1;
};

}  // namespace test_support
