// The game's side of the items: the new game's starting weapon and templates, add_item with its
// bug-drop counters, the quest items the game registers, the purge, the day start, the change
// notice and the item records read back through the game.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/water.h"
#include "game/farm/weapon.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_holder.h"
#include "game/support/game_harness.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace {

namespace fh = quern::fern_hollow;

// An item of the game's inventory that notes its day starts; the first one it sees brings a
// newcomer along.
class DayItem : public fh::InventoryItem {
 public:
  int price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return "diary"; }
  std::string type_name() const override { return "day_item"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override { return nullptr; }
  fh::InventoryItemPtr clone() const override { return fh::InventoryItemPtr(new DayItem()); }
  void on_new_day(fh::Game& game) override {
    days.push_back(game.day());
    if (days.size() == 1 && !newcomer) {
      newcomer = boost::make_shared<DayItem>();
      game.add_item(newcomer);
    }
  }

  std::vector<int32_t> days;
  boost::shared_ptr<DayItem> newcomer;
};

class GameItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::CommonParam::reset_instance();
    fh::Weapon::reset_cache();
  }
  void TearDown() override {
    fh::CommonParam::reset_instance();
    fh::Weapon::reset_cache();
  }
  static boost::shared_ptr<fh::QuestItem> quest_item(const std::string& name) {
    auto item = boost::make_shared<fh::QuestItem>();
    item->set_name(name);
    return item;
  }
  game_test::GameHarness harness_;
};

TEST_F(GameItemsTest, ANewGameHoldsTheSwordAsItsWeaponAndKnowsTheItemsOfTheData) {
  fh::Game game("adventure");
  fh::Weapon probe;
  probe.set_type("simple_sword");
  EXPECT_EQ(game.inventory().count(probe), 1);
  // Adding the sword ran its apply, which makes the held weapon current.
  ASSERT_NE(game.weapon(), nullptr);
  EXPECT_EQ(game.inventory().find(*game.weapon()).get(), game.weapon());
  EXPECT_EQ(game.weapon()->cursor_name(), "attack_sword");

  ASSERT_TRUE(game.game_holder());
  EXPECT_EQ(game.game_holder()->game(), &game);
  EXPECT_TRUE(game.item_creator().knows("simple_sword"));
  EXPECT_TRUE(game.item_creator().knows("water"));
  EXPECT_EQ(game.inventory().groups().size(), 1u);

  // The empty game waits for its load: no holder, no templates, no items.
  fh::Game empty;
  EXPECT_FALSE(empty.game_holder());
  EXPECT_TRUE(empty.item_creator().templates().empty());
  EXPECT_TRUE(empty.inventory().groups().empty());
  EXPECT_EQ(empty.weapon(), nullptr);
}

TEST_F(GameItemsTest, AddingTheEnabledBugDropsCountsThemDownAndErasesBothCounters) {
  fh::Game game("adventure");
  game.enable_bug_item("old_key", 2);
  game.enable_bug_item("old_key", 2);
  EXPECT_TRUE(game.item_creator().knows("old_key"));
  for (int i = 0; i < 3; ++i) game.add_item(game.item_creator().create("old_key"));
  EXPECT_EQ(game.bug_items_left("old_key"), 1);
  EXPECT_EQ(game.bug_items_total("old_key"), 4);
  game.add_item(quest_item("old_key"));
  EXPECT_FALSE(game.bug_item_enabled("old_key"));
  EXPECT_EQ(game.bug_items_total("old_key"), 0);
  EXPECT_EQ(game.inventory().count(*quest_item("old_key")), 4);

  // A reset takes the held items away and leaves both counters at 0.
  game.enable_bug_item("old_key", 3);
  game.reset_bug_item("old_key");
  EXPECT_EQ(game.inventory().count(*quest_item("old_key")), 0);
  EXPECT_EQ(game.bug_items_left("old_key"), 0);
  EXPECT_EQ(game.bug_items_total("old_key"), 0);
  // An item of a reset name leaves its counters at 0, so a later quest's drops count in full.
  game.add_item(quest_item("old_key"));
  EXPECT_EQ(game.bug_items_left("old_key"), 0);
  game.enable_bug_item("old_key", 2);
  EXPECT_EQ(game.bug_items_left("old_key"), 2);
  game.reset_bug_item("new_key");
  EXPECT_TRUE(game.item_creator().knows("new_key"));
}

