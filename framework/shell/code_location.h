#pragma once
// The module and logical address of a code address, as the crash report prints them.
#include <cstdint>

namespace Loom {

// The module's file name into the buffer, the 1-based section holding the address and the
// offset into it; false when the address lies in no module.
bool GetCodeLocation(const void* address, char* fileName, uint32_t fileNameSize, uint32_t& section,
                     uint32_t& offset);

}  // namespace Loom
