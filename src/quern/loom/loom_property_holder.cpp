/*
 * Turns property text into points, sizes, offsets and colours. A typed read formats its default as
 * text, passes it through the property_text override and parses what comes back. That route lets
 * the override fetch a value still held by the other manager before the base class looks it up.
 * Style holders repeat the same path over another set, under their owner's manager id.
 */
#include "src/quern/loom/loom_property_holder.h"

#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

const char* id_for(bool common) { return common ? kCommonPropertyManagerId : kLangPropertyManagerId; }

}  // namespace

LoomPropertyHolder::LoomPropertyHolder(const std::string& name, bool common)
    : LoomPropertyHolder(name, std::string(id_for(common))) {}

// The id is used twice: once to look the manager up for the base class, and later, from
// manager_id_, to decide whether reads move values.
LoomPropertyHolder::LoomPropertyHolder(const std::string& name, const std::string& manager_id)
    : PropertyHolder(property_manager(manager_id), name), manager_id_(manager_id) {}

// The owner must not be null, since its manager is read here.
LoomPropertyHolder::LoomPropertyHolder(LoomPropertyHolder* owner, properties::Properties* set,
                                       const std::string& manager_id)
    : PropertyHolder(owner->manager(), owner, set), manager_id_(manager_id) {}

LoomPropertyHolder::~LoomPropertyHolder() = default;

std::string LoomPropertyHolder::property_text(const std::string& name, const std::string& default_text,
                                              const UpdaterPtr& updater) {
  const bool common = manager_id_ == kCommonPropertyManagerId;
  // The move has to precede the base read, which would otherwise not find a value still kept by
  // the other manager. Holders of any other manager id skip it. The parameter hides the method,
  // hence this->name() for the set.
  if (properties() && (common || manager_id_ == kLangPropertyManagerId)) move_property(this->name(), name, common);
  return PropertyHolder::property_text(name, default_text, updater);
}

// A false result leaves the text untouched and tells the caller to keep its default. A null type
// skips the view registration but still reads the value.
bool LoomPropertyHolder::pair_text_(const std::string& name, int first, int second, const UpdaterPtr& updater,
                                    const char* type, std::string& text) {
  if (!properties()) return false;
  text = property_text(name, properties::int_pair_to_text(first, second), updater);
  if (type) register_view_(name, type);
  return true;
}

math::Point2<int> LoomPropertyHolder::property(const std::string& name, const math::Point2<int>& default_value,
                                               const UpdaterPtr& updater) {
  std::string text;
  // Starting from the default makes it the answer for an unattached holder, where the parsing is
  // skipped.
  math::Point2<int> out = default_value;
  if (pair_text_(name, default_value.x, default_value.y, updater, "position", text))
    properties::text_to_int_pair(text, out.x, out.y);
  return out;
}

math::Dimensions2<int> LoomPropertyHolder::property(const std::string& name,
                                                    const math::Dimensions2<int>& default_value,
                                                    const UpdaterPtr& updater) {
  std::string text;
  math::Dimensions2<int> out = default_value;
  if (pair_text_(name, default_value.width, default_value.height, updater, "dimensions", text))
    properties::text_to_int_pair(text, out.width, out.height);
  return out;
}

math::Vector2<int> LoomPropertyHolder::property(const std::string& name, const math::Vector2<int>& default_value,
                                                const UpdaterPtr& updater) {
  std::string text;
  math::Vector2<int> out = default_value;
  // No editor type of its own: the window edits it as a string.
  if (pair_text_(name, default_value.x, default_value.y, updater, nullptr, text))
    properties::text_to_int_pair(text, out.x, out.y);
  return out;
}

Loom::Color LoomPropertyHolder::property(const std::string& name, const Loom::Color& default_value,
                                         const UpdaterPtr& updater) {
  if (!properties()) return default_value;
  const std::string text = property_text(name, properties::color_to_text(default_value), updater);
  register_view_(name, "color");
  // Stored text with fewer than three integers gives opaque black here, not default_value.
  return color_from_text(text);
}

std::shared_ptr<LoomPropertyHolder> LoomPropertyHolder::style_holder(const std::string& name,
                                                                     const std::string& default_set_name) {
  properties::Properties* style = referenced_properties(name, default_set_name);
  if (!style) return nullptr;
  // The new holder takes the same manager id, so values read through it follow the same move rule.
  return std::make_shared<LoomPropertyHolder>(this, style, manager_id_);
}

namespace {

// Pointers to members let one body fill types whose fields differ in name, such as x and y or
// width and height.
template <class Pair, class First, class Second>
Pair pair_from_text(const std::string& text, First Pair::*first, Second Pair::*second) {
  Pair out;
  properties::text_to_int_pair(text, out.*first, out.*second);
  return out;
}

}  // namespace

math::Point2<int> point_from_text(const std::string& text) {
  return pair_from_text(text, &math::Point2<int>::x, &math::Point2<int>::y);
}

math::Dimensions2<int> dimensions_from_text(const std::string& text) {
  return pair_from_text(text, &math::Dimensions2<int>::width, &math::Dimensions2<int>::height);
}

math::Vector2<int> vector_from_text(const std::string& text) {
  return pair_from_text(text, &math::Vector2<int>::x, &math::Vector2<int>::y);
}

Loom::Color color_from_text(const std::string& text) {
  Loom::Color color(0, 0, 0, 255);
  properties::text_to_color(text, color);
  return color;
}

}  // namespace quern::loom
