/*
 * Offers one string to the clipboard in two formats, its own bytes and a wide copy converted
 * through the ANSI code page; either can fail without stopping the other.
 */
#include "framework/shell/clipboard_text.h"

#include <cstring>

#include "win32/clipboard.h"
#include "win32/text.h"

namespace Loom {

void CopyTextToClipboard(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  if (HGLOBAL ansi = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
    if (char* bytes = static_cast<char*>(GlobalLock(ansi))) {
      std::memcpy(bytes, text.c_str(), text.size() + 1);
      GlobalUnlock(ansi);
      // The system owns the block once this succeeds, so it is not freed here.
      SetClipboardData(CF_TEXT, ansi);
    }
  }
  // Length -1 counts the terminator, so empty text still gives 1 unit.
  const int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, static_cast<LPWSTR>(nullptr), 0);
  if (units > 0) {
    if (HGLOBAL wide = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(units) * sizeof(WCHAR))) {
      if (auto* chars = static_cast<LPWSTR>(GlobalLock(wide))) {
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, chars, units);
        GlobalUnlock(wide);
        SetClipboardData(CF_UNICODETEXT, wide);
      }
    }
  }
  CloseClipboard();
}

}  // namespace Loom
