/*
 * Maps ids to property managers and hands out shared holders for them by name. Registering loads a
 * manager, enters it in both entries_ and managers_, and announces it to the property window;
 * unregistering undoes this in reverse, starting with the holders. Both containers share
 * ownership, so a manager must leave both before it can be destroyed.
 */
#include "src/quern/loom/property_manager_selecter.h"

#include <algorithm>

#include "q/scope_profiler.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/property_wnd.h"

namespace quern::loom {

PropertyManagerSelecter::PropertyManagerSelecter() = default;

PropertyManagerSelecter::~PropertyManagerSelecter() {
  ScopeProfiler scope("~PropertyManagerSelecter");
  // Holders go before the managers they are registered with.
  for (auto& entry : entries_) entry.second.holders.clear();
  entries_.clear();
  managers_.clear();
}

void PropertyManagerSelecter::register_property_manager(std::string id, const std::string& file) {
  ScopeProfiler scope("PropertyManagerSelecter::register_property_manager");
  auto manager = std::make_shared<LoomPropertyManager>();
  // Loads before any table is touched, so if this throws only the new manager is lost and an
  // earlier one under the id stays.
  manager->load(file);
  // Comes after the load, so a file lock taken there is released again.
  if (read_only_) manager->set_read_only();
  if (entries_.count(id)) unregister_property_manager(id);
  entries_[id].manager = manager;
  managers_.push_back(manager);
  PropertyWnd::instance().add_manager(manager.get());
}

void PropertyManagerSelecter::unregister_property_manager(std::string id) {
  ScopeProfiler scope("PropertyManagerSelecter::unregister_property_manager");
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  entry.holders.clear();
  if (entry.manager) {
    // The window is given a bare pointer, so it must let go while the entry still keeps the
    // manager alive.
    PropertyWnd::instance().remove_manager(entry.manager.get());
    auto listed = std::find(managers_.begin(), managers_.end(), entry.manager);
    if (listed != managers_.end()) managers_.erase(listed);
    entry.manager.reset();
  }
  entries_.erase(found);
}

properties::PropertyManager* PropertyManagerSelecter::property_manager(std::string id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second.manager.get();
}

PropertyManagerSelecter::HolderPtr& PropertyManagerSelecter::holder(const std::string& name, std::string id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) {
    // Callers get a reference; it must stay empty for everybody.
    static HolderPtr none;
    none.reset();
    return none;
  }
  // Makes an empty slot for a new name, filled below. The reference returned stays valid while
  // other names are added, but ends when the id is unregistered.
  HolderPtr& slot = found->second.holders[name];
  if (!slot) slot = std::make_shared<LoomPropertyHolder>(name, id);
  return slot;
}

void PropertyManagerSelecter::set_read_only() {
  read_only_ = true;
  for (auto& entry : entries_)
    if (entry.second.manager) entry.second.manager->set_read_only();
}

// Gives id order, while managers() lists them in the order of registration.
void PropertyManagerSelecter::property_managers(std::vector<ManagerPtr>& out) const {
  out.clear();
  for (const auto& entry : entries_) out.push_back(entry.second.manager);
}

}  // namespace quern::loom
