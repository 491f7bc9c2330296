#pragma once
// Builds the bytes of a pak archive from named entries.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

struct PakSource {
  std::string name;  // windows-1251, backslash separators
  FILETIME time{0, 0};
  std::string bytes;
};

// The whole scrambled archive, entries in the given order. Throws std::runtime_error for a name
// longer than 255 bytes, an empty name, or an archive of 2 GiB or more.
std::vector<uint8_t> BuildPakImage(const std::vector<PakSource>& sources);
