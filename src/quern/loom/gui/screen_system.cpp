#include "src/quern/loom/gui/screen_system.h"

namespace quern::loom {

ScreenSystem::ScreenSystem(Loom::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : widget_manager_(widget_manager), resource_manager_(resource_manager) {}

ScreenSystem::~ScreenSystem() = default;

// Only basic screens have a root control to place, and none is stacked yet.
void ScreenSystem::place_screens() {}

}  // namespace quern::loom
