/*
 * Converts text between UTF-16 and two byte encodings, code page 1251 and UTF-8, behind the Win32
 * conversion calls. The public functions pass their arguments to multi_to_wide or wide_to_multi,
 * which build the whole result in a string before deliver answers a size query or fills the
 * caller's buffer. A refused call returns 0 and leaves the reason in the last error.
 */
#include <cstring>
#include <string>

#include "platform/text.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

enum class Page { cp1251, utf8, unsupported };

// The system and thread ANSI pages both mean 1251 here, in step with GetACP.
Page page_of(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1251: return Page::cp1251;
    case CP_UTF8: return Page::utf8;
    default: return Page::unsupported;
  }
}

// Copies a converted result the Win32 way: a zero out_length asks for the size; a short buffer
// gets what fits and ERROR_INSUFFICIENT_BUFFER.
template <class Unit, class Text>
int deliver(const Text& result, Unit* out, int out_length) {
  const int needed = static_cast<int>(result.size());
  // This comes before any write, so a size query may pass a null buffer.
  if (out_length == 0) return needed;
  const int n = needed <= out_length ? needed : out_length;
  // No terminator is added: with 5 units and room for 3, the first 3 are written and the call
  // still returns 0.
  for (int i = 0; i < n; ++i) out[i] = static_cast<Unit>(result[i]);
  if (needed > out_length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return needed;
}

template <class Unit>
int multi_to_wide(UINT code_page, DWORD flags, LPCSTR text, int length, Unit* out, int out_length) {
  if (!text || length == 0 || out_length < 0 || (!out && out_length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Page page = page_of(code_page);
  if (page == Page::unsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 takes no flag but MB_ERR_INVALID_CHARS; any other bit fails the call.
  if (page == Page::utf8 && (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A negative length takes the text with its terminator.
  const size_t n = length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length);
  const std::string_view in(text, n);
  std::u16string result;
  if (page == Page::cp1251) {
    result = platform::cp1251_to_utf16(in);
  } else {
    if ((flags & MB_ERR_INVALID_CHARS) && !platform::is_valid_utf8(in)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    result = platform::utf8_to_utf16(in);
  }
  return deliver(result, out, out_length);
}

// A high surrogate counts as paired only when a low one follows at once: D83D DE00 passes and both
// units are skipped, while D83D at the end, or DE00 without a high unit before it, is lone.
bool has_lone_surrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return true;
  }
  return false;
}

int wide_to_multi(UINT code_page, DWORD flags, std::u16string_view in, LPSTR out, int out_length,
                  LPCSTR default_char, BOOL* used_default) {
  const Page page = page_of(code_page);
  if (page == Page::unsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string result;
  if (page == Page::utf8) {
    // UTF-8 has a form for everything: the default-character arguments are refused.
    if (default_char || used_default) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if ((flags & WC_ERR_INVALID_CHARS) && has_lone_surrogate(in)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    result = platform::utf16_to_utf8(in);
  } else {
    bool replaced = false;
    // Only the first byte of default_char is used as the replacement.
    result = platform::utf16_to_cp1251(in, &replaced, default_char ? *default_char : platform::kCp1251Replacement);
    // The conversion runs in full before deliver, so this is set even for a size query or a short
    // buffer.
    if (used_default) *used_default = replaced ? TRUE : FALSE;
  }
  return deliver(result, out, out_length);
}

// Must pass before wide_length, which reads through text. Converting in place is refused, but only
// an identical start address is detected, not a partial overlap.
template <class Unit>
bool check_wide_args(const Unit* text, int length, LPSTR out, int out_length) {
  if (!text || length == 0 || out_length < 0 || (!out && out_length > 0) ||
      (out && static_cast<const void*>(out) == static_cast<const void*>(text))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// A negative length counts the terminator too, so "ab" gives 3 and the output ends in a zero; an
// explicit length is taken as it is.
template <class Unit>
size_t wide_length(const Unit* text, int length) {
  if (length >= 0) return static_cast<size_t>(length);
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n + 1;
}

}  // namespace

UINT GetACP() { return 1251; }

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int out_length) {
  return multi_to_wide(code_page, flags, text, length, out, out_length);
}

namespace platform {
// Each UTF-16 unit becomes one wchar_t, so a surrogate pair fills two elements even where wchar_t
// is 32 bits wide.
int multi_byte_to_wchar(UINT code_page, DWORD flags, LPCSTR text, int length, wchar_t* out, int out_length) {
  return multi_to_wide(code_page, flags, text, length, out, out_length);
}
}  // namespace platform

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int out_length,
                        LPCSTR default_char, BOOL* used_default) {
  if (!check_wide_args(text, length, out, out_length)) return 0;
  const std::u16string_view in(text, wide_length(text, length));
  return wide_to_multi(code_page, flags, in, out, out_length, default_char, used_default);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, const wchar_t* text, int length, LPSTR out,
                        int out_length, LPCSTR default_char, BOOL* used_default) {
  if (!check_wide_args(text, length, out, out_length)) return 0;
  // wide_to_multi reads UTF-16 only, so wchar_t text is first converted into a string that
  // outlives the call.
  const std::u16string in = platform::wide_to_utf16(std::wstring_view(text, wide_length(text, length)));
  return wide_to_multi(code_page, flags, in, out, out_length, default_char, used_default);
}
