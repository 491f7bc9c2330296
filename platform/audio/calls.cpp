/*
 * Keeps one process-wide tally of calls by name, with a mutex around counting, reading and
 * clearing so that threads can share it.
 */
#include "platform/audio/calls.h"

#include <map>
#include <mutex>

namespace platform {
namespace audio {

namespace {
struct Counters {
  std::mutex lock;
  std::map<std::string, uint64_t, std::less<>> counts;
};
Counters& counters() {
  // Created on first use and not deleted, so a call counted during static destruction still finds
  // it.
  static Counters* c = new Counters;
  return *c;
}
}  // namespace

void count_call(const char* name) {
  Counters& c = counters();
  std::lock_guard<std::mutex> g(c.lock);
  ++c.counts[name];
}

uint64_t call_count(const std::string& name) {
  Counters& c = counters();
  std::lock_guard<std::mutex> g(c.lock);
  auto it = c.counts.find(name);
  return it == c.counts.end() ? 0 : it->second;
}

void reset_call_counts() {
  Counters& c = counters();
  std::lock_guard<std::mutex> g(c.lock);
  c.counts.clear();
}

}  // namespace audio
}  // namespace platform
