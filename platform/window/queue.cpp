// The per-thread message queue: sending, posting, retrieval in Windows order, translation of
// key-downs into characters, and dispatch.
#include <algorithm>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/waits.h"
#include "platform/window/end_session.h"
#include "platform/window/keymap.h"
#include "platform/window/window_state.h"
#include "win32/errors.h"
#include "win32/input.h"
#include "win32/threads.h"

namespace platform {
namespace window {

namespace {

// Messages for a thread come together in peek: it first runs what other threads have sent, pumps
// native events on the UI thread, then looks through posted messages, quit, input, paint and
// timers in that order. get repeats peek and wait_for_work until a message matches. pump_backend
// turns native events into messages, and deliver either sends them or queues them through
// post_queued. Queues, timers and windows are guarded by s.lock, which is released before
// procedures run. Code here that queues a message calls wake_waiters after releasing it.
bool is_key_down(UINT m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN; }

// Mouse messages that come with a WM_SETCURSOR first (not the wheel).
bool sets_cursor(UINT m) {
  // The wheel message lies between the two ranges, which is why one range would not do.
  return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || (m >= WM_XBUTTONDOWN && m <= WM_XBUTTONDBLCLK);
}

// Queued characters are held as UTF-16 and narrowed only when a narrow caller retrieves them. One
// that code page 1251 lacks becomes the replacement character.
WPARAM narrow_char(WPARAM unit) {
  const int b = utf16_char_to_cp1251(static_cast<char16_t>(unit));
  return static_cast<unsigned char>(b < 0 ? kCp1251Replacement : b);
}

WPARAM wide_char(WPARAM byte) { return cp1251_char_to_utf16(static_cast<unsigned char>(byte)); }

// The synchronous key table follows the input messages as they are retrieved.
void apply_to_keys(KeyTable& keys, const MSG& m) {
  const DWORD lp = static_cast<DWORD>(m.lParam);
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Bits 16 to 23 of lParam hold the scan code and bit 24 the extended flag: 0x011D0001 gives
      // scan code 0x1D with the flag set, the right Ctrl key.
      keys.key(static_cast<uint8_t>(m.wParam), static_cast<uint8_t>((lp >> 16) & 0xFF), (lp >> 24) & 1,
               is_key_down(m.message));
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: keys.button(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: keys.button(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: keys.button(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: keys.button(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: keys.button(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: keys.button(VK_MBUTTON, false); break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP:
      // The high word of wParam names the button; a value other than XBUTTON2 counts as the first
      // one.
      keys.button(HIWORD(m.wParam) == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1, m.message != WM_XBUTTONUP);
      break;
    default: break;
  }
}

// A window counts as its own descendant. The climb ends at a top-level window, so a popup does not
// match a filter on its owner. The caller holds s.lock.
bool descends_from(const State& s, HWND h, HWND ancestor) {
  for (const WindowRecord* w = s.find(h); w; w = w->parent && !is_top_level(*w) ? s.find(w->parent) : nullptr) {
    if (w->hwnd == ancestor) return true;
  }
  return false;
}

// Calls the procedures of messages other threads sent to this one.
void receive_sent(DWORD self) {
  State& s = state();
  for (;;) {
    std::shared_ptr<SentMessage> m;
    WNDPROC proc = nullptr;
    bool proc_wide = false;
    {
      std::lock_guard<std::mutex> g(s.lock);
      ThreadQueue& q = s.queue(self);
      if (q.sent.empty()) return;
      m = q.sent.front();
      // Taken off before the procedure runs: the procedure may send messages itself and re-enter
      // this function, which must not run the same message twice.
      q.sent.pop_front();
      // If the window has gone meanwhile, proc stays null and call_procedure answers 0, so the
      // sender is still released.
      if (const WindowRecord* w = s.find(m->hwnd)) proc = w->proc, proc_wide = w->wide;
    }
    const LRESULT result = call_procedure(proc, proc_wide, m->hwnd, m->message, m->wparam, m->lparam, m->wide);
    {
      std::lock_guard<std::mutex> g(s.lock);
      m->result = result;
      // Result and flag are set under one lock, so a sender that sees done also sees the result.
      m->done = true;
    }
    wake_waiters();
  }
}

// Queues a message with the thread that owns its window, or with the calling thread when it has no
// window. A message for a window that no longer exists is dropped silently.
void post_queued(QueuedMessage m, bool input) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    DWORD thread = GetCurrentThreadId();
    if (m.msg.hwnd) {
      const WindowRecord* w = s.find(m.msg.hwnd);
      if (!w) return;
      thread = w->thread;
    }
    ThreadQueue& q = s.queue(thread);
    auto& d = input ? q.input : q.posted;
    // Moves coalesce: a newer position replaces one not yet retrieved.
    if (input && m.msg.message == WM_MOUSEMOVE && !d.empty() && d.back().msg.message == WM_MOUSEMOVE &&
        d.back().msg.hwnd == m.msg.hwnd && d.back().msg.wParam == m.msg.wParam) {
      // Only the last entry is compared, so a move never jumps ahead of a click queued before it.
      // Equal wParam means the same buttons and modifier keys were down.
      d.back() = std::move(m);
    } else {
      d.push_back(std::move(m));
    }
  }
  wake_waiters();
}

std::u16string registered_name(UINT message) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.registered_names.find(message);
  return it == s.registered_names.end() ? std::u16string() : it->second;
}

// Returns a copy of the list, so callers can send messages without holding the lock, even if those
// messages create or destroy windows.
std::vector<HWND> top_levels() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.top_level_windows();
}

// Hover messages that fell due and notifications from other processes.
void poll_generated() {
  State& s = state();
  std::vector<OutMessage> hover;
  {
    std::lock_guard<std::mutex> g(s.lock);
    hover = s.translator.poll(tick_now());
  }
  deliver(std::move(hover));
  for (const NotifyMessage& n : notify_receive()) {
    UINT id = 0;
    {
      std::lock_guard<std::mutex> g(s.lock);
      // Looked up by the folded name, the same key under which register_message_ stores it.
      auto it = s.registered.find(utf16_fold(n.name));
      if (it != s.registered.end()) id = it->second;
    }
    // A name this process has not registered is skipped and gets no answer.
    if (!id) continue;
    const std::vector<HWND> windows = top_levels();
    for (HWND h : windows) post_message(h, id, n.wparam, n.lparam);
    // A sender that waits hears that the message reached windows, not merely this process.
    if (!windows.empty()) notify_answer(n);
  }
}

// Due timers are not tested here; wait_for_work covers them by limiting its timeout. The function
// takes s.lock itself, so it must not be called with the lock held.
bool has_work(DWORD self) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  ThreadQueue& q = s.queue(self);
  if (!q.posted.empty() || !q.input.empty() || !q.sent.empty() || q.quit) return true;
  for (const auto& [h, w] : s.windows) {
    if (w.thread == self && w.needs_paint) return true;
  }
  // Native events matter only to the UI thread, as no other thread pumps them.
  return s.ui_thread == self && s.backend && s.backend->pending();
}

// Waits until something may have arrived for the thread, or a timer or hover falls due.
void wait_for_work(DWORD self) {
  State& s = state();
  DWORD timeout = INFINITE;
  {
    std::lock_guard<std::mutex> g(s.lock);
    const uint64_t now = clock::now_ms();
    for (const Timer& t : s.timers) {
      if (t.thread != self) continue;
      // The wait shrinks to the nearest timer: at 1000, one due at 1250 allows 250 ms and one due
      // at 900 allows 0. The cap keeps a distant due time from being cut off in the conversion to
      // 32 bits.
      timeout = std::min<DWORD>(timeout, t.due > now ? static_cast<DWORD>(std::min<uint64_t>(t.due - now, 0x7FFFFFFF)) : 0);
    }
    const DWORD tick = tick_now();
    DWORD hover = 0;
    // The unsigned difference holds when the tick count wraps: 0x00000010 - 0xFFFFFFF0 is 0x20, or
    // 32 ms.
    if (s.ui_thread == self && s.translator.next_deadline(tick, &hover)) timeout = std::min<DWORD>(timeout, hover - tick);
    // SDL's events come without a wake-up: look again soon.
    if (s.ui_thread == self && s.backend && s.backend->polled()) timeout = std::min<DWORD>(timeout, 5);
  }
  // Notifications from other processes are collected by poll_generated, so a listening process
  // looks for them at least every 20 ms.
  if (notify_listening()) timeout = std::min<DWORD>(timeout, 20);
  if (timeout == 0) return;
  // The predicate takes s.lock while the wait mutex is held. Taking the wait mutex with s.lock
  // held would reverse that order and could deadlock.
  std::unique_lock<std::mutex> wl(wait_mutex());
  wait_locked(wl, [&] { return has_work(self); }, timeout);
}

// Sent messages, native events and hover messages are handled first and outside the lock, because
// they can run procedures and queue more. The search then happens under a single lock, so its
// sources are seen in one consistent state. Returns false when nothing passes the filters.
bool peek(MSG* out, HWND filter, UINT min, UINT max, UINT flags, bool wide) {
  State& s = state();
  const DWORD self = GetCurrentThreadId();
  receive_sent(self);
  bool ui = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    ui = s.ui_thread == self && s.backend;
  }
  if (ui) pump_backend();
  poll_generated();

