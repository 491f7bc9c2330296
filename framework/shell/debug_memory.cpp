/*
 * Keeps a process-wide map of outstanding allocations and writes what is left in it as a leak
 * report at exit. A static object creates the map and the lock while the program's globals are
 * constructed, then registers the exit handler. From then on the tracking calls take the lock
 * around each use of the map, and they return at once while the enabled flag is false.
 */
#include "framework/shell/debug_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "framework/shell/common_data_folder.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "win32/debug.h"
#include "win32/files.h"
#include "win32/sync.h"

// Nothing calls the tracker, so the framework's link options ask for this symbol to keep it.
extern "C" {
int loom_debug_memory_tracker = 1;
}

namespace Loom {

namespace {

struct AllocationRecord {
  int size = 0;
  char file[MAX_PATH + 1] = {};
  int line = 0;
};

bool g_enabled = false;
CRITICAL_SECTION g_lock;
std::map<uint32_t, AllocationRecord>* g_store = nullptr;

constexpr size_t kLineSize = 8192;

// The report comes first because it needs both the lock and the map. Clearing the flag then turns
// later calls into no-ops before the two are destroyed.
void ExitHandler() {
  if (g_enabled) DumpLeakReport();
  g_enabled = false;
  DeleteCriticalSection(&g_lock);
  delete g_store;
  g_store = nullptr;
}

struct TrackerSetUp {
  TrackerSetUp() {
    g_store = new std::map<uint32_t, AllocationRecord>;
    InitializeCriticalSection(&g_lock);
    // Set only after the map and the lock exist, since the functions below take the flag as proof
    // that both can be used.
    g_enabled = true;
    std::atexit(&ExitHandler);
  }
} g_setUp;

}  // namespace

bool IsLeakTrackerEnabled() { return g_enabled; }

void TrackAllocation(uint32_t key, int size, const char* file, int line) {
  if (!g_enabled) return;
  EnterCriticalSection(&g_lock);
  // Tracking an address that is already present overwrites its record, so a reused address is
  // counted once.
  AllocationRecord& r = (*g_store)[key];
  r.size = size;
  std::strncpy(r.file, file ? file : "", MAX_PATH);
  // strncpy writes no terminator when the name fills all MAX_PATH characters, so the extra last
  // element is set here.
  r.file[MAX_PATH] = 0;
  r.line = line;
  LeaveCriticalSection(&g_lock);
}

void UntrackAllocation(uint32_t key) {
  if (!g_enabled) return;
  EnterCriticalSection(&g_lock);
  g_store->erase(key);
  LeaveCriticalSection(&g_lock);
}

void ClearAllocations() {
  if (!g_enabled) return;
  EnterCriticalSection(&g_lock);
  g_store->clear();
  LeaveCriticalSection(&g_lock);
}

void DumpLeakReport() {
  // A guest run's report would replace the running game's.
  if (!g_enabled || quern::guest_run()) return;
  EnterCriticalSection(&g_lock);
  // With the run's other reports, never beside the executable once the run has its folder.
  const std::string path = RunFilePath("mem_leaks.txt");
  quern::create_file_directories(path);
  FILE* file = platform::fs::fopen(path.c_str(), "wt");
  if (!file) {
    LeaveCriticalSection(&g_lock);
    return;
  }
  char line[kLineSize];
  std::snprintf(line, sizeof line, "Memory Leak Report for %s\n", platform::crt::local_asctime().c_str());
  std::fputs(line, file);
  OutputDebugStringA("\n");
  OutputDebugStringA(line);
  int total = 0;
  for (const auto& entry : *g_store) {
    const AllocationRecord& r = entry.second;
    std::snprintf(line, sizeof line, "%s(%d) : Leak %d byte%s\n", r.file, r.line, r.size, r.size > 1 ? "s" : "");
    OutputDebugStringA(line);
    std::fputs(line, file);
    total += r.size;
  }
  static const char kSeparator[] = "-----------------------------------------------------------\n";
  std::fputs(kSeparator, file);
  OutputDebugStringA(kSeparator);
  // The integer division rounds down: 2047 bytes print as 1KB.
  std::snprintf(line, sizeof line, "Total Unfreed: %d bytes (%dKB)\n\n", total, total / 1024);
  OutputDebugStringA(line);
  std::fputs(line, file);
  std::fclose(file);
  LeaveCriticalSection(&g_lock);
}

}  // namespace Loom
