#include "framework/shell/code_location.h"

#include "platform/code_location.h"
#include "win32/files.h"

namespace Loom {

bool GetCodeLocation(const void* address, char* fileName, uint32_t fileNameSize, uint32_t& section,
                     uint32_t& offset) {
  platform::debug::CodeLocation location;
  if (!platform::debug::locate_code(address, &location)) return false;
  // A name cut to the buffer names another file: no answer instead.
  const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(const_cast<void*>(location.module_base)), fileName,
                                     fileNameSize);
  if (n == 0 || n >= fileNameSize) return false;
  section = location.section;
  offset = location.offset;
  return true;
}

}  // namespace Loom
