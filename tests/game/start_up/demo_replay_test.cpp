// A new player's road over the first location recorded as a demo and played back: the comic,
// the map, town 1 and its first quest, the farm shop and a plant, a day with a click on the plant
// and the game menu, the day's end through the cheat key, the way out through the game menu. Only real input drives the road, so the demo holds all of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/farm/item_stat_panel.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/shop_control.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/demo_replay_fixture.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/tooltip.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;
using Point = quern::math::Point2<int>;

std::string demo_road_kind_of(const boost::shared_ptr<quern::screens::Screen>& screen) {
  if (boost::dynamic_pointer_cast<fh::GameScreen>(screen)) return "day";
  if (boost::dynamic_pointer_cast<fh::GameMenuScreen>(screen)) return "game_menu";
  if (boost::dynamic_pointer_cast<fh::ContinueDayScreen>(screen)) return "continue_day";
  if (boost::dynamic_pointer_cast<fh::TownScreen>(screen)) return "town";
  if (boost::dynamic_pointer_cast<fh::ShopScreenFarm>(screen)) return "shop";
  if (boost::dynamic_pointer_cast<fh::QuestDialogScreen>(screen)) return "quest";
  if (boost::dynamic_pointer_cast<fh::MessageScreen>(screen)) return "message";
  if (boost::dynamic_pointer_cast<fh::TutorialScreen>(screen)) return "tutorial";
  if (boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(screen)) return "new_or_continue";
  if (boost::dynamic_pointer_cast<fh::bugs_loading::LS>(screen)) return "bugs_loading";
  return kind_of(screen);
}

// A settled screen noted among the stops; the logos and the loading skipped, a new player named,
// and the main menu's way into the game and, the second time, out of it. True when it acted.
bool demo_road_start(ScriptedApp& app, const std::string& kind, std::string& stops, bool& named, bool& adventure,
                     int& on_top) {
  stops += kind + " ";
  if (auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())) stops += tutorial->topic() + " ";
  if (skip_to_a_named_player(app, kind, named, on_top)) return true;
  if (kind != "main_menu") return false;
  app.click(adventure ? fh::main_menu()->exit_button() : fh::main_menu()->adventure_button());
  adventure = true;
  return true;
}

// Where the road has got to; the script reads the game but moves it by clicks and keys only.
struct DemoRoad {
  std::string last_kind, stops;
  int on_top = 0;
  bool named = false, adventure = false, quest_done = false, plant_bought = false, day_started = false,
       menu_seen = false, plant_clicked = false, day_over = false, left = false;
  // The helper given before the day: a start for a day with the helper at work.
  bool give_helper = false;
  fh::GameSession* session = nullptr;
  boost::shared_ptr<fh::GlobalMapScreen> map;

  fh::Vegetation* plant() const {
    if (!session || !session->game() || !session->game()->current_farm()) return nullptr;
    for (const auto& ridge : session->game()->current_farm()->ridges())
      if (ridge->vegetation()) return ridge->vegetation().get();
    return nullptr;
  }

  // On its product where it has one (a gathering), else on its bed (a watering).
  void click_plant(ScriptedApp& app) {
    fh::Vegetation* grown = plant();
    if (!grown) return;
    const Point centre = *grown->ridge()->position();
    fh::Farm& farm = *session->game()->current_farm();
    if (grown->has_products())
      for (int y = centre.y - 80; y <= centre.y + 80; y += 2)
        for (int x = centre.x - 80; x <= centre.x + 80; x += 2)
          if (farm.cursor_kind(Point(x, y)) == fh::Vegetation::kGatherCursor) return app.click(x, y);
    app.click(centre.x, centre.y);
  }

