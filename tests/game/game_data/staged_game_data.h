#pragma once
// The staged run folder's data for tests that read it through the game's own code: a scratch
// copy of its "xml/" folder as the current folder, the five property managers registered
// read-only from the copy, and the language skin as the game makes it over the staged archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/recording_services.h"
#include "game/progress/common_param.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/xml_data.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "support/scratch_folder.h"

namespace staged_data {

inline const char* const kManagers[][2] = {{"vegetation", "xml/vegetation.xml"},
                                           {"bugs", "xml/bugs.xml"},
                                           {"product", "xml/product.xml"},
                                           {quern::loom::kCommonPropertyManagerId, "xml/properties.xml"},
                                           {quern::loom::kLangPropertyManagerId, "xml/properties_en.xml"}};

// A test may change the copy before it registers the managers.
class StagedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(FH_GAME_DEV_DIR) / "xml", fs::path(root_.path()) / "xml",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    app_test::InstallRecordingServices();
    quern::fern_hollow::reset_game_paths();
    quern::fern_hollow::reset_xml_data();
  }
  void TearDown() override {
    // The parameters' holder must go before the property managers do.
    quern::fern_hollow::CommonParam::reset_instance();
    if (registered_) {
      for (const auto& manager : kManagers) selecter_.unregister_property_manager(manager[0]);
      quern::loom::set_property_manager_selecter(nullptr);
      quern::properties::delete_property_view_holder();
      registered_ = false;
    }
    quern::fern_hollow::reset_xml_data();
    quern::fern_hollow::reset_game_paths();
    app_test::RemoveServices();
  }

  void register_managers() {
    selecter_.set_read_only();
    quern::loom::set_property_manager_selecter(&selecter_);
    for (const auto& manager : kManagers) selecter_.register_property_manager(manager[0], manager[1]);
    registered_ = true;
  }

  test_support::ScratchFolder root_{"fh-game-data"};
  test_support::CurrentFolder inside_{root_.path()};
  quern::loom::PropertyManagerSelecter selecter_;
  bool registered_ = false;
};

// The language skin as the game makes it, over the staged archive's pictures: a new farm's
// set-up loads its beds, its first box and its first barrel, and its plants their flowers.
struct StagedLanguageSkin {
  explicit StagedLanguageSkin(std::unique_ptr<Loom::LoomAppBase> application = std::make_unique<Loom::LoomAppBase>())
      : app(std::move(application)) {
    namespace ql = quern::loom;
    Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<Loom::MakersResourceManager>(); };
    EXPECT_TRUE(GetPakStore()->RegisterPakFile(std::string(FH_GAME_DEV_DIR) + "/main.pak"));
    app->CreateResourceManager();
    app->RegisterResourceLoaders();
    resources = std::make_unique<Loom::ResourceManager>(app.get());
    ql::set_skin_file("xml/en/skin_en.xml");
    ql::set_language_id("en");
    ql::set_language_file("xml/en/en.xml");
    ql::set_resources_file("xml/resource.xml");
    ql::create_skin(resources.get(), "Common");
  }
  ~StagedLanguageSkin() {
    // The game's picture cache holds images of these resources.
    quern::fern_hollow::ResourceManager::set_instance({});
    quern::loom::delete_skin();
    resources.reset();
    app.reset();
    Loom::SharedImageCache::Get().Clear();
    quern::loom::set_resources_file("");
    quern::loom::set_language_id("");
  }
  std::unique_ptr<Loom::LoomAppBase> app;
  std::unique_ptr<Loom::ResourceManager> resources;
};

}  // namespace staged_data
