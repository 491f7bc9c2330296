// The game's picture cache over the framework's lookup.
#include <gtest/gtest.h>

#include <memory>

#include "framework/media/memory_image.h"
#include "game/screens/resource_manager.h"
#include "game_app_scope.h"

namespace {

namespace fh = quern::fern_hollow;

class GameResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::ResourceManager::set_instance(nullptr); }
  void TearDown() override { fh::ResourceManager::set_instance(nullptr); }

  std::shared_ptr<Loom::Image> serve(const std::string& name) {
    auto image = std::make_shared<Loom::MemoryImage>(nullptr);
    image->Create(2, 2);
    app_.files().images[name] = image;
    return image;
  }
  int lookups(const std::string& name) { return app_.files().lookups[name]; }

  game_test::GameAppScope app_;
};

TEST_F(GameResourceManagerTest, PicturesAreLoadedOncePerGroupAndNameAndAMissOnlyIsAskedAgain) {
  fh::ResourceManager* manager = fh::ResourceManager::instance();
  EXPECT_EQ(fh::ResourceManager::instance(), manager);
  auto image = serve("data/game/a");

  EXPECT_EQ(manager->get_image("field", "data/game/a"), image);
  EXPECT_EQ(manager->get_image("field", "data/game/a"), image);
  EXPECT_EQ(lookups("data/game/a"), 1);
  // Another group loads the name again.
  EXPECT_EQ(manager->get_image("shop", "data/game/a"), image);
  EXPECT_EQ(lookups("data/game/a"), 2);

  EXPECT_EQ(manager->get_image("field", "data/game/none"), nullptr);
  EXPECT_EQ(manager->get_image("field", "data/game/none"), nullptr);
  EXPECT_EQ(lookups("data/game/none"), 2);
  // Found once it exists.
  auto late = serve("data/game/none");
  EXPECT_EQ(manager->get_image("field", "data/game/none"), late);

  EXPECT_EQ(manager->get_image("field", ""), nullptr);
  EXPECT_EQ(lookups(""), 0);

  // Removing a group forgets only its pictures.
  manager->remove_group("field");
  manager->get_image("field", "data/game/a");
  manager->get_image("shop", "data/game/a");
  EXPECT_EQ(lookups("data/game/a"), 3);
  manager->clear();
  manager->get_image("shop", "data/game/a");
  EXPECT_EQ(lookups("data/game/a"), 4);
}

TEST_F(GameResourceManagerTest, TheInstanceCanBeSharedAndReplaced) {
  auto own = boost::shared_ptr<fh::ResourceManager>(new fh::ResourceManager);
  fh::ResourceManager::set_instance(own);
  EXPECT_EQ(fh::ResourceManager::instance(), own.get());
  EXPECT_EQ(fh::ResourceManager::instance_shared(), own);
}

}  // namespace
