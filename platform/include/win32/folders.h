#pragma once
// Special folders. APPDATA (and LOCAL_APPDATA) is ${XDG_DATA_HOME:-~/.local/share},
// COMMON_APPDATA is ${XDG_STATE_HOME:-~/.local/state}, PERSONAL is the home folder; no trailing
// separator. These folders always exist on Windows, so they are created on first request whether
// or not the caller asks for creation. Other folder ids fail.
#include "win32/base.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// path: MAX_PATH characters. S_OK, or E_INVALIDARG for an unknown folder, E_FAIL when it cannot be had
// or is too long for the buffer (ERROR_FILENAME_EXCED_RANGE): platform::fs::special_folder_path
// names a folder of any length.
// The folder (with those above it) is made only with CSIDL_FLAG_CREATE, or `create`; without, a
// missing one is named all the same.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
BOOL SHGetSpecialFolderPathW(HWND owner, wchar_t* path, int csidl, BOOL create);

// There are no 8.3 names here: the short form is the path itself, for a path that exists.
DWORD GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path, DWORD size);
DWORD GetShortPathNameW(const wchar_t* long_path, wchar_t* short_path, DWORD size);
