#pragma once
// The state of one directory search over the archives and then the disk; handed out as the
// search handle.
#include <set>
#include <string>

#include "win32/base.h"

struct PakFindData {
  HANDLE disk = INVALID_HANDLE_VALUE;  // set once the archive matches are used up
  bool started = false;                // an archive entry has been returned
  std::string last_key;                // key of the last archive entry returned
  std::string pattern;                 // normalised
  std::set<std::string> directories;   // sub-folder names already returned
};