  const bool remove = (flags & PM_REMOVE) != 0;
  QueuedMessage found;
  bool have = false, input = false, set_cursor = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    ThreadQueue& q = s.queue(self);
    const DWORD now = tick_now();
    const POINT pt = s.translator.cursor();
    // A minimum and maximum of 0 together mean no range filter.
    auto in_range = [&](UINT m) { return (min == 0 && max == 0) || (m >= min && m <= max); };
    // A filter of -1 asks only for messages that belong to no window.
    const HWND thread_only = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    auto hwnd_ok = [&](HWND h) {
      if (!filter) return true;
      if (filter == thread_only) return h == nullptr;
      return h && descends_from(s, h, filter);
    };
    // Takes the first message that passes both filters and leaves those it skips in place and in
    // order. Without PM_REMOVE the message is copied and stays queued.
    auto take = [&](std::deque<QueuedMessage>& d) {
      for (auto it = d.begin(); it != d.end(); ++it) {
        if (!in_range(it->msg.message) || !hwnd_ok(it->msg.hwnd)) continue;
        found = *it;
        if (remove) d.erase(it);
        return true;
      }
      return false;
    };
    have = take(q.posted);
    // Quit is a flag rather than a queue entry, so it shows up only when no matching posted
    // message is left, and never under a filter for a particular window.
    if (!have && q.quit && in_range(WM_QUIT) && (!filter || filter == thread_only)) {
      found.msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, now, pt};
      have = true;
      // Cleared on removal, so one PostQuitMessage yields one WM_QUIT.
      if (remove) q.quit = false;
    }
    // Also remembers that the message came from the input queue, since only those change the key
    // table and may set the cursor.
    if (!have) input = have = take(q.input);
    if (!have && in_range(WM_PAINT)) {
      // The window created first is painted first. The flag is not cleared here, even with
      // PM_REMOVE: the message comes back until BeginPaint or ValidateRect clears it.
      for (HWND h : s.creation_order) {
        const WindowRecord* w = s.find(h);
        if (!w || w->thread != self || !w->needs_paint || !hwnd_ok(h)) continue;
        found.msg = MSG{h, WM_PAINT, 0, 0, now, pt};
        have = true;
        break;
      }
    }
    if (!have && in_range(WM_TIMER)) {
      const uint64_t now_ms = clock::now_ms();
      Timer* due = nullptr;
      for (Timer& t : s.timers) {
        if (t.thread != self || t.due > now_ms || !hwnd_ok(t.hwnd)) continue;
        // The most overdue timer wins; on a tie the earlier entry in the list does.
        if (!due || t.due < due->due) due = &t;
      }
      // The next due time counts from now, not from the missed one: a 100 ms timer due at 1000 but
      // retrieved at 1350 is next due at 1450.
      if (due) {
        found.msg = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), now, pt};
        have = true;
        // One WM_TIMER per timer however late it is.
        if (remove) due->due = now_ms + due->interval;
      }
    }
    if (have && remove) {
      // Kept for GetMessageTime, which reports on the message last removed.
      q.last_time = found.msg.time;
      q.last_pt = found.msg.pt;
      // Key state changes on retrieval rather than on arrival, so a procedure sees the keys as
      // they were at the message it is handling.
      if (input) apply_to_keys(q.keys, found.msg);
      if (is_key_down(found.msg.message) && found.has_chars) {
        // MSG has no field for the typed characters, so the whole entry is kept for
        // TranslateMessage to find.
        q.last_key = found;
        q.has_last_key = true;
      }
    }
    // Without capture the window under the cursor picks the cursor first.
    set_cursor = have && remove && input && sets_cursor(found.msg.message) && !s.translator.capture();
  }
  if (!have) return false;
  // Sent after the lock is released, because the cursor message runs a window procedure on the
  // spot.
  if (set_cursor) {
    send_message(found.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(found.msg.hwnd),
                 MAKELPARAM(HTCLIENT, found.msg.message), true);
  }
  *out = found.msg;
  if (!wide && is_char_message(out->message)) out->wParam = narrow_char(out->wParam);
  return true;
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for bad arguments. A loop that tests only for
// nonzero would therefore take an error for a message.
BOOL get(MSG* msg, HWND filter, UINT min, UINT max, bool wide) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The value -1 is a filter and not a window, so it is exempt from the check.
  if (filter && filter != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(filter)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    if (peek(msg, filter, min, max, PM_REMOVE, wide)) return msg->message == WM_QUIT ? 0 : 1;
    // A wait can end with nothing that passes the filters, hence the loop.
    wait_for_work(self);
  }
}