TEST_F(GameItemsTest, ARegisteredNameKeepsItsTemplate) {
  fh::Game game("adventure");
  game.enable_bug_item("simple_sword", 1);
  EXPECT_TRUE(boost::dynamic_pointer_cast<fh::Weapon>(game.item_creator().create("simple_sword")));
}

TEST_F(GameItemsTest, FarmItemsNeedTheCurrentFarmAndBonusProductsAreNeverStored) {
  fh::Game game("adventure");
  EXPECT_EQ(game.current_farm_inventory(), nullptr);
  EXPECT_THROW(game.inventory_manager(fh::Water()), std::logic_error);
  EXPECT_EQ(&game.inventory_manager(*quest_item("old_key")), &game.inventory());

  // A product carrying bonuses acts through them and is neither stored nor counted.
  auto bloom = boost::make_shared<fh::Product>();
  bloom->set_type("bloom");
  game.enable_bug_item("bloom", 2);
  game.add_item(bloom);
  EXPECT_EQ(game.bug_items_left("bloom"), 2);
  // Without a farm there is no storage, so no product may be gathered.
  EXPECT_TRUE(bloom->limit_reached(game));
  game.add_item(fh::InventoryItemPtr());
}

TEST_F(GameItemsTest, RemovalPurgeNoticeAndDayStartReachTheGamesInventory) {
  fh::Game game("adventure");
  std::vector<std::string> heard;
  game.inventory().add_change_listener([&](const fh::InventoryManager&) { heard.push_back("game"); });
  for (int i = 0; i < 3; ++i) game.add_item(quest_item("old_key"));
  heard.clear();
  game.remove_items(*quest_item("old_key"), 2);
  EXPECT_EQ(game.inventory().count(*quest_item("old_key")), 1);
  EXPECT_EQ(heard.size(), 1u);

  const fh::InventoryItemPtr left = game.inventory().groups().at("quest_item").items.at("old_key").front();
  left->mark_removed();
  game.remove_marked_items();
  EXPECT_EQ(game.inventory().groups().at("quest_item").items.count("old_key"), 0u);
  EXPECT_EQ(heard.size(), 2u);
  game.notify_inventory_changed();
  EXPECT_EQ(heard.size(), 3u);

}

TEST_F(GameItemsTest, TheDayStartReachesTheItemsHeldWhenItBegan) {
  fh::Game game("adventure");
  auto diary = boost::make_shared<DayItem>();
  game.add_item(diary);
  game.next_day();
  EXPECT_EQ(diary->days, (std::vector<int32_t>{1}));
  ASSERT_TRUE(diary->newcomer);
  EXPECT_TRUE(diary->newcomer->days.empty());
  game.next_day();
  EXPECT_EQ(diary->days, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(diary->newcomer->days, (std::vector<int32_t>{2}));
}

TEST_F(GameItemsTest, ReadItemsBecomeTemplatesOfTheGamesCreatorAndFindTheGamesHolder) {
  fh::Game game("adventure");
  game.add_item(quest_item("map_piece"));
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    game.inventory().write(out);
  }
  fh::Game loaded;
  std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  loaded.inventory().read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_TRUE(loaded.item_creator().knows("map_piece"));
  EXPECT_TRUE(loaded.item_creator().knows("simple_sword"));
  // Reading does not acquire: the loaded game's weapon is the load's business.
  EXPECT_EQ(loaded.weapon(), nullptr);
}

}  // namespace
