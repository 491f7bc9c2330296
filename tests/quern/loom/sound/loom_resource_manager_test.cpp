// The framework's manifest manager as the application uses it: a group loaded one entry per
// call with its counts, the on-demand shortcut, the error thrown for a failed entry, and sound
// entries taken from the language's folder, on disk or in an archive.
#include <memory>
#include <stdexcept>
#include <string>

#include "q/exception.h"
#include "sound_app_fixture.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/resource_manager.h"

namespace sound_app_test {
namespace {

const char kManifest[] =
    "<?xml version=\"1.0\"?>\n<ResourceManifest>\n"
    "<Resources id=\"Menu\">\n"
    "<Sound id=\"click\" path=\"data/sounds/click\"/>\n"
    "<Sound id=\"bell\" path=\"data/sounds/bell\"/>\n"
    "<Sound id=\"gong\" path=\"data/sounds/gong\"/>\n"
    "</Resources>\n"
    "<Resources id=\"Broken\">\n"
    "<Sound id=\"none\" path=\"data/sounds/none\"/>\n"
    "</Resources>\n"
    "</ResourceManifest>\n";

class LoomResourceManagerTest : public SoundAppTest {
 protected:
  void configure(app_test::TestApp&) override {
    write("manifest.xml", kManifest);
    write("data/sounds/click.wav", silent_wav(4));
    write("data/sounds/bell.wav", silent_wav(2));
    write("data/sounds/gong.wav", silent_wav(3));
  }
  void SetUp() override {
    SoundAppTest::SetUp();
    manager_ = std::make_unique<quern::loom::ResourceManager>(app_.get());
    ASSERT_TRUE(manager_->ParseManifestFile("manifest.xml")) << manager_->GetErrorText();
  }
  void TearDown() override {
    manager_.reset();
    quern::loom::set_language_id("");
    quern::loom::set_skins_load_on_demand(false);
    SoundAppTest::TearDown();
  }

  const Loom::ResourceManager::SoundRes& sound(const std::string& id) {
    return *static_cast<Loom::ResourceManager::SoundRes*>(manager_->GetSounds().at(id));
  }
  // Loaded bytes of the entry's sound; 0 while it is not loaded.
  int loaded_bytes(const std::string& id) {
    const int sound_id = sound(id).mSoundId;
    return sound_id < 0 ? 0 : sounds().GetSoundLengthBytes(sound_id);
  }

  std::unique_ptr<quern::loom::ResourceManager> manager_;
};

TEST_F(LoomResourceManagerTest, EachCallLoadsOneEntryThenTheGroupIsMarkedLoaded) {
  manager_->start_loading("Menu");
  EXPECT_EQ(manager_->total_count(), 3);
  EXPECT_EQ(manager_->loaded_count(), 0);
  for (int i = 1; i <= 3; ++i) {
    manager_->load_next();
    EXPECT_EQ(manager_->loaded_count(), i);
    EXPECT_FALSE(manager_->IsGroupLoaded("Menu"));
  }
  EXPECT_EQ(loaded_bytes("click"), 8);
  EXPECT_EQ(loaded_bytes("gong"), 6);
  manager_->load_next();
  EXPECT_TRUE(manager_->IsGroupLoaded("Menu"));
  EXPECT_EQ(manager_->loaded_count(), 3);
}

TEST_F(LoomResourceManagerTest, LoadingOnDemandCompletesTheCountAtOnce) {
  quern::loom::set_skins_load_on_demand(true);
  manager_->start_loading("Menu");
  manager_->load_next();
  EXPECT_EQ(manager_->loaded_count(), 3);
  EXPECT_EQ(manager_->total_count(), 3);
  // Nothing was loaded for it.
  EXPECT_EQ(sound("click").mSoundId, -1);
}

TEST_F(LoomResourceManagerTest, AFailedEntryThrowsWithTheManagersTextAndTheNextGroupStartsClean) {
  manager_->start_loading("Broken");
  EXPECT_EQ(manager_->total_count(), 1);
  try {
    manager_->load_next();
    FAIL() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't load resourcesFailed to load sound: data/sounds/none");
  }
  EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\quern\\loom\\ResourceManager");
  EXPECT_EQ(quern::last_throw_site.line, 72);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::ResourceManager::load_next");
  EXPECT_FALSE(manager_->IsGroupLoaded("Broken"));

  manager_->start_loading("Menu");
  EXPECT_FALSE(manager_->HadError());
  EXPECT_EQ(manager_->GetErrorText(), "");
  manager_->load_next();
  EXPECT_EQ(manager_->loaded_count(), 1);
}

TEST_F(LoomResourceManagerTest, ALocalizedSoundIsTakenFromDiskInAnyFormatOrFromAnArchive) {
  quern::loom::set_language_id("de");
  // Found on disk by "data/de/sounds/bell.*", in another format than the entry's own file.
  write("data/de/sounds/bell.ogg", "not a sound the pattern needs to read");
  write("data/de/sounds/bell.wav", silent_wav(5));
  // Only inside an archive.
  register_pak({{"data\\de\\sounds\\gong.wav", {0, 0}, silent_wav(7)}});

  manager_->start_loading("Menu");
  while (!manager_->IsGroupLoaded("Menu")) manager_->load_next();
  EXPECT_EQ(sound("bell").mPath, "data/de/sounds/bell");
  EXPECT_EQ(loaded_bytes("bell"), 10);
  EXPECT_EQ(sound("gong").mPath, "data/de/sounds/gong");
  EXPECT_EQ(loaded_bytes("gong"), 14);
  // Without a localized file the entry keeps its own path.
  EXPECT_EQ(sound("click").mPath, "data/sounds/click");
  EXPECT_EQ(loaded_bytes("click"), 8);
}

}  // namespace
}  // namespace sound_app_test