LRESULT dispatch(const MSG* msg, bool wide) {
  if (!msg) return 0;
  // A timer with a procedure calls it, also a thread's timer, which has no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, tick_now());
    return 0;
  }
  // A thread message has no procedure to go to and is discarded.
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  bool proc_wide = false;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const WindowRecord* w = s.find(msg->hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
    proc_wide = w->wide;
  }
  // The last argument tells which encoding the message was retrieved in, and so whether its
  // parameters need converting for this procedure.
  return call_procedure(proc, proc_wide, msg->hwnd, msg->message, msg->wParam, msg->lParam, wide);
}

}  // namespace

// A broadcast goes to each top-level window in turn and then to other processes. A window of the
// calling thread has its procedure called directly, past the queue. For another thread's window
// the call blocks until that thread has run the procedure.
LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool wide) {
  State& s = state();
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : top_levels()) send_message(h, message, wparam, lparam, wide);
    // Registered messages start at 0xC000. Their ids are handed out separately in each process, so
    // the name is what travels to the others.
    const std::u16string name = message >= 0xC000 ? registered_name(message) : std::u16string();
    if (!name.empty()) notify_broadcast(name, wparam, lparam);
    return 0;
  }
  WNDPROC proc = nullptr;
  bool proc_wide = false;
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    const WindowRecord* w = s.find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
    proc_wide = w->wide;
    thread = w->thread;
  }
  const DWORD self = GetCurrentThreadId();
  if (thread == self) return call_procedure(proc, proc_wide, hwnd, message, wparam, lparam, wide);

  // Another thread's window: its thread runs the procedure; meanwhile this one answers what is
  // sent to it, so two threads sending to each other do not stall.
  auto m = std::make_shared<SentMessage>();
  m->hwnd = hwnd;
  m->message = message;
  m->wparam = wparam;
  m->lparam = lparam;
  m->wide = wide;
  {
    std::lock_guard<std::mutex> g(s.lock);
    // The queue shares ownership with this function, so the message stays valid for both threads
    // whichever finishes with it first.
    s.queue(thread).sent.push_back(m);
  }
  wake_waiters();
  for (;;) {
    receive_sent(self);
    {
      std::lock_guard<std::mutex> g(s.lock);
      // Checked after each round of receiving, since the answer may have arrived while this thread
      // was running other procedures.
      if (m->done) return m->result;
    }
    std::unique_lock<std::mutex> wl(wait_mutex());
    wait_locked(
        wl,
        [&] {
          std::lock_guard<std::mutex> g(s.lock);
          return m->done || !s.queue(self).sent.empty();
        },
        INFINITE);
  }
}

