#pragma once
// The screen system of a framework application: the screens' root controls live in the
// framework's widget manager, and window messages reach the screens after the framework.
#include "src/quern/loom/gui/screen_stack.h"

namespace Loom {
class WidgetManager;
}

namespace quern::loom {

class ResourceManager;

class ScreenSystem : public quern::screens::ScreenSystem {
 public:
  ScreenSystem(Loom::WidgetManager* widget_manager, ResourceManager* resource_manager);
  ~ScreenSystem() override;

  Loom::WidgetManager* widget_manager() const { return widget_manager_; }
  ResourceManager* resource_manager() const { return resource_manager_; }

  // Places the root control of every stacked screen again (after the window was made again).
  virtual void place_screens();
  // Empty here; every window message arrives after process_window_message's own handling.
  virtual void on_window_message(int message, int wparam, int lparam) {}

  // A window message after the framework has processed it: non-client mouse moves reach the
  // input processor, everything reaches on_window_message.
  void process_window_message(int message, int wparam, int lparam);

 private:
  Loom::WidgetManager* widget_manager_;
  ResourceManager* resource_manager_;
};

}  // namespace quern::loom
