#pragma once
// The object through which the rest of the system reads and edits the values of one property
// set. A holder stays registered with its manager for its whole life; once the manager removes
// its set the holder is unattached and answers with the defaults it is given.
#include <cstdint>
#include <memory>
#include <string>

namespace quern::properties {

class Properties;
class Property;
class PropertyManager;
class PropertyValueUpdaterBase;

using UpdaterPtr = std::shared_ptr<PropertyValueUpdaterBase>;

class PropertyHolder {
 public:
  // The manager's set of that name, created when the manager has none. Without a manager the
  // holder is unattached from the start and registers nowhere.
  PropertyHolder(PropertyManager* manager, const std::string& name);
  // A sub-holder over another set, reading on behalf of `owner`.
  PropertyHolder(PropertyManager* manager, PropertyHolder* owner, Properties* set);
  virtual ~PropertyHolder();
  PropertyHolder(const PropertyHolder&) = delete;
  PropertyHolder& operator=(const PropertyHolder&) = delete;

  // The set's name; empty when unattached.
  const std::string& name() const;
  Properties* properties() const { return set_; }
  PropertyManager* manager() const { return manager_; }
  PropertyHolder* owner() const { return owner_; }
  uint64_t creation_number() const { return creation_number_; }

  // The property, made with the default when the set (own or inherited) lacks it. The updater is
  // registered anew on every call; a sub-holder's lands in its owner's set, under the owner.
  Property* find_or_add_property(const std::string& name, const std::string& default_text,
                                 const UpdaterPtr& updater);
  // The stored text; an updater given is called with it at once. Unattached: the default, and
  // nothing is touched.
  virtual std::string property_text(const std::string& name, const std::string& default_text,
                                    const UpdaterPtr& updater);
  bool property(const std::string& name, bool default_value, const UpdaterPtr& updater);
  int property(const std::string& name, int default_value, const UpdaterPtr& updater);
  float property(const std::string& name, float default_value, const UpdaterPtr& updater);

  // The set named by the property's value, now inherited by the holder's set; null when the
  // manager has no such set.
  Properties* reference(const std::string& name, const std::string& default_set_name);
  // As reference, but a missing set is made empty first.
  Properties* referenced_properties(const std::string& name, const std::string& default_set_name);

 protected:
  // The editor type of a read, only while the developer tools keep views.
  void register_view_(const std::string& property_name, const std::string& type) const;

 private:
  friend class PropertyManager;
  void detach_() { set_ = nullptr; }

  PropertyManager* manager_;
  Properties* set_;
  PropertyHolder* owner_ = nullptr;
  uint64_t creation_number_;
};

}  // namespace quern::properties
