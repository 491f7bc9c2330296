#pragma once
// What Xlib does when the display fails the program: by default it prints a line and calls exit(),
// which runs the program's exit handlers and static destructors in the middle of whatever the
// program was doing, and nothing is saved. Here the failure ends the session instead
// (lose_window_system), and the program makes no more calls to the display.

#include <mutex>

#include "platform/window/end_session.h"

struct SDL_Window;

namespace platform::window {

// Watches the X connection the window was made on (once per connection), and any X error on it;
// does nothing for a window of another video driver.
void watch_x11_display(SDL_Window* window);

// Forgets the connection watched, once SDL's video has closed it: a later start may get a new
// connection at the same address, which must be watched again.
void forget_x11_display();
// Whether a connection is watched.
bool watching_x11_display();

// Thrown out of Xlib, where it finds the watched connection gone, to the on_display below. It
// leaves through Xlib's, xcb's and SDL's frames, which are built with unwind tables and clean
// nothing up on the way: whatever they held stays held, Xlib's lock on the connection with it.
// That lock is never asked for again, as on_display lets one thread at a time reach the display
// and none once it is lost.
struct DisplayLost {};

// Held by the one thread that is reaching the display.
std::recursive_mutex& display_lock();

// While one lives on a thread, a lost connection leaves that thread's call to the display.
class DisplayCall {
 public:
  DisplayCall();
  ~DisplayCall();
  DisplayCall(const DisplayCall&) = delete;
  DisplayCall& operator=(const DisplayCall&) = delete;
};

// Runs SDL calls that may reach the display; false when the display is lost, before or during
// them. A call under way when it goes is left at once: on a dead connection Xlib answers nothing,
// and SDL waits for some of a window's events with no time limit.
template <class Call>
bool on_display(Call&& call) {
  std::lock_guard<std::recursive_mutex> one_thread(display_lock());
  if (window_system_lost()) return false;
  try {
    DisplayCall scope;
    call();
  } catch (const DisplayLost&) {
    return false;
  }
  return !window_system_lost();
}

}  // namespace platform::window
