#pragma once
// The resource manager that caches every load under its request key and learns, per named
// group (one per screen), which resources a screen needs; what it learned survives in a state
// file.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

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

class GroupResourceManager : public ResourceManager {
 public:
  GroupResourceManager();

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
  std::string state_path;
  int32_t stored_count = 0;
  int32_t state_version = 0;

 private:
  std::string job_key_;  // the key being loaded on this (the only loading) thread
};

}  // namespace resources
}  // namespace quern
