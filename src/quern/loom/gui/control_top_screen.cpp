// Whether a control belongs to the top screen. Kept alone in this file: the screen controls
// answer it once they exist.
#include "src/quern/loom/gui/control.h"

namespace quern::loom {

// Seam for the screen controls: the answer is that of the first ancestor widget hosting a screen
// control, whose screen must be the top of its system. No control is a screen control yet, so
// the walk finds none and the answer is false.
bool Control::is_on_top_screen() const { return false; }

}  // namespace quern::loom
