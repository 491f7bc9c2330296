// Controls and spots reduced to the rectangle, visibility and screen answers the holders read.
#include "tests/quern/loom/editor/control_double.h"

#include <map>

#include "src/quern/loom/gui/event_results.h"

namespace test_support {

namespace {

std::map<const quern::loom::Control*, ControlState>& controls() {
  static std::map<const quern::loom::Control*, ControlState> all;
  return all;
}

std::map<const quern::loom::BasicSpot*, SpotState>& spots() {
  static std::map<const quern::loom::BasicSpot*, SpotState> all;
  return all;
}

}  // namespace

ControlState& control_state(const quern::loom::Control& control) { return controls()[&control]; }

SpotState& spot_state(const quern::loom::BasicSpot& spot) { return spots()[&spot]; }

}  // namespace test_support

namespace quern::loom {

using test_support::control_state;
using test_support::spot_state;

Control::~Control() { test_support::controls().erase(this); }
bool Control::is_editable() { return false; }
EventFilterResult Control::filter_event(const events::Event&) { return EventFilterResult(); }
EventHandleResult Control::handle_event(const events::Event&) { return EventHandleResult(); }
Control_Impl_* Control::widget() const { return nullptr; }
math::Point2<int> Control::position() const { return control_state(*this).position; }
math::Dimensions2<int> Control::dimensions() const { return control_state(*this).dimensions; }
math::Point2<int> Control::absolute_position() const {
  const test_support::ControlState& s = control_state(*this);
  return {s.parent_origin.x + s.position.x, s.parent_origin.y + s.position.y};
}
void Control::set_position(const math::Point2<int>& position) { control_state(*this).position = position; }
void Control::set_dimensions(const math::Dimensions2<int>& dimensions) {
  control_state(*this).dimensions = dimensions;
}
bool Control::is_visible() const { return control_state(*this).visible; }
bool Control::is_on_top_screen() const { return control_state(*this).on_top_screen; }

BasicSpot::~BasicSpot() { test_support::spots().erase(this); }
const BasicSpot::Rectangle& BasicSpot::rectangle() const { return spot_state(*this).rectangle; }
math::Dimensions2<int> BasicSpot::dimensions() const {
  const Rectangle& r = rectangle();
  return {r.right - r.left, r.bottom - r.top};
}
void BasicSpot::set_position(const math::Point2<int>& position) {
  test_support::SpotState& s = spot_state(*this);
  s.rectangle = {position.x, position.y, position.x + s.rectangle.right - s.rectangle.left,
                 position.y + s.rectangle.bottom - s.rectangle.top};
  ++s.position_changes;
}
void BasicSpot::set_dimensions(const math::Dimensions2<int>& dimensions) {
  test_support::SpotState& s = spot_state(*this);
  s.rectangle.right = s.rectangle.left + dimensions.width;
  s.rectangle.bottom = s.rectangle.top + dimensions.height;
  ++s.dimension_changes;
}

}  // namespace quern::loom
