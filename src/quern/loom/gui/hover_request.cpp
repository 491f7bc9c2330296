/*
 * Asks Windows for one hover notification, reading the configured time at each call, so a changed
 * setting applies from the next request.
 */
#include "src/quern/loom/gui/hover_request.h"

#include "src/quern/loom/app_config_values.h"
#include "win32/input.h"

namespace quern::loom {

void request_mouse_hover(HWND window) {
  // As a DWORD, -1 becomes 0xFFFFFFFF, the value of HOVER_DEFAULT.
  TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER, window,
                           static_cast<DWORD>(config_mouse_hover_time.value())};
  TrackMouseEvent(&track);
}

}  // namespace quern::loom
