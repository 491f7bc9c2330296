// Xlib's macros (None, Bool, Status...) stay in this file: it is kept out of batched builds.
#include "support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/wait.h"

// Drives windows, pointer and keys through an Xlib connection, reads the screen back, and starts a
// private Xvfb with openbox on request. Requests that get no reply are followed by XSync, so the
// server has handled them and their errors are counted before the method returns. The error count
// is shared by the whole process, and sessions work with differences between two readings. XServer
// starts its programs through spawn_quiet and opens a short-lived XSession to see the window
// manager arrive. Check ready() first: the methods that talk to the server use the display pointer
// without testing it.
extern char** environ;

namespace test_support {

namespace {

// Xlib has one error handler for the process, not one per connection, so errors from other
// sessions land here too. The count is never reset, because a running session holds an earlier
// reading to subtract.
std::atomic<int> x_errors{0};

// Xlib's default handler ends the process on a protocol error; returning from this one lets the
// test go on. Xlib ignores the returned value.
int count_error(Display*, XErrorEvent*) {
  ++x_errors;
  return 0;
}

// The XTest calls, from the run-time library (only that is installed, not its headers).
struct XTest {
  using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
  using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  FakeKey key = nullptr;
  FakeButton button = nullptr;
  FakeMotion motion = nullptr;
  // The library handle is never closed, and the function pointers stay null when the library or a
  // symbol is missing, which ready() reports.
  XTest() {
    void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return;
    key = reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent"));
    button = reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent"));
    motion = reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent"));
  }
  bool ready() const { return key && button && motion; }
};

// Loaded at the first call and kept for the process; a failed load is not tried again.
const XTest& xtest() {
  static const XTest calls;
  return calls;
}

}  // namespace

struct XSession::Impl {
  Display* display = nullptr;
  Window root = 0;
  int errors_at_start = 0;
};

// The handler goes in before the connection opens, so no error meets the default one. Without
// XTest the display stays null and ready() is false, even where an X server could be reached. A
// null name makes XOpenDisplay use DISPLAY.
XSession::XSession(const char* display) : impl_(std::make_unique<Impl>()) {
  XSetErrorHandler(count_error);
  if (!xtest().ready()) return;
  impl_->display = XOpenDisplay(display);
  if (impl_->display) impl_->root = DefaultRootWindow(impl_->display);
  impl_->errors_at_start = x_errors;
}

XSession::~XSession() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XSession::ready() const { return impl_->display != nullptr; }
int XSession::screen_width() const { return DisplayWidth(impl_->display, DefaultScreen(impl_->display)); }
int XSession::screen_height() const { return DisplayHeight(impl_->display, DefaultScreen(impl_->display)); }
int XSession::errors() const { return x_errors - impl_->errors_at_start; }

// Depth first, a window before its children. A window that vanishes during the walk fails its
// queries and counts as no match, and the search goes on with its siblings.
unsigned long XSession::find_window(const std::string& title, unsigned long except) {
  Display* d = impl_->display;
  std::function<Window(Window)> search = [&](Window at) -> Window {
    char* name = nullptr;
    bool match = false;
    if (XFetchName(d, at, &name) && name) {
      match = title == name;
      XFree(name);
    }
    // A name in UTF-8 only (SDL's message boxes) is no STRING for XFetchName.
    XTextProperty text = {};
    if (!match && XGetTextProperty(d, at, &text, XInternAtom(d, "_NET_WM_NAME", False)) && text.value) {
      match = title == std::string(reinterpret_cast<const char*>(text.value), text.nitems);
      XFree(text.value);
    }
    XWindowAttributes attributes;
    // A title match that is unmapped, or lies under an unmapped ancestor, is not IsViewable; the
    // search then continues among its children.
    if (match && at != except && XGetWindowAttributes(d, at, &attributes) && attributes.map_state == IsViewable)
      return at;
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, at, &root_return, &parent, &children, &count)) return 0;
    Window found = 0;
    // XQueryTree lists children from bottom to top, so counting down tries the topmost first. With
    // a count of 3 the indexes are 2, 1, 0; with 0 the loop body never runs, and the unsigned
    // index is not used after wrapping.
    for (unsigned int i = count; i-- > 0 && !found;) found = search(children[i]);
    if (children) XFree(children);
    return found;
  };
  XSync(d, False);
  return search(impl_->root);
}