// Queues the message and returns without waiting for it to be handled. An unknown window fails
// with false; a null one means the calling thread's own queue.
bool post_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  State& s = state();
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : top_levels()) post_message(h, message, wparam, lparam);
    const std::u16string name = message >= 0xC000 ? registered_name(message) : std::u16string();
    if (!name.empty()) notify_broadcast(name, wparam, lparam);
    return true;
  }
  QueuedMessage m;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (hwnd && !s.find(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // Time and cursor position are those of the posting, not of the later retrieval.
    m.msg = MSG{hwnd, message, wparam, lparam, tick_now(), s.translator.cursor()};
  }
  post_queued(std::move(m), false);
  return true;
}

namespace {

// A mouse message for a window goes to its visible, enabled child under the point, as deep as
// children go, in that child's client coordinates; a window holding the capture keeps it.
void route_to_child_(OutMessage& m) {
  // The range stops before the wheel and the extra buttons, so those stay with the window they
  // were addressed to.
  if (m.message < WM_MOUSEFIRST || m.message > WM_MBUTTONDBLCLK || GetCapture() == m.hwnd) return;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The words are read as signed, since a point left of or above the client area is negative:
  // 0xFFFB becomes -5.
  POINT at = {static_cast<SHORT>(LOWORD(m.lparam)), static_cast<SHORT>(HIWORD(m.lparam))};
  bool routed = false;
  // Each turn goes down one level and ends when no child of the current window lies under the
  // point.
  for (;;) {
    const WindowRecord* parent = s.find(m.hwnd);
    if (!parent) break;
    const RECT origin = client_rect_on_screen(*parent);
    const POINT screen = {origin.left + at.x, origin.top + at.y};
    HWND hit = nullptr;
    uint64_t hit_z = 0;
    for (const auto& [h, w] : s.windows) {
      if (w.parent != m.hwnd || !(w.style & WS_CHILD) || !(w.style & WS_VISIBLE) || (w.style & WS_DISABLED) ||
          w.destroying)
        continue;
      // The right and bottom edges are outside: a child from 10 to 20 is hit at 10 and 19 but not
      // at 20.
      if (screen.x < w.rect.left || screen.y < w.rect.top || screen.x >= w.rect.right || screen.y >= w.rect.bottom)
        continue;
      // Where siblings overlap, the one with the highest z gets the message.
      if (!hit || w.z > hit_z) hit = h, hit_z = w.z;
    }
    if (!hit) break;
    const RECT c = client_rect_on_screen(*s.find(hit));
    // With the parent's client origin at (100,100), the point (30,40) is (130,140) on screen; for
    // a child whose client area starts at (120,110) it becomes (10,30).
    at = POINT{screen.x - c.left, screen.y - c.top};
    m.hwnd = hit;
    m.lparam = MAKELPARAM(static_cast<SHORT>(at.x), static_cast<SHORT>(at.y));
    routed = true;
  }
  if (!routed) return;
  // Double clicks follow the class of the window that gets them.
  static HWND last_down = nullptr;
  // Shared by all threads that route input; the lock held through this function protects both
  // statics.
  static DWORD last_down_time = 0;
  const WindowRecord* target = s.find(m.hwnd);
  const bool doubles = target && target->cls && (target->cls->style & CS_DBLCLKS);
  const bool is_double = m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK;
  // Each double-click message is numbered two above its button-down message, so this turns it back
  // into a plain press.
  if (is_double && !doubles) m.message -= 2;
  // A second left press on the same window becomes a double click if it follows within 500 ms:
  // presses at 1000 and 1400 count, at 1000 and 1600 they do not.
  if (m.message == WM_LBUTTONDOWN && doubles && last_down == m.hwnd && m.time - last_down_time <= 500) {
    m.message = WM_LBUTTONDBLCLK;
    // Forgets the press, so a third quick click starts a new pair instead of making another double
    // click.
    last_down = nullptr;
  } else if (m.message == WM_LBUTTONDOWN) {
    last_down = m.hwnd;
    last_down_time = m.time;
  }
}

}  // namespace

