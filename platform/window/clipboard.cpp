// The clipboard: text in blocks of CF_TEXT (windows-1251) and CF_UNICODETEXT (UTF-16), each
// made from the other on demand; the system's clipboard holds the UTF-8 form.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "platform/window/window_state.h"
#include "win32/clipboard.h"
#include "win32/errors.h"
#include "win32/threads.h"

namespace platform {
namespace window {

namespace {

// Holds the process's clipboard blocks between the program and the system clipboard of the window
// back-end. Opening binds the clipboard to the calling thread and rebuilds the blocks if the
// system's text differs; reading, setting and emptying then work on the blocks alone, and closing
// hands changed text to the system. Every entry point takes this record's lock, and where the
// window state's lock is needed as well it is taken second, an order new code must keep to avoid
// deadlock.
struct Clipboard {
  std::mutex lock;
  bool open = false;
  DWORD thread = 0;
  std::map<UINT, HGLOBAL> blocks;
  bool changed = false;       // since opened: the system gets the text at closing
  bool loaded = false;        // the blocks hold `system_text`
  std::string system_text;    // UTF-8
};

// Allocated once and not deleted, so it stays usable while other static objects are being
// destroyed at exit.
Clipboard& clipboard() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool is_text(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

// Takes the window state's lock, so the caller must not hold it already.
bool system_text(std::string* utf8) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.backend_locked().clipboard_text(utf8);
}

// Call with the clipboard's lock held. Handles given out earlier by GetClipboardData are dead
// after this.
void free_blocks(Clipboard& c) {
  for (auto& [format, block] : c.blocks) GlobalFree(block);
  c.blocks.clear();
  c.loaded = false;
}

// The caller owns the returned block; here it goes into `blocks`, which frees it later.
HGLOBAL block_of(const void* data, size_t bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(h), data, bytes);
  GlobalUnlock(h);
  return h;
}

// Stops at the first zero unit or at the end of the block, so a missing terminator does not lead
// past the memory. An odd size is rounded down: 7 bytes give 3 units.
std::u16string read_wide(HGLOBAL h) {
  const size_t units = GlobalSize(h) / sizeof(char16_t);
  const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
  std::u16string text;
  for (size_t i = 0; p && i < units && p[i]; ++i) text.push_back(p[i]);
  GlobalUnlock(h);
  return text;
}

std::string read_narrow(HGLOBAL h) {
  const size_t bytes = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string text;
  for (size_t i = 0; p && i < bytes && p[i]; ++i) text.push_back(p[i]);
  GlobalUnlock(h);
  return text;
}

// Both tests are needed, because closing clears `open` but leaves the last thread's number in
// place.
bool owns(const Clipboard& c) { return c.open && c.thread == GetCurrentThreadId(); }

}  // namespace

void reset_clipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> g(c.lock);
  free_blocks(c);
  c.open = false;
  c.changed = false;
  c.system_text.clear();
}

}  // namespace window
}  // namespace platform

using platform::window::Clipboard;
using platform::window::clipboard;

