#pragma once
// The makers' application object over the framework's: its configuration is read before the
// window exists, a screen system is calculated once per framework update, and it shuts down in
// a fixed order. The game's application object derives from it.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/shell/loom_app_base.h"
#include "src/quern/loom/app_resources.h"

namespace Loom {
class WidgetManager;
}

namespace quern::loom {

class App_Impl_;
class ResourceManager;
class ScreenSystem;

// The resource manager's state in the player's data folder; the shipped one lies in "data/".
constexpr const char* kResourceStateFile = "grm.dat";

class App : public Loom::LoomAppBase {
 public:
  App();
  ~App() override;

  void CreateAppWindow() override;
  // The grouped resource manager with its loader threads, reading its state file.
  void CreateResourceManager() override;
  // The animation and sound loaders, the language's path localizer (when a language is set),
  // then the framework's loaders.
  void RegisterResourceLoaders() override;
  void SetUpApp() override;
  bool UpdateApp() override;
  // Saves the window position first while it is remembered.
  void SwitchScreenMode(bool windowed, bool is3d, bool force) override;

  // Called at the end of every configuration load; empty here.
  virtual void on_config_loaded() {}
  // Asked after every screen-system calculation; true shuts the application down.
  virtual bool should_quit() = 0;
  // A new screen system; an object other than the one held replaces (and deletes) it.
  virtual ScreenSystem* create_screen_system() = 0;
  // False swallows a request to close the window.
  virtual bool can_close() { return true; }

  // Put in front of the framework's window procedure: refuses closing when can_close says no,
  // runs the developer keys after the framework and hands every message to the screen system.
  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  // The publisher settings, the data folder's postfix, then (on the first call only) both
  // configuration files with their defaults, written back.
  void load_configuration();
  // Writes the user configuration (the player's options) now, the destructor again; a guest run
  // (a screen saver beside the game) writes none.
  void save_user_config();
  // The language id and the publisher word from "./publisher/app.xml", unless both are set.
  void load_publisher_settings();
  const std::string& publisher() const;

  ScreenSystem* screen_system() const;
  // The framework's resource manager, replaced by the application's own at construction.
  ResourceManager* loom_resource_manager() const;
  // The duration of the current update step.
  int64_t frame_time_ms() const;
  // Take effect at the next registration of the property managers.
  void set_common_property_file(const std::string& path);
  void set_language_property_file(const std::string& path);

 private:
  friend class App_Impl_;
  // Reads the framework's field of the makers' resource manager.
  friend resources::GroupResourceManager* resource_manager();

  // A key-down the framework has seen: F9 and the Ctrl keys.
  void developer_key_(WPARAM key);
  // F9: hides or shows the external property window.
  void toggle_property_window_();
  // The window position is remembered while the external property window is shown.
  bool keeps_window_position_() const;

  // The framework's own widget manager, which the application's hidden widget lives in.
  Loom::WidgetManager& widget_manager_() const;

  std::unique_ptr<App_Impl_> m;
};

}  // namespace quern::loom
