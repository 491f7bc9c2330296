/*
 * Keeps a rectangle as text in two properties instead of in number fields. The setters turn a pair
 * of integers into text and the getters parse the stored text at each call, so a value changed
 * through the property itself shows at the next read. Every constructor ends in one helper that
 * registers the holder with the editor, if there is one, and declares both properties; the
 * destructor takes the registration back.
 */
#include "src/quern/loom/rectangle_property_holder.h"

#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/visual_holders_manager.h"

namespace quern::loom {

namespace {

constexpr int kDefaultSide = 50;

// Each side is judged alone: 0 by 30 becomes 50 by 30, and 1 by 1 stays.
math::Dimensions2<int> usable(const math::Dimensions2<int>& d) {
  return {d.width < 1 ? kDefaultSide : d.width, d.height < 1 ? kDefaultSide : d.height};
}

}  // namespace

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& name, bool common)
    : RectanglePropertyHolderBase(name, common) {
  declare_({0, 0}, {kDefaultSide, kDefaultSide});
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& name, const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions, bool common)
    : RectanglePropertyHolderBase(name, common) {
  declare_(position, usable(dimensions));
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& name, std::string manager_id)
    : RectanglePropertyHolderBase(name, manager_id) {
  declare_({0, 0}, {kDefaultSide, kDefaultSide});
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& name, const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions, std::string manager_id)
    : RectanglePropertyHolderBase(name, manager_id) {
  declare_(position, usable(dimensions));
}

RectanglePropertyHolder::~RectanglePropertyHolder() {
  // Unregistering keeps the editor from holding a pointer to a destroyed holder. The editor is
  // looked up again here because none may be published.
  if (LoomVisualHoldersManager* editor = visual_holders_manager()) editor->unregister_holder(this);
}

void RectanglePropertyHolder::declare_(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions) {
  if (LoomVisualHoldersManager* editor = visual_holders_manager()) editor->register_holder(this);
  property("position", position, nullptr);
  property("dimensions", dimensions, nullptr);
}

// A missing property set and a missing property both give an empty text, which the getters then
// parse.
std::string RectanglePropertyHolder::stored_text_(const char* name) const {
  if (!properties()) return {};
  const properties::Property* p = properties()->property(name);
  return p ? p->value() : std::string();
}

void RectanglePropertyHolder::store_text_(const char* name, int first, int second) {
  if (!properties()) return;
  if (properties::Property* p = properties()->property(name)) p->set_value(properties::int_pair_to_text(first, second));
}

math::Point2<int> RectanglePropertyHolder::position() const { return point_from_text(stored_text_("position")); }

math::Dimensions2<int> RectanglePropertyHolder::dimensions() const {
  return dimensions_from_text(stored_text_("dimensions"));
}

void RectanglePropertyHolder::set_position(const math::Point2<int>& position) {
  store_text_("position", position.x, position.y);
}

// Stores the sides as given. The minimum applied at construction is not enforced here, so 0 by 0
// is kept as it is.
void RectanglePropertyHolder::set_dimensions(const math::Dimensions2<int>& dimensions) {
  store_text_("dimensions", dimensions.width, dimensions.height);
}

}  // namespace quern::loom
