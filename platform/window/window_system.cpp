#include "platform/window/window_system.h"

#include <stdexcept>

#include "platform/message_box.h"
#include "platform/window/window_state.h"

namespace platform {
namespace window {

void select_backend(const std::string& name) {
  std::unique_ptr<Backend> next;
  if (name == "headless") {
    next = make_headless_backend();
  } else if (name == "sdl") {
    next = make_sdl_backend();
    if (!next) throw std::runtime_error("the SDL window back-end could not start");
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
    s.next_message = 0xC000;
    s.ui_thread = 0;
    s.translator.reset();
    reset_cursors_locked(s);
    s.paint_hooks = PaintHooks{};
    s.drop_handler = nullptr;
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

void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.find(hwnd)) return;
  s.backend_locked().present(hwnd, xrgb, width, height, pitch);
}

}  // namespace window
}  // namespace platform
