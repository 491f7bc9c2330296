#pragma once
// The clipboard, holding text. CF_TEXT is windows-1251, CF_UNICODETEXT UTF-16; either form is
// synthesised from the other, and the system clipboard sees UTF-8.
#include "win32/global_memory.h"
#include "win32/window.h"

#define CF_TEXT 1u
#define CF_OEMTEXT 7u
#define CF_UNICODETEXT 13u
#define CF_HDROP 15u
#define CF_LOCALE 16u

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the block from now on; null data is not supported.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block stays the clipboard's: read it between GlobalLock and GlobalUnlock, never free it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
