// Sounds as cached resources on the real sound manager: the id, its bytes as the memory size,
// and a Sound held by a caller outliving the cache.
#include <memory>
#include <string>

#include "q/resources/group_resource_manager.h"
#include "q/type_name.h"
#include "sound_app_fixture.h"
#include "src/quern/loom/resource_sound.h"

namespace sound_app_test {
namespace {

using quern::loom::ResourceSound;

// The manager is a second object beside the application of the base fixture: configure makes it
// before SetUpApp runs, and TearDown drops it before the application goes.
class ResourceSoundTest : public SoundAppTest {
 protected:
  void configure(app_test::TestApp&) override {
    manager_ = std::make_unique<quern::resources::GroupResourceManager>();
    manager_->register_loader("quern::loom::sound", std::make_shared<quern::loom::ResourceSoundLoader>());
  }
  void TearDown() override {
    // Released first, so the cached sounds are given up while the application and its sound
    // manager still exist.
    manager_.reset();
    SoundAppTest::TearDown();
  }
  std::shared_ptr<ResourceSound> load(const std::string& name) {
    return std::dynamic_pointer_cast<ResourceSound>(manager_->do_load("quern::loom::sound", name, ""));
  }

  std::unique_ptr<quern::resources::GroupResourceManager> manager_;
};

TEST_F(ResourceSoundTest, ALoadedSoundReportsItsBytesAndAMissingOneIsEmpty) {
  write("sfx/ping.wav", silent_wav(6));
  std::shared_ptr<ResourceSound> ping = load("sfx/ping");
  ASSERT_NE(ping, nullptr);
  ASSERT_NE(ping->sound, nullptr);
  EXPECT_GE(ping->sound->id, 0);
  EXPECT_FALSE(ping->is_empty());
  // Six mono samples of 16 bits are 6 * 2 = 12 bytes; the WAV header is not counted.
  EXPECT_EQ(ping->memory_size(), 12u);
  // Holding the resource does not put it in use; holding its Sound does, as the next test shows.
  EXPECT_FALSE(ping->is_in_use());
  const auto& sound = *ping;
  EXPECT_EQ(quern::type_name(typeid(sound)), "class quern::loom::ResourceSound");

  std::shared_ptr<ResourceSound> missing = load("sfx/none");
  ASSERT_NE(missing, nullptr);
  ASSERT_NE(missing->sound, nullptr);
  // A missing file still yields a resource and a Sound, so callers tell the failure by the id of
  // -1, not by a null pointer.
  EXPECT_EQ(missing->sound->id, -1);
  EXPECT_TRUE(missing->is_empty());
  EXPECT_EQ(missing->memory_size(), 0u);
  // Loaded without force: no placeholder.
  EXPECT_FALSE(std::filesystem::exists(path("sfx/none.wav")));
}

TEST_F(ResourceSoundTest, ASoundHeldOutsideKeepsItsIdAfterTheCacheDropsTheResource) {
  write("sfx/bell.wav", silent_wav(3));
  const int before = sounds().CountLoadedSounds();
  // Only the Sound is kept: the temporary pointer to the resource dies at the end of this
  // statement.
  std::shared_ptr<quern::loom::Sound> held = load("sfx/bell")->sound;
  const int id = held->id;
  ASSERT_GE(id, 0);
  EXPECT_EQ(sounds().CountLoadedSounds(), before + 1);
  EXPECT_TRUE(load("sfx/bell")->is_in_use());

  manager_->shutdown();
  // The cached resource is gone, yet the held Sound keeps its id loaded, with 3 * 2 = 6 bytes
  // behind it.
  EXPECT_EQ(sounds().CountLoadedSounds(), before + 1);
  EXPECT_EQ(sounds().GetSoundLengthBytes(id), 6);

  held.reset();
  EXPECT_EQ(sounds().CountLoadedSounds(), before);
}

}  // namespace
}  // namespace sound_app_test
