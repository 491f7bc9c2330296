#pragma once
// The resource manager that caches every load under its request key and learns, per named
// group (one per screen), which resources a screen needs; what it learned survives in a state
// file.
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "q/resources/resource.h"
#include "q/stopwatch.h"

namespace boost {
class thread;
}

namespace quern {
namespace resources {

// One request; ordered and compared by key.
struct GroupResourceDesc {
  GroupResourceDesc(const std::string& type, const std::string& name, const std::string& options)
      : type(type), name(name), options(options), key(type + "_f?_" + name + "_o?_" + options) {}
  bool operator<(const GroupResourceDesc& other) const { return key < other.key; }

  std::string type;
  std::string name;
  std::string options;
  std::string key;
};

class Group {
 public:
  explicit Group(const std::string& name);

  void add_resource(const std::string& type, const std::string& name, const std::string& options);
  void clear_resources();
  size_t resource_count();
  // A copy taken under the lock, for work done after it is released.
  std::set<GroupResourceDesc> copy_resources();
  void restart_clock();
  // 3600000 for a key never requested.
  uint64_t delay(const std::string& key);

  std::string name;
  std::set<GroupResourceDesc> resources;
  std::map<std::string, uint64_t> delays;  // key -> ms after the screen was shown
  Stopwatch stopwatch{Stopwatch::Clock::kMachine};
  std::mutex lock;  // guards resources and delays
};

// One per thread that ever loaded through the manager.
struct ThreadState {
  std::atomic<bool> busy{false};
  std::atomic<bool> priority{false};
  std::string job_key;  // the key being loaded, empty outside jobs
};

// What the loading screen shows after a flush.
struct LoadInfo {
  bool has_jobs = false;
  uint64_t estimate_ms = 0;
  int32_t job_count = 0;
};

class GroupResourceManager : public ResourceManager {
 public:
  GroupResourceManager();
  ~GroupResourceManager() override;

  void set_loader_count(int count) { loader_count = count; }
  // Reads the state file (the fallback when it gave no group), starts the ruler and the loader
  // threads and opens this run's groups.
  void start(const std::string& state_path, const std::string& fallback_path, int32_t state_version);

  // Logs the wait and remembers the group for the next flush.
  void wait(const std::string& name);
  // Queues the waited groups' missing resources, each once, weighted by earlier load times.
  void flush_requests(LoadInfo* out = nullptr);
  float progress() const;
  bool is_loading_done() const;
  // Levels 0 to 3; the same level again only logs.
  void set_group_level(const std::string& name, int32_t level);
  bool is_loaded(const std::string& key) const;
  std::shared_ptr<Resource> get_loaded(const std::string& key) const;
  bool is_in_progress(const std::string& key) const;
  bool has_nested_loads(const std::string& key) const;
  // A key's earlier load time; 1 when it has none or 0. Never adds an entry.
  uint64_t weight(const std::string& key) const;
  // All cached bytes, and those still held outside the cache.
  std::pair<uint64_t, uint64_t> memory_usage() const;
  // Drops empty resources (a later request retries them), then lets every cached one reload.
  void check_and_reload();
  // Logs every group's requests with their delays, load times and sizes.
  void dump_groups();
  // Stops and joins the worker threads (a load under way finishes first), logs what is still
  // held and the bytes per resource type, then drops everything.
  void shutdown();

  // A loader thread: priority jobs first, then background jobs, until interrupted.
  void grm_loader_func();
  // The ruler thread: turns group levels into background jobs and keeps the cache under the
  // memory limits, until interrupted.
  void grm_ruler_func();
  // Marks the loader thread working on the key as a priority loader, so loading is not done
  // before it finishes.
  void promote(const std::string& key);
  // One rebuild of the background queue from the group levels: the highest level first, the
  // newest group of a level first, level 0 never, each key once.
  void rebuild_background_jobs();
  // One memory check: frees resources only the cache holds, lowest level first, while the
  // total is above the limits.
  void free_memory();

  // Returns the named group, registering an empty one on first use.
  std::shared_ptr<Group> group(const std::string& name);
  void push_group(const std::string& name);
  void pop_group();

  std::shared_ptr<Resource> do_load(const std::string& type, const std::string& name,
                                    const std::string& options) override;
  // From the cache, or loaded and cached.
  std::shared_ptr<Resource> do_job(const GroupResourceDesc& desc);

  // Reads the state file; a newer block version throws io::IOVersionException, a damaged or
  // truncated file keeps what was read before the damage.
  void load_state(const std::string& path);
  // Writes the state file at state_path, merging this run's load times into the earlier ones.
  void save_state();

  std::map<std::string, uint64_t> previous_load_times;
  std::map<std::string, uint64_t> load_times;
  std::deque<std::shared_ptr<Group>> group_stack;
  std::shared_ptr<Group> current_group;
  std::shared_ptr<Group> all_resources_group;  // "#not_load#": every request
  std::map<std::string, std::shared_ptr<Resource>> loaded;
  std::map<std::string, std::shared_ptr<Group>> groups;
  std::set<std::string> nested_load_keys;
  std::vector<std::shared_ptr<Group>> requests;
  uint64_t total_weight = 0;
  uint64_t done_weight = 0;
  std::multimap<int32_t, std::shared_ptr<Group>> group_levels;
  std::map<uint32_t, ThreadState> thread_states;
  std::vector<std::unique_ptr<boost::thread>> threads;  // the ruler first, then the loaders
  std::list<GroupResourceDesc> background_jobs;
  std::list<GroupResourceDesc> priority_jobs;
  std::map<std::string, uint32_t> in_progress;  // key -> loading thread
  std::atomic<bool> levels_changed{false};
  // Bytes above which resources of groups of each level may be freed.
  uint64_t memory_limits[4] = {209715200, 471859200, 524288000, 629145600};
  int32_t loader_count = 4;
  std::atomic<uint32_t> main_thread_id{0};
  std::string state_path;
  std::atomic<int32_t> stored_count{0};
  int32_t state_version = 0;

 private:
  uint64_t weight_locked_(const std::string& key) const;

  std::string job_key_();
  void set_job_key_(const std::string& key);
};

}  // namespace resources
}  // namespace quern