BOOL OpenClipboard(HWND) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> g(c.lock);
  // Ownership goes by thread, not by window: the same thread may open again, another one is
  // refused until the clipboard is closed.
  if (c.open && c.thread != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  c.open = true;
  c.thread = GetCurrentThreadId();
  c.changed = false;
  // Someone else may have put text there since the blocks were made.
  std::string text;
  const bool has = platform::window::system_text(&text);
  if (!has) {
    platform::window::free_blocks(c);
  } else if (!c.loaded || text != c.system_text) {
    platform::window::free_blocks(c);
    const std::u16string wide = platform::utf8_to_utf16(text);
    // The extra unit is the terminator: "abc" takes (3 + 1) * 2 = 8 bytes.
    c.blocks[CF_UNICODETEXT] = platform::window::block_of(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    c.loaded = true;
    c.system_text = text;
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> g(c.lock);
  if (!platform::window::owns(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), FALSE;
  platform::window::free_blocks(c);
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> g(c.lock);
  if (!platform::window::owns(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  if (!data) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  auto it = c.blocks.find(format);
  // The clipboard owns the handle from here on. Setting the same handle again must not free it,
  // hence the comparison.
  if (it != c.blocks.end() && it->second != data) GlobalFree(it->second);
  // A format set anew replaces whatever was made from the old text.
  if (platform::window::is_text(format)) {
    for (UINT other : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) {
      auto o = c.blocks.find(other);
      // `loaded` limits this to blocks that came from the earlier text. The first set clears the
      // flag, so a caller that sets CF_TEXT and then CF_UNICODETEXT keeps both.
      if (other != format && o != c.blocks.end() && c.loaded) {
        GlobalFree(o->second);
        c.blocks.erase(o);
      }
    }
  }
  c.blocks[format] = data;
  c.loaded = false;
  c.changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> g(c.lock);
  if (!platform::window::owns(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  auto it = c.blocks.find(format);
  // The handle still belongs to the clipboard, so the caller must not free it.
  if (it != c.blocks.end()) return it->second;
  if (!platform::window::is_text(format)) return nullptr;
  HGLOBAL made = nullptr;
  if (format == CF_UNICODETEXT) {
    auto n = c.blocks.find(CF_TEXT);
    if (n == c.blocks.end()) n = c.blocks.find(CF_OEMTEXT);
    if (n == c.blocks.end()) return nullptr;
    const std::u16string wide = platform::cp1251_to_utf16(platform::window::read_narrow(n->second));
    made = platform::window::block_of(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  } else {
    auto w = c.blocks.find(CF_UNICODETEXT);
    // Without wide text the other narrow format serves. CF_TEXT and CF_OEMTEXT are treated as the
    // same bytes, so this way needs no conversion.
    if (w == c.blocks.end()) w = c.blocks.find(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT);
    if (w == c.blocks.end()) return nullptr;
    const std::string narrow = w->first == CF_UNICODETEXT
                                   ? platform::utf16_to_cp1251(platform::window::read_wide(w->second))
                                   : platform::window::read_narrow(w->second);
    made = platform::window::block_of(narrow.c_str(), narrow.size() + 1);
  }
  // Kept so that the next request gets the same handle. `changed` stays as it was, since a
  // conversion adds no new text.
  c.blocks[format] = made;
  return made;
}

BOOL CloseClipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> g(c.lock);
  if (!platform::window::owns(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), FALSE;
  c.open = false;
  // A clipboard opened only for reading leaves the system's text untouched.
  if (!c.changed) return TRUE;
  c.changed = false;
  std::string utf8;
  auto w = c.blocks.find(CF_UNICODETEXT);
  auto n = c.blocks.find(CF_TEXT);
  if (n == c.blocks.end()) n = c.blocks.find(CF_OEMTEXT);
  // Wide text is preferred, because windows-1251 cannot hold every character.
  if (w != c.blocks.end()) {
    utf8 = platform::utf16_to_utf8(platform::window::read_wide(w->second));
  } else if (n != c.blocks.end()) {
    utf8 = platform::cp1251_to_utf8(platform::window::read_narrow(n->second));
  } else {
    return TRUE;
  }
  {
    platform::window::State& s = platform::window::state();
    std::lock_guard<std::mutex> sg(s.lock);
    s.backend_locked().set_clipboard_text(utf8);
  }
  // Remembering what was sent lets the next OpenClipboard recognise its own text and keep the
  // blocks.
  c.system_text = utf8;
  c.loaded = true;
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (!platform::window::is_text(format)) return FALSE;
  Clipboard& c = clipboard();
  {
    std::lock_guard<std::mutex> g(c.lock);
    // The owner is answered from its blocks, where one text format is enough because the others
    // can be made from it. Anyone else is answered from the system, without opening, after this
    // lock is released.
    if (platform::window::owns(c)) {
      for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) {
        if (c.blocks.count(f)) return TRUE;
      }
      return FALSE;
    }
  }
  std::string text;
  return platform::window::system_text(&text) ? TRUE : FALSE;
}
