#pragma once
// The derived application as the game makes it, every step it takes part in logged, on the
// headless display with its folders in a scratch folder and its configuration written beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/app_fixture.h"
#include "framework/shell/widget_manager.h"
#include "platform/clock.h"
#include "quern/loom/recording_screen_system.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "win32/sync.h"

namespace app_test {

// The user configuration's path, looked at when a logged widget goes.
inline std::string& watched_user_config() {
  static std::string path;
  return path;
}

// The derived application as the game makes it, with every step it takes part in logged.
class OrderApp : public quern::loom::App {
 public:
  OrderApp() { mProductName = "LoomTest"; }

  bool should_quit() override { return quit; }
  void on_config_loaded() override { calls().push_back("app on_config_loaded"); }
  quern::loom::ScreenSystem* create_screen_system() override {
    calls().push_back("app create_screen_system");
    // The property managers come after the screen system.
    calls().push_back(std::string("app common manager ") + (quern::loom::common_property_manager() ? "registered" : "absent"));
    // The rasterizer's table is filled last.
    calls().push_back(std::string("app span table ") + (TriangleRasterizer::SpanFillTable[16] ? "filled" : "empty"));
    // The visual holders editor is published after the screens.
    if (quern::loom::visual_holders_manager()) calls().push_back("app editor published");
    if (!next_screens.empty()) {
      held_screens = new RecordingScreenSystem(next_screens, &manager());
      next_screens.clear();
    }
    return held_screens;
  }
  void CreateResourceManager() override {
    calls().push_back("app CreateResourceManager, frame time " + std::to_string(mFrameTime) + ", key " + mRegKey);
    App::CreateResourceManager();
  }
  void CreateAppWindow() override {
    calls().push_back("app CreateAppWindow");
    App::CreateAppWindow();
  }
  void AfterSetUpHook() override { calls().push_back("app AfterSetUpHook"); }
  void Shutdown() override {
    calls().push_back("app Shutdown");
    App::Shutdown();
  }
  void BeforeShutdownHook() override { calls().push_back("framework shuts down"); }
  bool UpdateAppStep(bool* updated) override {
    const bool result = LoomAppBase::UpdateAppStep(updated);
    last_step_end = platform::clock::now_ms();
    return result;
  }

  // A second set-up lets go of the first one's instance mutex, which it would meet otherwise.
  void set_up_again() {
    ReleaseMutex(mMutex);
    CloseHandle(mMutex);
    mMutex = nullptr;
    SetUpApp();
  }

  Loom::WidgetManager& manager() { return *dynamic_cast<Loom::WidgetManager*>(GetWidgetManager()); }
  Loom::AppResourceManager* framework_resource_manager() const { return mResourceManager.get(); }

  bool quit = false;
  std::string next_screens;  // the name of the screen system the next creation makes
  RecordingScreenSystem* held_screens = nullptr;
  uint64_t last_step_end = 0;
};

// The test's folder stands for the executable's for the whole run.
class AppInItsFolder : public OrderApp {
  bool OverrideChangeDirectory(const std::string&) override { return true; }
};

// The entries of the call log that belong to the application and the pieces it orders.
inline std::vector<std::string> order_log() {
  std::vector<std::string> out;
  for (const std::string& line : calls()) {
    if (line.rfind("app ", 0) == 0 || line.rfind("screens ", 0) == 0 || line.rfind("screen ", 0) == 0 ||
        line.rfind("widget ", 0) == 0 || line.rfind("scratch ", 0) == 0 || line == "framework shuts down")
      out.push_back(line);
  }
  return out;
}

class LoomAppTest : public AppTest {
 protected:
  void SetUp() override {
    // The application's folder, the player's data folder and the run's state folder are the
    // test's own.
    setenv("XDG_DATA_HOME", (cwd_.folder() / "appdata").c_str(), 1);
    setenv("XDG_STATE_HOME", (cwd_.folder() / "state").c_str(), 1);
    quern::loom::reset_paths(cwd_.folder().path() + "/");
    AppTest::SetUp();
    // The application lives in the framework's own widget manager.
    Loom::GetAppServiceFactories().widgetManager = nullptr;
    set_dt(0.032f);
  }
  void TearDown() override {
    set_dt(0.032f);
    config().set_bool("app/@allow_sleep", true);
    config().set_bool("app/@dt_fixed", false);
    config().set_bool("app/@grm_create", false);
    config().set_bool("app/@use_visual_property_holders", false);
    config().apply_defaults();
    AppTest::TearDown();
    quern::loom::reset_paths("");
    quern::loom::set_language_id("");
    watched_user_config().clear();
  }

  // Set-up reads the application configuration from its file beside the executable.
  void write_config_file() {
    std::filesystem::create_directories(cwd_.folder() / "config");
    ASSERT_TRUE(config().save(quern::loom::app_config_path("config")));
  }

  static quern::loom::ConfigRegistry& config() { return quern::loom::app_config(); }
  void set_dt(float dt) {
    config().set_float("app/@dt", dt);
    config().apply_defaults();
    write_config_file();
  }

  ScratchCurrentFolder cwd_;
  test_support::EnvGuard data_home_{"XDG_DATA_HOME"};
};

}  // namespace app_test