// Must be called without s.lock, which sending and queuing take for themselves. Messages marked
// Send reach their procedure before the next one is looked at.
void deliver(std::vector<OutMessage> messages) {
  for (OutMessage& m : messages) {
    if (m.delivery == Delivery::Input) route_to_child_(m);
    if (m.delivery == Delivery::Send) {
      send_message(m.hwnd, m.message, m.wparam, m.lparam, true);
      continue;
    }
    QueuedMessage q;
    q.msg = MSG{m.hwnd, m.message, m.wparam, m.lparam, m.time, m.pt};
    q.chars = std::move(m.chars);
    q.has_chars = m.has_chars;
    post_queued(std::move(q), m.delivery == Delivery::Input);
  }
}

// Events are collected under the lock and then handled one by one with the lock retaken for each,
// because delivering one event can change windows or capture before the next is translated.
void pump_backend() {
  State& s = state();
  std::vector<Event> events;
  std::vector<HWND> ending;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.backend) return;
    s.backend->pump(events);
    if (take_end_session_signal() != 0) ending = s.top_level_windows();
  }
  // The session ends whatever the windows answer, as a log-off that is not cancelled.
  for (HWND hwnd : ending) send_message(hwnd, WM_QUERYENDSESSION, 0, 0, true);
  // A separate loop, so every window has been asked before the first one is told that the session
  // ends.
  for (HWND hwnd : ending) send_message(hwnd, WM_ENDSESSION, TRUE, 0, true);
  for (const Event& e : events) {
    std::vector<OutMessage> out;
    DropHandler drop;
    POINT at = {0, 0};
    {
      std::lock_guard<std::mutex> g(s.lock);
      if (e.kind == EventKind::Exposed) {
        // Exposure produces no message of its own; the flag makes peek generate the WM_PAINT.
        invalidate_locked(s, e.window, true);
      } else if (e.kind == EventKind::FilesDropped) {
        if (s.find(e.window) && s.drop_handler) {
          drop = s.drop_handler;
          const POINT origin = s.client_origin(e.window);
          const POINT cursor = s.translator.cursor();
          // The drop position comes from the current cursor, turned from screen into client
          // coordinates.
          at = POINT{cursor.x - origin.x, cursor.y - origin.y};
        }
      } else {
        out = s.translator.translate(e, tick_now());
      }
    }
    if (e.kind == EventKind::Exposed) wake_waiters();
    deliver(std::move(out));
    // The handler was copied under the lock and runs outside it, so it may use the window
    // functions.
    if (drop) drop(e.window, at, e.files);
  }
}

