// The top-screen answer of controls and the spots, reduced to what the holders read. Defining
// Control::is_on_top_screen here keeps the library's own answer (which needs screen controls)
// out of this test program.
#include "tests/quern/loom/editor/control_double.h"

#include <map>
#include <set>

namespace test_support {

namespace {

std::set<const quern::loom::Control*>& off_top() {
  static std::set<const quern::loom::Control*> all;
  return all;
}

std::map<const quern::loom::BasicSpot*, SpotState>& spots() {
  static std::map<const quern::loom::BasicSpot*, SpotState> all;
  return all;
}

}  // namespace

void set_on_top_screen(const quern::loom::Control& control, bool on_top) {
  if (on_top) off_top().erase(&control);
  else off_top().insert(&control);
}

SpotState& spot_state(const quern::loom::BasicSpot& spot) { return spots()[&spot]; }

}  // namespace test_support

namespace quern::loom {

using test_support::spot_state;

bool Control::is_on_top_screen() const { return !test_support::off_top().count(this); }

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
