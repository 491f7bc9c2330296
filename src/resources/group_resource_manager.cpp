#include "q/resources/group_resource_manager.h"

namespace quern {
namespace resources {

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
  if (job_key_.empty()) {
    if (current_group) current_group->add_resource(type, name, options);
  } else {
    nested_load_keys.insert(job_key_);
  }
  all_resources_group->add_resource(type, name, options);
  return do_job(desc);
}

std::shared_ptr<Resource> GroupResourceManager::do_job(const GroupResourceDesc& desc) {
  auto cached = loaded.find(desc.key);
  if (cached != loaded.end()) return cached->second;
  // A load that throws still gives the thread its outer job back.
  struct JobScope {
    std::string& job_key;
    std::string previous;
    JobScope(std::string& key, const std::string& next) : job_key(key), previous(key) { job_key = next; }
    ~JobScope() { job_key = previous; }
  } scope(job_key_, desc.key);
  Stopwatch watch;
  watch.restart(0);
  std::shared_ptr<Resource> resource = ResourceManager::do_load(desc.type, desc.name, desc.options);
  uint64_t elapsed = watch.elapsed_ms();
  auto stored = loaded.emplace(desc.key, resource);
  if (stored.second) ++stored_count;
  load_times[desc.key] = elapsed;
  return stored.first->second;
}

}  // namespace resources
}  // namespace quern
