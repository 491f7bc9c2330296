/*
 * Swaps the running back-end and answers other platform code by finding a window's record and
 * passing the request on. The public functions take the state lock themselves and it is not
 * recursive, so none may be called with it held. Frames reach the screen by two paths: present
 * marks a window as drawn by a device, and from then on present_painting leaves that window alone.
 */
#include "platform/window/window_system.h"

#include <algorithm>
#include <stdexcept>

#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window/window_state.h"

namespace platform {
namespace window {

// The new back-end is made before anything is dropped, so an unknown name or a failed SDL start
// throws and leaves the present windows and back-end as they were.
void select_backend(const std::string& name) {
  std::unique_ptr<Backend> next;
  if (name == "headless") {
    next = make_headless_backend();
  } else if (name == "sdl") {
    std::string why;
    next = make_sdl_backend(&why);
    if (!next) throw std::runtime_error("the SDL window back-end could not start: " + why);
  } else {
    throw std::invalid_argument("unknown window back-end: " + name);
  }
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // Windows of the old back-end are dropped without messages: their procedures may be gone.
    s.windows.clear();
    s.creation_order.clear();
    s.classes.clear();
    s.queues.clear();
    s.timers.clear();
    s.registered.clear();
    s.registered_names.clear();
    // Message numbers can start over because both maps that hold them are now empty. next_hwnd is
    // not reset, so a handle kept from before the change does not come to name a new window.
    s.next_message = 0xC000;
    s.ui_thread = 0;
    s.translator.reset();
    reset_cursors_locked(s);
    s.drop_handler = nullptr;
    // The old back-end's destructor runs here with the lock held and s.backend already null,
    // before the new one takes its place.
    s.backend.reset();
    s.backend = std::move(next);
    publish_display_metrics(s.backend->display());
  }
  reset_clipboard();
  notify_reset();
  if (name == "headless") set_message_box_backend(nullptr);
}

std::string backend_name() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.backend_locked().name();
}

// The record is looked up first, so the back-end is not asked about a handle without one. The
// synthesize calls below work the same way.
bool read_back(HWND hwnd, std::vector<uint32_t>* xrgb, int* width, int* height) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.find(hwnd) && s.backend_locked().read_back(hwnd, xrgb, width, height);
}

bool synthesize_click(HWND hwnd, int x, int y) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.find(hwnd) && s.backend_locked().synthesize_click(hwnd, x, y);
}

bool synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.find(hwnd) && s.backend_locked().synthesize_file_drop(hwnd, x, y, utf8_path);
}

bool synthesize_key(HWND hwnd, uint32_t scancode) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.find(hwnd) && s.backend_locked().synthesize_key(hwnd, scancode);
}

bool synthesize_text(HWND hwnd, const std::string& utf8) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.find(hwnd) && s.backend_locked().synthesize_text(hwnd, utf8);
}

void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  WindowRecord* w = s.find(hwnd);
  if (!w) return;
  w->device_frames = true;
  s.backend_locked().present(hwnd, xrgb, width, height, pitch);
}

namespace {
// The lock must be held. Children answer false, so a painter has to go through top_level_of first.
bool shows_painting_locked_(const State& s, HWND hwnd) {
  const WindowRecord* w = s.find(hwnd);
  return w && is_top_level(*w) && !w->destroying && !w->device_frames && w->cls && w->cls->background;
}
}  // namespace

std::vector<ChildWindow> child_windows(HWND parent) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<ChildWindow> out;
  const WindowRecord* p = s.find(parent);
  if (!p) return out;
  const RECT origin = client_rect_on_screen(*p);
  std::vector<const WindowRecord*> found;
  for (HWND h : s.creation_order) {
    const WindowRecord* w = s.find(h);
    // Owned top-level windows keep their owner in parent too; the WS_CHILD test leaves them out.
    if (w && w->parent == parent && (w->style & WS_CHILD) && !w->destroying) found.push_back(w);
  }
  // Lowest z first, so a painter that follows the list draws upper children over lower ones.
  std::stable_sort(found.begin(), found.end(), [](const WindowRecord* a, const WindowRecord* b) { return a->z < b->z; });
  for (const WindowRecord* w : found) {
    ChildWindow c;
    c.hwnd = w->hwnd;
    c.class_name = w->cls ? utf16_to_utf8(w->cls->name) : std::string();
    // Records hold screen coordinates. With the parent's client area at (100, 130), a child whose
    // left top is (110, 150) is reported at (10, 20).
    c.rect = RECT{w->rect.left - origin.left, w->rect.top - origin.top, w->rect.right - origin.left,
                  w->rect.bottom - origin.top};
    c.style = w->style;
    out.push_back(c);
  }
  return out;
}

std::string class_name(HWND hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* w = s.find(hwnd);
  return w && w->cls ? utf16_to_utf8(w->cls->name) : std::string();
}

HWND top_level_of(HWND hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Climbs the parent links until a top-level window; an unknown handle or a parent without a
  // record ends in null.
  const WindowRecord* w = s.find(hwnd);
  while (w && !is_top_level(*w)) w = s.find(w->parent);
  return w ? w->hwnd : nullptr;
}

bool shows_painting(HWND hwnd) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return shows_painting_locked_(s, hwnd);
}

void present_painting(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Checked under the same lock as the call below, so no device frame can come in between.
  if (!shows_painting_locked_(s, hwnd)) return;
  s.backend_locked().present(hwnd, xrgb, width, height, pitch);
}

}  // namespace window
}  // namespace platform
