// The game's skills and skill events: both games read the skills from the fixture's skills
// document and put the skill events first among the event listeners; only the new game reads
// the event table, since a load reads the counters from the saved game.
#include <gtest/gtest.h>

#include <list>

#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/support/game_harness.h"

namespace {

namespace fh = quern::fern_hollow;
using Listeners = std::list<fh::GameEventsListener*>;

class GameSkillsTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::CommonParam::reset_instance(); }
  // The parameters' holder must go before the harness's property managers do.
  void TearDown() override { fh::CommonParam::reset_instance(); }
  game_test::GameHarness harness_;
};

TEST_F(GameSkillsTest, TheNewGameLoadsTheEventTableAndListensFirst) {
  fh::Game game("adventure");
  EXPECT_EQ(game.game_events().listeners(), (Listeners{&game.skill_events()}));
  EXPECT_EQ(game.skill_events().counters().size(), 2u);
  EXPECT_EQ(game.skill_events().counters().count("gather_product"), 1u);
  EXPECT_TRUE(game.skill_events().pending().empty());
  EXPECT_EQ(game.skills().level("helper_pour"), 0);
  EXPECT_FLOAT_EQ(game.skills().limit("attack_specific_ant"), 0.3f);
  EXPECT_EQ(game.skills().factor("helper_pour_speed"), 1.0f);
  EXPECT_TRUE(game.skills().can_level_up());
}

TEST_F(GameSkillsTest, TheEmptyGameListensWithoutReadingTheTable) {
  fh::Game game;
  EXPECT_EQ(game.game_events().listeners(), (Listeners{&game.skill_events()}));
  EXPECT_TRUE(game.skill_events().counters().empty());
  EXPECT_TRUE(game.skills().can_level_up());
}

}  // namespace
