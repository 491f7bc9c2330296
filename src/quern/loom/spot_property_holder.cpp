// The spot holder apart from the control holders, so that controls do not need spots.
#include <utility>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/spot.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::loom {

namespace {

using properties::make_property_value_updater;

// Takes the rectangle's top left corner as a displacement from origin: with origin (100, 50) and a
// rectangle at left 10, top 5 it gives (110, 55). An origin of (0, 0) gives the corner itself,
// which is how bind_ uses it.
math::Point2<int> offset_by(const math::Point2<int>& origin, const BasicSpot::Rectangle& r) {
  return {origin.x + r.left, origin.y + r.top};
}

}  // namespace

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name, bool position_only,
                                       bool common)
    : RectanglePropertyHolder(name, common), spot_(spot), owner_(owner) {
  // bind_ reads the rectangle through spot_, so it has to run after the members are set, and the
  // spot must already be valid here.
  bind_(position_only);
}

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name, bool position_only,
                                       std::string manager_id)
    : RectanglePropertyHolder(name, std::move(manager_id)), spot_(spot), owner_(owner) {
  bind_(position_only);
}

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name,
                                       const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                                       bool position_only, std::string manager_id)
    : RectanglePropertyHolder(name, position, dimensions, std::move(manager_id)), spot_(spot), owner_(owner) {
  bind_(position_only);
}

// The properties start with the spot's values at this moment; later edits go back through its
// setters. With position_only no "dimensions" property is made.
void PropertySpotHolder::bind_(bool position_only) {
  property("position", offset_by({0, 0}, spot_->rectangle()), make_property_value_updater(spot_, &BasicSpot::set_position));
  if (!position_only)
    property("dimensions", spot_->dimensions(), make_property_value_updater(spot_, &BasicSpot::set_dimensions));
}

// Computed afresh on each call, so it follows a moved owner as well as a moved spot.
math::Point2<int> PropertySpotHolder::window_position() const {
  return offset_by(owner_->absolute_position(), spot_->rectangle());
}

// The owner decides: the spot is shown while the owner is on the top screen.
bool PropertySpotHolder::is_shown_in_editor() const { return owner_->is_on_top_screen(); }

}  // namespace quern::loom
