#include "q/resources/group_resource_manager.h"

#include <iterator>
#include <typeinfo>

#include "q/file.h"
#include "q/log.h"
#include "q/scope_profiler.h"
#include "q/type_name.h"
#include "win32/threads.h"
#include "src/resources/group_locks.h"

namespace quern {
namespace resources {

std::shared_mutex levels_lock;
std::shared_mutex threads_lock;
std::shared_mutex background_lock;
std::shared_mutex priority_lock;
std::shared_mutex cache_lock;
std::shared_mutex progress_lock;
std::shared_mutex nested_lock;
std::shared_mutex timing_lock;

Group::Group(const std::string& name) : name(name) {
  stopwatch.restart(0);
  stopwatch.pause();
}

void Group::add_resource(const std::string& type, const std::string& name, const std::string& options) {
  GroupResourceDesc desc(type, name, options);
  std::lock_guard<std::mutex> guard(lock);
  resources.insert(desc);
  delays[desc.key] = stopwatch.elapsed_ms();
}

void Group::clear_resources() {
  std::lock_guard<std::mutex> guard(lock);
  resources.clear();
}

void Group::restart_clock() { stopwatch.restart(0); }

uint64_t Group::delay(const std::string& key) {
  std::lock_guard<std::mutex> guard(lock);
  auto found = delays.find(key);
  return found == delays.end() ? 3600000 : found->second;
}

GroupResourceManager::GroupResourceManager() { all_resources_group = group("#not_load#"); }

GroupResourceManager::~GroupResourceManager() { shutdown(); }

std::string GroupResourceManager::job_key_() {
  Exclusive threads(threads_lock);
  return thread_states[GetCurrentThreadId()].job_key;
}

void GroupResourceManager::set_job_key_(const std::string& key) {
  Exclusive threads(threads_lock);
  thread_states[GetCurrentThreadId()].job_key = key;
}

void GroupResourceManager::start(const std::string& path, const std::string& fallback_path,
                                 int32_t version) {
  main_thread_id = GetCurrentThreadId();
  state_version = version;
  state_path = path;
  if (file_exists(path)) load_state(path);
  if (groups.size() <= 1 && groups.count("#not_load#") == groups.size() && file_exists(fallback_path)) {
    load_state(fallback_path);
  }
  all_resources_group = group("#not_load#");
  all_resources_group->clear_resources();
  push_group("");
  set_group_level("#not_load#", 0);
}

void GroupResourceManager::wait(const std::string& name) {
  std::shared_ptr<Group> waited = group(name);
  log_info.record_named("grm", 0) << "wait: " << name << ", " << waited->resources.size() << std::endl;
  requests.push_back(waited);
}

uint64_t GroupResourceManager::weight(const std::string& key) const {
  Shared priority(priority_lock);
  return weight_locked_(key);
}

bool GroupResourceManager::is_loaded(const std::string& key) const {
  Shared cache(cache_lock);
  return loaded.count(key) != 0;
}

std::shared_ptr<Resource> GroupResourceManager::get_loaded(const std::string& key) const {
  Shared cache(cache_lock);
  auto found = loaded.find(key);
  return found == loaded.end() ? nullptr : found->second;
}

bool GroupResourceManager::is_in_progress(const std::string& key) const {
  Shared progress(progress_lock);
  return in_progress.count(key) != 0;
}

bool GroupResourceManager::has_nested_loads(const std::string& key) const {
  Shared nested(nested_lock);
  return nested_load_keys.count(key) != 0;
}

uint64_t GroupResourceManager::weight_locked_(const std::string& key) const {
  auto found = previous_load_times.find(key);
  return found == previous_load_times.end() || found->second == 0 ? 1 : found->second;
}

void GroupResourceManager::flush_requests(LoadInfo* out) {
  total_weight = 0;
  done_weight = 0;
  Exclusive priority(priority_lock);
  std::set<std::string> met;
  int32_t queued = 0;
  for (const std::shared_ptr<Group>& requested : requests) {
    std::set<GroupResourceDesc> copy;
    {
      std::lock_guard<std::mutex> guard(requested->lock);
      copy = requested->resources;
    }
    for (const GroupResourceDesc& desc : copy) {
      if (!met.insert(desc.key).second || is_loaded(desc.key)) continue;
      priority_jobs.push_back(desc);
      total_weight += weight_locked_(desc.key);
      ++queued;
    }
  }
  for (const std::shared_ptr<Group>& requested : requests) set_group_level(requested->name, 3);
  requests.clear();
  if (!out) return;
  *out = LoadInfo();
  if (priority_jobs.empty()) return;
  out->has_jobs = true;
  out->estimate_ms = total_weight / static_cast<uint64_t>(loader_count);
  out->job_count = queued;
}

float GroupResourceManager::progress() const {
  Shared priority(priority_lock);
  return total_weight == 0 ? 1.0f : static_cast<float>(done_weight) / static_cast<float>(total_weight);
}

bool GroupResourceManager::is_loading_done() const {
  Shared priority(priority_lock);
  if (!requests.empty() || !priority_jobs.empty()) return false;
  Shared threads(threads_lock);
  for (const auto& state : thread_states) {
    if (state.second.priority) return false;
  }
  return true;
}

void GroupResourceManager::set_group_level(const std::string& name, int32_t level) {
  std::shared_ptr<Group> leveled = group(name);
  log_info.record_named("grm", 0) << (level > 0 ? "load: " : "unload: ") << name << ", "
                                  << leveled->resources.size() << std::endl;
  Exclusive levels(levels_lock);
  for (auto it = group_levels.begin(); it != group_levels.end(); ++it) {
    if (it->second->name != name) continue;
    if (it->first == level) return;
    group_levels.erase(it);
    break;
  }
  group_levels.emplace(level, leveled);  // after the entries of equal level
  levels_changed = true;
}

std::pair<uint64_t, uint64_t> GroupResourceManager::memory_usage() const {
  std::pair<uint64_t, uint64_t> usage(0, 0);
  Shared cache(cache_lock);
  for (const auto& entry : loaded) {
    uint64_t size = entry.second->memory_size();
    usage.first += size;
    if (entry.second->is_in_use() || entry.second.use_count() > 1) usage.second += size;
  }
  return usage;
}

void GroupResourceManager::check_and_reload() {
  ScopeProfiler profiler("GroupResourceManager::check_and_reload");
  std::map<std::string, std::shared_ptr<Resource>> copy;
  {
    Exclusive cache(cache_lock);
    for (auto it = loaded.begin(); it != loaded.end();) {
      it = it->second->is_empty() ? loaded.erase(it) : std::next(it);
    }
    copy = loaded;
  }
  for (const auto& entry : copy) {
    // Requests made while reloading count as nested ones of this resource.
    set_job_key_(entry.first);
    entry.second->reload();
  }
  set_job_key_("");
}

void GroupResourceManager::dump_groups() {
  for (const auto& entry : groups) {
    if (entry.first == "#not_load#") continue;
    Group& dumped = *entry.second;
    std::set<GroupResourceDesc> copy;
    {
      std::lock_guard<std::mutex> guard(dumped.lock);
      copy = dumped.resources;
    }
    log_info.record() << entry.first << std::endl;
    for (const GroupResourceDesc& desc : copy) {
      std::shared_ptr<Resource> cached = get_loaded(desc.key);
      if (cached && cached->is_empty()) continue;
      LogRecord line = log_info.record();
      line << "  " << desc.type << ": " << desc.name << ", delay:" << dumped.delay(desc.key)
           << ", load_time: " << weight(desc.key);
      if (cached && cached->memory_size() != 0) {
        line << ", mem: " << cached->memory_size();
      }
      line << std::endl;
    }
  }
}

void GroupResourceManager::shutdown() {
  group_stack.clear();
  current_group = nullptr;
  groups.clear();
  {
    Exclusive levels(levels_lock);
    group_levels.clear();
  }
  std::map<std::string, uint64_t> per_type;
  Shared cache(cache_lock);
  for (const auto& entry : loaded) {
    Resource& resource = *entry.second;
    uint32_t size = resource.memory_size();
    per_type[type_name(typeid(resource))] += size;
    if (nested_load_keys.count(entry.first) || resource.is_empty()) continue;
    if (resource.is_in_use()) {
      log_error.record_named("resources", 0) << resource.name << " data still using, size: " << size << std::endl;
    } else if (entry.second.use_count() > 1) {
      log_error.record_named("resources", 0) << resource.name << " ref counter: " << entry.second.use_count()
                                             << ", size: " << size << std::endl;
    }
  }
  for (const auto& total : per_type) log_info.record() << total.first << ":" << total.second << std::endl;
  cache.unlock();
  Exclusive emptied(cache_lock);
  loaded.clear();
}

std::shared_ptr<Group> GroupResourceManager::group(const std::string& name) {
  std::shared_ptr<Group>& found = groups[name];
  if (!found) found = std::make_shared<Group>(name);
  return found;
}

void GroupResourceManager::push_group(const std::string& name) {
  group_stack.push_back(group(name));
  current_group = group_stack.back();
}

void GroupResourceManager::pop_group() {
  if (group_stack.empty()) return;
  group_stack.pop_back();
  current_group = group_stack.empty() ? nullptr : group_stack.back();
}

std::shared_ptr<Resource> GroupResourceManager::do_load(const std::string& type, const std::string& name,
                                                        const std::string& options) {
  GroupResourceDesc desc(type, name, options);
  const std::string job_key = job_key_();
  if (job_key.empty()) {
    if (current_group) current_group->add_resource(type, name, options);
  } else {
    Exclusive nested(nested_lock);
    nested_load_keys.insert(job_key);
  }
  all_resources_group->add_resource(type, name, options);
  return do_job(desc);
}

std::shared_ptr<Resource> GroupResourceManager::do_job(const GroupResourceDesc& desc) {
  if (std::shared_ptr<Resource> cached = get_loaded(desc.key)) return cached;
  // A load that throws still gives the thread its outer job back.
  struct JobScope {
    GroupResourceManager& manager;
    std::string previous;
    ~JobScope() { manager.set_job_key_(previous); }
  } scope{*this, job_key_()};
  set_job_key_(desc.key);
  // Nor a key marked as being loaded.
  struct ProgressScope {
    std::map<std::string, uint32_t>& table;
    const std::string& key;
    ~ProgressScope() {
      Exclusive progress(progress_lock);
      table.erase(key);
    }
  } progress_scope{in_progress, desc.key};
  {
    Exclusive progress(progress_lock);
    in_progress[desc.key] = GetCurrentThreadId();
  }
  Stopwatch watch;
  watch.restart(0);
  std::shared_ptr<Resource> resource = ResourceManager::do_load(desc.type, desc.name, desc.options);
  uint64_t elapsed = watch.elapsed_ms();
  {
    Exclusive cache(cache_lock);
    auto stored = loaded.emplace(desc.key, resource);
    if (stored.second) ++stored_count;
    resource = stored.first->second;  // another thread's result wins
  }
  {
    Exclusive timing(timing_lock);
    load_times[desc.key] = elapsed;
  }
  return resource;
}

}  // namespace resources
}  // namespace quern
