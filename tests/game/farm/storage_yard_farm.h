#pragma once
// A game on the fixture location "storage_yard" with its first barrel (4 units) installed, a
// screen-sized root control for the controls under test, and the test's own pictures and fonts
// declared as one resource group.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/media/resource_manager.h"
#include "game/farm/farm.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/skin.h"

namespace storage_yard {

class StorageYardFarm : public ::testing::Test {
 protected:
  StorageYardFarm() {
    quern::fern_hollow::CommonParam::reset_instance();
    quern::loom::skin().load_resources("farm_storages");
    game_ = std::make_unique<quern::fern_hollow::Game>("adventure");
    game_->set_location("storage_yard");
    farm_ = game_->current_farm().get();
    farm_->water_storage().load_records();
    farm_->water_storage().add_barrel();
    root_.set_dimensions({800, 600});
  }
  ~StorageYardFarm() override {
    farm_ = nullptr;
    game_.reset();
    quern::fern_hollow::CommonParam::reset_instance();
  }

  // Manifest entries ("<Image .../>", "<Font .../>") loaded as the group of the name.
  void declare_resources(const std::string& group, const std::string& entries) {
    const std::string file = harness_.root() + "/" + group + "_resources.xml";
    std::ofstream(file, std::ios::binary) << "<ResourceManifest><Resources id=\"" << group << "\">" << entries
                                          << "</Resources></ResourceManifest>";
    harness_.resources().ParseManifestFile(file);
    ASSERT_TRUE(harness_.resources().LoadGroup(group));
  }

  // The skin's resource list names the storage pictures; it is read as the harness makes the skin.
  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<quern::fern_hollow::Game> game_;
  quern::fern_hollow::Farm* farm_ = nullptr;
  quern::loom::Control root_;
};

}  // namespace storage_yard
