/*
 * Stands in for a display by keeping everything in memory: synced window states, the last frame
 * per window, cursor, clipboard and opened URLs are recorded, and input is a queue that pump hands
 * over. lock_ guards these members, and push takes it itself. The functions in the headless
 * namespace reach the back-end through State, and most just forward to it. painted holds
 * State::lock while has_frame takes lock_, so code holding lock_ must not go on to take
 * State::lock.
 */
#include "platform/window/headless_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/waits.h"
#include "platform/window/window_state.h"

namespace platform {
namespace window {

namespace {

// Another process (a test running the program) sees which windows came up: one line each,
// the process id and the title, appended whole.
void note_shown(const std::string& title) {
  // An unset or empty variable turns the note off.
  const char* path = std::getenv("PLATFORM_HEADLESS_SHOWN");
  if (!path || !*path) return;
  const std::string line = std::to_string(::getpid()) + " " + title + "\n";
  // O_APPEND puts each write at the current end of the file, so with a single write call per line
  // several processes can share it. Failure to open or write is ignored and does not affect the
  // window.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

// appeared has to be worked out before the stored entry is overwritten, as it compares old and new
// visibility. A window that is hidden and shown again counts as appearing again. The note is
// written after lock_ is released, which keeps file access out of the locked section.
void HeadlessBackend::sync_window(const NativeWindow& window) {
  bool appeared = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Like a real display, a window that never showed has no presence.
    auto known = windows_.find(window.hwnd);
    if (!window.visible && known == windows_.end()) return;
    appeared = window.visible && (known == windows_.end() || !known->second.visible);
    windows_[window.hwnd] = window;
  }
  if (appeared) note_shown(window.title);
}

void HeadlessBackend::destroy_window(HWND hwnd) {
  std::lock_guard<std::mutex> g(lock_);
  windows_.erase(hwnd);
  // The frame goes too, so last_frame and has_frame stop answering for this handle. The total in
  // frame_count_ is kept.
  frames_by_window_.erase(hwnd);
}

void HeadlessBackend::pump(std::vector<Event>& out) {
  std::lock_guard<std::mutex> g(lock_);
  // Appends in the order pushed and leaves what out already holds.
  out.insert(out.end(), events_.begin(), events_.end());
  events_.clear();
}

bool HeadlessBackend::pending() {
  std::lock_guard<std::mutex> g(lock_);
  return !events_.empty();
}

void HeadlessBackend::present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) {
  if (!xrgb || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> g(lock_);
  // The window's last frame is overwritten in place: a frame a present, 60 times a second, would
  // otherwise cost a fresh zeroed buffer on top of the copy.
  headless::Frame& f = frames_by_window_[hwnd];
  f.hwnd = hwnd;
  f.width = width;
  f.height = height;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Only the pixel count matters here: going from 640x480 to 480x640 keeps the 307200-pixel
  // buffer, and the width and height set above give it its new shape.
  if (f.pixels.size() != size) f.pixels.resize(size);
  for (int y = 0; y < height; ++y) {
    // pitch is in bytes and may include padding, while the stored rows are packed. With width 100
    // and pitch 512, row 2 is read from byte 1024 and stored from pixel 200.
    const auto* row = reinterpret_cast<const uint8_t*>(xrgb) + static_cast<ptrdiff_t>(y) * pitch;
    std::memcpy(&f.pixels[static_cast<size_t>(y) * static_cast<size_t>(width)], row,
                static_cast<size_t>(width) * sizeof(uint32_t));
  }
  ++frame_count_;
}

void HeadlessBackend::set_cursor(const CursorShape* shape) {
  std::lock_guard<std::mutex> g(lock_);
  // Kept apart from the id because 0 is also the id of a mask cursor; the flag tells that from no
  // cursor at all.
  has_cursor_ = shape != nullptr;
  cursor_id_ = shape ? shape->system_id : 0;
}

void HeadlessBackend::show_cursor(bool show) {
  std::lock_guard<std::mutex> g(lock_);
  cursor_shown_ = show;
}

void HeadlessBackend::warp_cursor(POINT screen) {
  // A warp moves the virtual mouse, which reports the move like any other.
  push(mouse_move(nullptr, screen.x, screen.y));
}

// The window must be known to the display, so one that has not been shown yet gives false and
// queues nothing. The check has its own scope because push locks lock_ again, and holding it
// across the call would deadlock. The other synthesize functions follow the same pattern.
bool HeadlessBackend::synthesize_click(HWND hwnd, int x, int y) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!windows_.count(hwnd)) return false;
  }
  push(mouse_button(hwnd, kButtonLeft, true, x, y));
  push(mouse_button(hwnd, kButtonLeft, false, x, y));
  return true;
}

bool HeadlessBackend::synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!windows_.count(hwnd)) return false;
  }
  // The drop event is built with x and y at 0, so the move queued ahead of it is what carries the
  // position.
  push(mouse_move(hwnd, x, y));
  Event drop = window_event(hwnd, EventKind::FilesDropped);
  drop.files.push_back(utf8_path);
  push(drop);
  return true;
}

bool HeadlessBackend::synthesize_key(HWND hwnd, uint32_t scancode) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!windows_.count(hwnd)) return false;
  }
  // Both events have empty text; synthesize_text is the way to send typed characters.
  push(us_key(hwnd, true, scancode));
  push(us_key(hwnd, false, scancode));
  return true;
}

