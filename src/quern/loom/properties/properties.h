#pragma once
// A named property set of one manager. A lookup that misses the set's own properties falls back
// to the sets it inherits; a change reaches the updaters registered for the name, every heir and
// the manager's listeners.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "src/quern/loom/properties/creation_order.h"

namespace quern::properties {

class Property;
class PropertyHolder;
class PropertyManager;
class PropertyValueUpdaterBase;

class Properties {
 public:
  using PropertyMap = std::map<std::string, std::shared_ptr<Property>>;
  using Order = std::list<Property*>;
  using SetList = std::set<Properties*, ByCreation<Properties>>;
  using UpdaterList = std::list<std::shared_ptr<PropertyValueUpdaterBase>>;
  using HolderUpdaters = std::map<PropertyHolder*, UpdaterList, ByCreation<PropertyHolder>>;

  explicit Properties(const std::string& name);
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  const std::string& name() const { return name_; }
  PropertyManager* manager() const { return manager_; }
  // Every property once, in order of addition.
  const Order& order() const { return order_; }
  const PropertyMap& property_map() const { return properties_; }
  const SetList& inherited() const { return inherited_; }
  const SetList& heirs() const { return heirs_; }
  uint64_t creation_number() const { return creation_number_; }

  // Own property first, then the inherited sets in creation order, depth first.
  Property* property(const std::string& name);
  // The caller has looked the name up first: a set holds each name once.
  void add_property(const std::shared_ptr<Property>& property);
  // Also drops the updaters registered under the name here, for good.
  void remove_property(const std::string& name);

  // The manager's set of that name, now inherited; null when the manager has none, or when it
  // is this set or already inherits this set (directly or not): a cycle would make lookups and
  // changes run without end.
  Properties* inherit(const std::string& set_name);
  Properties* uninherit(const std::string& set_name);

  void add_updater(const std::string& property_name, PropertyHolder* holder,
                   const std::shared_ptr<PropertyValueUpdaterBase>& updater);
  void remove_updaters(PropertyHolder* holder);
  // The updaters registered under a name, by holder; null when there are none.
  const HolderUpdaters* updaters(const std::string& property_name) const;

  void on_property_value_change(Property* changed, const std::string& old_value);

 private:
  friend class PropertyManager;

  bool inherits_(const Properties* set) const;
  Property* inherited_property_(const std::string& name);
  void mark_modified_();

  std::string name_;
  PropertyManager* manager_ = nullptr;
  PropertyMap properties_;
  Order order_;
  SetList inherited_;
  std::map<std::string, Properties*> inherited_names_;
  SetList heirs_;
  std::map<std::string, HolderUpdaters> updaters_;
  uint64_t creation_number_;
};

}  // namespace quern::properties
