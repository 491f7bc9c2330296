// Kept out of batched builds: Xlib's macros (None, Bool, Status...) must reach no other file.
#include "platform/window/sdl_x11_errors.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/window/end_session.h"

namespace platform::window {

namespace {

thread_local int t_display_calls = 0;
std::atomic<Display*> g_watched{nullptr};
// Set where this layer ignored SIGPIPE: a child it did not mean that for gets the default back.
std::atomic<bool> g_pipe_ignored{false};
// The handler before this layer's, for the errors of other connections (a test's own, say).
XErrorHandler g_previous = nullptr;

// Xlib is the one SDL already loaded; nothing is linked for it.
void* x11_symbol_(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  return x11 ? dlsym(x11, name) : nullptr;
}

XIOErrorHandler g_previous_io = nullptr;

// Xlib's own handler exits at once: for the watched connection, this one leaves it to the
// connection's exit handler below.
int on_io_error_(Display* display) { return display != g_watched && g_previous_io ? g_previous_io(display) : 0; }

// Called where Xlib would exit. Inside a call to the display the call is left (see DisplayLost);
// elsewhere returning leaves the connection dead, every later call on it answering at once with
// nothing.
void on_display_lost_(Display*, void*) {
  if (!window_system_lost()) {
    std::fprintf(stderr, "window: the display went away; the session ends\n");
    std::fflush(stderr);
  }
  lose_window_system();
  if (t_display_calls > 0) throw DisplayLost();
}

// An error SDL did not expect for itself (its own risky calls catch theirs): a window of ours
// destroyed by another program, say. Xlib's own handler would exit.
int on_x_error_(Display* display, XErrorEvent* error) {
  if (display != g_watched) return g_previous ? g_previous(display, error) : 0;
  if (!window_system_lost()) {
    using GetErrorText = int (*)(Display*, int, char*, int);
    static const auto text_of = reinterpret_cast<GetErrorText>(x11_symbol_("XGetErrorText"));
    char text[128] = "?";
    if (text_of) text_of(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "window: X error %s (request %d.%d); the session ends\n", text,
                 static_cast<int>(error->request_code), static_cast<int>(error->minor_code));
    std::fflush(stderr);
  }
  lose_window_system();
  return 0;
}

// What the program starts (a browser, the system's box) must not inherit SIGPIPE ignored.
void pipe_default_in_child_() {
  if (g_pipe_ignored.load()) std::signal(SIGPIPE, SIG_DFL);
}

struct PipeForkHandler {
  PipeForkHandler() { pthread_atfork(nullptr, nullptr, pipe_default_in_child_); }
} g_pipe_fork_handler;

}  // namespace

std::recursive_mutex& display_lock() {
  static std::recursive_mutex lock;
  return lock;
}

void forget_x11_display() { g_watched.store(nullptr); }

bool watching_x11_display() { return g_watched.load() != nullptr; }

DisplayCall::DisplayCall() { ++t_display_calls; }
DisplayCall::~DisplayCall() { --t_display_calls; }

void watch_x11_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // A display that goes away between the X library's poll and its write (the main thread pumps
  // the display's events every few milliseconds) raises SIGPIPE, which would end the game unsaved:
  // ignored, the write fails and the display's IO error follows. A handler of the caller's stays.
  struct sigaction pipe_action = {};
  if (sigaction(SIGPIPE, nullptr, &pipe_action) == 0 && !(pipe_action.sa_flags & SA_SIGINFO) &&
      pipe_action.sa_handler == SIG_DFL) {
    pipe_action.sa_handler = SIG_IGN;
    if (sigaction(SIGPIPE, &pipe_action, nullptr) == 0) g_pipe_ignored.store(true);
  }
  Display* display = info.info.x11.display;
  if (!display || display == g_watched) return;
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
  const auto set_exit_handler = reinterpret_cast<SetExitHandler>(x11_symbol_("XSetIOErrorExitHandler"));
  const auto set_io_error_handler = reinterpret_cast<SetIOErrorHandler>(x11_symbol_("XSetIOErrorHandler"));
  const auto set_error_handler = reinterpret_cast<SetErrorHandler>(x11_symbol_("XSetErrorHandler"));
  // An Xlib without exit handlers (before 1.7) keeps its own way.
  if (!set_exit_handler || !set_io_error_handler) return;
  set_exit_handler(display, on_display_lost_, nullptr);
  g_watched = display;
  const XIOErrorHandler previous_io = set_io_error_handler(on_io_error_);
  if (previous_io != on_io_error_) g_previous_io = previous_io;
  if (set_error_handler) {
    const XErrorHandler previous = set_error_handler(on_x_error_);
    if (previous != on_x_error_) g_previous = previous;
  }
}

}  // namespace platform::window
