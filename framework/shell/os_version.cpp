/*
 * Answers Windows version questions through GetVersionExA. Each test keeps its own cached result,
 * and both share one query helper that zeroes the record before every attempt.
 */
#include "framework/shell/os_version.h"

#include <cstring>

#include "win32/sysinfo.h"

namespace Loom {
namespace {

// -1 until answered.
int gIs9x = -1;
int gIsVista = -1;

// The extended record first, the basic one when that is refused.
bool QueryVersion_(OSVERSIONINFOEXA& info) {
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return true;
  std::memset(&info, 0, sizeof info);
  // The size field tells the call which record layout it was given; the basic record is the
  // leading part of the extended one, so the same buffer serves.
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) != FALSE;
}

}  // namespace

bool IsWindows9x() {
  if (gIs9x < 0) {
    OSVERSIONINFOEXA info;
    if (!QueryVersion_(info)) return false;
    gIs9x = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
  }
  return gIs9x != 0;
}

bool IsWindowsVistaOrLater() {
  if (gIsVista < 0) {
    OSVERSIONINFOEXA info;
    if (!QueryVersion_(info)) return false;
    // Vista is version 6.0, so the major number is enough.
    gIsVista = info.dwMajorVersion >= 6 ? 1 : 0;
  }
  return gIsVista != 0;
}

void ResetOsVersionCache() {
  gIs9x = -1;
  gIsVista = -1;
}

}  // namespace Loom
