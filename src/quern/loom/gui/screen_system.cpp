#include "src/quern/loom/gui/screen_system.h"

namespace quern::loom {

ScreenSystem::ScreenSystem(Loom::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : widget_manager_(widget_manager), resource_manager_(resource_manager) {}

ScreenSystem::~ScreenSystem() = default;

// Only basic screens have a root control to place, and none is stacked yet.
void ScreenSystem::place_screens() {}

// Non-client mouse moves close a tooltip the cursor left; no tooltip exists yet to close.
void ScreenSystem::process_window_message(int message, int wparam, int lparam) {
  on_window_message(message, wparam, lparam);
}

}  // namespace quern::loom
