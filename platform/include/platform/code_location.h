#pragma once
// Where a code address lies in its module, in the terms a crash report prints: the module's
// base and a 1-based section number with the offset into it. The sections of a module here are
// its loaded segments, in program-header order.
#include <cstdint>
#include <string>

namespace platform {
namespace debug {

struct CodeLocation {
  const void* module_base = nullptr;
  uint32_t section = 0;
  uint32_t offset = 0;
};

// False when no loaded module holds the address.
bool locate_code(const void* address, CodeLocation* location);

// The file of the loaded module whose base is `base`, as this process's memory map names it
// (the executable, a shared library, "[vdso]"); "" when no module starts there.
std::string module_file_at(const void* base);

}  // namespace debug
}  // namespace platform
