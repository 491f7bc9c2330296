#include "platform/window/window_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/waits.h"
#include "platform/window/end_session.h"
#include "platform/window/x_display_probe.h"
#include "win32/threads.h"

namespace platform {
namespace window {

namespace {

// Where a minimised window is, as Windows puts it.
const RECT kMinimizedRect = {-32000, -32000, -31840, -31972};

}  // namespace

void publish_display_metrics(const DisplayInfo& d) {
  const int work_w = d.work_area.right - d.work_area.left;
  const int work_h = d.work_area.bottom - d.work_area.top;
  set_system_metric(SM_CXSCREEN, d.width);
  set_system_metric(SM_CYSCREEN, d.height);
  set_system_metric(SM_CXVIRTUALSCREEN, d.width);
  set_system_metric(SM_CYVIRTUALSCREEN, d.height);
  set_system_metric(SM_CXFULLSCREEN, work_w);
  set_system_metric(SM_CYFULLSCREEN, work_h - kCaption);
  set_system_metric(SM_CXMAXIMIZED, work_w + 2 * kSizingFrame);
  set_system_metric(SM_CYMAXIMIZED, work_h + 2 * kSizingFrame);
  set_system_metric(SM_CYCAPTION, kCaption);
  set_system_metric(SM_CXBORDER, kBorder);
  set_system_metric(SM_CYBORDER, kBorder);
  set_system_metric(SM_CXDLGFRAME, kFixedFrame);
  set_system_metric(SM_CYDLGFRAME, kFixedFrame);
  set_system_metric(SM_CXFRAME, kSizingFrame);
  set_system_metric(SM_CYFRAME, kSizingFrame);
  set_system_metric(SM_CYMENU, kMenu);
}

namespace {

bool display_set_() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The display SDL goes to, as a player would name it.
std::string display_named_() {
  if (const char* x = std::getenv("DISPLAY"); x && *x) return std::string("display ") + x;
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) return std::string("Wayland display ") + w;
  return "a display";
}

// SDL goes to the X display in DISPLAY first: no Wayland display is named, nor another driver.
bool x_display_goes_first_() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return x && *x && !(w && *w) && (!driver || !*driver || std::string(driver) == "x11");
}

std::string backend_wanted_() {
  const char* env = std::getenv("PLATFORM_BACKEND");
  return env ? env : "";
}

// The back-end PLATFORM_BACKEND names, else SDL's when it reaches a display. Null when no
// display was reached and the headless back-end was not named; `no_display` then says what was
// tried.
std::unique_ptr<Backend> choose_backend_(std::string* no_display) {
  const std::string wanted = backend_wanted_();
  if (wanted == "headless") return make_headless_backend();
  if (!wanted.empty() && wanted != "sdl")
    throw std::runtime_error("PLATFORM_BACKEND must be headless or sdl, not " + wanted);
  if (wanted.empty() && !display_set_()) {
    *no_display = "DISPLAY is not set";
    return nullptr;
  }
  // SDL would wait for ever on an X server that never answers, and leave a refusal to the
  // server's own words on the error output.
  if (x_display_goes_first_()) {
    *no_display = x_display_unusable(std::getenv("DISPLAY"), kXDisplayAnswerSeconds);
    if (!no_display->empty()) return nullptr;
  }
  std::string why;
  if (auto b = make_sdl_backend(&why)) return b;
  *no_display = "could not open " + display_named_() + ": " + why;
  return nullptr;
}

// The back-end taken at first use by a program that did not open its display first: without a
// display it runs headless.
std::unique_ptr<Backend> backend_at_first_use_() {
  std::string no_display;
  if (auto b = choose_backend_(&no_display)) return b;
  if (backend_wanted_() == "sdl")
    throw std::runtime_error("PLATFORM_BACKEND=sdl, but the SDL window back-end could not start: " + no_display);
  if (display_set_()) std::fprintf(stderr, "window: %s, running headless\n", no_display.c_str());
  return make_headless_backend();
}

// A box before the first window starts the back-end, which installs its boxes: a player who
// started the program from a menu sees the box, not only its words on stderr.
struct FirstBoxStartsTheBackend {
  FirstBoxStartsTheBackend() {
    set_message_box_starter([] {
      try {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        s.backend_locked();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "window: %s\n", e.what());
      }
    });
  }
} g_first_box_starts_the_backend;

}  // namespace

