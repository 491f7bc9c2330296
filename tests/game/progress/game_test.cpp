// The game object's own state: the new and the empty game, money with its floor, experience and
// skill points over the fixture's table (100, 150, 250), locations and their flags, marks and the
// quest items bugs may drop.
#include <gtest/gtest.h>

#include <climits>

#include <set>
#include <string>

#include "game/farm/ridge_rectangle_holder.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/properties/property.h"

namespace {

namespace fh = quern::fern_hollow;
using TownNames = std::set<std::string>;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::CommonParam::reset_instance(); }
  void TearDown() override {
    fh::shop_item_set_maker().remove();
    // The parameters' holder must go before the harness's property managers do.
    fh::CommonParam::reset_instance();
  }
  game_test::GameHarness harness_;
};

// The fixture's language file gives 40 gold at the start.
TEST_F(GameTest, ANewGameOpensTheFirstTownAndLeavesThePlayerOnNoLocation) {
  fh::Game game("adventure");
  EXPECT_EQ(game.mode(), "adventure");
  EXPECT_EQ(game.session(), nullptr);
  EXPECT_EQ(game.money(), 40);
  EXPECT_EQ(game.total_earned(), 40);
  EXPECT_EQ(game.day(), 0);
  EXPECT_EQ(game.experience(), 0);
  EXPECT_EQ(game.level(), 0);
  EXPECT_EQ(game.skill_points(), 0);
  EXPECT_EQ(game.exp_levels().thresholds(), (std::vector<int32_t>{100, 250, 500}));
  EXPECT_EQ(game.enabled_towns(), (TownNames{"location_1"}));
  EXPECT_TRUE(game.enabled_farms().empty());
  EXPECT_TRUE(game.map_changed());
  EXPECT_FALSE(game.comics_shown());
  EXPECT_EQ(game.location(), "");
  EXPECT_FALSE(game.on_farm());
  EXPECT_FALSE(game.in_town());
  EXPECT_TRUE(game.marks().empty());
  EXPECT_TRUE(game.reserved_names().empty());
  EXPECT_EQ(game.tutorial_vegetation(), nullptr);
  EXPECT_EQ(game.shop_items(), nullptr);
}

TEST_F(GameTest, AnEmptyGameHasNoMoneyNoModeAndNoTown) {
  fh::Game game;
  EXPECT_EQ(game.mode(), "");
  EXPECT_EQ(game.money(), 0);
  EXPECT_EQ(game.total_earned(), 0);
  EXPECT_TRUE(game.enabled_towns().empty());
  EXPECT_FALSE(game.map_changed());
  EXPECT_EQ(game.exp_levels().thresholds(), (std::vector<int32_t>{100, 250, 500}));
}

TEST_F(GameTest, BothGamesTakeTheShopItemsFromAnInstalledMaker) {
  std::vector<const fh::Game*> asked;
  fh::shop_item_set_maker().install([&](fh::Game& game) {
    asked.push_back(&game);
    return std::make_unique<fh::ShopItemSet>(game);
  });
  fh::Game new_game("adventure");
  fh::Game empty_game;
  EXPECT_NE(new_game.shop_items(), nullptr);
  EXPECT_NE(empty_game.shop_items(), nullptr);
  EXPECT_EQ(asked, (std::vector<const fh::Game*>{&new_game, &empty_game}));
}

TEST_F(GameTest, MoneyStopsAtZeroAndOnlyGainsCountAsEarned) {
  fh::Game game("adventure");
  game.set_money(30);
  EXPECT_EQ(game.add_money(-50), -50);
  EXPECT_EQ(game.money(), 0);
  EXPECT_EQ(game.total_earned(), 40);
  EXPECT_EQ(game.add_money(20), 20);
  EXPECT_EQ(game.money(), 20);
  EXPECT_EQ(game.total_earned(), 60);
  // A quest sets the money as it stands.
  EXPECT_EQ(game.set_money(-5), -5);
  EXPECT_EQ(game.money(), -5);
  EXPECT_EQ(game.total_earned(), 60);
}