bool HeadlessBackend::synthesize_text(HWND hwnd, const std::string& utf8) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!windows_.count(hwnd)) return false;
  }
  push(text_event(hwnd, utf8));
  return true;
}

bool HeadlessBackend::clipboard_text(std::string* utf8) {
  std::lock_guard<std::mutex> g(lock_);
  // Without clipboard text the caller's string is left untouched. The flag lets an empty string
  // count as text that was set.
  if (has_clipboard_) *utf8 = clipboard_;
  return has_clipboard_;
}

void HeadlessBackend::set_clipboard_text(const std::string& utf8) {
  std::lock_guard<std::mutex> g(lock_);
  clipboard_ = utf8;
  has_clipboard_ = true;
}

bool HeadlessBackend::open_url(const std::string& utf8) {
  std::lock_guard<std::mutex> g(lock_);
  urls_.push_back(utf8);
  return true;
}

void HeadlessBackend::push(const Event& event) {
  {
    std::lock_guard<std::mutex> g(lock_);
    events_.push_back(event);
  }
  // Called once the event is queued and lock_ is free, so a woken thread finds the event and can
  // take the lock straight away.
  notify_waiters();
}

uint64_t HeadlessBackend::frames() {
  std::lock_guard<std::mutex> g(lock_);
  return frame_count_;
}

bool HeadlessBackend::last_frame(HWND hwnd, headless::Frame* out) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = frames_by_window_.find(hwnd);
  if (it == frames_by_window_.end()) return false;
  *out = it->second;
  return true;
}

bool HeadlessBackend::has_frame(HWND hwnd) {
  std::lock_guard<std::mutex> g(lock_);
  return frames_by_window_.count(hwnd) > 0;
}

bool HeadlessBackend::shown(HWND hwnd, headless::Shown* out) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = windows_.find(hwnd);
  // Unknown windows, including those not shown so far, give false and leave out unchanged.
  if (it == windows_.end()) return false;
  const NativeWindow& w = it->second;
  out->title = w.title;
  out->client = w.client;
  out->visible = w.visible;
  out->minimized = w.show == ShowState::Minimized;
  out->maximized = w.show == ShowState::Maximized;
  out->fullscreen = w.fullscreen;
  out->icon_width = w.icon ? w.icon->width : 0;
  out->icon_height = w.icon ? w.icon->height : 0;
  return true;
}

std::vector<std::string> HeadlessBackend::urls() {
  std::lock_guard<std::mutex> g(lock_);
  return urls_;
}

void HeadlessBackend::clear_clipboard() {
  std::lock_guard<std::mutex> g(lock_);
  has_clipboard_ = false;
  clipboard_.clear();
}

int HeadlessBackend::cursor_id() {
  std::lock_guard<std::mutex> g(lock_);
  return cursor_id_;
}

bool HeadlessBackend::cursor_visible() {
  std::lock_guard<std::mutex> g(lock_);
  // Both are needed: showing is switched by show_cursor, but with a null shape from set_cursor
  // there is nothing to show.
  return cursor_shown_ && has_cursor_;
}

namespace headless {

namespace {
// State::lock is held only for the lookup and is free again on return, which painted depends on.
// With another back-end selected the cast gives null and the call throws.
HeadlessBackend& backend() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto* b = dynamic_cast<HeadlessBackend*>(&s.backend_locked());
  if (!b) throw std::logic_error("the headless test calls need the headless window back-end");
  return *b;
}
}  // namespace

void reset() { select_backend("headless"); }

void push(const Event& event) { backend().push(event); }

void push(const std::vector<Event>& events) {
  HeadlessBackend& b = backend();
  // Events are queued one at a time, so a pump on another thread may receive the list in parts,
  // still in order.
  for (const Event& e : events) b.push(e);
}

uint64_t frames_presented() { return backend().frames(); }
bool last_frame(HWND hwnd, Frame* out) { return backend().last_frame(hwnd, out); }

bool painted(HWND top) {
  // Fetched before the lock below, because backend() takes the same mutex and would deadlock after
  // it.
  HeadlessBackend& b = backend();
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const WindowRecord* t = s.find(top);
  if (!t || !(t->style & WS_VISIBLE)) return false;
  for (const auto& [h, w] : s.windows) {
    // Climbs the parents until it meets top, another top-level window or a missing parent. An edit
    // field in a panel in top goes field, panel, top and counts; a window under another top-level
    // window stops there and is skipped, as is one being destroyed.
    const WindowRecord* up = &w;
    while (up && up->hwnd != top && !is_top_level(*up)) up = s.find(up->parent);
    if (!up || up->hwnd != top || w.destroying) continue;
    if (w.needs_paint || w.painting > 0) return false;
  }
  // After the window's state: a frame presented once all paints were over shows them.
  return b.has_frame(top);
}
bool shown(HWND hwnd, Shown* out) { return backend().shown(hwnd, out); }
std::vector<std::string> opened_urls() { return backend().urls(); }
void set_clipboard_text(const std::string& utf8) { backend().set_clipboard_text(utf8); }
void clear_clipboard() { backend().clear_clipboard(); }
bool clipboard_text(std::string* utf8) { return backend().clipboard_text(utf8); }
int cursor_id() { return backend().cursor_id(); }
bool cursor_visible() { return backend().cursor_visible(); }

}  // namespace headless

}  // namespace window
}  // namespace platform
