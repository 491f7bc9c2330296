/*
 * Holds one value as text and passes real changes to the owning set, if any.
 */
#include "src/quern/loom/properties/property.h"

#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property_manager.h"

namespace quern::properties {

Property::Property(const std::string& name, const std::string& value) : name_(name), value_(value) {}

void Property::set_default(const std::string& text) {
  default_value_ = text;
  has_default_ = true;
}

void Property::set_value(const std::string& text) {
  if (text == value_) return;
  // Kept from before the overwrite, because the owner uses the old text to drop the set a
  // reference named.
  const std::string old_value = value_;
  value_ = text;
  if (owner_) owner_->on_property_value_change(this, old_value);
}

void Property::set_transient(bool transient) {
  transient_ = transient;
  if (owner_ && owner_->manager()) owner_->manager()->set_modified();
}

}  // namespace quern::properties
