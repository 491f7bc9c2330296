// The system caret: one per thread's window, kept as state only. Nothing draws it here; the
// text services of a tablet read its position, and there are none on this system.
#include <mutex>

#include "win32/caret.h"
#include "win32/errors.h"

namespace {

struct Caret {
  std::mutex lock;
  HWND owner = nullptr;
  POINT at = {0, 0};
  int width = 0;
  int height = 0;
  int hidden = 1;  // a new caret starts hidden
};

Caret& caret() {
  static Caret* c = new Caret;
  return *c;
}

}  // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
  Caret& c = caret();
  std::lock_guard<std::mutex> g(c.lock);
  c.owner = window;
  c.width = width;
  c.height = height;
  c.hidden = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  Caret& c = caret();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.owner) return FALSE;
  c.owner = nullptr;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Caret& c = caret();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.owner) return FALSE;
  c.at = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  Caret& c = caret();
  std::lock_guard<std::mutex> g(c.lock);
  if (!point) return FALSE;
  *point = c.at;
  return TRUE;
}

BOOL ShowCaret(HWND) {
  Caret& c = caret();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.owner) return FALSE;
  if (c.hidden > 0) --c.hidden;
  return TRUE;
}

BOOL HideCaret(HWND) {
  Caret& c = caret();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.owner) return FALSE;
  ++c.hidden;
  return TRUE;
}
