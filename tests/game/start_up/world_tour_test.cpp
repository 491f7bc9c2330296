// The three later valleys over the staged run folder: a new game's map, then each valley opened
// as its first quest opens it (town and farm), visited through the map's town button, its farm
// shop and back, each screen kept as a reviewed frame with every lookup of the shipped data
// answered.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/progress/game.h"
#include "game/progress/user.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/screen_makers.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/string_button.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"

namespace {

using namespace game_main_test;

std::string world_kind_of(const boost::shared_ptr<quern::screens::Screen>& screen) {
  if (boost::dynamic_pointer_cast<fh::TownScreen>(screen)) return "town";
  if (boost::dynamic_pointer_cast<fh::ShopScreenFarm>(screen)) return "shop";
  if (auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(screen)) return "tutorial_" + tutorial->topic();
  return kind_of(screen);
}

class WorldTour : public GameMainTest {
 protected:
  void later_valleys();
};

void WorldTour::later_valleys() {
  std::vector<std::string> stops;
  std::map<std::string, Pixels> frames;
  std::map<std::string, std::string> locations;
  std::string last_kind;
  int on_top = 0;
  bool named = false;
  bool playing = false;
  // The valley being visited (2 to 4), and whether its shop has been seen.
  int valley = 1;
  bool shop_seen = false;
  bool visited = true;
  fh::GameSession* session = nullptr;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = world_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    // The town's large talker fades in for a second.
    if (on_top != (kind == "town" ? 2 * kSettleUpdates : kSettleUpdates)) return;
    if (skip_to_a_named_player(app, kind, named, on_top)) return;
    std::string stop = kind;
    if (kind == "town" || kind == "shop" || kind.rfind("tutorial_", 0) == 0) stop += "_" + std::to_string(valley);
    if (kind == "global_map" && valley > 1) stop += "_" + std::to_string(valley);
    stops.push_back(stop);
    // A screen seen again keeps its first frame.
    frames.emplace(stop, app.frame());
    dump_tour_frame(std::to_string(stops.size()) + "_" + stop, app.frame());
    fh::Game* game = session ? session->game() : nullptr;
    if (game) locations[stop] = game->location();
    if (kind == "main_menu" && !playing) {
      playing = true;
      // The map as the game makes it, its session noted.
      fh::global_map_screen_maker().install([&session](fh::GameSession& s) -> boost::shared_ptr<quern::screens::Screen> {
        session = &s;
        return boost::shared_ptr<quern::screens::Screen>(new fh::GlobalMapScreen(s));
      });
      fh::main_menu()->adventure_button().set_selected(true);
    } else if (kind == "main_menu") {
      app.click(fh::main_menu()->exit_button());
    } else if (kind == "comics") {
      app.key(pw::scancode::Return);
    } else if (kind == "global_map" && !visited) {
      // A town that has just opened sends the player back to the map once, to see it there.
      auto map = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top());
      app.click(*map->towns()[valley - 1]->button);
      // The town may come and go within one update: the map is a new stop either way.
      on_top = 0;
    } else if (kind == "global_map" && valley < 4) {
      // The last quest of the valley before opens this one; its first quest opens the farm.
      ++valley;
      visited = false;
      shop_seen = false;
      const std::string location = "location_" + std::to_string(valley);
      game->enable_town(location);
      game->enable_farm(location);
      // Past the eighth day the storages are offered; the second valley offers the well.
      for (const char* mark : {"shop_box", "shop_barrel", "market_day", "shop_well"}) game->set_mark(mark);
      // The second valley shows the storages' topics beside the well's; they have been seen after it.
      if (valley > 2)
        for (const char* topic : {"box", "barrel"}) session->user()->set_flag(topic);
      auto map = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top());
      map->update_locations();
      app.click(*map->towns()[valley - 1]->button);
      on_top = 0;
    } else if (kind == "global_map") {
      app.key(pw::scancode::Escape);
    } else if (kind == "town" && !shop_seen) {
      app.click(boost::dynamic_pointer_cast<fh::TownScreen>(app.top())->shop_button());
    } else if (kind == "town") {
      visited = true;
      app.click(boost::dynamic_pointer_cast<fh::TownScreen>(app.top())->to_global_map_button());
    } else if (kind == "shop") {
      shop_seen = true;
      app.click(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->to_town_button());
    } else if (auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())) {
      tutorial->request_close();
    } else if (auto menu = boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())) {
      // The game menu over the map: back to the main menu.
      app.click(menu->exit_button());
    }
  };
  test_support::AssetMissRecorder misses;
  const int status = run(script);
  fh::global_map_screen_maker().remove();

  EXPECT_EQ(status, 0);
  // Each valley: the map it has just opened on, its town, the farm shop, the town, the map; the
  // second one's shop first shows the topics of its offers.
  EXPECT_EQ(stops, (std::vector<std::string>{"main_menu", "comics", "global_map", "global_map_2", "town_2",
                                             "tutorial_box_2", "tutorial_barrel_2", "tutorial_well_2", "shop_2", "town_2", "global_map_2", "global_map_3", "town_3", "shop_3",
                                             "town_3", "global_map_3", "global_map_4", "town_4", "shop_4", "town_4",
                                             "global_map_4", "other", "main_menu"}));
  for (int n = 2; n <= 4; ++n) {
    const std::string at = std::to_string(n);
    SCOPED_TRACE(at);
    EXPECT_EQ(locations["town_" + at], "location_" + at);
    EXPECT_EQ(locations["shop_" + at], "location_" + at);
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "world_town_" + at, frames["town_" + at], false));
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "world_shop_" + at, frames["shop_" + at], false));
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "world_map_4", frames["global_map_4"], false));
  for (const char* topic : {"box", "barrel", "well"}) {
    const std::string stop = std::string("tutorial_") + topic + "_2";
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "world_" + stop, frames[stop], false));
  }
  // The town's quest-info button stays hidden: it takes its size from a picture only when it has one.
  std::vector<std::string> missed;
  for (const std::string& miss : required_misses(misses))
    if (miss.rfind("image root/town_screen/quest_info/", 0) != 0) missed.push_back(miss);
  EXPECT_EQ(missed, std::vector<std::string>{});
  EXPECT_TRUE(platform::message_box_log().empty());
}

TEST_F(WorldTour, TheLaterValleysTownsAndShops) { IN_OWN_PROCESS(later_valleys()); }

}  // namespace