bool XSession::geometry(unsigned long window, XRect* out) {
  Display* d = impl_->display;
  XWindowAttributes attributes;
  const int before = x_errors;
  if (!XGetWindowAttributes(d, window, &attributes) || x_errors != before) return false;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame, so the window's own origin is translated to the root instead. A borderless window at
  // 4,24 in a borderless frame at 100,50 gives 104,74.
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, window, impl_->root, 0, 0, &x, &y, &child)) return false;
  *out = XRect{x, y, attributes.width, attributes.height};
  return true;
}

// Under a window manager the server passes this on as a request for the manager to act on, so the
// new size may not be in force on return; wait for it with geometry().
void XSession::resize(unsigned long window, int width, int height) {
  XResizeWindow(impl_->display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(impl_->display, False);
}

void XSession::move_resize(unsigned long window, int x, int y, int width, int height) {
  XMoveResizeWindow(impl_->display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(impl_->display, False);
}

void XSession::maximise(unsigned long window) {
  Display* d = impl_->display;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  e.xclient.data.l[3] = 1;  // from an application
  // EWMH state requests go to the root with these two masks, which is where a window manager
  // listens. Without a manager nothing changes.
  XSendEvent(d, impl_->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

void XSession::close(unsigned long window) {
  Display* d = impl_->display;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the message to the client that created the window. That program
  // decides what to do, so the window may still exist on return.
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

bool XSession::hold_maps() {
  const int errors = x_errors;
  // The server lets one client at a time select this mask on a window and answers a second with
  // BadAccess. The XSync brings that error in before the counts are compared.
  XSelectInput(impl_->display, impl_->root, SubstructureRedirectMask);
  XSync(impl_->display, False);
  return x_errors == errors;
}

// Does not block. One call takes one request off the queue, so several waiting windows come out
// over several calls, oldest first.
unsigned long XSession::held_map() {
  XEvent e;
  while (XCheckTypedEvent(impl_->display, MapRequest, &e)) return e.xmaprequest.window;
  return 0;
}

void XSession::destroy(unsigned long window) {
  XDestroyWindow(impl_->display, window);
  XSync(impl_->display, False);
}

void XSession::cut_off_owner(unsigned long window) {
  XKillClient(impl_->display, window);
  XSync(impl_->display, False);
}

bool XSession::window_manager_runs() {
  Display* d = impl_->display;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  // A missing property, or one of another type, still returns Success but with no items, hence the
  // test for exactly one.
  const bool found = XGetWindowProperty(d, impl_->root, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                                        &data) == Success &&
                     items == 1;
  if (data) XFree(data);
  return found;
}

unsigned long XSession::open_window(const std::string& title, const XRect& at) {
  Display* d = impl_->display;
  const int screen = DefaultScreen(d);
  const Window window = XCreateSimpleWindow(d, impl_->root, at.x, at.y, static_cast<unsigned>(at.width),
                                            static_cast<unsigned>(at.height), 0, BlackPixel(d, screen),
                                            WhitePixel(d, screen));
  // Named before it is mapped, so the title is already there when the window first shows.
  XStoreName(d, window, title.c_str());
  XMapRaised(d, window);
  XSync(d, False);
  return window;
}

void XSession::focus(unsigned long window) {
  // The server refuses focus to a window that is not viewable; that shows up in errors().
  XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
  XSync(impl_->display, False);
}

void XSession::move_pointer(int x, int y) {
  // Screen -1 means the one the pointer is on; the last argument is a delay of zero.
  xtest().motion(impl_->display, -1, x, y, 0);
  XSync(impl_->display, False);
}

bool XSession::pointer(int* x, int* y) {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return XQueryPointer(impl_->display, impl_->root, &root, &child, x, y, &wx, &wy, &mask);
}

// A press stays in force in the server until the matching release is sent.
void XSession::button(int number, bool down) {
  xtest().button(impl_->display, static_cast<unsigned>(number), down ? True : False, 0);
  XSync(impl_->display, False);
}

void XSession::click(int number) {
  button(number, true);
  button(number, false);
}

void XSession::key(const char* name, bool down) {
  Display* d = impl_->display;
  xtest().key(d, XKeysymToKeycode(d, XStringToKeysym(name)), down ? True : False, 0);
  XSync(d, False);
}

void XSession::send_key(unsigned long window, const char* name, bool down, bool alt) {
  Display* d = impl_->display;
  XKeyEvent e = {};
  e.type = down ? KeyPress : KeyRelease;
  e.display = d;
  e.window = window;
  e.root = impl_->root;
  e.time = CurrentTime;
  e.x = e.y = e.x_root = e.y_root = 1;
  // The state holds just what the caller asks for; the real modifier keys are neither read nor
  // moved.
  e.state = alt ? Mod1Mask : 0;
  e.keycode = XKeysymToKeycode(d, XStringToKeysym(name));
  e.same_screen = True;
  XEvent event = {};
  event.xkey = e;
  // With propagation on, the event climbs to an ancestor if no client selected this mask on the
  // window itself.
  XSendEvent(d, window, True, down ? KeyPressMask : KeyReleaseMask, &event);
  XSync(d, False);
}

uint32_t XSession::root_pixel(int x, int y) {
  XImage* image = XGetImage(impl_->display, impl_->root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFF000000u;  // no such pixel: never a colour the screen shows
  // Clearing the top byte keeps real pixels apart from the failure value: black reads as 0, not
  // 0xFF000000.
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

std::vector<uint32_t> XSession::root_pixels(const XRect& area) {
  if (area.width <= 0 || area.height <= 0) return {};
  // One request for the whole area gives a picture of a single moment. An area even partly off the
  // screen is refused as a whole and gives an empty result.
  XImage* image =
      XGetImage(impl_->display, impl_->root, area.x, area.y, static_cast<unsigned>(area.width),
                static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (!image) return {};
  // Row after row: in an area 4 wide, the pixel at x 1, y 2 is at index 2 * 4 + 1 = 9.
  std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      pixels[static_cast<size_t>(y) * area.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixels;
}

namespace {

// Starts a program with stderr to /dev/null (its start-up lines are not the test's), and
// DISPLAY set when one is given; -1 when it could not start.
pid_t spawn_quiet(std::vector<std::string> args, const std::string& display, int keep_fd, int close_fd) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (display.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) env_strings.emplace_back(*e);
  if (!display.empty()) env_strings.push_back("DISPLAY=" + display);
  // Pointers are taken only once env_strings is complete, since a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  (void)keep_fd;  // inherited: a pipe's ends are not closed on exec
  pid_t pid = -1;
  // Looks the program up in PATH and returns an error number rather than -1, so any nonzero value
  // means failure.
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

}  // namespace

XServer::XServer(int width, int height, const std::vector<std::string>& options) {
  int ends[2];
  if (pipe(ends) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // With -displayfd the server picks a free display number itself, so servers running side by side
  // do not clash. With -noreset it survives its last client leaving.
  std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  server_pid_ = spawn_quiet(arguments, "", ends[1], ends[0]);
  // The parent's write end must be closed before reading; otherwise a server that died early would
  // never give end of file and the read would hang.
  close(ends[1]);
  // The server writes its display number once it accepts clients; the pipe closes if it fails.
  std::string number;
  char c = 0;
  while (server_pid_ > 0 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
  close(ends[0]);
  // The text "42" and a newline become ":42".
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  // The manager is ended first, while its display still exists. Waiting for each process leaves no
  // zombie behind.
  for (int pid : {manager_pid_, server_pid_}) {
    // Passing -1 to kill would signal every process this user may signal.
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

bool XServer::start_window_manager() {
  if (display_.empty()) return false;
  manager_pid_ = spawn_quiet({"openbox", "--sm-disable"}, display_, -1, -1);
  if (manager_pid_ <= 0) return false;
  XSession session(display_.c_str());
  if (!session.ready()) return false;
  // A failure guard only: the manager says it runs once it has taken the screen.
  bool ended = false;
  const bool runs = eventually([&] {
    // Noticing an early exit here ends the wait at once instead of running out the guard.
    ended = waitpid(manager_pid_, nullptr, WNOHANG) == manager_pid_;
    return ended || session.window_manager_runs();
  });
  // The process has been reaped and its id may be reused, so the destructor must not signal it.
  // After a mere timeout the id is kept, and the destructor ends the manager.
  if (ended) manager_pid_ = -1;
  return runs && !ended;
}

}  // namespace test_support
