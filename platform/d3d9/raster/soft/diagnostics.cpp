/*
 * Remembers which features were already reported, so a repeat prints nothing until the set is
 * cleared. One mutex guards that set and the sink. The strict flag is a separate atomic that
 * reporting never consults.
 */
#include "platform/d3d9/raster/soft/diagnostics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

struct Reported {
  std::mutex mutex;
  std::set<std::string> seen;
  std::function<void(const std::string&)> sink;
};

Reported& reported() {
  // Never deleted, so a report made during static destruction still finds a live mutex and set.
  static Reported* r = new Reported();
  return *r;
}

bool strict_from_environment() {
  const char* v = std::getenv("PLATFORM_D3D_STRICT");
  // Unset, empty or exactly "0" means off; other text, even "false", turns strict mode on.
  return v && *v && std::strcmp(v, "0") != 0;
}

std::atomic<int>& strict_flag() {
  static std::atomic<int> flag{strict_from_environment() ? 1 : 0};
  return flag;
}

}  // namespace

bool report_unsupported(const std::string& what) {
  Reported& r = reported();
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.seen.insert(what).second) return true;
    // Copied under the lock but called after its release, so a sink may itself call
    // report_unsupported without deadlocking.
    sink = r.sink;
  }
  std::string line = "d3d9 raster: " + what + " is not implemented";
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return true;
}

void set_diagnostics_sink(std::function<void(const std::string&)> sink) {
  Reported& r = reported();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.sink = std::move(sink);
}

void reset_reported() {
  Reported& r = reported();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.seen.clear();
}

bool strict_mode() { return strict_flag().load() != 0; }
void set_strict_mode(bool strict) { strict_flag().store(strict ? 1 : 0); }

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
