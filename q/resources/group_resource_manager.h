#pragma once
// The resource manager that caches every load under its request key and learns, per named
// group (one per screen), which resources a screen needs; what it learned survives in a state
// file.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "q/resources/resource.h"
#include "q/stopwatch.h"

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
  void restart_clock();
  // 3600000 for a key never requested.
  uint64_t delay(const std::string& key);

  std::string name;
  std::set<GroupResourceDesc> resources;
  std::map<std::string, uint64_t> delays;  // key -> ms after the screen was shown
  Stopwatch stopwatch;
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
  // Reads the state file (the fallback when it gave no group) and opens this run's groups.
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
  // Logs what is still held and the bytes per resource type, then drops everything.
  void shutdown();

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
  std::vector<GroupResourceDesc> priority_jobs;
  std::map<std::string, uint32_t> in_progress;  // key -> loading thread
  bool levels_changed = false;
  int32_t loader_count = 4;
  std::map<uint32_t, ThreadState> thread_states;
  uint32_t main_thread_id = 0;
  std::string state_path;
  int32_t stored_count = 0;
  int32_t state_version = 0;

 private:
  uint64_t weight_locked_(const std::string& key) const;

  std::string job_key_();
  void set_job_key_(const std::string& key);
};

}  // namespace resources
}  // namespace quern
