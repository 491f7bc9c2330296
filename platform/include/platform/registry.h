#pragma once
// Where the registry of win32/registry.h lives. By default: the file
// "${XDG_CONFIG_HOME:-~/.config}/Stonebrook/FernHollow/HKEY_CURRENT_USER.reg" (with
// PLATFORM_HOME set, "$PLATFORM_HOME/registry/HKEY_CURRENT_USER.reg"), or memory when
// PLATFORM_REGISTRY=memory. Until that file is first written, the default store reads the one
// an earlier version kept in "${XDG_CONFIG_HOME:-~/.config}/fernhollow/platform/registry", and
// leaves it as it is.
//
// The file is UTF-8 text shaped like a .reg export, one section per key:
//   [HKEY_CURRENT_USER\SOFTWARE\Stonebrook\FernHollow]
//   "MusicVolume"=dword:00000055
//   "RuntimeError"="text as written"
//   @="120; 80\0"
//   "Other"=hex(3):01,02
// A quoted string holds exactly the bytes of a REG_SZ value: a terminating zero shows as \0;
// \\, \", \n, \r, \t and \uXXXX (one UTF-16 unit) are the other escapes. Other values, and
// strings of an odd byte count, are written as hex(type):bytes.
//
// Every change (a batch's, once at its end: see begin_batch) re-reads the file, applies itself and
// replaces the file atomically (a temporary file renamed over it) under an exclusive flock of
// "HKEY_CURRENT_USER.reg.lock", so processes sharing the file never lose each other's values and
// a crash leaves the old or the new file.
#include <functional>
#include <string>

#include "win32/base.h"

namespace platform {
namespace registry {

// The file store's current-user file, and the suffix of its lock's name.
constexpr const char* kHiveFile = "HKEY_CURRENT_USER.reg";
constexpr const char* kHiveLockSuffix = ".lock";

// From now on the registry is an empty store in memory: for tests.
void use_memory_store();
// From now on the registry lives in "<directory>/HKEY_CURRENT_USER.reg"; the directory is made
// on the first write. Until then it reads the file of the same name in `legacy` when there is one.
void use_file_store(const std::string& directory, const std::string& legacy = std::string());
// The default file store's directory, from the environment.
std::string default_directory();
// Where an earlier version kept the default store; empty with PLATFORM_HOME set.
std::string legacy_directory();
// The current-user file of the file store; empty for the memory store.
std::string hive_path();
// The folder the file store could not write in at its last failed write since the last call (the
// folder the file's link leads into when it is a link, made or not), in the file layer's narrow
// form, and forgets it; empty when no write failed. The player is to be told: a failed write
// loses the settings it carried.
std::string take_unwritten_folder();

// Changes made from begin_batch to the matching end_batch (they nest) reach the file once, as the
// outermost batch ends: a run of writes at the session's end replaces it once. From the batch's
// first change to its end, the file stays locked for other processes and this one reads what the
// batch changed. end_batch returns that one write's result; a change in a batch reports only its
// own, and a batch that fails to write loses its changes. Outside a batch each change is on the
// disk on return.
void begin_batch();
LONG end_batch();

class Batch {
 public:
  Batch() { begin_batch(); }
  ~Batch() { end_batch(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// Runs after the new file is complete and before it replaces the old one; tests end the
// process or throw there to prove the replacement atomic. An empty function removes the hook.
void set_before_replace_hook(std::function<void()> hook);

}  // namespace registry
}  // namespace platform
