#pragma once
// The debug memory tracker: a process-wide store of outstanding allocations, set up before the
// program's main code runs, and the leak report "mem_leaks.txt" written when the process ends.
#include <cstdint>

namespace Loom {

// Writes "mem_leaks.txt" in the run's folder for its own files (the current folder before one
// is set, Loom::SendRunFilesTo) and the same lines to the debugger; nothing before the tracker is
// set up or after it has reported at exit.
void DumpLeakReport();

// The store: one record per outstanding allocation, keyed by its 32-bit address.
void TrackAllocation(uint32_t key, int size, const char* file, int line);
void UntrackAllocation(uint32_t key);
void ClearAllocations();
bool IsLeakTrackerEnabled();

}  // namespace Loom
