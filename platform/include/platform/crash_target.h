#pragma once
// The process a crash report describes: this one, or, in the crash helper (a second run of the
// same program), the process that faulted. The helper reads that process's memory through the
// kernel and names its code addresses through its own copy of each module, so the report's
// walks and names work there as they would in the faulting process.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "win32/base.h"

namespace platform {
namespace debug {

// From now on reports describe process pid, whose faulting thread GetCurrentThreadId named
// thread_id; false (nothing changes) when its memory map cannot be read.
bool set_crash_target(pid_t pid, DWORD thread_id);
void clear_crash_target();

// The target's process id, 0 for this process.
pid_t crash_target_process();
// The ids a report names: the target's, or this process's and the calling thread's.
DWORD crash_process_id();
DWORD crash_thread_id();

// A code address of the target as the same byte of the same module in this process (0 when no
// module here maps it); the address itself without a target.
uintptr_t code_address_here(uintptr_t address);
// The reverse: an address in this process as the target has it (0 when the target lacks it).
uintptr_t code_address_there(uintptr_t address);

// The target's memory map as /proc/PID/maps gives it ("" when it cannot be read).
std::string crash_target_maps();

}  // namespace debug
}  // namespace platform
