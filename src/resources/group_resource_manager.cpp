/*
 * Loads resources on background threads, keeps them in a shared cache and evicts them by group
 * level when memory runs high. A request enters through do_load() on the caller's thread, or as a
 * group passed to wait() and then flush_requests(), which fills the priority queue. Loader threads
 * serve that queue before the background one, and both paths end in do_job(), which stores the
 * result. The ruler thread rebuilds the background queue after a level change and looks at memory
 * after new cache entries.
 */
#include "q/resources/group_resource_manager.h"

#include <iterator>
#include <typeinfo>

#include <boost/thread/thread.hpp>

#include "q/file.h"
#include "q/log.h"
#include "q/scope_profiler.h"
#include "q/type_name.h"
#include "platform/waits.h"
#include "win32/threads.h"
#include "src/resources/group_locks.h"

namespace quern {
namespace resources {

// These are globals, so one set serves the whole process. std::shared_mutex is not recursive: a
// method must not call another that takes a lock it already holds.
std::shared_mutex levels_lock;
std::shared_mutex threads_lock;
std::shared_mutex background_lock;
std::shared_mutex priority_lock;
std::shared_mutex cache_lock;
std::shared_mutex progress_lock;
std::shared_mutex nested_lock;
std::shared_mutex timing_lock;

// The clock stands still until restart_clock(), so requests added before that get a delay of about
// 0.
Group::Group(const std::string& name) : name(name) {
  stopwatch.restart(0);
  stopwatch.pause();
}

void Group::add_resource(const std::string& type, const std::string& name, const std::string& options) {
  GroupResourceDesc desc(type, name, options);
  std::lock_guard<std::mutex> guard(lock);
  resources.insert(desc);
  // Adding an equal request again leaves one entry in the set but overwrites its delay with the
  // later time.
  delays[desc.key] = stopwatch.elapsed_ms();
}

// The delays stay, so delay() still answers for requests dropped here.
void Group::clear_resources() {
  std::lock_guard<std::mutex> guard(lock);
  resources.clear();
}

size_t Group::resource_count() {
  std::lock_guard<std::mutex> guard(lock);
  return resources.size();
}

// Returns a copy so that callers can loop over it and take other locks without holding the
// group's.
std::set<GroupResourceDesc> Group::copy_resources() {
  std::lock_guard<std::mutex> guard(lock);
  return resources;
}

// Loader threads read the clock when they add nested requests to the group of every request.
void Group::restart_clock() {
  std::lock_guard<std::mutex> guard(lock);
  stopwatch.restart(0);
  // A group's clock is made paused; a restart alone would keep it at 0.
  stopwatch.resume();
}

uint64_t Group::delay(const std::string& key) {
  std::lock_guard<std::mutex> guard(lock);
  auto found = delays.find(key);
  // A key with no recorded delay reports 3600000 ms, which is one hour.
  return found == delays.end() ? 3600000 : found->second;
}

// do_load() uses this group without a null check, so it has to exist from the beginning.
GroupResourceManager::GroupResourceManager() { all_resources_group = group("#not_load#"); }

GroupResourceManager::~GroupResourceManager() { shutdown(); }

std::string GroupResourceManager::job_key_() {
  // Exclusive even for reading, because operator[] adds an entry for a thread seen for the first
  // time.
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
  // load_state() rejects a file whose version differs from this one, so it must be set first.
  state_version = version;
  state_path = path;
  if (file_exists(path)) load_state(path);
  // True while no group besides "#not_load#" is known. The constructor leaves just that one, and a
  // first file that is absent or of another version adds none, so the fallback gets its turn.
  if (groups.size() <= 1 && groups.count("#not_load#") == groups.size() && file_exists(fallback_path)) {
    load_state(fallback_path);
  }
  // load_state() rebuilds the table, so the pointer is fetched again; clearing it drops requests
  // restored from the file.
  all_resources_group = group("#not_load#");
  all_resources_group->clear_resources();
  push_group("");
  // Level 0 brings no background jobs, but free_memory() needs the entry: it finds requests that
  // no higher group holds through it.
  set_group_level("#not_load#", 0);
  // The workers start once the group of every request is in place: they add nested requests
  // to it.
  threads.push_back(std::make_unique<boost::thread>([this] { grm_ruler_func(); }));
  for (int32_t i = 0; i < loader_count; ++i) {
    threads.push_back(std::make_unique<boost::thread>([this] { grm_loader_func(); }));
  }
}

// Loading begins only at flush_requests(). Until then the queued group keeps is_loading_done()
// false.
void GroupResourceManager::wait(const std::string& name) {
  std::shared_ptr<Group> waited = group(name);
  log_info.record_named("grm", 0) << "wait: " << name << ", " << waited->resource_count() << std::endl;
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

// The caller must hold priority_lock. flush_requests() and the loaders hold it exclusively, so
// calling weight() there would lock it twice. A missing or zero time counts as 1, so that every
// job moves the progress: 300, 0 and unknown add up to 302.
uint64_t GroupResourceManager::weight_locked_(const std::string& key) const {
  auto found = previous_load_times.find(key);
  return found == previous_load_times.end() || found->second == 0 ? 1 : found->second;
}

void GroupResourceManager::flush_requests(LoadInfo* out) {
  // The weights are reset under the lock: loaders add to done_weight as they take jobs.
  Exclusive priority(priority_lock);
  total_weight = 0;
  done_weight = 0;
  std::set<std::string> met;
  int32_t queued = 0;
  for (const std::shared_ptr<Group>& requested : requests) {
    for (const GroupResourceDesc& desc : requested->copy_resources()) {
      // A key found in several requested groups is queued and weighed once, and cached ones are
      // left out.
      if (!met.insert(desc.key).second || is_loaded(desc.key)) continue;
      priority_jobs.push_back(desc);
      total_weight += weight_locked_(desc.key);
      ++queued;
    }
  }
  // Level 3 is the highest that free_memory() handles, so these groups are the last to be evicted.
  for (const std::shared_ptr<Group>& requested : requests) set_group_level(requested->name, 3);
  requests.clear();
  if (!out) return;
  *out = LoadInfo();
  if (priority_jobs.empty()) return;
  out->has_jobs = true;
  // Weights come from load times in milliseconds, shared evenly among the loaders: 900 with 3
  // loaders gives 300.
  out->estimate_ms = loader_count > 0 ? total_weight / static_cast<uint64_t>(loader_count) : total_weight;
  out->job_count = queued;
}

// Counts jobs taken, not finished: 300 taken out of 400 gives 0.75, and 1 can be reached while the
// last job still runs. is_loading_done() tells when that has ended.
float GroupResourceManager::progress() const {
  Shared priority(priority_lock);
  return total_weight == 0 ? 1.0f : static_cast<float>(done_weight) / static_cast<float>(total_weight);
}

bool GroupResourceManager::is_loading_done() const {
  Shared priority(priority_lock);
  if (!requests.empty() || !priority_jobs.empty()) return false;
  // The priority lock stays held while the flags are read. A loader raises its flag under that
  // lock before it pops the job, so a job shows up either in the queue or as a flag.
  Shared threads(threads_lock);
  for (const auto& state : thread_states) {
    if (state.second.priority) return false;
  }
  return true;
}

void GroupResourceManager::set_group_level(const std::string& name, int32_t level) {
  std::shared_ptr<Group> leveled = group(name);
  log_info.record_named("grm", 0) << (level > 0 ? "load: " : "unload: ") << name << ", "
                                  << leveled->resource_count() << std::endl;
  Exclusive levels(levels_lock);
  for (auto it = group_levels.begin(); it != group_levels.end(); ++it) {
    if (it->second->name != name) continue;
    // The group already has this level, so its place is kept and no rebuild is triggered.
    if (it->first == level) return;
    group_levels.erase(it);
    break;
  }
  group_levels.emplace(level, leveled);  // after the entries of equal level
  levels_changed = true;
}

// Returns the total size and the part in use. The cache's own pointer is one reference, so a count
// above 1 means somebody else holds the resource.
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
      // With its empty entry gone, a resource is loaded anew at the next request.
      it = it->second->is_empty() ? loaded.erase(it) : std::next(it);
    }
    // reload() may request resources and so need the cache lock, hence the loop over a copy after
    // the lock is released. The copy also raises the use counts, which keeps free_memory() from
    // evicting these resources meanwhile.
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
    log_info.record() << entry.first << std::endl;
    for (const GroupResourceDesc& desc : dumped.copy_resources()) {
      std::shared_ptr<Resource> cached = get_loaded(desc.key);
      // A resource that is not cached is still listed; only one that is cached but empty is
      // skipped.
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

// The workers use the level table and the cache, so they are joined before either is cleared. The
// tables walked here end up empty, so the destructor's call after an explicit one finds nothing to
// report.
void GroupResourceManager::shutdown() {
  group_stack.clear();
  for (const auto& thread : threads) thread->interrupt();
  // Sleeping workers look at their interruption flag again.
  platform::notify_waiters();
  for (const auto& thread : threads) thread->join();
  threads.clear();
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
    // nested_load_keys names resources whose loading asked for others, not the ones they asked
    // for. Those outer resources count in the totals but are not reported as still held.
    if (nested_load_keys.count(entry.first) || resource.is_empty()) continue;
    if (resource.is_in_use()) {
      log_error.record_named("resources", 0) << resource.name << " data still using, size: " << size << std::endl;
    } else if (entry.second.use_count() > 1) {
      log_error.record_named("resources", 0) << resource.name << " ref counter: " << entry.second.use_count()
                                             << ", size: " << size << std::endl;
    }
  }
  for (const auto& total : per_type) log_info.record() << total.first << ":" << total.second << std::endl;
  // A shared lock cannot be upgraded: asking for the exclusive one while holding it would block
  // this thread on itself.
  cache.unlock();
  Exclusive emptied(cache_lock);
  loaded.clear();
}

namespace {

// Both workers sleep on the platform clock; an interruption ends the sleep at once.
void interruptible_sleep(DWORD ms) {
  std::unique_lock<std::mutex> lock(platform::wait_mutex());
  platform::wait_locked(lock, [] { return boost::this_thread::interruption_requested(); }, ms);
}

}  // namespace

void GroupResourceManager::grm_loader_func() {
  ThreadState* state;
  {
    Exclusive threads(threads_lock);
    // The pointer is used after the lock is released, so it relies on the entry keeping its
    // address while other threads add theirs.
    state = &thread_states[GetCurrentThreadId()];
  }
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  while (!boost::this_thread::interruption_requested()) {
    state->busy = false;
    state->priority = false;
    std::unique_ptr<GroupResourceDesc> job;
    {
      ScopeProfiler find("grm_loader_func.find_job");
      {
        Exclusive priority(priority_lock);
        if (!priority_jobs.empty()) {
          state->priority = true;
          state->busy = true;
          job = std::make_unique<GroupResourceDesc>(priority_jobs.front());
          priority_jobs.pop_front();
          // Counted even if the job is dropped below as cached or in progress; otherwise the
          // progress would stop short of 1.
          done_weight += weight_locked_(job->key);
        }
      }
      if (!job) {
        Exclusive background(background_lock);
        if (!background_jobs.empty()) {
          state->busy = true;
          job = std::make_unique<GroupResourceDesc>(background_jobs.front());
          background_jobs.pop_front();
        }
      }
      if (job && is_loaded(job->key)) {
        job.reset();
      } else if (job && is_in_progress(job->key)) {
        // The screen waits for it: whoever loads it now counts as loading for the screen.
        if (state->priority) promote(job->key);
        // This thread's own flag falls only at the next turn, after promote() has raised the other
        // one, so is_loading_done() sees no gap between them.
        job.reset();
      }
    }
    if (!job) {
      interruptible_sleep(10);
      continue;
    }
    ScopeProfiler load("grm_loader_func.do_job");
    try {
      do_job(*job);  // the cache keeps the resource
    } catch (const boost::thread_interrupted&) {
      return;  // the flag is spent; the thread was asked to stop
    } catch (const std::string& text) {
      // A failed job must not end the process: it is dropped, the loader goes on.
      log_error.record_named("grm", 0) << job->key << ": " << text << std::endl;
    } catch (const std::exception& e) {
      log_error.record_named("grm", 0) << job->key << ": " << e.what() << std::endl;
    } catch (...) {
      log_error.record_named("grm", 0) << job->key << ": unknown exception" << std::endl;
    }
  }
}

void GroupResourceManager::promote(const std::string& key) {
  Shared progress(progress_lock);
  auto found = in_progress.find(key);
  // The main thread does not run the loop that lowers the flag, so raising it there would keep
  // is_loading_done() false.
  if (found == in_progress.end() || found->second == main_thread_id) return;
  Shared threads(threads_lock);
  auto state = thread_states.find(found->second);
  if (state != thread_states.end()) state->second.priority = true;
}

void GroupResourceManager::rebuild_background_jobs() {
  // Reset before the levels are read, so a change made during the rebuild brings another one.
  levels_changed = false;
  std::set<std::string> seen;
  {
    Exclusive background(background_lock);
    background_jobs.clear();
  }
  std::multimap<int32_t, std::shared_ptr<Group>> levels;
  {
    Shared lock(levels_lock);
    levels = group_levels;
  }
  // Going backwards takes the highest level first and, within a level, the group set last: A and
  // then B at level 3 are queued as B, A. A key in several groups keeps its first place.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (it->first == 0) continue;
    for (const GroupResourceDesc& desc : it->second->copy_resources()) {
      if (!seen.insert(desc.key).second || is_loaded(desc.key) || is_in_progress(desc.key)) continue;
      // Taken anew for each entry, after the checks above have released their locks, so loaders
      // can start on early jobs while the list grows.
      Exclusive background(background_lock);
      background_jobs.push_back(desc);
    }
  }
}

// Evicts level by level, lowest first, each down to its own limit. With limits 100, 200, 300, 400
// and a total of 250, candidates are gathered for levels 0 and 1. If level 0 can only bring the
// total to 220, level 1 is freed until it drops below 200.
void GroupResourceManager::free_memory() {
  std::pair<uint64_t, uint64_t> usage = memory_usage();
  uint64_t total = usage.first;
  const uint64_t in_use = usage.second;
  if (total == in_use || total <= memory_limits[0]) return;
  // Each key is judged once, by the highest-level group that holds it.
  std::vector<std::string> candidates[4];
  {
    ScopeProfiler prepare("grm_ruler_func.prepare_clean");
    std::set<std::string> seen;
    std::multimap<int32_t, std::shared_ptr<Group>> levels;
    {
      Shared lock(levels_lock);
      levels = group_levels;
    }
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      const int32_t level = it->first;
      if (level < 0 || level > 3) continue;
      for (const GroupResourceDesc& desc : it->second->copy_resources()) {
        if (!seen.insert(desc.key).second) continue;
        if (total > memory_limits[level] && is_loaded(desc.key)) candidates[level].push_back(desc.key);
      }
    }
  }
  ScopeProfiler clean("grm_ruler_func.clean_memory");
  for (int level = 0; level < 4; ++level) {
    if (total > memory_limits[level]) {
      for (const std::string& key : candidates[level]) {
        // Held over both the check and the erase, so get_loaded() cannot hand out a new reference
        // in between. Locking per key lets loaders in between evictions.
        Exclusive cache(cache_lock);
        auto found = loaded.find(key);
        // Only what nobody else holds goes; whoever got it from the cache keeps it alive.
        if (found == loaded.end() || found->second.use_count() != 1 || found->second->is_in_use()) continue;
        total -= found->second->memory_size();
        loaded.erase(found);
        if (total < memory_limits[level] || total == in_use) break;
      }
    }
    if (total == in_use) break;
  }
}

