/*
 * Narrows the current application's widget manager to its container type; null also when the cast
 * fails.
 */
#include "src/quern/loom/framework_widgets.h"

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_container.h"

namespace quern::loom {

Loom::WidgetContainer* framework_widgets() {
  if (!Loom::CurrentApp) return nullptr;
  return dynamic_cast<Loom::WidgetContainer*>(Loom::CurrentApp->GetWidgetManager());
}

}  // namespace quern::loom
