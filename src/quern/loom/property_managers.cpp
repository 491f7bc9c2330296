/*
 * Looks managers up by id through one process-wide selecter pointer; the common and language
 * lookups are the same call with fixed ids. move_property() builds on them to take a value out of
 * one of the two and put it in the other. Separately, a registry maps set and value names to
 * selecters, and it has to be created before it can be filled.
 */
#include "src/quern/loom/property_managers.h"

#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"

namespace quern::loom {

namespace {

// Not owned: setting another pointer deletes nothing, so the selecter must outlive its use here or
// be replaced by null first.
PropertyManagerSelecter* g_selecter = nullptr;

std::unique_ptr<ValueSelecterRegistry>& registry_slot() {
  static std::unique_ptr<ValueSelecterRegistry> registry;
  return registry;
}

}  // namespace

void set_property_manager_selecter(PropertyManagerSelecter* selecter) { g_selecter = selecter; }

PropertyManagerSelecter* property_manager_selecter() { return g_selecter; }

properties::PropertyManager* property_manager(const std::string& id) {
  return g_selecter ? g_selecter->property_manager(id) : nullptr;
}

properties::PropertyManager* common_property_manager() { return property_manager(kCommonPropertyManagerId); }

properties::PropertyManager* lang_property_manager() { return property_manager(kLangPropertyManagerId); }

properties::PropertyManager* property_manager_for(bool common) {
  return common ? common_property_manager() : lang_property_manager();
}

void move_property(const std::string& set_name, const std::string& value_name, bool to_common) {
  properties::PropertyManager* source = property_manager_for(!to_common);
  properties::PropertyManager* destination = property_manager_for(to_common);
  if (!source || !destination) return;
  properties::Properties* from = source->find_properties(set_name);
  if (!from) return;
  properties::Property* value = from->property(value_name);
  if (!value) return;
  // Copied before the removal, which may free the property. With to_common true the source is the
  // language manager.
  const std::string text = value->value();
  from->remove_property(value_name);
  // `from` must not be used after this, since its set may be gone.
  if (from->property_map().empty()) source->remove_properties(set_name);
  properties::Properties* to = destination->find_properties(set_name);
  if (!to) to = destination->create_properties(set_name);
  if (!to->property(value_name)) to->add_property(std::make_shared<properties::Property>(value_name, text));
}

ValueSelecterRegistry* value_selecter_registry() { return registry_slot().get(); }

// Destroys the earlier registry, so pointers to it from value_selecter_registry() become invalid.
ValueSelecterRegistry* create_value_selecter_registry() {
  registry_slot() = std::make_unique<ValueSelecterRegistry>();
  return registry_slot().get();
}

properties::PropertyValueSelecter* find_value_selecter(const std::string& set_name, const std::string& value_name) {
  const ValueSelecterRegistry* registry = value_selecter_registry();
  if (!registry) return nullptr;
  auto set = registry->find(set_name);
  if (set == registry->end()) return nullptr;
  auto value = set->second.find(value_name);
  return value == set->second.end() ? nullptr : value->second.get();
}

// "a.b.c" becomes "a."; text without a dot is unchanged, and a final dot leaves nothing to erase.
void strip_after_dot(std::string& text) {
  const auto dot = text.find('.');
  if (dot != std::string::npos) text.erase(dot + 1);
}

}  // namespace quern::loom