  // The balloon's close button stands centred at the bottom of its content; the farm's own
  // topics close on a click on the plant.
  void close_tutorial(ScriptedApp& app) {
    auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top());
    const auto content = tutorial->balloon() ? tutorial->balloon()->content() : nullptr;
    if (tutorial->topic() != "water" && tutorial->topic() != "flower" && content) {
      const auto at = content->absolute_position();
      const auto size = content->dimensions();
      app.click(at.x + size.width / 2, at.y + size.height - 15);
    } else {
      click_plant(app);
    }
  }

  void step(ScriptedApp& app) {
    const std::string kind = demo_road_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (kind == "global_map") map = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top());
    if (kind == "main_menu") map.reset();
    if (!session && map)
      if (auto town = boost::dynamic_pointer_cast<fh::TownScreen>(map->town_screen())) session = town->session();
    if (kind == "bugs_loading") return;
    // The town's large talker fades in for a second and takes clicks only once it is there; the
    // day's stops are short, so that the plant does not flower on the way.
    if (on_top != (kind == "town" ? 120 : kind == "day" ? 30 : kSettleUpdates)) return;
    if (demo_road_start(app, kind, stops, named, adventure, on_top)) {
    } else if (kind == "comics") {
      app.click(boost::dynamic_pointer_cast<fh::ComicsScreen>(app.top())->ok_button());
    } else if (kind == "global_map") {
      app.click(*boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top())->towns().front()->button);
    } else if (kind == "town" && !quest_done) {
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      if (town->large_holder()) app.click(*town->large_holder());
    } else if (kind == "quest") {
      if (click_through_quest(app, *boost::dynamic_pointer_cast<fh::QuestDialogScreen>(app.top()), on_top)) quest_done = true;
    } else if (kind == "town") {
      app.click(boost::dynamic_pointer_cast<fh::TownScreen>(app.top())->shop_button());
    } else if (kind == "shop" && !plant_bought) {
      fh::RidgesShopItem* ridges = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->shop_control()->ridges_item();
      if (!ridges->is_balloon_open()) {
        for (const auto& node : ridges->nodes())
          if (node->installed() && !node->ridge()->vegetation()) {
            app.click(node->position().x, node->position().y);
            on_top = kSettleUpdates - 30;
            break;
          }
        return;
      }
      const auto& entry = ridges->vegetation_chooser()->entries().front();
      const auto origin = ridges->vegetation_chooser()->absolute_position();
      app.click(origin.x + entry.x + entry.picture_width / 2, origin.y + entry.y + entry.picture_height / 2);
      plant_bought = true;
      on_top = kSettleUpdates - 30;
    } else if (kind == "shop" && !day_started) {
      if (give_helper) session->game()->give_new_helper();
      day_started = true;
      app.click(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->start_day_button());
    } else if (kind == "message") {
      app.click(boost::dynamic_pointer_cast<fh::MessageScreen>(app.top())->yes_button());
    } else if (kind == "tutorial") {
      close_tutorial(app);
      on_top = -kSettleUpdates;
    } else if (kind == "day" && !plant_clicked && plant()) {
      plant_clicked = true;
      click_plant(app);
    } else if (kind == "day" && !menu_seen) {
      app.key(pw::scancode::Escape);
    } else if (kind == "game_menu" && !day_over) {
      menu_seen = true;
      app.key(pw::scancode::Escape);
    } else if (kind == "day") {
      // The cheat key brings the day's end forward.
      app.key(pw::scancode::letter('f'));
    } else if (kind == "continue_day") {
      day_over = true;
      app.click(boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top())->cancel_button());
    } else if (kind == "shop" && !left) {
      left = true;
      auto shop = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top());
      app.click(dynamic_cast<fh::ItemStatPanel&>(*shop->shop_control()->item_stat_control()).menu_button());
    } else if (kind == "game_menu") {
      app.click(boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())->exit_button());
    } else {
      app.key(pw::scancode::Escape);
    }
  }
};

class DemoReplay : public DemoReplayTest {
 protected:
  void SetUp() override {
    DemoReplayTest::SetUp();
    // The cheat key that ends the day.
    std::string config = test_support::ReadWholeFile(run_ / "config/config.cfg.xml");
    const std::string off = "cheats_enabled=\"false\"";
    const size_t at = config.find(off);
    ASSERT_NE(at, std::string::npos);
    config.replace(at, off.size(), "cheats_enabled=\"true\"");
    std::ofstream(run_ / "config/config.cfg.xml") << config;
  }
};

TEST_F(DemoReplay, TheFirstLocationsRoadReplaysToTheSameFrameAndSave) {
  auto road = std::make_shared<DemoRoad>();
  expect_identical_replay([road](ScriptedApp& app) { road->step(app); },
                          [road] {
                            std::fprintf(stderr, "demo road: %s\n", road->stops.c_str());
                            EXPECT_TRUE(road->plant_bought && road->plant_clicked && road->day_over && road->left)
                                << road->stops;
                          });
}

