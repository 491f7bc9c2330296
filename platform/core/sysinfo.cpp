/*
 * Answers the Win32 questions about system version, memory, processors and screen metrics, and
 * builds a one-line description of the host. Version and metrics are stored values: the setters
 * change them under one lock, and GetVersionExA and GetSystemMetrics read them back. Memory
 * figures are read from /proc at each call and fitted to the limits of a 32-bit address space. The
 * host description takes its own path, from uname and os-release, and doesn't touch the stored
 * version.
 */
#include "platform/sysinfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "win32/errors.h"
#include "win32/sysinfo.h"

// GetVersionExA tells its two layouts apart by size alone, 148 against 156, so the build stops if
// a member's type or padding shifts.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA keeps its Windows size");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA keeps its Windows size");
static_assert(sizeof(MEMORYSTATUSEX) == 64, "MEMORYSTATUSEX keeps its Windows size");

namespace platform {

namespace {

struct Facts {
  std::mutex lock;
  OsVersion version;
  std::map<int, int> metrics;
};

// Kept apart from the live metrics so that reset_system_metrics can copy it back over them.
const std::map<int, int>& default_metrics_() {
  static const std::map<int, int> kDefaults = {
      {SM_CXSCREEN, 1024},       {SM_CYSCREEN, 768},        {SM_CXVIRTUALSCREEN, 1024},
      {SM_CYVIRTUALSCREEN, 768}, {SM_CMONITORS, 1},         {SM_MOUSEPRESENT, 1},
      {SM_CMOUSEBUTTONS, 3},     {SM_CXCURSOR, 32},         {SM_CYCURSOR, 32},
      {SM_CXICON, 32},           {SM_CYICON, 32},           {SM_CXDOUBLECLK, 4},
      {SM_CYDOUBLECLK, 4},       {SM_SWAPBUTTON, 0},        {SM_TABLETPC, 0},
      {SM_REMOTESESSION, 0},
  };
  return kDefaults;
}

// The local static is built once even when several threads arrive together, and the object is
// never deleted, so calls made while statics are destroyed still find it.
Facts& facts() {
  static Facts* f = [] {
    Facts* n = new Facts;
    n->metrics = default_metrics_();
    return n;
  }();
  return *f;
}

// The /proc/meminfo fields in bytes; false when the file cannot be read.
bool read_meminfo_(std::map<std::string, uint64_t>* fields) {
  std::ifstream in("/proc/meminfo");
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    uint64_t value = 0;
    std::string unit;
    // Lines without a leading number are skipped. "MemTotal: 16000 kB" is stored as 16,384,000; a
    // value with no unit is stored unscaled.
    if (!(rest >> value)) continue;
    rest >> unit;
    (*fields)[line.substr(0, colon)] = unit == "kB" ? value * 1024 : value;
  }
  // Without MemTotal the read counts as failed, because the memory load and the cap on available
  // memory are derived from it.
  return fields->count("MemTotal") > 0;
}

uint64_t resident_bytes_() {
  std::ifstream in("/proc/self/statm");
  // Both start at 0, so an unreadable file gives a resident size of 0.
  uint64_t size = 0, resident = 0;
  in >> size >> resident;
  // statm counts pages: 2,500 pages of 4,096 bytes give 10,240,000 bytes.
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

DWORD processors_() {
  // sysconf gives -1 on failure, which becomes 1. The cap of 32 matches the 32-bit processor mask
  // that GetSystemInfo derives from this count.
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) n = 1;
  return static_cast<DWORD>(n > 32 ? 32 : n);
}

// One value of os-release: the text after "KEY=", unquoted, its backslash escapes undone.
std::string os_release_value_(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Comparing the key with its "=" at the start of the line keeps NAME from matching
    // PRETTY_NAME= or a longer key. The first match wins, even with an empty value.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(key.size() + 1);
    // Quotes are removed only as a matching pair; the size check keeps a lone quote from counting
    // as both ends.
    if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0])
      raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
      // The character after a backslash is taken literally; a backslash at the very end stays in
      // the value.
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    return value;
  }
  return std::string();
}

}  // namespace

// Empty parts bring no separator. "Linux", "6.1", "x86_64" and a PRETTY_NAME of "Example 1" give
// "Linux 6.1 x86_64, Example 1".
std::string describe_system(const std::string& kernel, const std::string& release, const std::string& machine,
                            const std::string& os_release) {
  std::string out = kernel;
  for (const std::string* part : {&release, &machine})
    if (!part->empty()) out += (out.empty() ? "" : " ") + *part;
  std::string distribution = os_release_value_(os_release, "PRETTY_NAME");
  // VERSION is added only when NAME is there too, so a bare version number never appears as the
  // distribution.
  if (distribution.empty()) {
    distribution = os_release_value_(os_release, "NAME");
    const std::string version = os_release_value_(os_release, "VERSION");
    if (!distribution.empty() && !version.empty()) distribution += " " + version;
  }
  if (!distribution.empty()) out += (out.empty() ? "" : ", ") + distribution;
  return out.empty() ? "unknown" : out;
}

