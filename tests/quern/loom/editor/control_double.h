#pragma once
// The toolkit's controls and spots as the rectangle holders see them, with their state in plain
// records the tests set and read.
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/spot.h"

namespace test_support {

struct ControlState {
  quern::math::Point2<int> parent_origin;  // the parent's position in the window
  quern::math::Point2<int> position;
  quern::math::Dimensions2<int> dimensions;
  bool visible = true;
  bool on_top_screen = true;
};

// The record of a control, made on first use and dropped with the control.
ControlState& control_state(const quern::loom::Control& control);

struct SpotState {
  quern::loom::BasicSpot::Rectangle rectangle;
  int position_changes = 0;
  int dimension_changes = 0;
};

SpotState& spot_state(const quern::loom::BasicSpot& spot);

// A control the property editor may offer.
class EditableControl : public quern::loom::Control {
 public:
  bool is_editable() override { return true; }
};

}  // namespace test_support
