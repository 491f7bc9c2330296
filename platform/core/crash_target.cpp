#include "platform/crash_target.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "win32/handles.h"
#include "win32/threads.h"

namespace platform {
namespace debug {
namespace {

// One mapping of a file (or of the kernel's "[vdso]", matched by name).
struct Mapping {
  uintptr_t start = 0;
  uintptr_t end = 0;
  uintptr_t offset = 0;
  std::string perms;
  std::string file;  // device and inode, or the bracketed name
};

struct Target {
  std::mutex lock;
  std::vector<Mapping> there;
  std::vector<Mapping> here;
};

Target& target() {
  static Target* t = new Target;
  return *t;
}

std::atomic<pid_t> g_pid{0};
std::atomic<DWORD> g_thread{0};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Mapping> parse_maps(const std::string& text) {
  std::vector<Mapping> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long long start = 0, end = 0, offset = 0, inode = 0;
    char perms[8] = {}, device[32] = {};
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %31s %llu %n", &start, &end, perms, &offset, device, &inode,
                    &path_at) < 6)
      continue;
    Mapping m{static_cast<uintptr_t>(start), static_cast<uintptr_t>(end), static_cast<uintptr_t>(offset), perms, {}};
    const std::string path = path_at > 0 ? line.substr(static_cast<size_t>(path_at)) : std::string();
    if (inode != 0)
      m.file = std::string(device) + " " + std::to_string(inode);
    else if (path == "[vdso]")
      m.file = path;
    else
      continue;
    out.push_back(m);
  }
  return out;
}

// The same byte of the same file in the other list. A page where one segment ends and the next
// begins is mapped twice (read-only, then executable): the mapping of the same permissions and
// file offset is the one, before any other that holds the byte.
uintptr_t translate(uintptr_t address, const std::vector<Mapping>& from, const std::vector<Mapping>& to) {
  for (const Mapping& f : from) {
    if (address < f.start || address >= f.end) continue;
    for (const Mapping& t : to)
      if (t.file == f.file && t.offset == f.offset && t.perms == f.perms && address - f.start < t.end - t.start)
        return t.start + (address - f.start);
    const uintptr_t at = address - f.start + f.offset;
    for (const Mapping& t : to)
      if (t.file == f.file && at >= t.offset && at - t.offset < t.end - t.start) return t.start + (at - t.offset);
    return 0;
  }
  return 0;
}

}  // namespace

bool set_crash_target(pid_t pid, DWORD thread_id) {
  const std::string there = read_text("/proc/" + std::to_string(pid) + "/maps");
  if (there.empty()) return false;
  Target& t = target();
  {
    std::lock_guard<std::mutex> g(t.lock);
    t.there = parse_maps(there);
    t.here = parse_maps(read_text("/proc/self/maps"));
  }
  g_thread = thread_id;
  g_pid = pid;
  return true;
}

void clear_crash_target() {
  g_pid = 0;
  g_thread = 0;
}

pid_t crash_target_process() { return g_pid; }

DWORD crash_process_id() {
  const pid_t pid = g_pid;
  return pid ? static_cast<DWORD>(pid) : GetCurrentProcessId();
}

DWORD crash_thread_id() { return g_pid ? g_thread.load() : GetCurrentThreadId(); }

uintptr_t code_address_here(uintptr_t address) {
  if (!g_pid) return address;
  Target& t = target();
  std::lock_guard<std::mutex> g(t.lock);
  return translate(address, t.there, t.here);
}

uintptr_t code_address_there(uintptr_t address) {
  if (!g_pid) return address;
  Target& t = target();
  std::lock_guard<std::mutex> g(t.lock);
  return translate(address, t.here, t.there);
}

std::string crash_target_maps() {
  const pid_t pid = g_pid;
  return read_text(pid ? "/proc/" + std::to_string(pid) + "/maps" : std::string("/proc/self/maps"));
}

}  // namespace debug
}  // namespace platform
