#pragma once
// Hover notifications are one-shot: after each one, and after the cursor left the window, the
// window has to ask again to hear of the next rest of the cursor.
#include "win32/base.h"

namespace quern::loom {

// Asks for the next hover notification of the window, after the configured hover time
// ("app/@mouse_hover_time"; -1 for the system's own).
void request_mouse_hover(HWND window);

}  // namespace quern::loom
