#pragma once
// The property sets of one property file. The file is held open for reading while it is loaded
// and writable, which keeps other writers out; listeners hear of every set, holder and value
// change.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "q/critical_section.h"
#include "src/quern/loom/properties/creation_order.h"
#include "win32/base.h"

namespace quern::properties {

class Properties;
class Property;
class PropertyHolder;

class PropertyManagerEvents {
 public:
  PropertyManagerEvents();
  virtual ~PropertyManagerEvents();
  virtual void on_properties_added(Properties* set);
  // Before the set's holders are detached.
  virtual void on_properties_removed(Properties* set);
  // After the value's updaters ran.
  virtual void on_property_changed(Property* property);
  virtual void on_holder_added(PropertyHolder* holder);
  virtual void on_holder_removed(PropertyHolder* holder);

  uint64_t creation_number() const { return creation_number_; }

 private:
  uint64_t creation_number_;
};

class PropertyManager {
 public:
  using SetTable = std::map<std::string, std::shared_ptr<Properties>>;
  using Holders = std::set<PropertyHolder*, ByCreation<PropertyHolder>>;

  PropertyManager();
  virtual ~PropertyManager();
  PropertyManager(const PropertyManager&) = delete;
  PropertyManager& operator=(const PropertyManager&) = delete;

  // Replaces the sets with the file's. Holders on the old sets are detached and the listeners
  // hear of each removal first, so nobody keeps a set that is gone.
  void load(const std::string& path);
  // Writes the file only when something changed since the last load or save.
  void save();
  // From now on never writes and holds no lock.
  void set_read_only();
  bool is_read_only() const { return read_only_; }

  Properties* find_properties(const std::string& name) const;
  Properties* create_properties(const std::string& name);
  // A set of another manager leaves that one first. The name must not be in the table yet.
  void add_properties(const std::shared_ptr<Properties>& set);
  // Detaches the set's holders and breaks its inheritance both ways.
  void remove_properties(const std::string& name);

  const SetTable& property_sets() const { return sets_; }
  const Holders& holders() const { return holders_; }
  void register_holder(PropertyHolder* holder);
  void unregister_holder(PropertyHolder* holder);
  void add_listener(PropertyManagerEvents* listener);
  void remove_listener(PropertyManagerEvents* listener);

  // Tells the listeners, then marks the manager modified.
  void property_changed(Property* property);
  void set_modified() { modified_ = true; }
  bool is_modified() const { return modified_; }
  const std::string& path() const { return path_; }
  // Whether the file is held open against other writers.
  bool holds_lock() const { return lock_ != INVALID_HANDLE_VALUE; }

 protected:
  // Reads the file and adds its sets through add_properties; the base reads nothing.
  virtual void load_file_(const char* path);
  // Writes the sets to the file; the base writes nothing.
  virtual void save_file_(const char* path);

 private:
  template <class Call>
  void tell_listeners_(Call call);
  void open_lock_();
  void close_lock_();

  SetTable sets_;
  bool modified_ = false;
  bool read_only_ = false;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::set<PropertyManagerEvents*, ByCreation<PropertyManagerEvents>> listeners_;
  Holders holders_;
  CriticalSection lock_guard_;
};

}  // namespace quern::properties
