// The game's picture cache over the framework's lookup.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "framework/media/image_font.h"
#include "framework/media/memory_image.h"
#include "game/screens/resource_manager.h"
#include "game_app_scope.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/skin.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace {

namespace fh = quern::fern_hollow;

// Runs the game's picture and font cache against an app whose file lookups are counted. serve()
// puts a picture under a name, the tests ask the shared manager for it, and lookups() tells how
// often the request went past the cache. The manager is one instance for the whole program, so it
// is dropped before and after each test; otherwise pictures kept by one test would lower the
// counts of the next.
class GameResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::ResourceManager::set_instance(nullptr); }
  void TearDown() override { fh::ResourceManager::set_instance(nullptr); }

  // The returned pointer is the very object the lookup hands out, so tests compare identity and
  // not pixels.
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
  // Two requests in one group cost one lookup: the second is answered from the cache.
  EXPECT_EQ(lookups("data/game/a"), 1);
  // Another group loads the name again.
  EXPECT_EQ(manager->get_image("shop", "data/game/a"), image);
  EXPECT_EQ(lookups("data/game/a"), 2);

  EXPECT_EQ(manager->get_image("field", "data/game/none"), nullptr);
  EXPECT_EQ(manager->get_image("field", "data/game/none"), nullptr);
  // A miss is not remembered. Both requests went to the files, which is what lets a picture that
  // appears later be found.
  EXPECT_EQ(lookups("data/game/none"), 2);
  // Found once it exists.
  auto late = serve("data/game/none");
  EXPECT_EQ(manager->get_image("field", "data/game/none"), late);

  EXPECT_EQ(manager->get_image("field", ""), nullptr);
  // An empty name is answered with null before the files are asked at all.
  EXPECT_EQ(lookups(""), 0);

  // Removing a group forgets only its pictures.
  manager->remove_group("field");
  manager->get_image("field", "data/game/a");
  manager->get_image("shop", "data/game/a");
  // Two loads came before (field, shop). The removed "field" group loads once more and "shop"
  // still has its picture, which makes 3.
  EXPECT_EQ(lookups("data/game/a"), 3);
  manager->clear();
  manager->get_image("shop", "data/game/a");
  // After clear() the "shop" group has to load again too, so the count goes from 3 to 4.
  EXPECT_EQ(lookups("data/game/a"), 4);
}

TEST_F(GameResourceManagerTest, TheInstanceCanBeSharedAndReplaced) {
  auto own = boost::shared_ptr<fh::ResourceManager>(new fh::ResourceManager);
  fh::ResourceManager::set_instance(own);
  EXPECT_EQ(fh::ResourceManager::instance(), own.get());
  EXPECT_EQ(fh::ResourceManager::instance_shared(), own);
}

TEST_F(GameResourceManagerTest, FontsComeFromTheSkinFirstThenFromTheCacheThenFromTheFile) {
  test_support::ResourceShelf shelf;
  quern::loom::create_skin(&shelf);
  fh::ResourceManager* manager = fh::ResourceManager::instance();
  const std::string descriptor = std::string(FH_GAME_FIXTURE_ROOT) + "/data/fonts/digits.txt";
  auto from_file = manager->get_font("hud", descriptor);
  ASSERT_NE(from_file, nullptr);
  EXPECT_NE(dynamic_cast<Loom::ImageFont*>(from_file.get()), nullptr);
  EXPECT_EQ(manager->get_font("hud", descriptor), from_file);
  // Fonts are kept per group as well: the same descriptor in another group gives another font
  // object.
  EXPECT_NE(manager->get_font("shop", descriptor), from_file);

  // A font of the skin by that name wins over the kept one, and is not kept here: the skin's
  // next font is handed on as it is.
  auto first = std::make_shared<test_support::NamedFont>();
  shelf.add_font(descriptor, first);
  EXPECT_EQ(manager->get_font("hud", descriptor), first);
  auto second = std::make_shared<test_support::NamedFont>();
  shelf.add_font(descriptor, second);
  EXPECT_EQ(manager->get_font("hud", descriptor), second);
  EXPECT_EQ(manager->get_font("hud", ""), nullptr);
  // The skin was given the local shelf, so it is deleted while the shelf still exists.
  quern::loom::delete_skin();
}

TEST_F(GameResourceManagerTest, ButtonPicturesFallBackToTheNormalOneWhichIsAlsoTheHitMask) {
  auto base = serve("data/ui/ok");
  quern::loom::ImagePushButton only_base;
  // Only the plain name exists here, so all four states end up with that one picture.
  fh::set_button_images(only_base, "ui", "data/ui/ok");
  EXPECT_EQ(only_base.normal_image(), base);
  EXPECT_EQ(only_base.active_image(), base);
  EXPECT_EQ(only_base.selected_image(), base);
  EXPECT_EQ(only_base.disabled_image(), base);

  auto normal = serve("data/ui/yes_normal");
  auto active = serve("data/ui/yes_active");
  auto disabled = serve("data/ui/yes_disabled");
  // The plain picture is there as well, but with a "_normal" one found it must not even be looked
  // up, as the count of 0 below shows.
  serve("data/ui/yes");
  quern::loom::ImagePushButton states;
  fh::set_button_images(states, "ui", "data/ui/yes");
  EXPECT_EQ(states.normal_image(), normal);
  EXPECT_EQ(states.active_image(), active);
  // There is no "_selected" picture, so this state falls back to the normal one.
  EXPECT_EQ(states.selected_image(), normal);
  EXPECT_EQ(states.disabled_image(), disabled);
  EXPECT_EQ(lookups("data/ui/yes"), 0);
}

TEST(GameTransparentPointTest, OutsideThePictureOrBelowFullAlphaIsTransparent) {
  Loom::MemoryImage image(nullptr);
  image.Create(3, 2);
  uint32_t* bits = image.GetBits();
  // Pixels lie row by row, three to a row: index 5 is 1 * 3 + 2, the point (2, 1). Alpha 0xFE, one
  // step below full, already counts as transparent.
  for (int i = 0; i < 6; ++i) bits[i] = 0xFF102030u;
  bits[1] = 0xFE102030u;  // (1, 0)
  bits[5] = 0x00000000u;  // (2, 1)
  struct Case {
    unsigned x, y;
    bool transparent;
  };
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{2, 0, false}, Case{2, 1, true}, Case{3, 0, true},
                        Case{0, 2, true}, Case{3, 2, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(fh::is_transparent_point(&image, {c.x, c.y}), c.transparent);
  }
}

TEST_F(GameResourceManagerTest, ALoaderThreadFillsTheCacheWhileTheMainThreadReadsIt) {
  // All fifty pictures are in place before the loader starts, so neither thread can meet a missing
  // one and serve() never runs beside a lookup.
  for (int i = 0; i < 50; ++i) serve("data/bugs/" + std::to_string(i));
  fh::ResourceManager* manager = fh::ResourceManager::instance();
  std::thread loader([manager] {
    for (int i = 0; i < 50; ++i) manager->get_image("loading", "data/bugs/" + std::to_string(i));
  });
  int found = 0;
  for (int round = 0; round < 20; ++round)
    for (int i = 0; i < 50; ++i) found += manager->get_image("loading", "data/bugs/" + std::to_string(i)) != nullptr;
  loader.join();
  // 20 rounds of 50 names, each of which must return a picture, whether the loader had reached it
  // or not.
  EXPECT_EQ(found, 1000);
  // Read after the join, when the counts can no longer change. One lookup per name means that two
  // threads asking for the same picture at once must not both load it.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lookups("data/bugs/" + std::to_string(i)), 1);
}

}  // namespace
