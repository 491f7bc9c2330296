/*
 * Holds the limits that decide which records are written: a master set, a default set, and one set
 * per name. A record passes if its verbosity is within the master limit for its kind and within
 * that of its own set, or of the default set when it has none. Named sets start as copies of the
 * default and count as inherited until a limit of theirs changes, which tells
 * propagate_default_levels which ones may be overwritten.
 */
#include <algorithm>
#include <cstdint>
#include <map>

#include "q/log.h"

namespace quern {

LogLevels master_log_levels;
LogLevels default_log_levels;

// A copy is marked inherited whatever the source was, because copying is how a named set takes
// over the defaults. The assignment below does the same.
LogLevels::LogLevels(const LogLevels& other)
    : suppress(other.suppress.load()), inherited(true), limit{other.limit[0], other.limit[1], other.limit[2]} {}

LogLevels& LogLevels::operator=(const LogLevels& other) {
  suppress.store(other.suppress.load());
  inherited = true;
  for (int k = 0; k < 3; ++k) limit[k] = other.limit[k];
  return *this;
}

void LogLevels::raise(int kinds, int value) {
  for (int k = 0; k < 3; ++k) {
    if ((kinds & (1 << k)) && value > limit[k]) {
      limit[k] = value;
      // Cleared only when a limit really moves; a rule that changes nothing leaves the set
      // following the defaults.
      inherited = false;
    }
  }
}

// The value is the first verbosity to be shut out: lowering with 3 gives a limit of 2, and a limit
// already below that stays.
void LogLevels::lower(int kinds, int value) {
  // value - 1 in 64 bits: lowering with INT_MIN must not wrap to INT_MAX.
  const int64_t bound = std::max<int64_t>(static_cast<int64_t>(value) - 1, INT_MIN);
  for (int k = 0; k < 3; ++k) {
    if ((kinds & (1 << k)) && bound < limit[k]) {
      limit[k] = static_cast<int>(bound);
      inherited = false;
    }
  }
}

bool LogLevels::passes(int kind, int verbosity) const {
  // Keeps the index within the three limits; an unknown kind is refused.
  if (kind < 0 || kind > 2) return false;
  return suppress.load() <= 0 && verbosity <= limit[kind];
}

// Has to be re-entrant: log_allows holds it while find_log_levels takes it again.
CriticalSection& log_lock() {
  // Never destroyed: records may be made during static destruction.
  static CriticalSection* lock = new CriticalSection;
  return *lock;
}

namespace {

// Node-based, so channels can keep pointers to their rules.
std::map<std::string, LogLevels>& log_level_sets() {
  static auto* r = new std::map<std::string, LogLevels>;
  return *r;
}

}  // namespace

// Does not create anything: null tells the caller to use the default limits.
LogLevels* find_log_levels(const std::string& name) {
  if (name == "!") return &master_log_levels;
  if (name == "*") return &default_log_levels;
  ScopedLock guard(log_lock());
  auto it = log_level_sets().find(name);
  return it == log_level_sets().end() ? nullptr : &it->second;
}

LogLevels* log_levels_for(const std::string& name) {
  if (name == "!") return &master_log_levels;
  if (name == "*") return &default_log_levels;
  ScopedLock guard(log_lock());
  auto& r = log_level_sets();
  auto it = r.find(name);
  // Copies the defaults of this moment; later changes reach the set only through
  // propagate_default_levels.
  if (it == r.end()) it = r.emplace(name, default_log_levels).first;
  return &it->second;
}

void propagate_default_levels(bool force) {
  ScopedLock guard(log_lock());
  for (auto& kv : log_level_sets()) {
    // The assignment marks the set inherited again, so after a forced pass it follows later
    // unforced ones too.
    if (force || kv.second.inherited) kv.second = default_log_levels;
  }
}

void for_each_log_levels(const std::function<void(const std::string&, LogLevels&)>& visit) {
  ScopedLock guard(log_lock());
  for (auto& kv : log_level_sets()) visit(kv.first, kv.second);
}

// Named sets are left alone, yet the lowered master limit still holds for them, as it is checked
// before their own.
void set_log_limits(int kinds, int value) {
  ScopedLock guard(log_lock());
  master_log_levels.lower(kinds, value);
  default_log_levels.lower(kinds, value);
}

bool log_allows(const char* tag, int kind, int verbosity) {
  ScopedLock guard(log_lock());
  if (!master_log_levels.passes(kind, verbosity)) return false;
  LogLevels* own = find_log_levels(tag ? tag : "");
  return (own ? own : &default_log_levels)->passes(kind, verbosity);
}

}  // namespace quern