// A day with the helper at work, from a player who has one: back to the farm from the main menu,
// the day started, the helper clicked and whistled at while it waters, and the way out in the
// middle of the day. The helper's clicks, speed-up and whistle pauses run on timers that must
// step alike in the replay, whose loading screens run their whole course.
struct DemoHelperDay {
  std::string last_kind, stops;
  int on_top = 0, day_updates = 0, clicks_taken = 0, first_taken = 0, whistles = 0;
  bool named = true, adventure = false, day_started = false, leaving = false;
  // Its session and plant.
  DemoRoad road;

  void right_click(ScriptedApp& app, int x, int y) {
    const HWND window = app.GetMainWindow();
    pw::headless::push({pw::mouse_move(window, x, y), pw::mouse_button(window, pw::kButtonRight, true, x, y),
                        pw::mouse_button(window, pw::kButtonRight, false, x, y)});
  }

  // Clicks at the helper, every half second, most of them inside its pause between clicks, and a
  // whistle now and then; out through the game menu after fifteen seconds.
  void work_day(ScriptedApp& app) {
    fh::Helper* helper = road.session && road.session->game() ? road.session->game()->helper() : nullptr;
    if (!helper || !helper->farm()) return;
    ++day_updates;
    const int x = static_cast<int>(helper->position().x + 0.5f), y = static_cast<int>(helper->position().y + 0.5f);
    if (day_updates % 50 == 0) {
      if (helper->can_be_clicked() && ++clicks_taken == 1) first_taken = day_updates;
      app.click(x, y);
    } else if (day_updates % 700 == 325) {
      ++whistles;
      right_click(app, x, y - 60);
    } else if (day_updates >= 1500 && !leaving) {
      leaving = true;
      app.key(pw::scancode::Escape);
    }
  }

  void step(ScriptedApp& app) {
    const std::string kind = demo_road_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    // The day's loading bar skipped: a replay, which has no input while loading, runs it out.
    if (kind == "bugs_loading" && on_top == 10) app.click(400, 300);
    if (kind == "bugs_loading") return;
    if (kind == "day" && day_started && !leaving) return work_day(app);
    if (on_top != (kind == "town" ? 120 : kSettleUpdates)) return;
    if (demo_road_start(app, kind, stops, named, adventure, on_top)) {
    } else if (kind == "new_or_continue") {
      app.click(boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(app.top())->continue_button());
    } else if (kind == "town") {
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      road.session = town->session();
      app.click(town->shop_button());
    } else if (kind == "shop" && !day_started) {
      day_started = true;
      app.click(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->start_day_button());
    } else if (kind == "tutorial") {
      road.close_tutorial(app);
      on_top = -kSettleUpdates;
    } else if (kind == "game_menu") {
      app.click(boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())->exit_button());
    } else if (kind == "message") {
      app.click(boost::dynamic_pointer_cast<fh::MessageScreen>(app.top())->yes_button());
    } else {
      app.key(pw::scancode::Escape);
    }
  }
};

TEST_F(DemoReplay, ADayWithTheHelperAtWorkReplaysToTheSameFrameAndSave) {
  // The player: the first location's road with the helper given on the way, in a process of its own.
  const std::string start = shared_folder() + "/start";
  IN_OWN_PROCESS({
    DemoRoad road;
    road.give_helper = true;
    EXPECT_EQ(run([&road](ScriptedApp& app) { road.step(app); }), 0);
    EXPECT_TRUE(road.left) << road.stops;
    fs::create_directories(start);
    copy_folder(player_home().path(), start);
  });
  // The logos, the day's tutorials and its fifteen seconds.
  update_limit_ = 8000;
  auto day = std::make_shared<DemoHelperDay>();
  expect_identical_replay([day](ScriptedApp& app) { day->step(app); },
                          [day] {
                            std::fprintf(stderr, "helper day: %s, %d clicks taken (the first at %d), %d whistles\n",
                                         day->stops.c_str(), day->clicks_taken, day->first_taken, day->whistles);
                            EXPECT_TRUE(day->leaving) << day->stops;
                            EXPECT_GT(day->clicks_taken, 0);
                            EXPECT_GT(day->whistles, 0);
                          },
                          start);
}

}  // namespace
