// A new player's first farm day over the staged run folder, frame by frame: the day on
// "location_1", the game menu, the pause, the level-up window and the day's end, each kept as a
// reviewed frame, with every lookup of the shipped data answered. Until the global map lands, a
// stand-in in its maker's slot takes the new game straight to the first farm, as the map's farm
// button does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/skill_events.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/screen_makers.h"
#include "game/screens/screen_system_access.h"
#include "src/quern/loom/gui/string_button.h"
#include "game/start_up/game_main_fixture.h"
#include "platform/d3d9/golden.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;

std::string day_kind_of(const boost::shared_ptr<quern::screens::Screen>& screen) {
  if (boost::dynamic_pointer_cast<fh::GameScreen>(screen)) return "day";
  if (boost::dynamic_pointer_cast<fh::GameMenuScreen>(screen)) return "game_menu";
  if (boost::dynamic_pointer_cast<fh::PauseScreen>(screen)) return "pause";
  if (boost::dynamic_pointer_cast<fh::LevelUpScreen>(screen)) return "level_up";
  if (boost::dynamic_pointer_cast<fh::ContinueDayScreen>(screen)) return "continue_day";
  return kind_of(screen);
}

class FarmDayTour : public GameMainTest {
 protected:
  void first_day();
};

void FarmDayTour::first_day() {
  std::vector<std::string> stops;
  std::map<std::string, Pixels> frames;
  std::string last_kind;
  int on_top = 0;
  bool named = false;
  bool paused = false;
  bool menu_seen = false;
  bool noticed = false;
  bool levelled = false;
  fh::GameSession* session = nullptr;
  // The game at the day's end: level, unspent points, experience.
  int level = -1, points = -1, experience = -1;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = day_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (on_top != kSettleUpdates) return;
    std::string stop = kind;
    if (kind == "day") stop += noticed ? "_notice" : paused ? "_after" : "";
    stops.push_back(stop);
    frames[stop] = app.frame();
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !session) {
      // The map's farm button: the first farm, its day under way.
      fh::global_map_screen_maker().install([&session](fh::GameSession& s) {
        session = &s;
        fh::Game* game = s.game();
        game->set_location("location_1");
        game->enter_farm();
        fh::screen_system()->push(boost::make_shared<fh::GameScreen>(&s));
        return boost::shared_ptr<fh::GlobalMapScreen>();
      });
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "main_menu") {
      app.click(fh::main_menu()->exit_button());
    } else if (kind == "day" && !menu_seen) {
      app.key(pw::scancode::Escape);
    } else if (kind == "game_menu") {
      menu_seen = true;
      app.key(pw::scancode::Escape);
    } else if (kind == "day" && !paused) {
      paused = true;
      app.key(pw::scancode::Space);
    } else if (kind == "pause") {
      app.key(pw::scancode::Space);
    } else if (kind == "day" && !noticed) {
      // The 25th meadow bloom picked: a special skill rises; its notice has faded in when the
      // next stop comes, a second later.
      noticed = true;
      on_top = -kSettleUpdates;
      fh::Game* game = session->game();
      for (int n = 0; n < 25; ++n) game->skill_events().count_harvest("meadow_sprout", &game->skills());
    } else if (kind == "day" && !levelled) {
      levelled = true;
      session->game()->add_exp(60);
    } else if (kind == "level_up") {
      auto screen = boost::dynamic_pointer_cast<fh::LevelUpScreen>(app.top());
      app.click(screen->level_up_control().level_up_button());
      // The rest of the day passes at once.
      session->game()->current_farm()->end_day_now();
    } else if (kind == "continue_day") {
      fh::Game* game = session->game();
      level = game->level();
      points = game->skill_points();
      experience = game->experience();
      auto screen = boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top());
      app.click(screen->cancel_button());
    }
  };
  test_support::AssetMissRecorder misses;
  const int status = run(script);
  fh::global_map_screen_maker().remove();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "main_menu", "day", "game_menu",
                                             "day", "pause", "day_after", "day_notice", "level_up", "continue_day",
                                             "main_menu"}));
  // The 60 points passed the first threshold of 40: one level, its point spent in the window.
  EXPECT_EQ(level, 1);
  EXPECT_EQ(points, 0);
  EXPECT_EQ(experience, 60);
  for (const char* name : {"day", "game_menu", "pause", "day_notice", "level_up", "continue_day"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, std::string("farm_") + name, frames[name], false));
  }
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
  EXPECT_TRUE(platform::message_box_log().empty());
}

TEST_F(FarmDayTour, ANewPlayersFirstDayOnTheFirstFarm) { IN_OWN_PROCESS(first_day()); }

}  // namespace
