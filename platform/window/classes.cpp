// Window classes: names match ignoring case; a class registered with the W form makes wide
// windows.
#include "platform/text.h"
#include "platform/window/window_state.h"
#include "win32/errors.h"

namespace platform {
namespace window {

namespace {

// Keeps the table of window classes in the shared window state, keyed by the case-folded name. The
// register entry points check their structure, bring the name to UTF-16 and pack the fields into
// one ClassSpec, so that a single function does the insertion under the state's lock. Windows
// point at the same class record as the table, so a field changed through one window holds for the
// whole class. Lookup by name falls back on the built-in controls, whose records land in this
// table on first use.
struct ClassSpec {
  UINT style;
  WNDPROC proc;
  HINSTANCE instance;
  HICON icon;
  HICON icon_small;
  HCURSOR cursor;
  HBRUSH background;
  int window_extra;
};

// The lock is held from the duplicate check to the insertion, so two threads cannot both register
// one name. The answer is the new atom, or 0 with the last error set.
ATOM register_(const std::u16string& name, const ClassSpec& spec, bool wide) {
  if (name.empty() || !spec.proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const std::u16string key = utf16_fold(name);
  // Only names already in the table collide. "EDIT" and "BUTTON" enter it at their first lookup,
  // so a program's own class of that name, registered earlier, is the one found later.
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<ClassRecord>();
  c->name = name;
  // One counter serves these classes and the built-in controls; unregistering a class does not
  // give its number back.
  c->atom = s.next_atom++;
  c->style = spec.style;
  c->proc = spec.proc;
  c->wide = wide;
  c->instance = spec.instance;
  c->icon = spec.icon;
  c->icon_small = spec.icon_small;
  c->cursor = spec.cursor;
  c->background = spec.background;
  // A negative count is taken as none: -4 becomes 0, 8 stays 8.
  c->window_extra = spec.window_extra > 0 ? spec.window_extra : 0;
  s.classes[key] = c;
  // emplace leaves an existing entry alone, so a procedure first registered as narrow is not
  // turned wide by a later class that shares it.
  s.procedure_kinds.emplace(spec.proc, wide);
  return c->atom;
}

BOOL unregister_(const std::u16string& name) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.classes.find(utf16_fold(name));
  if (it == s.classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Live windows still need the class, so it stays until their count is back to 0.
  if (it->second->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  s.classes.erase(it);
  return TRUE;
}

// Serves both reading and writing: a null `value` only reads, otherwise the old value is returned
// and replaced. A 0 is not proof of failure, since a class without an icon also reads as 0.
ULONG_PTR class_long_(HWND hwnd, int index, const LONG_PTR* value) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  WindowRecord* w = s.find(hwnd);
  if (!w || !w->cls) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  ClassRecord& c = *w->cls;
  ULONG_PTR old = 0;
  switch (index) {
    case GCL_HICON:
      old = reinterpret_cast<ULONG_PTR>(c.icon);
      if (value) c.icon = reinterpret_cast<HICON>(*value);
      break;
    case GCL_HICONSM:
      old = reinterpret_cast<ULONG_PTR>(c.icon_small);
      if (value) c.icon_small = reinterpret_cast<HICON>(*value);
      break;
    case GCL_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c.cursor);
      if (value) c.cursor = reinterpret_cast<HCURSOR>(*value);
      break;
    case GCL_STYLE:
      old = c.style;
      if (value) c.style = static_cast<UINT>(*value);
      break;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
  // The windows of the class show a new icon at once.
  if (value && (index == GCL_HICON || index == GCL_HICONSM)) {
    // Class records are shared, so comparing addresses finds the windows of this class. The
    // state's lock is still held during these calls.
    for (auto& [handle, record] : s.windows)
      if (record.cls.get() == &c) s.sync_native(record);
  }
  return old;
}

}  // namespace

// The class a name or atom names, with the lock held.
std::shared_ptr<ClassRecord> find_class_locked(State& s, const std::u16string* name, ATOM atom) {
  // A name takes precedence over the atom. A built-in control can be found by its atom only after
  // a lookup by name has created its record.
  if (name) {
    const std::u16string key = utf16_fold(*name);
    auto it = s.classes.find(key);
    return it == s.classes.end() ? system_class_locked(s, key) : it->second;
  }
  for (auto& [key, c] : s.classes) {
    if (c->atom == atom) return c;
  }
  return nullptr;
}

}  // namespace window
}  // namespace platform

using platform::window::ClassSpec;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
  // WNDCLASSA has no small icon, so that field starts null and GCL_HICONSM reads 0 until it is
  // set.
  return platform::window::register_(platform::cp1251_to_utf16(wc->lpszClassName),
                                     ClassSpec{wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon, nullptr,
                                               wc->hCursor, wc->hbrBackground, wc->cbWndExtra},
                                     false);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName) return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
  return platform::window::register_(wc->lpszClassName,
                                     ClassSpec{wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon, nullptr,
                                               wc->hCursor, wc->hbrBackground, wc->cbWndExtra},
                                     true);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // The size must match exactly; a caller that leaves cbSize unset is refused before the name is
  // looked at.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName) {
    return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
  }
  return platform::window::register_(platform::cp1251_to_utf16(wc->lpszClassName),
                                     ClassSpec{wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon, wc->hIconSm,
                                               wc->hCursor, wc->hbrBackground, wc->cbWndExtra},
                                     false);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName) {
    return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
  }
  return platform::window::register_(wc->lpszClassName,
                                     ClassSpec{wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon, wc->hIconSm,
                                               wc->hCursor, wc->hbrBackground, wc->cbWndExtra},
                                     true);
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  if (!class_name) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return platform::window::unregister_(platform::cp1251_to_utf16(class_name));
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  if (!class_name) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return platform::window::unregister_(class_name);
}

ULONG_PTR GetClassLongA(HWND hwnd, int index) { return platform::window::class_long_(hwnd, index, nullptr); }
ULONG_PTR SetClassLongA(HWND hwnd, int index, LONG_PTR value) {
  return platform::window::class_long_(hwnd, index, &value);
}
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) { return platform::window::class_long_(hwnd, index, nullptr); }
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return platform::window::class_long_(hwnd, index, &value);
}
