// Cursors: shared system shapes, mask cursors and the display counter.
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/window/window_state.h"
#include "win32/cursor.h"
#include "win32/errors.h"

namespace platform {
namespace window {

namespace {

// The map owns the system shapes, each made on its first load and kept. The set holds plain
// pointers to shapes that CreateCursor allocated, so whatever takes one out must delete it. Both
// kinds draw serials from the same counter.
struct Cursors {
  std::map<int, std::unique_ptr<CursorShape>> system;
  std::set<CursorShape*> custom;
  uint32_t next_serial = 1;
};

// Guarded by the state lock; never destroyed, as handles may outlive statics.
Cursors& cursors() {
  static Cursors* c = new Cursors;
  return *c;
}

// The ranges have gaps on purpose: 32646 and 32648 pass, while 32647 between them is refused.
bool known_system_id(int id) {
  return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || (id >= 32648 && id <= 32651);
}

// A handle is the shape's address. It is only compared with the known shapes and not dereferenced
// until found, so a stale or made-up handle gives null. The caller holds the state lock.
CursorShape* shape_of(HCURSOR cursor) {
  if (!cursor) return nullptr;
  Cursors& c = cursors();
  CursorShape* p = reinterpret_cast<CursorShape*>(cursor);
  if (c.custom.count(p)) return p;
  for (auto& [id, shape] : c.system) {
    if (shape.get() == p) return p;
  }
  return nullptr;
}

// The name is an integer id carried in a pointer; a real string or a module's own resource is
// refused. Loading an id twice returns the same handle.
HCURSOR load_(HINSTANCE instance, ULONG_PTR name) {
  const int id = static_cast<int>(name);
  // The shift looks at the full value because the cast to int drops the high bits: 0x100007F00
  // would otherwise pass as 32512.
  if (instance || (name >> 16) || !known_system_id(id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto& slot = cursors().system[id];
  if (!slot) {
    slot = std::make_unique<CursorShape>();
    slot->serial = cursors().next_serial++;
    slot->system_id = id;
    slot->width = slot->height = 32;
  }
  return reinterpret_cast<HCURSOR>(slot.get());
}

void apply_locked(State& s) {
  Backend& b = s.backend_locked();
  b.set_cursor(shape_of(s.cursor));
  b.show_cursor(s.cursor_count >= 0);
}

}  // namespace

// System shapes and the serial counter survive, so loaded system handles stay valid and a later
// shape does not repeat a serial.
void reset_cursors_locked(State& s) {
  Cursors& c = cursors();
  for (CursorShape* p : c.custom) delete p;
  c.custom.clear();
  s.cursor = nullptr;
  s.cursor_count = 0;
}

}  // namespace window
}  // namespace platform

using platform::window::CursorShape;
using platform::window::State;
using platform::window::state;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  return platform::window::load_(instance, reinterpret_cast<ULONG_PTR>(name));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return platform::window::load_(instance, reinterpret_cast<ULONG_PTR>(name));
}

HCURSOR CreateCursor(HINSTANCE, int hot_x, int hot_y, int width, int height, const void* and_mask,
                     const void* xor_mask) {
  if (width <= 0 || height <= 0 || !and_mask || !xor_mask) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // Mask rows are padded to 16 bits: a width of 17 takes 4 bytes a row, and 32 by 32 takes 128
  // bytes. The caller must supply that many in each mask.
  const size_t bytes = static_cast<size_t>((width + 15) / 16 * 2) * static_cast<size_t>(height);
  auto* shape = new CursorShape;
  shape->width = width;
  shape->height = height;
  shape->hot_x = hot_x;
  shape->hot_y = hot_y;
  shape->and_mask.assign(static_cast<const uint8_t*>(and_mask), static_cast<const uint8_t*>(and_mask) + bytes);
  shape->xor_mask.assign(static_cast<const uint8_t*>(xor_mask), static_cast<const uint8_t*>(xor_mask) + bytes);
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  shape->serial = platform::window::cursors().next_serial++;
  platform::window::cursors().custom.insert(shape);
  return reinterpret_cast<HCURSOR>(shape);
}

BOOL DestroyCursor(HCURSOR cursor) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  CursorShape* shape = platform::window::shape_of(cursor);
  if (!shape) return SetLastError(ERROR_INVALID_CURSOR_HANDLE), FALSE;
  // Shared system cursors stay.
  if (!platform::window::cursors().custom.erase(shape)) return TRUE;
  // The backend is given a null shape before the delete below, so it is not left showing freed
  // memory.
  if (s.cursor == cursor) {
    s.cursor = nullptr;
    platform::window::apply_locked(s);
  }
  delete shape;
  return TRUE;
}

// Null is accepted and leaves no cursor. A bad handle changes nothing and returns the current
// cursor, not null.
HCURSOR SetCursor(HCURSOR cursor) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (cursor && !platform::window::shape_of(cursor)) return SetLastError(ERROR_INVALID_CURSOR_HANDLE), s.cursor;
  const HCURSOR previous = s.cursor;
  s.cursor = cursor;
  if (previous != cursor) platform::window::apply_locked(s);
  return previous;
}

HCURSOR GetCursor() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.cursor;
}

// The backend is called only when the count crosses zero. From 0, two hides give -1 and -2, and
// only the first reaches it; two shows then give -1 and 0, and only the second does.
int ShowCursor(BOOL show) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const bool was = s.cursor_count >= 0;
  s.cursor_count += show ? 1 : -1;
  if (was != (s.cursor_count >= 0)) platform::window::apply_locked(s);
  return s.cursor_count;
}

BOOL GetCursorInfo(CURSORINFO* info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Showing needs both a count of zero or more and a cursor that is set.
  info->flags = s.cursor_count >= 0 && s.cursor ? CURSOR_SHOWING : 0;
  info->hCursor = s.cursor;
  info->ptScreenPos = s.translator.cursor();
  return TRUE;
}