void set_drop_handler(DropHandler handler) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.drop_handler = std::move(handler);
}

}  // namespace window

// The id is turned into its name, because the other process knows the message by another number.
// An id without a registered name gets a default answer at once, without asking.
RunningInstanceAnswer ask_running_instance(UINT registered_message, WPARAM wparam, LPARAM lparam, int wait_ms) {
  const std::u16string name =
      registered_message >= 0xC000 ? window::registered_name(registered_message) : std::u16string();
  if (name.empty()) return RunningInstanceAnswer();
  return window::notify_ask(name, wparam, lparam, wait_ms);
}

}  // namespace platform

using platform::window::State;
using platform::window::state;

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  return msg && platform::window::peek(msg, hwnd, filter_min, filter_max, remove, false) ? TRUE : FALSE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  return msg && platform::window::peek(msg, hwnd, filter_min, filter_max, remove, true) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  return platform::window::get(msg, hwnd, filter_min, filter_max, false);
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  return platform::window::get(msg, hwnd, filter_min, filter_max, true);
}

// Waits at most once and may return because a timeout ran out, so the caller still has to look for
// a message.
BOOL WaitMessage() {
  const DWORD self = GetCurrentThreadId();
  if (!platform::window::has_work(self)) platform::window::wait_for_work(self);
  return TRUE;
}

