#pragma once
// Run-time loaded libraries, answered from the module registry (platform/modules.h). A library
// is found by its file name ignoring case and folders (".\bass.dll" is "BASS.DLL"; a name
// without an extension gets ".dll"); exports are found by their exact names.
#include "win32/base.h"

// Returns void rather than INT_PTR: callers always cast to the export's real type, and g++
// accepts that cast from void (*)() without -Wcast-function-type noise.
typedef void(WINAPI* FARPROC)();

HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
// Export names only: an ordinal (a "name" below 0x10000) is not found.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Null names the executable. Other names answer only libraries currently loaded (or
// registered as always loaded); no reference is added.
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
