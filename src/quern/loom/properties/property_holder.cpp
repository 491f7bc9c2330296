#include "src/quern/loom/properties/property_holder.h"

#include "src/quern/loom/properties/creation_order.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property_manager.h"

namespace quern::properties {

namespace {

Properties* set_named(PropertyManager* manager, const std::string& name) {
  Properties* set = manager->find_properties(name);
  return set ? set : manager->create_properties(name);
}

}  // namespace

PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& name)
    : manager_(manager), set_(set_named(manager, name)), creation_number_(next_creation_number()) {
  manager_->register_holder(this);
}

PropertyHolder::PropertyHolder(PropertyManager* manager, PropertyHolder* owner, Properties* set)
    : manager_(manager), set_(set), owner_(owner), creation_number_(next_creation_number()) {
  manager_->register_holder(this);
}

PropertyHolder::~PropertyHolder() {
  // A sub-holder's updaters live in its owner's set and go with the owner.
  if (set_ && !owner_) set_->remove_updaters(this);
  manager_->unregister_holder(this);
}

const std::string& PropertyHolder::name() const {
  static const std::string none;
  return set_ ? set_->name() : none;
}

}  // namespace quern::properties
