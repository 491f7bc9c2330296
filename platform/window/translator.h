#pragma once
// The one translator from neutral events to window messages. It holds the input state Windows
// keeps (asynchronous key table, buttons, cursor, capture, focus, activation, hover and leave
// tracking) and answers, for each event or state request, the messages to deliver in order.
// It delivers nothing itself and reads windows only through a WindowDirectory, so it can be
// driven by a script alone.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/window/events.h"
#include "platform/window/key_table.h"
#include "win32/window.h"

namespace platform {
namespace window {

enum class Delivery : uint8_t {
  Send,   // to the procedure at once
  Post,   // to the posted queue
  Input,  // to the input queue (ordered with other input, moves coalesced)
};

enum class ShowState : uint8_t { Normal, Minimized, Maximized };

struct OutMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  Delivery delivery = Delivery::Send;
  DWORD time = 0;
  POINT pt = {0, 0};
  // Key-downs from a keyboard: what TranslateMessage makes of them (UTF-16).
  std::u16string chars;
  bool has_chars = false;
};

class WindowDirectory {
 public:
  virtual ~WindowDirectory() = default;
  virtual bool is_window(HWND hwnd) const = 0;
  virtual bool double_clicks(HWND hwnd) const = 0;
  // Screen position and size of the client area.
  virtual POINT client_origin(HWND hwnd) const = 0;
  virtual SIZE client_size(HWND hwnd) const = 0;
  virtual ShowState show_state(HWND hwnd) const = 0;
  virtual void set_show_state(HWND hwnd, ShowState state) = 0;
  virtual void set_client_origin(HWND hwnd, POINT origin) = 0;
  virtual void set_client_size(HWND hwnd, SIZE size) = 0;
  // The visible top-level window under a screen point, or null.
  virtual HWND window_at(POINT screen) const = 0;
  // The top-level windows of the program, in creation order.
  virtual std::vector<HWND> top_level_windows() const = 0;
};

class Translator {
 public:
  explicit Translator(WindowDirectory& windows) : windows_(windows) {}

  // An event at tick `now`.
  std::vector<OutMessage> translate(const Event& event, DWORD now);
  // Due hover messages.
  std::vector<OutMessage> poll(DWORD now);
  // The earliest tick at which poll may answer something; false when nothing is armed.
  bool next_deadline(DWORD now, DWORD* deadline) const;

  // State requests from the program.
  std::vector<OutMessage> activate(HWND hwnd);
  std::vector<OutMessage> deactivate_app();
  std::vector<OutMessage> set_focus(HWND hwnd, HWND* previous);
  std::vector<OutMessage> set_capture(HWND hwnd, HWND* previous);
  std::vector<OutMessage> track(HWND hwnd, DWORD flags, DWORD hover_time, DWORD now);
  // TME_QUERY: the flags and hover time being tracked for the window.
  DWORD tracked_flags(HWND hwnd, DWORD* hover_time) const;
  // A window is going away: it stops being focus, capture, active or tracked.
  void forget(HWND hwnd);
  void reset();

  HWND focus() const { return focus_; }
  HWND active() const { return active_; }
  HWND capture() const { return capture_; }
  bool app_active() const { return app_active_; }
  POINT cursor() const { return cursor_; }
  void set_cursor(POINT screen) { cursor_ = screen; }
  const KeyTable& keys() const { return keys_; }
  DWORD last_input() const { return last_input_; }
  // The MK_ flags of the buttons and keys held now.
  WPARAM mouse_keys() const;

 private:
  struct Tracking {
    bool hover = false;
    bool leave = false;
    DWORD hover_time = 400;
    DWORD hover_start = 0;
    POINT hover_point = {0, 0};
  };

  void key_(const Event& event, DWORD now, std::vector<OutMessage>& out);
  void text_(const Event& event, DWORD now, std::vector<OutMessage>& out);
  void mouse_(const Event& event, DWORD now, std::vector<OutMessage>& out);
  void wheel_(const Event& event, DWORD now, std::vector<OutMessage>& out);
  void window_(const Event& event, DWORD now, std::vector<OutMessage>& out);
  // Moves the cursor over `window` (null: off every window), posting leave messages.
  void enter_(HWND window, DWORD now, std::vector<OutMessage>& out);
  HWND keyboard_target_() const;
  POINT client_point_(HWND hwnd) const;
  void push_(std::vector<OutMessage>& out, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
             Delivery delivery, DWORD now) const;

  WindowDirectory& windows_;
  KeyTable keys_;
  POINT cursor_ = {0, 0};
  HWND under_cursor_ = nullptr;
  HWND capture_ = nullptr;
  HWND focus_ = nullptr;
  HWND active_ = nullptr;
  bool app_active_ = false;
  bool alt_alone_ = false;
  float wheel_rest_ = 0;
  DWORD last_input_ = 0;
  std::map<HWND, Tracking> tracking_;
};

}  // namespace window
}  // namespace platform
