#pragma once
#include <string>

#include "win32/ole.h"

namespace platform {
namespace ole {

// The Flash class as this system answers it: an in-place object that takes every call and
// plays nothing, so a movie handed to it has ended by the first question.
HRESULT create_flash_standin(REFIID riid, void** object);

// Writes a note to stderr and keeps it for notices().
void note(const std::string& text);

}  // namespace ole
}  // namespace platform
