/*
 * Declares a back-end that keeps its windows, frames, events, clipboard text and cursor state in
 * members instead of putting them on a desktop. The Backend overrides face the window layer; the
 * second group of methods lets a test queue input and look at the results. Both sides share the
 * same members, so they meet at one lock.
 */
#pragma once
// The virtual display behind the headless test side.
#include <deque>
#include <map>
#include <mutex>

#include "platform/window/backend.h"
#include "platform/window/headless.h"

namespace platform {
namespace window {

class HeadlessBackend : public Backend {
 public:
  const char* name() const override { return "headless"; }
  DisplayInfo display() override { return DisplayInfo{}; }
  void sync_window(const NativeWindow& window) override;
  void destroy_window(HWND hwnd) override;
  void raise_window(HWND) override {}
  void pump(std::vector<Event>& out) override;
  bool pending() override;
  bool polled() const override { return false; }
  void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) override;
  void set_cursor(const CursorShape* shape) override;
  void show_cursor(bool show) override;
  void capture_mouse(bool) override {}
  void warp_cursor(POINT screen) override;
  bool synthesize_click(HWND hwnd, int x, int y) override;
  bool synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path) override;
  bool synthesize_key(HWND hwnd, uint32_t scancode) override;
  bool synthesize_text(HWND hwnd, const std::string& utf8) override;
  bool clipboard_text(std::string* utf8) override;
  void set_clipboard_text(const std::string& utf8) override;
  bool open_url(const std::string& utf8) override;

  // The test side; safe from any thread.
  void push(const Event& event);
  uint64_t frames();
  bool last_frame(HWND hwnd, headless::Frame* out);
  bool has_frame(HWND hwnd);
  // Goes through last_frame into a local frame and moves the pixels out of that. The three outputs
  // are written only after last_frame succeeds, so they keep their old values when it returns
  // false.
  bool read_back(HWND hwnd, std::vector<uint32_t>* xrgb, int* width, int* height) override {
    headless::Frame f;
    if (!last_frame(hwnd, &f)) return false;
    *xrgb = std::move(f.pixels);
    *width = f.width;
    *height = f.height;
    return true;
  }
  bool shown(HWND hwnd, headless::Shown* out);
  std::vector<std::string> urls();
  void clear_clipboard();
  int cursor_id();
  bool cursor_visible();

 private:
  // Not recursive: a method that holds it must not call another one that takes it.
  std::mutex lock_;
  std::deque<Event> events_;
  std::map<HWND, NativeWindow> windows_;
  std::map<HWND, headless::Frame> frames_by_window_;
  uint64_t frame_count_ = 0;
  // Kept apart from clipboard_ because an empty string is also a valid text.
  bool has_clipboard_ = false;
  std::string clipboard_;
  std::vector<std::string> urls_;
  bool has_cursor_ = false;
  int cursor_id_ = 0;
  bool cursor_shown_ = true;
};

}  // namespace window
}  // namespace platform
