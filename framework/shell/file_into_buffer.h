#pragma once
// Whole files into a bit buffer, read through the pak file interface.
#include <string>

#include "framework/shell/buffer.h"

namespace Loom {

// Replaces the buffer's bytes with the file's, read cursor at the start; false (the buffer
// untouched) when the file cannot be opened.
bool ReadFileIntoBuffer(const std::string& path, Buffer& buffer);

}  // namespace Loom