// Posts the characters of a key-down as separate messages. Key-ups report TRUE without posting
// anything.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
  if (!platform::window::is_key_down(msg->message)) return FALSE;
  std::u16string chars;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    platform::window::ThreadQueue& q = s.queue(GetCurrentThreadId());
    const MSG& last = q.last_key.msg;
    // The stored characters are used only if window, message, key and lParam all match, so they
    // cannot end up with some other key press.
    if (q.has_last_key && last.hwnd == msg->hwnd && last.message == msg->message && last.wParam == msg->wParam &&
        last.lParam == msg->lParam) {
      chars = q.last_key.chars;
    } else {
      // A key message that no keyboard typed: the US layout's answer.
      const uint8_t vk = static_cast<uint8_t>(msg->wParam);
      const bool ctrl = q.keys.down(VK_CONTROL), alt = q.keys.down(VK_MENU);
      chars = platform::window::control_chars(vk, ctrl, alt);
      // With Ctrl down, a key that has no control character gives nothing rather than its plain
      // letter.
      if (chars.empty() && !ctrl) {
        const char16_t c =
            platform::window::us_char(vk, q.keys.down(VK_SHIFT), (q.keys.query(VK_CAPITAL) & 1) != 0);
        if (c) chars.assign(1, c);
      }
    }
    // The stored characters serve one translation at most.
    q.has_last_key = false;
  }
  const UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char16_t c : chars) {
    platform::window::QueuedMessage m;
    // The characters join the posted queue, which peek searches before input, so they arrive ahead
    // of the next key press.
    m.msg = MSG{msg->hwnd, message, c, msg->lParam, msg->time, msg->pt};
    platform::window::post_queued(std::move(m), false);
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) { return platform::window::dispatch(msg, false); }
LRESULT DispatchMessageW(const MSG* msg) { return platform::window::dispatch(msg, true); }

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The queue holds UTF-16 characters, so a narrow one is widened on the way in.
  if (platform::window::is_char_message(message)) wparam = platform::window::wide_char(wparam);
  return platform::window::post_message(hwnd, message, wparam, lparam) ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return platform::window::post_message(hwnd, message, wparam, lparam) ? TRUE : FALSE;
}

namespace {
// Bypasses post_queued, which would choose the calling thread for a message without a window.
BOOL post_thread_(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    platform::window::QueuedMessage m;
    m.msg = MSG{nullptr, message, wparam, lparam, platform::window::tick_now(), s.translator.cursor()};
    s.queue(thread).posted.push_back(std::move(m));
  }
  platform::window::wake_waiters();
  return TRUE;
}
}  // namespace

BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
  if (platform::window::is_char_message(message)) wparam = platform::window::wide_char(wparam);
  return post_thread_(thread, message, wparam, lparam);
}

BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
  return post_thread_(thread, message, wparam, lparam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return platform::window::send_message(hwnd, message, wparam, lparam, false);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return platform::window::send_message(hwnd, message, wparam, lparam, true);
}

// Sets a flag instead of queuing a message, so posted messages are still retrieved first. A second
// call before retrieval replaces the exit code.
void PostQuitMessage(int exit_code) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    platform::window::ThreadQueue& q = s.queue(GetCurrentThreadId());
    q.quit = true;
    q.quit_code = exit_code;
  }
  platform::window::wake_waiters();
}

DWORD GetMessageTime() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.queue(GetCurrentThreadId()).last_time;
}

