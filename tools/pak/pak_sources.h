#pragma once
// Gathers the files below a folder as pak entries.
#include <string>
#include <vector>

#include "tools/pak/pak_writer.h"

// Every regular file below the folder, named by its relative path with backslashes, in byte
// order of the upper-cased names. File times are the files' modification times, or the one
// given when time_override is set (reproducible builds). Throws std::runtime_error for a name
// without a windows-1251 form, two names equal but for letter case, or an unreadable file.
std::vector<PakSource> CollectPakSources(const std::string& folder, const FILETIME* time_override);