std::string system_description() {
  struct utsname names{};
  const bool named = ::uname(&names) == 0;
  std::string os_release;
  // The second path is tried only when the first file can't be opened.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    os_release = text.str();
    break;
  }
  return describe_system(named ? names.sysname : "", named ? names.release : "", named ? names.machine : "",
                         os_release);
}

void set_os_version(const OsVersion& version) {
  Facts& f = facts();
  std::lock_guard<std::mutex> g(f.lock);
  f.version = version;
}

// Returns a copy made under the lock, so a caller sees all fields of one version even if
// set_os_version runs meanwhile.
OsVersion os_version() {
  Facts& f = facts();
  std::lock_guard<std::mutex> g(f.lock);
  return f.version;
}

void set_system_metric(int index, int value) {
  Facts& f = facts();
  std::lock_guard<std::mutex> g(f.lock);
  f.metrics[index] = value;
}

void reset_system_metrics() {
  Facts& f = facts();
  std::lock_guard<std::mutex> g(f.lock);
  f.metrics = default_metrics_();
}

}  // namespace platform

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller sets this field to say how much room it has; fields past the short layout are
  // written only when it names the longer one.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const platform::OsVersion v = platform::os_version();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform_id;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // The memset and the limit of one less than the array leave a terminating zero even when the
  // text is cut.
  std::strncpy(info->szCSDVersion, v.service_pack.c_str(), sizeof info->szCSDVersion - 1);
  if (size == sizeof(OSVERSIONINFOEXA)) {
    OSVERSIONINFOEXA* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = v.service_pack_major;
    ex->wServicePackMinor = v.service_pack_minor;
    ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS: a plain desktop system
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::map<std::string, uint64_t> m;
  if (!platform::read_meminfo_(&m)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const uint64_t total = m["MemTotal"];
  uint64_t avail = m.count("MemAvailable") ? m["MemAvailable"] : m["MemFree"] + m["Buffers"] + m["Cached"];
  // Both values are unsigned, so without this cap total - avail could wrap round in the load
  // below.
  if (avail > total) avail = total;
  // The user half of a 32-bit address space, less the 64 KiB guard at its top.
  const uint64_t total_virtual = 0x7FFE0000ull;
  const uint64_t resident = platform::resident_bytes_();
  // Whole percent, rounded down: 8,000 in total with 3,000 available gives 5,000 * 100 / 8,000 =
  // 62.
  status->dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100 / total) : 0;
  status->ullTotalPhys = total;
  status->ullAvailPhys = avail;
  // Indexing the map gives 0 for an absent swap field, so the page file total then equals physical
  // memory.
  status->ullTotalPageFile = total + m["SwapTotal"];
  status->ullAvailPageFile = avail + m["SwapFree"];
  status->ullTotalVirtual = total_virtual;
  // A resident size at or above the 32-bit total gives 0 instead of wrapping round.
  status->ullAvailVirtual = resident < total_virtual ? total_virtual - resident : 0;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  const DWORD n = platform::processors_();
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x10000});
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFEFFFF});
  // One bit per processor: 4 give (1 << 4) - 1 = 0xF. A count of 32 is handled apart because
  // shifting a 32-bit value by 32 is undefined.
  info->dwActiveProcessorMask = n >= 32 ? DWORD_PTR{0xFFFFFFFFu} : (DWORD_PTR{1} << n) - 1;
  info->dwNumberOfProcessors = n;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = 6;
  info->wProcessorRevision = 0;
}

int GetSystemMetrics(int index) {
  platform::Facts& f = platform::facts();
  std::lock_guard<std::mutex> g(f.lock);
  auto it = f.metrics.find(index);
  // An index that was never set reads as 0, just like a metric stored as 0.
  return it == f.metrics.end() ? 0 : it->second;
}

BOOL GetProcessMemoryInfo(HANDLE, PROCESS_MEMORY_COUNTERS* counters, DWORD size) {
  if (!counters || size < sizeof(PROCESS_MEMORY_COUNTERS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::ifstream in("/proc/self/status");
  std::map<std::string, uint64_t> kb;
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream value(line.substr(colon + 1));
    uint64_t n = 0;
    if (value >> n) kb[line.substr(0, colon)] = n;
  }
  *counters = PROCESS_MEMORY_COUNTERS{};
  counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
  // The file gives these fields in kB, hence the factor 1024; a field it lacks reads as 0.
  counters->WorkingSetSize = kb["VmRSS"] * 1024;
  counters->PeakWorkingSetSize = kb["VmHWM"] * 1024;
  counters->PagefileUsage = kb["VmSize"] * 1024;
  counters->PeakPagefileUsage = kb["VmPeak"] * 1024;
  return TRUE;
}
