/*
 * Stores named properties and links sets so that one can answer lookups from others and hear of
 * their changes. Lookups climb through inherited_, while changes descend through heirs_, so
 * inherit and uninherit must keep both sides in step. The map shares ownership of the properties;
 * the order list and the links between sets are plain pointers. Adding, removing or changing a
 * property is also reported to the manager when there is one.
 */
#include "src/quern/loom/properties/properties.h"

#include <vector>

#include "q/scope_profiler.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_holder.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::properties {

Properties::Properties(const std::string& name) : name_(name), creation_number_(next_creation_number()) {}

Properties::~Properties() = default;

Property* Properties::property(const std::string& name) {
  auto it = properties_.find(name);
  if (it != properties_.end()) return it->second.get();
  if (inherited_.empty()) return nullptr;
  return inherited_property_(name);
}

// The sets are tried by creation number, not in the order they were inherited. The recursion ends
// because inherit refuses cycles.
Property* Properties::inherited_property_(const std::string& name) {
  ScopeProfiler scope("Properties::property.inherited", false, true);
  for (Properties* set : inherited_)
    if (Property* found = set->property(name)) return found;
  return nullptr;
}

// Adding a name twice would replace the map's pointer while order_ kept the old one.
void Properties::add_property(const std::shared_ptr<Property>& property) {
  property->owner_ = this;
  properties_[property->name()] = property;
  order_.push_back(property.get());
  mark_modified_();
}

void Properties::remove_property(const std::string& name) {
  auto it = properties_.find(name);
  if (it == properties_.end()) return;
  // Keeps the property alive to the end of the call, as `name` may refer to the property's own
  // name.
  std::shared_ptr<Property> keep = it->second;
  order_.remove(keep.get());
  properties_.erase(it);
  keep->owner_ = nullptr;
  updaters_.erase(name);
  mark_modified_();
}

bool Properties::inherits_(const Properties* set) const {
  for (const Properties* parent : inherited_)
    if (parent == set || parent->inherits_(set)) return true;
  return false;
}

Properties* Properties::inherit(const std::string& set_name) {
  auto known = inherited_names_.find(set_name);
  if (known != inherited_names_.end()) return known->second;
  if (!manager_) return nullptr;
  Properties* set = manager_->find_properties(set_name);
  // If B already inherits A, A asking for B gets null here.
  if (!set || set == this || set->inherits_(this)) return nullptr;
  inherited_.insert(set);
  inherited_names_[set_name] = set;
  set->heirs_.insert(this);
  return set;
}

Properties* Properties::uninherit(const std::string& set_name) {
  auto known = inherited_names_.find(set_name);
  if (known == inherited_names_.end()) return nullptr;
  Properties* set = known->second;
  inherited_names_.erase(known);
  inherited_.erase(set);
  set->heirs_.erase(this);
  return set;
}

void Properties::add_updater(const std::string& property_name, PropertyHolder* holder,
                             const std::shared_ptr<PropertyValueUpdaterBase>& updater) {
  updaters_[property_name][holder].push_back(updater);
}

// Names left without holders are erased too, so updaters() gives null for them. The holder must
// still be alive, because the map compares holders by creation number.
void Properties::remove_updaters(PropertyHolder* holder) {
  for (auto it = updaters_.begin(); it != updaters_.end();) {
    it->second.erase(holder);
    it = it->second.empty() ? updaters_.erase(it) : std::next(it);
  }
}

const Properties::HolderUpdaters* Properties::updaters(const std::string& property_name) const {
  auto it = updaters_.find(property_name);
  return it == updaters_.end() ? nullptr : &it->second;
}

void Properties::on_property_value_change(Property* changed, const std::string& old_value) {
  ScopeProfiler scope("Properties::on_property_value_change", false, true);
  auto registered = updaters_.find(changed->name());
  if (registered != updaters_.end()) {
    // A copy: an updater may register or drop updaters while it runs.
    std::vector<std::shared_ptr<PropertyValueUpdaterBase>> calls;
    for (const auto& holder : registered->second)
      calls.insert(calls.end(), holder.second.begin(), holder.second.end());
    for (const auto& updater : calls) updater->update(changed->value());
  }
  if (changed->is_reference()) {
    // When the value goes from "day" to "night", the link to "day" is dropped even if "night"
    // cannot be inherited.
    uninherit(old_value);
    if (Properties* referenced = inherit(changed->value())) {
      // The new set announces its current values after the link is made, so they reach this set as
      // one of its heirs. The list is copied because updaters may alter it meanwhile.
      const Order pushed = referenced->order();
      for (Property* q : pushed) referenced->on_property_value_change(q, q->value());
    }
  }
  // Copied as well, since an updater may link or unlink heirs during the loop.
  const std::vector<Properties*> heirs(heirs_.begin(), heirs_.end());
  for (Properties* heir : heirs) heir->on_property_value_change(changed, old_value);
  if (manager_) manager_->property_changed(changed);
}

void Properties::mark_modified_() {
  if (manager_) manager_->set_modified();
}

}  // namespace quern::properties
