#pragma once
// Where a code address lies in its module, in the terms a crash report prints: the module's
// base and a 1-based section number with the offset into it. The sections of a module here are
// its loaded segments, in program-header order.
#include <cstdint>

namespace platform {
namespace debug {

struct CodeLocation {
  const void* module_base = nullptr;
  uint32_t section = 0;
  uint32_t offset = 0;
};

// False when no loaded module holds the address.
bool locate_code(const void* address, CodeLocation* location);

}  // namespace debug
}  // namespace platform
