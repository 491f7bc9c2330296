#pragma once
// What the rectangle holders read of controls that this test program answers itself: whether a
// control is on the top screen (screen controls answer that in the library).
#include "src/quern/loom/gui/control.h"

namespace test_support {

// Controls are on the top screen unless set otherwise.
void set_on_top_screen(const quern::loom::Control& control, bool on_top);

// A control the property editor may offer.
class EditableControl : public quern::loom::Control {
 public:
  EditableControl() { set_editable(true); }
};

}  // namespace test_support
