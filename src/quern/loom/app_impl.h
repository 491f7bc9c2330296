#pragma once
// The application object's own state beyond the framework's.
#include <cstdint>
#include <memory>
#include <string>

#include "q/stopwatch.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "win32/window.h"

namespace Loom {
class Widget;
}

namespace quern::loom {

class App;
class ResourceManager;
class ScreenSystem;

class App_Impl_ {
 public:
  explicit App_Impl_(App* owner);
  ~App_Impl_();
  App_Impl_(const App_Impl_&) = delete;
  App_Impl_& operator=(const App_Impl_&) = delete;

  // Once per framework update, from the hidden widget.
  void update();

  App* app;
  PropertyManagerSelecter property_manager_selecter;
  // Published only when the configuration asks for it.
  LoomVisualHoldersManager visual_holders_manager;
  ScreenSystem* screen_system = nullptr;  // owned
  // The framework's resource manager, which the framework owns.
  ResourceManager* resource_manager = nullptr;
  // Runs while the application is inactive; paused while it is active.
  quern::Stopwatch inactivity_clock{quern::Stopwatch::Clock::kMachine};
  int64_t frame_time_ms = 10;
  bool config_loaded = false;
  int32_t grm_state_version = 0;
  WNDPROC previous_window_procedure = nullptr;
  std::string config_name = kConfigName;
  std::string common_property_file = "xml/properties.xml";
  std::string language_property_file;
  std::string publisher;
  std::unique_ptr<Loom::Widget> dummy_widget;
};

}  // namespace quern::loom
