// Whether a control belongs to the top screen. Kept alone in this file, so a test program can
// give its own answer without the screen controls.
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"

namespace quern::loom {

// The nearest screen control among the control and its ancestors decides: its screen must be
// the top of its system. A control under no screen is not on the top screen.
bool Control::is_on_top_screen() const {
  for (const Control* c = this; c; c = c->widget_->parent) {
    if (const auto* root = dynamic_cast<const ScreenControl*>(c)) return root->screen() && root->screen()->is_top();
  }
  return false;
}

}  // namespace quern::loom
