#include "src/quern/loom/gui/screen_system.h"

namespace quern::screens {

ScreenSystem::~ScreenSystem() = default;

// Nothing can be queued or stacked before the requests exist, so a step ends at once.
void ScreenSystem::calculate() { on_calculated(); }

void ScreenSystem::clear() { on_cleared(); }

}  // namespace quern::screens

namespace quern::loom {

ScreenSystem::ScreenSystem(Loom::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : widget_manager_(widget_manager), resource_manager_(resource_manager) {}

ScreenSystem::~ScreenSystem() = default;

// Only basic screens have a root control to place, and none is stacked yet.
void ScreenSystem::place_screens() {}

}  // namespace quern::loom
