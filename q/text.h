#pragma once
// Wide and narrow text through a code page. Wide text holds UTF-16 units; the ANSI code page
// (0) is windows-1251.
#include <string>

namespace quern {

// Converts `count` units; returns the narrow length, or -1 with `out` untouched when the text
// is empty or cannot be converted.
int to_narrow(const wchar_t* text, int count, std::string& out, unsigned code_page = 0);
// The same for a zero-terminated text.
int to_narrow(const wchar_t* text, std::string& out, unsigned code_page = 0);

// Converts `count` bytes of ANSI text; returns the wide length, or -1 with `out` untouched.
int to_wide(const char* text, int count, std::wstring& out);
int to_wide(const char* text, std::wstring& out);
// The whole ANSI text as wide text; empty when it cannot be converted.
std::wstring to_wstring(const std::string& text);

}  // namespace quern