TEST_F(GameTest, SkillPointsFollowTheLevelBothWaysAndAreNeverOverspent) {
  fh::Game game("adventure");
  EXPECT_EQ(game.add_exp(60), 0);
  EXPECT_EQ(game.skill_points(), 0);
  // 60 + 200 crosses 100 and 250.
  EXPECT_EQ(game.add_exp(200), 2);
  EXPECT_EQ(game.level(), 2);
  EXPECT_EQ(game.skill_points(), 2);
  EXPECT_EQ(game.spend_skill_points(3), -1);
  EXPECT_EQ(game.skill_points(), 2);
  EXPECT_EQ(game.spend_skill_points(1), 1);
  EXPECT_EQ(game.skill_points(), 1);
  // Back below 250: the level's point is taken back, also when it was spent.
  EXPECT_EQ(game.add_exp(-20), 1);
  EXPECT_EQ(game.experience(), 240);
  EXPECT_EQ(game.skill_points(), 0);
  // Past the table each level costs the last increment again.
  EXPECT_EQ(game.add_exp(510), 4);
  EXPECT_EQ(game.skill_points(), 3);
  // Near the largest int32 the experience stays there rather than wrap.
  game.add_exp(INT32_MAX - 800);
  game.add_exp(INT32_MAX);
  EXPECT_EQ(game.experience(), INT32_MAX);
  EXPECT_EQ(game.level(), game.exp_levels().level(INT32_MAX));
  EXPECT_EQ(game.add_exp(1000), game.level());
  EXPECT_EQ(game.experience(), INT32_MAX);
}

TEST_F(GameTest, BugItemsCountUpAndResetToZeroKeepingTheirEntries) {
  fh::Game game("adventure");
  EXPECT_EQ(game.bug_items_left("key"), 0);
  EXPECT_EQ(game.bug_items_total("key"), 0);
  EXPECT_FALSE(game.bug_item_enabled("key"));
  game.enable_bug_item("key", 2);
  game.enable_bug_item("key", 2);
  EXPECT_EQ(game.bug_items_left("key"), 4);
  EXPECT_EQ(game.bug_items_total("key"), 4);
  EXPECT_TRUE(game.bug_item_enabled("key"));
  EXPECT_FALSE(game.bug_item_enabled("ring"));
  game.reset_bug_item("key");
  EXPECT_EQ(game.bug_items_left("key"), 0);
  EXPECT_EQ(game.bug_items_total("key"), 0);
  EXPECT_FALSE(game.bug_item_enabled("key"));
  // Still present: enabling again counts from 0.
  game.enable_bug_item("key", 1);
  EXPECT_EQ(game.bug_items_total("key"), 1);
}

TEST_F(GameTest, LocationsTownsFarmsAndMarks) {
  fh::Game game("adventure");
  game.clear_map_changed();
  game.enable_town("location_1");
  EXPECT_TRUE(game.map_changed());
  game.clear_map_changed();
  game.enable_town("location_1");
  EXPECT_TRUE(game.map_changed());

  game.set_location("location_1");
  // The editor shows only this location's ridges.
  EXPECT_EQ(fh::RidgeRectangleHolder::current_location(), "location_1");
  game.enter_town();
  EXPECT_TRUE(game.in_town());
  game.set_location("location_1");
  EXPECT_FALSE(game.in_town());
  EXPECT_FALSE(game.on_farm());

  game.enable_farm("location_1");
  EXPECT_TRUE(game.farm_enabled("location_1"));
  game.disable_farm("location_1");
  EXPECT_FALSE(game.farm_enabled("location_1"));

  // Closing another location's town, or the current one while not in it, only closes it.
  game.enable_town("location_2");
  game.enter_town();
  game.disable_town("location_2");
  EXPECT_FALSE(game.town_enabled("location_2"));
  EXPECT_TRUE(game.in_town());
  game.leave_town();
  game.disable_town("location_1");
  EXPECT_FALSE(game.in_town());
  game.enable_town("location_1");
  game.enter_town();
  game.disable_town("location_1");
  EXPECT_FALSE(game.town_enabled("location_1"));
  EXPECT_FALSE(game.in_town());

  game.set_mark("win");
  EXPECT_TRUE(game.has_mark("win"));
  game.reset_mark("win");
  game.reset_mark("never");
  EXPECT_FALSE(game.has_mark("win"));

  game.set_comics_shown();
  EXPECT_TRUE(game.comics_shown());
  game.next_day();
  EXPECT_EQ(game.day(), 1);
}

TEST_F(GameTest, TheGameReleasesTheCommonParametersHolderKeepingTheirValues) {
  fh::CommonParam& common = fh::CommonParam::instance();
  quern::loom::LoomPropertyHolder editor("root/common", false);
  {
    fh::Game game("adventure");
    editor.find_or_add_property("gold_at_start", "0", nullptr)->set_value("75");
    EXPECT_EQ(common.gold_at_start(), 75);
  }
  editor.find_or_add_property("gold_at_start", "0", nullptr)->set_value("99");
  EXPECT_EQ(common.gold_at_start(), 75);
}

}  // namespace
