#pragma once
// The property managers of the application by id, each loaded from one property file, and the
// shared holders handed out for them by name.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quern::properties {
class PropertyManager;
}

namespace quern::loom {

class LoomPropertyHolder;
class LoomPropertyManager;

class PropertyManagerSelecter {
 public:
  using ManagerPtr = std::shared_ptr<LoomPropertyManager>;
  using HolderPtr = std::shared_ptr<LoomPropertyHolder>;
  struct Entry {
    std::map<std::string, HolderPtr> holders;
    ManagerPtr manager;
  };

  PropertyManagerSelecter();
  ~PropertyManagerSelecter();
  PropertyManagerSelecter(const PropertyManagerSelecter&) = delete;
  PropertyManagerSelecter& operator=(const PropertyManagerSelecter&) = delete;

  // A loading error leaves the selecter as it was. An id already registered is unregistered
  // first, so its old manager and holders go with it.
  void register_property_manager(std::string id, const std::string& file);
  void unregister_property_manager(std::string id);
  // Null when the id is not registered.
  properties::PropertyManager* property_manager(std::string id) const;
  // The id's shared holder of that name, made on first request; one process-wide empty pointer
  // when the id is not registered.
  HolderPtr& holder(const std::string& name, std::string id);
  // Managers registered from now on are read-only from the start.
  void set_read_only();
  // Replaces the list's contents with the managers in id order.
  void property_managers(std::vector<ManagerPtr>& out) const;

  const std::vector<ManagerPtr>& managers() const { return managers_; }
  const std::map<std::string, Entry>& entries() const { return entries_; }
  bool is_read_only() const { return read_only_; }

 private:
  std::vector<ManagerPtr> managers_;
  std::map<std::string, Entry> entries_;
  bool read_only_ = false;
};

}  // namespace quern::loom