DWORD GetQueueStatus(UINT flags) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const DWORD self = GetCurrentThreadId();
  platform::window::ThreadQueue& q = s.queue(self);
  DWORD bits = 0;
  if (!q.posted.empty()) bits |= QS_POSTMESSAGE;
  if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
  for (const auto& m : q.input) {
    const UINT id = m.msg.message;
    if (id >= WM_KEYFIRST && id <= WM_KEYLAST) bits |= QS_KEY;
    else if (id == WM_MOUSEMOVE) bits |= QS_MOUSEMOVE;
    else if (id >= WM_MOUSEFIRST && id <= WM_MOUSELAST) bits |= QS_MOUSEBUTTON;
  }
  for (const auto& [h, w] : s.windows) {
    if (w.thread == self && w.needs_paint) bits |= QS_PAINT;
  }
  const uint64_t now = platform::clock::now_ms();
  for (const auto& t : s.timers) {
    if (t.thread == self && t.due <= now) bits |= QS_TIMER;
  }
  bits &= flags;
  // Both halves carry the same bits, as nothing records what is new since the last call: QS_PAINT
  // alone, 0x20, gives 0x00200020.
  return static_cast<DWORD>(MAKELONG(bits, bits));
}

namespace {
// Gives each name one id for the life of the state. Names are compared folded, so spellings that
// differ only in case share an id.
UINT register_message_(const std::u16string& name) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = state();
  UINT id = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    const std::u16string key = platform::utf16_fold(name);
    auto it = s.registered.find(key);
    if (it != s.registered.end()) return it->second;
    // Ids end at 0xFFFF; beyond that registration fails with 0.
    if (s.next_message > 0xFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    id = s.next_message++;
    s.registered[key] = id;
    // The spelling first registered is kept, as this is the name used for broadcasts.
    s.registered_names[id] = name;
  }
  // The first process of the user to register a name hears broadcasts of it.
  platform::window::notify_bind(name);
  return id;
}
}  // namespace

UINT RegisterWindowMessageA(LPCSTR name) {
  return register_message_(name ? platform::cp1251_to_utf16(name) : std::u16string());
}

UINT RegisterWindowMessageW(LPCWSTR name) { return register_message_(name ? std::u16string(name) : std::u16string()); }

UINT RegisterWindowMessageW(const wchar_t* name) {
  return register_message_(name ? platform::wide_to_utf16(name) : std::u16string());
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  State& s = state();
  UINT_PTR answer = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    // The interval is forced into the allowed range, so an elapse of 0 becomes USER_TIMER_MINIMUM
    // rather than a timer that is always due.
    const UINT interval = std::min<UINT>(std::max<UINT>(elapse_ms, USER_TIMER_MINIMUM), USER_TIMER_MAXIMUM);
    const DWORD self = GetCurrentThreadId();
    DWORD thread = self;
    if (hwnd) {
      const platform::window::WindowRecord* w = s.find(hwnd);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      // The timer belongs to the window's thread, whichever thread sets it, and only that thread
      // retrieves its messages.
      thread = w->thread;
    }
    platform::window::Timer* timer = nullptr;
    for (auto& t : s.timers) {
      // Setting a live timer again changes it in place. Thread timers match only within their own
      // thread.
      if (t.hwnd == hwnd && t.id == id && (hwnd || t.thread == self)) timer = &t;
    }
    if (!timer) {
      // A window's timer keeps its id; a thread timer gets a new one unless it names a live one.
      if (!hwnd) {
        id = s.next_thread_timer++;
        // Skips 0 when the counter wraps, because 0 is the failure result.
        if (!id) id = s.next_thread_timer++;
      }
      s.timers.push_back(platform::window::Timer{});
      timer = &s.timers.back();
    }
    timer->thread = thread;
    timer->hwnd = hwnd;
    timer->id = id;
    timer->interval = interval;
    timer->proc = proc;
    timer->due = platform::clock::now_ms() + interval;
    // A window timer may have the id 0, so success is reported as 1 instead of the id.
    answer = hwnd ? 1 : id;
  }
  platform::window::wake_waiters();
  return answer;
}

// WM_TIMER is generated in peek and not stored, so removing the timer leaves no generated message
// waiting in a queue. A thread can remove only its own thread timers.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const DWORD self = GetCurrentThreadId();
  auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const platform::window::Timer& t) {
    return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == self);
  });
  if (it == s.timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s.timers.erase(it);
  return TRUE;
}
