#pragma once
// A test fixture over the staged run folder's two archives, as the game reads them: the process's
// pak store holds "main.pak" and "xml.pak", the framework's resource manager and loaders are
// registered, and the current folder is an empty scratch folder, so nothing loose can stand in
// for a missing entry. FH_GAME_DIR names the run folder.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/recording_services.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "support/scratch_folder.h"

namespace test_support {

class StagedArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    app_test::InstallRecordingServices();
    Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<Loom::MakersResourceManager>(); };
    // The process's own store, as the game's start-up fills it.
    ASSERT_TRUE(GetPakStore());
    ASSERT_TRUE(store().RegisterPakFile(std::string(FH_GAME_DIR) + "/main.pak"));
    ASSERT_TRUE(store().RegisterPakFile(std::string(FH_GAME_DIR) + "/xml.pak"));
    app_ = std::make_unique<Loom::LoomAppBase>();
    app_->CreateResourceManager();
    app_->RegisterResourceLoaders();
    app_->mPurgeImageBits = false;
    manager_ = std::make_unique<Loom::ResourceManager>(app_.get());
  }
  void TearDown() override {
    skin_.reset();
    manager_.reset();
    app_.reset();
    Loom::SharedImageCache::Get().Clear();
    quern::loom::set_resources_file("");
    quern::loom::set_language_id("");
    app_test::RemoveServices();
  }

  // The language skin as the game makes it (skin, texts and the resource list of language "en").
  quern::loom::Skin& skin() {
    if (!skin_) {
      quern::loom::set_language_id("en");
      quern::loom::set_resources_file("xml/resource.xml");
      skin_ = std::make_unique<quern::loom::Skin>(manager_.get(), "xml/en/skin_en.xml", "en", "xml/en/en.xml");
    }
    return *skin_;
  }
  PakStore& store() { return *GetPakStore(); }
  bool in_archives(const std::string& path) { return store().FileExists(path.c_str()); }
  std::string read_archived(const std::string& path) {
    PFILE* file = store().FOpen(path.c_str(), "rb");
    if (!file) return std::string();
    std::string bytes;
    char buffer[4096];
    for (int got; (got = store().FRead(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    store().FClose(file);
    return bytes;
  }
  // The lines of a packed play list as the player hands them on, without blank lines.
  std::vector<std::string> play_list(const std::string& path) {
    std::istringstream list(read_archived(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  quern::loom::xml::FlatXml flat(const std::string& path) {
    quern::loom::xml::FlatXml out;
    EXPECT_TRUE(out.load(path)) << path;
    return out;
  }

  test_support::ScratchFolder empty_{"fh-staged-archives"};
  test_support::CurrentFolder inside_{empty_.path()};
  std::unique_ptr<Loom::LoomAppBase> app_;
  std::unique_ptr<Loom::ResourceManager> manager_;
  std::unique_ptr<quern::loom::Skin> skin_;
};

}  // namespace test_support
