/*
 * Blocks on the message box until it is dismissed, then exits with status 1.
 */
#include "framework/media/library_failure.h"

#include <cstdlib>

#include "win32/msgbox.h"

namespace Loom {

void EndForMissingLibrary(const char* text) {
  MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
  std::exit(1);
}

}  // namespace Loom
