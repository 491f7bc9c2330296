#pragma once
// The grouped manager's shared tables and their locks. A thread holds one at a time, except:
// priority, then cache, levels, threads or timing; progress, then threads.
#include <shared_mutex>

namespace quern {
namespace resources {

extern std::shared_mutex levels_lock;      // group_levels
extern std::shared_mutex threads_lock;     // thread states
extern std::shared_mutex background_lock;  // background jobs
extern std::shared_mutex priority_lock;    // priority jobs, flush weights, weight lookups
extern std::shared_mutex cache_lock;       // loaded
extern std::shared_mutex progress_lock;    // in_progress
extern std::shared_mutex nested_lock;      // nested_load_keys
extern std::shared_mutex timing_lock;      // load_times

using Exclusive = std::unique_lock<std::shared_mutex>;
using Shared = std::shared_lock<std::shared_mutex>;

}  // namespace resources
}  // namespace quern
