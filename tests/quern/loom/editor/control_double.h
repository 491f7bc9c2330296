#pragma once
// What the rectangle holders read of controls and spots that the toolkit cannot answer yet:
// whether a control is on the top screen (screen controls answer that) and the spots' rectangles
// (spots are not built), kept in plain records the tests set and read.
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/spot.h"

namespace test_support {

// Controls are on the top screen unless set otherwise.
void set_on_top_screen(const quern::loom::Control& control, bool on_top);

struct SpotState {
  quern::loom::BasicSpot::Rectangle rectangle;
  int position_changes = 0;
  int dimension_changes = 0;
};

SpotState& spot_state(const quern::loom::BasicSpot& spot);

// A control the property editor may offer.
class EditableControl : public quern::loom::Control {
 public:
  EditableControl() { set_editable(true); }
};

}  // namespace test_support