State& state() {
  // Never destroyed: other threads may still pump while statics go away at exit.
  static State* s = [] {
    State* st = new State;
    st->procedure_kinds[DefWindowProcA] = false;
    st->procedure_kinds[DefWindowProcW] = true;
    return st;
  }();
  return *s;
}

DWORD tick_now() { return static_cast<DWORD>(clock::now_ms()); }

void wake_waiters() { notify_waiters(); }

RECT frame_insets(DWORD style, DWORD ex_style, bool menu) {
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizingFrame;
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    frame = kFixedFrame;
  } else if (style & WS_BORDER) {
    frame = kBorder;
  }
  if (ex_style & WS_EX_CLIENTEDGE) frame += kClientEdge;
  RECT r = {frame, frame, frame, frame};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
  if (menu) r.top += kMenu;
  return r;
}

RECT client_rect_on_screen(const WindowRecord& w) {
  const RECT in = frame_insets(w.style, w.ex_style, false);
  RECT r = {w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

bool is_top_level(const WindowRecord& w) { return !(w.style & WS_CHILD); }

WindowRecord* State::find(HWND hwnd) {
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : &it->second;
}

const WindowRecord* State::find(HWND hwnd) const {
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : &it->second;
}

ThreadQueue& State::queue(DWORD thread) {
  auto& q = queues[thread];
  if (!q) {
    q = std::make_unique<ThreadQueue>();
    q->thread = thread;
  }
  return *q;
}

Backend& State::backend_locked() {
  if (!backend) {
    backend = backend_at_first_use_();
    publish_display_metrics(backend->display());
  }
  return *backend;
}

}  // namespace window

std::string open_display() {
  window::State& s = window::state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.backend) {
      std::string no_display;
      try {
        s.backend = window::choose_backend_(&no_display);
      } catch (const std::exception& e) {
        return e.what();
      }
      if (!s.backend) return no_display;
      window::publish_display_metrics(s.backend->display());
    }
  }
  // The headless back-end's run ends as the window's does; SDL's has taken them already.
  window::catch_end_session_signals();
  return std::string();
}

