#pragma once
// The makers' resource layer: every loaded asset is a resource made by the loader registered for
// its type name.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quern {
namespace resources {

class Resource {
 public:
  Resource(const std::string& name, const std::string& options) : name(name), options(options) {}
  virtual ~Resource() = default;

  virtual uint32_t memory_size() { return 0; }
  // True when the load produced nothing usable.
  virtual bool is_empty() { return false; }
  // True while the data is still held outside the manager.
  virtual bool is_in_use() { return false; }
  // Re-reads the data when its source changed.
  virtual void reload() {}

  // Ids count up from 0; callbacks run in id order.
  int add_reload_listener(std::function<void()> callback);
  void remove_reload_listener(int id);
  // Called after reload replaced the data; an empty callback throws std::bad_function_call.
  void notify_reloaded();

  std::string name;  // the path the loader was given
  std::string options;

 private:
  std::map<int32_t, std::function<void()>> reload_listeners;
  int32_t next_listener_id = 0;
};

class ResourceLoader {
 public:
  virtual ~ResourceLoader() = default;
  // Always an object: a failed load gives a resource whose is_empty is true.
  virtual std::shared_ptr<Resource> load(const std::string& name, const std::string& options) = 0;
};

class PathLocalizer {
 public:
  virtual ~PathLocalizer() = default;
  virtual std::string localize(const std::string& path) = 0;
};

class ResourceManager {
 public:
  ResourceManager() = default;
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;
  virtual ~ResourceManager() = default;

  // A later loader for the same type replaces the earlier one.
  void register_loader(const std::string& type, std::shared_ptr<ResourceLoader> loader);
  void set_path_localizer(PathLocalizer* localizer);

  // Loads through the type's loader, the localized path first; an empty localized result is
  // retried once with the name itself. An unknown type is reported and thrown as a std::string.
  virtual std::shared_ptr<Resource> do_load(const std::string& type, const std::string& name,
                                            const std::string& options);

 private:
  std::map<std::string, std::shared_ptr<ResourceLoader>> loaders;
  std::unique_ptr<PathLocalizer> path_localizer;
};

// Last-write time of one file, checked on demand.
struct FileWatcher {
  void SetCallback(const std::function<void()>& callback) { on_changed = callback; }
  // Remembers the file's current time unless the path is empty.
  void SetPath(const std::string& path);
  // Calls the callback when the time moved (a vanished file reads 0 and counts as moved).
  void Check();

  std::function<void()> on_changed;
  std::string path;
  uint64_t last_write_time = 0;
};

}  // namespace resources
}  // namespace quern
