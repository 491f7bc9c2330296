/*
 * Reads typed values out of a property set, creating a property from the caller's default when the
 * lookup finds none. The typed reads turn their default into text, go through property_text, and
 * parse the text that comes back. Updaters passed along are registered for later changes and also
 * called at once. A property can also name another set, which the holder's set then inherits.
 */
#include "src/quern/loom/properties/property_holder.h"

#include <cstdlib>
#include <sstream>

#include "src/quern/loom/properties/creation_order.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::properties {

namespace {

Properties* set_named(PropertyManager* manager, const std::string& name) {
  if (!manager) return nullptr;
  Properties* set = manager->find_properties(name);
  return set ? set : manager->create_properties(name);
}

// Value and default start equal, so is_default() holds until the value changes.
std::shared_ptr<Property> new_property(const std::string& name, const std::string& default_text) {
  auto property = std::make_shared<Property>(name, default_text);
  property->set_default(default_text);
  return property;
}

// Default stream formatting keeps six significant digits, so a float default of 0.1234567 is
// stored and read back as 0.123457.
template <class T>
std::string stream_text(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& name)
    : manager_(manager), set_(set_named(manager, name)), creation_number_(next_creation_number()) {
  if (manager_) manager_->register_holder(this);
}

// Without a manager the given set is ignored, which leaves the holder unattached.
PropertyHolder::PropertyHolder(PropertyManager* manager, PropertyHolder* owner, Properties* set)
    : manager_(manager), set_(manager ? set : nullptr), owner_(owner), creation_number_(next_creation_number()) {
  if (manager_) manager_->register_holder(this);
}

// The set's updater map is keyed by this pointer and compares through it, so the entries have to
// go while the holder still exists.
PropertyHolder::~PropertyHolder() {
  // A sub-holder's updaters live in its owner's set and go with the owner.
  if (set_ && !owner_) set_->remove_updaters(this);
  if (manager_) manager_->unregister_holder(this);
}

const std::string& PropertyHolder::name() const {
  static const std::string none;
  return set_ ? set_->name() : none;
}

// A sub-holder returns the property of its own set, but also makes sure the owner's set can find
// one of that name, since the updater is registered there.
Property* PropertyHolder::find_or_add_property(const std::string& name, const std::string& default_text,
                                               const UpdaterPtr& updater) {
  if (!set_) return nullptr;
  Property* property = set_->property(name);
  if (!property) {
    auto made = new_property(name, default_text);
    set_->add_property(made);
    property = made.get();
  }
  if (owner_) {
    Properties* owner_set = owner_->properties();
    if (owner_set) {
      if (!owner_set->property(name)) owner_set->add_property(new_property(name, default_text));
      if (updater) owner_set->add_updater(name, owner_, updater);
    }
  } else if (updater) {
    set_->add_updater(name, this, updater);
  }
  return property;
}

std::string PropertyHolder::property_text(const std::string& name, const std::string& default_text,
                                          const UpdaterPtr& updater) {
  if (!set_) return default_text;
  Property* property = find_or_add_property(name, default_text, updater);
  // A copy: the updater may change the value it is given.
  const std::string value = property->value();
  if (updater) updater->update(value);
  register_view_(name, "string");
  // Read again instead of returning the copy, so a change made by the updater reaches the caller.
  return property->value();
}

bool PropertyHolder::property(const std::string& name, bool default_value, const UpdaterPtr& updater) {
  if (!set_) return default_value;
  const std::string text = property_text(name, default_value ? "true" : "false", updater);
  register_view_(name, "bool");
  // Only the exact text "true" counts; "1" or "True" reads as false.
  return text == "true";
}

int PropertyHolder::property(const std::string& name, int default_value, const UpdaterPtr& updater) {
  if (!set_) return default_value;
  const std::string text = property_text(name, stream_text(default_value), updater);
  register_view_(name, "integer");
  // Text that does not start with a number gives 0, not the default; "12abc" gives 12.
  return std::atoi(text.c_str());
}

float PropertyHolder::property(const std::string& name, float default_value, const UpdaterPtr& updater) {
  if (!set_) return default_value;
  const std::string text = property_text(name, stream_text(default_value), updater);
  register_view_(name, "float");
  return static_cast<float>(std::atof(text.c_str()));
}

// The mark makes a later change of the value swap the inherited set in on_property_value_change.
// Null also comes back when inheriting would close a cycle.
Properties* PropertyHolder::reference(const std::string& name, const std::string& default_set_name) {
  if (!set_) return nullptr;
  const std::string set_name = property_text(name, default_set_name, UpdaterPtr());
  // Only the set's own property is marked: an inherited one belongs to another set.
  auto own = set_->property_map().find(name);
  if (own != set_->property_map().end()) own->second->mark_reference();
  return set_->inherit(set_name);
}

Properties* PropertyHolder::referenced_properties(const std::string& name, const std::string& default_set_name) {
  Properties* set = reference(name, default_set_name);
  if (set || !set_ || !manager_) return set;
  // The stored value decides, not the default: with default "base" and stored "night", the set
  // created is "night". The first reference call has already made sure the property exists.
  const std::string set_name = set_->property(name)->value();
  // A set that exists but would close a cycle stays as it is.
  if (manager_->find_properties(set_name)) return nullptr;
  manager_->create_properties(set_name);
  return reference(name, set_name);
}

void PropertyHolder::register_view_(const std::string& property_name, const std::string& type) const {
  register_view(name(), property_name, type);
}

}  // namespace quern::properties