namespace window {

NativeWindow State::native(const WindowRecord& w) const {
  NativeWindow n;
  n.hwnd = w.hwnd;
  n.title = utf16_to_utf8(w.text);
  n.client = client_rect_on_screen(w);
  n.visible = (w.style & WS_VISIBLE) != 0;
  n.show = w.show;
  n.framed = (w.style & WS_CAPTION) == WS_CAPTION;
  n.resizable = (w.style & WS_THICKFRAME) != 0;
  // A top-most popup without a caption at the screen's corner is the full-screen mode.
  n.fullscreen = (w.style & WS_POPUP) && !n.framed && (w.ex_style & WS_EX_TOPMOST) && w.rect.left == 0 &&
                 w.rect.top == 0;
  if (w.cls) n.icon = icon_image(w.cls->icon ? w.cls->icon : w.cls->icon_small);
  return n;
}

void State::sync_native(const WindowRecord& w) {
  if (!is_top_level(w) || w.destroying) return;
  backend_locked().sync_window(native(w));
}

bool State::is_window(HWND hwnd) const { return find(hwnd) != nullptr; }

bool State::double_clicks(HWND hwnd) const {
  const WindowRecord* w = find(hwnd);
  return w && w->cls && (w->cls->style & CS_DBLCLKS);
}

POINT State::client_origin(HWND hwnd) const {
  const WindowRecord* w = find(hwnd);
  if (!w) return POINT{0, 0};
  const RECT c = client_rect_on_screen(*w);
  return POINT{c.left, c.top};
}

SIZE State::client_size(HWND hwnd) const {
  const WindowRecord* w = find(hwnd);
  if (!w) return SIZE{0, 0};
  WindowRecord shape = *w;
  if (w->show == ShowState::Minimized) shape.rect = w->normal_rect;
  const RECT c = client_rect_on_screen(shape);
  return SIZE{c.right - c.left, c.bottom - c.top};
}

ShowState State::show_state(HWND hwnd) const {
  const WindowRecord* w = find(hwnd);
  return w ? w->show : ShowState::Normal;
}

void State::set_show_state(HWND hwnd, ShowState s) {
  WindowRecord* w = find(hwnd);
  if (!w || w->show == s) return;
  const POINT before = client_origin(hwnd);
  if (w->show == ShowState::Normal) w->normal_rect = w->rect;
  w->show = s;
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  switch (s) {
    case ShowState::Minimized:
      w->style |= WS_MINIMIZE;
      w->rect = kMinimizedRect;
      break;
    case ShowState::Maximized: {
      w->style |= WS_MAXIMIZE;
      const RECT work = backend_locked().display().work_area;
      // The frame reaches beyond the work area; the caption stays inside it.
      const LONG frame = frame_insets(w->style, w->ex_style, false).left;
      w->rect = RECT{work.left - frame, work.top - frame, work.right + frame, work.bottom + frame};
      break;
    }
    case ShowState::Normal: w->rect = w->normal_rect; break;
  }
  carry_children(hwnd, before);
}

void State::set_client_origin(HWND hwnd, POINT origin) {
  WindowRecord* w = find(hwnd);
  if (!w) return;
  const RECT c = client_rect_on_screen(*w);
  const LONG dx = origin.x - c.left, dy = origin.y - c.top;
  w->rect = RECT{w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
  if (w->show == ShowState::Normal) w->normal_rect = w->rect;
  carry_children(hwnd, POINT{c.left, c.top});
}

void State::carry_children(HWND parent, POINT before) {
  const POINT after = client_origin(parent);
  const LONG dx = after.x - before.x, dy = after.y - before.y;
  if (dx == 0 && dy == 0) return;
  const auto moved = [dx, dy](const RECT& r) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  for (auto& [hwnd, w] : windows) {
    if (w.parent != parent || !(w.style & WS_CHILD)) continue;
    const POINT inner = client_origin(hwnd);
    w.rect = moved(w.rect);
    w.normal_rect = moved(w.normal_rect);
    carry_children(hwnd, inner);
  }
}

void State::set_client_size(HWND hwnd, SIZE size) {
  WindowRecord* w = find(hwnd);
  if (!w) return;
  const RECT in = frame_insets(w->style, w->ex_style, false);
  w->rect.right = w->rect.left + in.left + size.cx + in.right;
  w->rect.bottom = w->rect.top + in.top + size.cy + in.bottom;
  if (w->show == ShowState::Normal) w->normal_rect = w->rect;
}

HWND State::window_at(POINT p) const {
  HWND best = nullptr;
  uint64_t best_z = 0;
  for (const auto& [hwnd, w] : windows) {
    if (!is_top_level(w) || !(w.style & WS_VISIBLE) || w.show == ShowState::Minimized || w.destroying) continue;
    if (p.x < w.rect.left || p.y < w.rect.top || p.x >= w.rect.right || p.y >= w.rect.bottom) continue;
    // Top-most windows lie above the others.
    const uint64_t z = w.z + ((w.ex_style & WS_EX_TOPMOST) ? (1ull << 62) : 0);
    if (!best || z > best_z) best = hwnd, best_z = z;
  }
  return best;
}

std::vector<HWND> State::top_level_windows() const {
  std::vector<HWND> out;
  for (HWND h : creation_order) {
    const WindowRecord* w = find(h);
    if (w && is_top_level(*w) && !w->destroying) out.push_back(h);
  }
  return out;
}

}  // namespace window
}  // namespace platform
