#pragma once
// The window manager's records: classes, windows, per-thread queues, timers, registered
// messages, the translator and the chosen back-end, all under one lock. Window procedures and
// back-end calls that may block are never made with the lock held.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/running_instance.h"
#include "platform/window/backend.h"
#include "platform/window/key_table.h"
#include "platform/window/translator.h"
#include "platform/window/window_system.h"
#include "win32/messages.h"

namespace platform {
namespace window {

struct ClassRecord {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  bool wide = false;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int window_extra = 0;
  int windows = 0;  // live windows of the class
};

struct WindowRecord {
  HWND hwnd = nullptr;
  std::shared_ptr<ClassRecord> cls;
  DWORD style = 0;
  DWORD ex_style = 0;
  WNDPROC proc = nullptr;
  bool wide = false;
  LONG_PTR user_data = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // the parent of a child, the owner of a top-level window
  DWORD thread = 0;
  std::u16string text;
  RECT rect = {0, 0, 0, 0};         // window rectangle, screen coordinates
  RECT normal_rect = {0, 0, 0, 0};  // the rectangle when neither minimised nor maximised
  ShowState show = ShowState::Normal;
  bool needs_paint = false;
  int painting = 0;  // BeginPaint calls not yet ended by EndPaint
  bool erase = false;
  bool device_frames = false;  // a device presented to it: painting is not shown
  bool destroying = false;
  uint64_t z = 0;  // higher is nearer the top
  std::vector<std::vector<uint8_t>> extra;  // cbWndExtra bytes
};

struct QueuedMessage {
  MSG msg = {};
  std::u16string chars;  // what TranslateMessage makes of a keyboard key-down
  bool has_chars = false;
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  bool wide = false;
  LRESULT result = 0;
  bool done = false;
};

struct ThreadQueue {
  DWORD thread = 0;
  std::deque<QueuedMessage> posted;
  std::deque<QueuedMessage> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  // The last keyboard key-down retrieved, for TranslateMessage.
  QueuedMessage last_key;
  bool has_last_key = false;
  DWORD last_time = 0;
  POINT last_pt = {0, 0};
  KeyTable keys;  // as of the last input message retrieved
};

struct Timer {
  DWORD thread = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;  // platform clock, ms
};

// Fixed frame metrics: the same AdjustWindowRect answer on every back-end.
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kCaption = 26;
constexpr int kMenu = 20;
constexpr int kClientEdge = 2;

class State : public WindowDirectory {
 public:
  std::mutex lock;

  std::map<std::u16string, std::shared_ptr<ClassRecord>> classes;  // by folded name
  std::map<HWND, WindowRecord> windows;
  std::vector<HWND> creation_order;
  std::map<DWORD, std::unique_ptr<ThreadQueue>> queues;
  std::vector<Timer> timers;
  std::map<std::u16string, UINT> registered;  // by folded name
  std::map<UINT, std::u16string> registered_names;
  std::map<WNDPROC, bool> procedure_kinds;    // true for wide procedures
  uintptr_t next_hwnd = 0x10000;
  UINT_PTR next_thread_timer = 1;
  ATOM next_atom = 0xC000;
  UINT next_message = 0xC000;
  uint64_t next_z = 1;
  DWORD ui_thread = 0;

  std::unique_ptr<Backend> backend;
  Translator translator{*this};
  int cursor_count = 0;
  HCURSOR cursor = nullptr;
  PaintHooks paint_hooks;
  DropHandler drop_handler;

  // WindowDirectory, with the lock held.
  bool is_window(HWND hwnd) const override;
  bool double_clicks(HWND hwnd) const override;
  POINT client_origin(HWND hwnd) const override;
  SIZE client_size(HWND hwnd) const override;
  ShowState show_state(HWND hwnd) const override;
  void set_show_state(HWND hwnd, ShowState state) override;
  void set_client_origin(HWND hwnd, POINT origin) override;
  void set_client_size(HWND hwnd, SIZE size) override;
  HWND window_at(POINT screen) const override;
  std::vector<HWND> top_level_windows() const override;

  WindowRecord* find(HWND hwnd);
  const WindowRecord* find(HWND hwnd) const;
  ThreadQueue& queue(DWORD thread);
  Backend& backend_locked();
  // A child keeps its place in its parent's client area: once the parent's client area has moved
  // on the screen from `before`, its children (and theirs) move with it.
  void carry_children(HWND parent, POINT before);
  // The native window a record shows as, for the back-end.
  NativeWindow native(const WindowRecord& w) const;
  void sync_native(const WindowRecord& w);
};

State& state();

// The picture of a handle LoadIconA gave; null for any other.
std::shared_ptr<const IconImage> icon_image(HICON icon);

inline bool is_char_message(UINT m) {
  return m == WM_CHAR || m == WM_DEADCHAR || m == WM_SYSCHAR || m == WM_SYSDEADCHAR;
}

// Frame insets of a style: how far the window rectangle reaches beyond the client area.
// Screen and frame metrics for GetSystemMetrics.
void publish_display_metrics(const DisplayInfo& display);

RECT frame_insets(DWORD style, DWORD ex_style, bool menu);
RECT client_rect_on_screen(const WindowRecord& w);
bool is_top_level(const WindowRecord& w);

// Ticks for message times and timers.
DWORD tick_now();

// Calls a procedure, converting character and text parameters between the caller's kind and
// the procedure's. No lock may be held.
LRESULT call_procedure(WNDPROC proc, bool proc_wide, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                       bool caller_wide);
// SendMessage: at once on the window's thread, else through its queue. No lock may be held.
LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool wide);
bool post_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Delivers translator output: sends, posts, or queues as input. No lock may be held.
void deliver(std::vector<OutMessage> messages);
// Translates back-end events and delivers the messages (the owning thread only).
void pump_backend();
// Marks that queued state changed, waking GetMessage waits.
void wake_waiters();

// The class a name (or, without one, an atom) names.
std::shared_ptr<ClassRecord> find_class_locked(State& s, const std::u16string* name, ATOM atom);
// Registers a system control class ("EDIT", "BUTTON") on its first use; null for other names.
std::shared_ptr<ClassRecord> system_class_locked(State& s, const std::u16string& folded);

// Activation: makes the window the active one, or moves activation away from a window that is
// hidden, minimised or destroyed (to the program's next window, else out of the program).
void activate_window(HWND hwnd);
void lose_activation(HWND hwnd);
void invalidate_locked(State& s, HWND hwnd, bool erase);
// Forgets mask cursors, the current cursor and the display counter.
void reset_cursors_locked(State& s);
// Forgets the clipboard's blocks.
void reset_clipboard();

// The window the desktop handle names; it has no record.
HWND desktop_window();

LRESULT def_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool wide);

// Registered-message notification between processes of the user.
void notify_bind(const std::u16string& name);
void notify_broadcast(const std::u16string& name, WPARAM wparam, LPARAM lparam);
// Messages other processes broadcast: name, wparam, lparam, and the sender's address.
struct NotifyMessage {
  std::u16string name;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  sockaddr_un from{};
  socklen_t from_length = 0;
};
std::vector<NotifyMessage> notify_receive();
// Tells the sender of a message that asked (notify_ask) that this process handed it to its
// windows, and on which display they are.
void notify_answer(const NotifyMessage& m);
// Sends like a broadcast, from an address of its own, and waits at most `wait_ms` for an answer.
RunningInstanceAnswer notify_ask(const std::u16string& name, WPARAM wparam, LPARAM lparam, int wait_ms);
bool notify_listening();
void notify_reset();

}  // namespace window
}  // namespace platform
