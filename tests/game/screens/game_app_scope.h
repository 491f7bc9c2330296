#pragma once
// A framework application for the life of a test, its pictures served by name, with the player's
// data under one scratch folder for the whole program: the framework computes the
// application-data folder once per process.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/app_data_folder.h"
#include "framework/shell/recording_services.h"
#include "game/screens/paths.h"
#include "game/support/data_home.h"
#include "support/scratch_folder.h"
#include "tests/framework/media/counting_resources.h"

namespace game_test {

class GameAppScope {
 public:
  GameAppScope() {
    setenv("XDG_DATA_HOME", program_data_home().path().c_str(), 1);
    app_test::InstallRecordingServices();
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      auto files = std::make_unique<media_test::CountingResources>();
      files_ = files.get();
      return files;
    };
    app_ = std::make_unique<Loom::LoomAppBase>();
    app_->CreateResourceManager();
    Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
  }
  ~GameAppScope() {
    app_.reset();
    app_test::RemoveServices();
  }
  GameAppScope(const GameAppScope&) = delete;
  GameAppScope& operator=(const GameAppScope&) = delete;

  media_test::CountingResources& files() { return *files_; }
  Loom::LoomAppBase& app() { return *app_; }
  // The application-data folder with slashes.
  static std::string data_folder() { return program_data_home().path() + "/Stonebrook/FernHollow/"; }
  // An empty application data folder under the publisher "Publisher", with the game's paths to be
  // worked out again.
  static void start_fresh_profiles() {
    quern::fern_hollow::set_publisher_folder("Publisher");
    quern::fern_hollow::reset_game_paths();
    std::error_code ec;
    std::filesystem::remove_all(data_folder(), ec);
  }

 private:
  media_test::CountingResources* files_ = nullptr;
  std::unique_ptr<Loom::LoomAppBase> app_;
};

}  // namespace game_test
