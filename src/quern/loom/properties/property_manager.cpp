/*
 * Keeps named property sets in a table, tells listeners about changes to it, and ties it to one
 * file. Changes raise modified_, which save needs before it writes, while load lowers it once the
 * table matches the file. Two locks are at work: lock_guard_ serialises changes to the set table,
 * and lock_ is an open file handle that keeps writers out between loads and saves. load and
 * add_properties call other methods that take lock_guard_ again, so it must let the same thread
 * enter twice. Holders and listeners are plain pointers the manager does not own.
 */
#include "src/quern/loom/properties/property_manager.h"

#include <vector>

#include "q/scope_profiler.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property_holder.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace quern::properties {

PropertyManagerEvents::PropertyManagerEvents() : creation_number_(next_creation_number()) {}
PropertyManagerEvents::~PropertyManagerEvents() = default;
// The bodies are empty rather than pure, so a listener overrides just the events it needs.
void PropertyManagerEvents::on_properties_added(Properties*) {}
void PropertyManagerEvents::on_properties_removed(Properties*) {}
void PropertyManagerEvents::on_property_changed(Property*) {}
void PropertyManagerEvents::on_holder_added(PropertyHolder*) {}
void PropertyManagerEvents::on_holder_removed(PropertyHolder*) {}

PropertyManager::PropertyManager() = default;

// Neither saves nor tells the listeners, so changes not saved by then are lost.
PropertyManager::~PropertyManager() {
  close_lock_();
  // A set somebody else still holds must not point back at a manager that is gone.
  for (const auto& entry : sets_) entry.second->manager_ = nullptr;
}

template <class Call>
void PropertyManager::tell_listeners_(Call call) {
  // A copy: a listener may remove itself while it is told.
  const std::vector<PropertyManagerEvents*> listeners(listeners_.begin(), listeners_.end());
  for (PropertyManagerEvents* listener : listeners) call(listener);
}

void PropertyManager::load(const std::string& path) {
  ScopeProfiler scope("PropertyManager::load");
  ScopedLock guard(lock_guard_);
  close_lock_();
  path_ = path;
  const bool was_modified = modified_;
  // Removed one by one, so that holders and listeners let go of the old sets.
  while (!sets_.empty()) remove_properties(sets_.begin()->first);
  try {
    load_file_(path_.c_str());
  } catch (...) {
    // The removals above raised modified_ themselves, so the earlier value is put back. The old
    // sets are gone by now and no file lock is held.
    modified_ = was_modified;
    throw;
  }
  // Removing the old sets and adding new ones both raise the flag, though the table now matches
  // the file.
  modified_ = false;
  if (!read_only_) open_lock_();
}

void PropertyManager::save() {
  ScopeProfiler scope("PropertyManager::save");
  const bool was_modified = modified_;
  modified_ = false;
  if (read_only_ || !was_modified || path_.empty()) return;
  ScopedLock guard(lock_guard_);
  // The handle shares the file for reading only, so even this process could not open it for
  // writing until it is closed.
  close_lock_();
  save_file_(path_.c_str());
  if (!read_only_) open_lock_();
}

void PropertyManager::set_read_only() {
  read_only_ = true;
  ScopedLock guard(lock_guard_);
  close_lock_();
}

Properties* PropertyManager::find_properties(const std::string& name) const {
  auto it = sets_.find(name);
  return it == sets_.end() ? nullptr : it->second.get();
}

Properties* PropertyManager::create_properties(const std::string& name) {
  auto set = std::make_shared<Properties>(name);
  add_properties(set);
  return set.get();
}

void PropertyManager::add_properties(const std::shared_ptr<Properties>& set) {
  ScopedLock guard(lock_guard_);
  // Leaving the old manager also detaches the set's holders and breaks its inheritance, so the set
  // arrives without either.
  if (set->manager_) set->manager_->remove_properties(set->name());
  sets_[set->name()] = set;
  set->manager_ = this;
  modified_ = true;
  // Told last, so a listener can already find the set by name.
  tell_listeners_([&](PropertyManagerEvents* l) { l->on_properties_added(set.get()); });
}

void PropertyManager::remove_properties(const std::string& name) {
  ScopedLock guard(lock_guard_);
  auto it = sets_.find(name);
  if (it == sets_.end()) return;
  // This copy keeps the set alive until the end, even when the table held the last other
  // reference.
  const std::shared_ptr<Properties> set = it->second;
  tell_listeners_([&](PropertyManagerEvents* l) { l->on_properties_removed(set.get()); });
  // The listeners have seen the set still whole; now it is taken apart. Both while loops start
  // again from begin() and count on uninherit to drop that entry.
  for (PropertyHolder* holder : holders_)
    if (holder->properties() == set.get()) holder->detach_();
  while (!set->heirs_.empty()) (*set->heirs_.begin())->uninherit(set->name());
  while (!set->inherited_names_.empty()) set->uninherit(set->inherited_names_.begin()->first);
  set->manager_ = nullptr;
  // Looks the name up again, since a listener may have changed the table after the iterator was
  // found.
  sets_.erase(name);
  modified_ = true;
}

// Keeps the bare pointer, so a holder must be unregistered before it is destroyed.
void PropertyManager::register_holder(PropertyHolder* holder) {
  holders_.insert(holder);
  tell_listeners_([&](PropertyManagerEvents* l) { l->on_holder_added(holder); });
}

void PropertyManager::unregister_holder(PropertyHolder* holder) {
  holders_.erase(holder);
  tell_listeners_([&](PropertyManagerEvents* l) { l->on_holder_removed(holder); });
}

void PropertyManager::add_listener(PropertyManagerEvents* listener) { listeners_.insert(listener); }

void PropertyManager::remove_listener(PropertyManagerEvents* listener) { listeners_.erase(listener); }

void PropertyManager::property_changed(Property* property) {
  // While the listeners run, is_modified() still shows the state before this change.
  tell_listeners_([&](PropertyManagerEvents* l) { l->on_property_changed(property); });
  modified_ = true;
}

void PropertyManager::load_file_(const char*) {}

void PropertyManager::save_file_(const char*) {}

// Expects lock_ to be closed, or the old handle would leak. A failed CreateFileA returns
// INVALID_HANDLE_VALUE, which is also the mark for "no lock", so no extra check is needed.
void PropertyManager::open_lock_() {
  // Best effort: a missing file or one in use leaves the manager without a lock.
  lock_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

void PropertyManager::close_lock_() {
  if (lock_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(lock_);
  // Resetting the handle makes a second close do nothing, so callers need not check first.
  lock_ = INVALID_HANDLE_VALUE;
}

}  // namespace quern::properties
