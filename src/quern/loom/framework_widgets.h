#pragma once
// The current application's widget manager, as the container that full-window overlays join.
namespace Loom {
class WidgetContainer;
}

namespace quern::loom {

// Null without an application.
Loom::WidgetContainer* framework_widgets();

}  // namespace quern::loom
