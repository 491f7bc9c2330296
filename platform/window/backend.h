#pragma once
// What a window back-end does for the window manager: it shows native windows for the visible
// top-level records, reports neutral events, presents frames and owns the system's cursor,
// clipboard and browser. All calls come from the manager; none calls back into it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/events.h"
#include "platform/window/translator.h"
#include "win32/window.h"

namespace platform {
namespace window {

struct DisplayInfo {
  int width = 1024;
  int height = 768;
  RECT work_area = {0, 0, 1024, 738};
  int refresh_hz = 60;
  int bits_per_pixel = 32;
};

// A window icon's picture: A8R8G8B8, width per row.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// A top-level window as the back-end shows it.
struct NativeWindow {
  HWND hwnd = nullptr;
  std::string title;  // UTF-8
  RECT client = {0, 0, 0, 0};  // screen coordinates
  bool visible = false;
  ShowState show = ShowState::Normal;
  bool fullscreen = false;  // a top-most popup covering the screen
  bool framed = false;
  bool resizable = false;
  std::shared_ptr<const IconImage> icon;  // the class icon; null for none
};

struct CursorShape {
  uint32_t serial = 0;  // unique per shape, for back-end caches
  int system_id = 0;  // an IDC_ number; 0 for a mask cursor
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<uint8_t> and_mask;  // rows of (width + 15) / 16 * 2 bytes
  std::vector<uint8_t> xor_mask;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  virtual DisplayInfo display() = 0;

  // Creates, updates or hides the native window of a record; a window never shown needs none.
  virtual void sync_window(const NativeWindow& window) = 0;
  virtual void destroy_window(HWND hwnd) = 0;
  virtual void raise_window(HWND hwnd) = 0;

  // Collects what happened since the last call; runs on the thread that owns the windows.
  virtual void pump(std::vector<Event>& out) = 0;
  // Whether events wait for the next pump (they wake the platform's waits when they come).
  virtual bool pending() = 0;
  // Whether events arrive without waking the platform's waits, so waiting must poll.
  virtual bool polled() const = 0;

  virtual void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) = 0;
  // The pixels the window shows of its last frame, as the back-end renders them (X8R8G8B8,
  // width per row); false when it shows none.
  virtual bool read_back(HWND hwnd, std::vector<uint32_t>* xrgb, int* width, int* height) = 0;

  // Null shows no cursor.
  virtual void set_cursor(const CursorShape* shape) = 0;
  virtual void show_cursor(bool show) = 0;
  virtual void capture_mouse(bool on) = 0;
  virtual void warp_cursor(POINT screen) = 0;

  // A left click as the mouse would report it (smoke tests).
  virtual bool synthesize_click(HWND hwnd, int x, int y) = 0;
  // A file dropped at a client point, as the desktop would drop it (smoke tests).
  virtual bool synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path) = 0;
  // A key pressed and released (a USB HID usage), and typed text, as the keyboard would report
  // them (smoke tests).
  virtual bool synthesize_key(HWND hwnd, uint32_t scancode) = 0;
  virtual bool synthesize_text(HWND hwnd, const std::string& utf8) = 0;

  virtual bool clipboard_text(std::string* utf8) = 0;
  virtual void set_clipboard_text(const std::string& utf8) = 0;
  virtual bool open_url(const std::string& utf8) = 0;
};

std::unique_ptr<Backend> make_headless_backend();
// Null when SDL is not built in or its video cannot start; `failure`, when given, then says why.
std::unique_ptr<Backend> make_sdl_backend(std::string* failure = nullptr);

}  // namespace window
}  // namespace platform