void GroupResourceManager::grm_ruler_func() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  int32_t seen_count = 0;
  while (!boost::this_thread::interruption_requested()) {
    if (levels_changed) {
      ScopeProfiler rebuild("grm_ruler_func.rebuild_jobs");
      rebuild_background_jobs();
    }
    // Read once before cleaning, so a resource stored in the meantime makes the next turn check
    // again.
    const int32_t count = stored_count;
    if (count != seen_count) {
      seen_count = count;
      free_memory();
    }
    interruptible_sleep(1);
  }
}

// Creates the group at first use, so the result is not null. The table has no lock of its own;
// do_job() and the ruler work without this method.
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
  // With no current group, do_load() records a direct request only in all_resources_group.
  current_group = group_stack.empty() ? nullptr : group_stack.back();
}

std::shared_ptr<Resource> GroupResourceManager::do_load(const std::string& type, const std::string& name,
                                                        const std::string& options) {
  GroupResourceDesc desc(type, name, options);
  const std::string job_key = job_key_();
  // An empty key means a direct request, which belongs to the current group. Otherwise this thread
  // is busy loading job_key and the request is nested: it marks that outer key and leaves the
  // current group alone.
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
  // Catches a load that another thread finished after the caller last looked.
  if (std::shared_ptr<Resource> cached = get_loaded(desc.key)) return cached;
  // A load that throws still gives the thread its outer job back.
  struct JobScope {
    GroupResourceManager& manager;
    std::string previous;
    ~JobScope() { manager.set_job_key_(previous); }
  } scope{*this, job_key_()};
  // Requests made during the load see this key. When A loads B, the thread's key goes from A to B
  // and back to A.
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
  Stopwatch watch(Stopwatch::Clock::kMachine);
  watch.restart(0);
  // No lock is held here, because loading may come back through do_load() for nested resources.
  // Their time counts in this one's too. If the load throws, neither cache nor times change.
  std::shared_ptr<Resource> resource = ResourceManager::do_load(desc.type, desc.name, desc.options);
  uint64_t elapsed = watch.elapsed_ms();
  {
    Exclusive cache(cache_lock);
    // emplace leaves an existing entry alone, so all callers share one object, and only a real
    // insertion makes the ruler look at memory.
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
