#pragma once
// Code-page conversions as the engine calls them. The ANSI code page is windows-1251; wide text is
// UTF-16, in WCHAR buffers or in wchar_t buffers holding one UTF-16 unit each.
#include <type_traits>

#include "win32/base.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The ANSI code page: always 1251 here. CP_ACP, CP_THREAD_ACP and 1251 name it; CP_UTF8 is the
// other code page supported. Characters without a windows-1251 form become the default character
// ('?' unless the caller gives one) and set *used_default.
UINT GetACP();

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int out_length);

namespace platform {
int multi_byte_to_wchar(UINT code_page, DWORD flags, LPCSTR text, int length, wchar_t* out, int out_length);
}
// The wchar_t form is a template so that the size query with a NULL buffer stays unambiguous.
template <class W, typename std::enable_if<std::is_same<W, wchar_t>::value, int>::type = 0>
inline int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, W* out, int out_length) {
  return platform::multi_byte_to_wchar(code_page, flags, text, length, out, out_length);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int out_length,
                        LPCSTR default_char, BOOL* used_default);
int WideCharToMultiByte(UINT code_page, DWORD flags, const wchar_t* text, int length, LPSTR out,
                        int out_length, LPCSTR default_char, BOOL* used_default);
