#pragma once
// Placing controls: the updaters that carry edited "position" and "dimensions" values to a
// control, alignment from the skin's "align" attribute, and centring in the parent.
#include <string>

#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/properties/property_holder.h"

namespace quern::loom {

// A new updater that calls the member of the control with each value supplied.
properties::UpdaterPtr make_updater_from_bind(void (Control::*setter)(const math::Point2<int>&), Control* control);
properties::UpdaterPtr make_updater_from_bind(void (Control::*setter)(const math::Dimensions2<int>&),
                                              Control* control);

// The skin's "position" at the path, moved left by the width for "right" and by half of it for
// "center" (exact words); nothing without both "align" and "position" there. The second form
// uses the control's name as the path.
void align_control(Control* control, const std::string& skin_path);
void align_control(Control* control);

// Nothing without a parent; a control larger than its parent gets a negative position.
void center_in_parent(Control* control);

}  // namespace quern::loom
