#pragma once
// The process-wide property manager selecter, its two special managers (the common property file
// and the current language's), moving a value between those two so it lives in one file only,
// and the value selecters the property window offers for some values.
#include <map>
#include <memory>
#include <string>

namespace quern::properties {
class PropertyManager;
class PropertyValueSelecter;
}  // namespace quern::properties

namespace quern::loom {

class PropertyManagerSelecter;

inline constexpr char kCommonPropertyManagerId[] = "common_property_manager_id";
inline constexpr char kLangPropertyManagerId[] = "lang_property_manager_id";

void set_property_manager_selecter(PropertyManagerSelecter* selecter);
PropertyManagerSelecter* property_manager_selecter();

// Null without a selecter or without a manager under the id.
properties::PropertyManager* common_property_manager();
properties::PropertyManager* lang_property_manager();
properties::PropertyManager* property_manager(const std::string& id);
// The common manager for true, the language manager for false.
properties::PropertyManager* property_manager_for(bool common);

// Moves the value out of the other special manager into this one; a value the destination
// already has keeps its own text. A set left empty leaves its file. Without the selecter or
// either manager nothing happens.
void move_property(const std::string& set_name, const std::string& value_name, bool to_common);

// Set name -> value name -> the selecter offered for that value.
using ValueSelecterRegistry =
    std::map<std::string, std::map<std::string, std::shared_ptr<properties::PropertyValueSelecter>>>;
// Null until created.
ValueSelecterRegistry* value_selecter_registry();
// A new empty registry in place of any earlier one.
ValueSelecterRegistry* create_value_selecter_registry();
// Null when the set or the value is not registered.
properties::PropertyValueSelecter* find_value_selecter(const std::string& set_name, const std::string& value_name);

// Cuts the text after its first "." (the "." stays).
void strip_after_dot(std::string& text);

}  // namespace quern::loom
