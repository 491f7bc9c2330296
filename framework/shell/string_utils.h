#pragma once
// Formatting and conversion helpers of the framework. Narrow strings are windows-1251 bytes;
// wide strings hold one UTF-16 unit per wchar_t.
#include <cstdarg>
#include <string>

#include "win32/base.h"

namespace Loom {

// printf-style formatting with the MS run-time's conventions (wide "%s" is wide).
std::string& FormatString(std::string& out, const char* format, ...);
std::string FormatStringV(const char* format, va_list args);
std::wstring& FormatWString(std::wstring& out, const wchar_t* format, ...);
std::wstring FormatWStringV(const wchar_t* format, va_list args);

// Each byte becomes the character of the same value 0..255; no code-page conversion.
std::wstring WidenBytes(const std::string& text);
// As the run-time's wcstombs under the windows-1251 code page: a text holding a character
// without a windows-1251 byte gives the empty string.
std::string NarrowString(const std::wstring& text);
// "C"-locale case mapping: only ASCII letters change.
std::string ToLowerNarrow(const std::string& text);
// Names and tags: ASCII and the Cyrillic letters of windows-1251 (one rule for every name the
// framework compares); nothing else changes.
std::wstring ToUpperWide(const std::wstring& text);
// Drops leading and trailing space, tab, and line-feed to carriage-return characters.
std::string Trim(const std::string& text);
// 1,234,567; a negative number gives the empty string.
std::wstring FormatThousands(int value);
// The first character is 0-9, '-', '+', a single or a double quote.
bool StartsLikeLiteral(const std::wstring& text);
// The name of a DirectX result code ("D3DERR_DEVICELOST"); "Unknown" for other codes.
std::string DirectXErrorText(HRESULT result);

}  // namespace Loom
