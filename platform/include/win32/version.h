#pragma once
// The version resource of a file, as "version.dll" answers it (platform/version_resource.h).
#include "win32/base.h"

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
// Sub-blocks "\StringFileInfo\<language><code page>\<name>": *value points into data at the
// text with its terminating zero, *length counts the characters with it.
BOOL VerQueryValueA(LPCVOID data, LPCSTR sub_block, LPVOID* value, UINT* length);
