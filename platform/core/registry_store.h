#pragma once
// The store behind the registry calls: in memory or in the file of platform/registry.h. One
// process-wide lock serialises the calls; the file store adds a flock for other processes.
#include <functional>

#include "core/registry_hive.h"
#include "win32/base.h"

namespace platform {
namespace registry {

// Runs look on the current hive and answers its result, or a read failure (ERROR_CANTREAD).
LONG read_hive(const std::function<LONG(const Hive&)>& look);
// Runs change on a copy of the current hive. When it answers ERROR_SUCCESS with *changed set,
// the copy is saved and becomes current; a failed save answers its error and keeps the old hive.
LONG change_hive(const std::function<LONG(Hive&, bool* changed)>& change);

}  // namespace registry
}  // namespace platform
