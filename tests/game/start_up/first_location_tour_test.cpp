// A new player's road through the first location over the staged run folder, frame by frame:
// the comic, the map, town 1 and its first quest, the farm shop and the first plant, a day on
// "location_1" with its game menu, pause, watering, gathering, a bug hit, a skill notice and a
// level-up, the day's end and the shop again, the way out through the game menu; then a second
// start of the game with the same player folders that finds the game where it was left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/item_stat_panel.h"
#include "game/farm/product.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/skill_events.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/shop_control.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/tour_frames.h"
#include "game/start_up/whole_game_player.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;
using Point = quern::math::Point2<int>;

std::string tour_kind_of(const boost::shared_ptr<quern::screens::Screen>& screen) { return game_screen_kind(screen); }

// What the tour saw of the game along the road.
struct TourLedger {
  int money_before_plant = -1, money_after_plant = -1, plant_price = -1;
  int water_before = -1, water_after = -1;
  int exp_before_pour = -1, exp_after_pour = -1, exp_for_pour = -1;
  int products_before = -1, products_after = -1, exp_before_gather = -1, exp_after_gather = -1;
  float bug_life_before = -1.0f, bug_life_after = -1.0f;
  int level = -1, points = -1;
  bool farm_opened = false;
};

// The field's cursor over a bug.
constexpr int kAttackCursor = 6;

// Updates a screen stays on top before the tour looks at it: the town's large talker fades in for
// a second and takes clicks only once it is fully there.
int settle_updates(const std::string& kind) { return kind == "town" ? 120 : kSettleUpdates; }

// The size of the silent stand-in the sound loader writes for a sound it cannot find.
constexpr uintmax_t kSilentWavBytes = 50;

constexpr char kKeptPlayerVariable[] = "FH_TOUR_KEPT_PLAYER";

std::string kept_player_folder() {
  const char* folder = std::getenv(kKeptPlayerVariable);
  return folder ? folder : "";
}

class FirstLocationTour : public GameMainTest {
 protected:
  void first_days();
  void second_start();
};

void FirstLocationTour::first_days() {
  std::vector<std::string> stops;
  std::map<std::string, Pixels> frames;
  std::string last_kind;
  int on_top = 0, updates = 0, start_day_balloon_frames = 0;
  bool named = false;
  // Where the road has got to.
  bool adventure = false, chooser_asked = false, quest_done = false, plant_bought = false, day_started = false, menu_seen = false,
       paused = false, watered = false, gathered = false, bug_hit = false, noticed = false, levelled = false,
       day_over = false, left = false;
  TourLedger ledger;
  fh::GameSession* session = nullptr;
  auto trace = [&](const std::string& what) {
    if (std::getenv("FH_TOUR_FRAMES")) std::fprintf(stderr, "[tour %d] %s\n", updates, what.c_str());
  };
  auto game = [&]() { return session->game(); };
  auto farm = [&]() { return game()->current_farm().get(); };
  auto water_count = [&]() {
    const fh::Water water;
    return game()->inventory_manager(water).count(water);
  };
  auto product_count = [&]() {
    const fh::InventoryManager& products = game()->inventory_manager(fh::Product());
    const auto group = products.groups().find("product");
    return group == products.groups().end() ? 0 : group->second.total_count();
  };
  // The first plant on the farm the test holds true for.
  auto plant_where = [&](const std::function<bool(fh::Vegetation&)>& wanted) -> fh::Vegetation* {
    if (!session || !game()->current_farm()) return nullptr;
    for (const auto& ridge : farm()->ridges())
      if (ridge->vegetation() && wanted(*ridge->vegetation())) return ridge->vegetation().get();
    return nullptr;
  };
  auto thirsty = [](fh::Vegetation& v) { return v.needs_water(); };
  auto in_flower = [](fh::Vegetation& v) { return v.has_products(); };
  boost::shared_ptr<fh::GlobalMapScreen> map;
  bool pour_pending = false, gather_pending = false, hit_pending = false;
  boost::shared_ptr<fh::Bug> hit_bug;
  // A click on a thirsty plant, one on a product of a plant, one on a bug.
  auto pour = [&](ScriptedApp& app) {
    fh::Vegetation* grown = plant_where(thirsty);
    if (!grown) return;
    ledger.water_before = water_count();
    ledger.exp_before_pour = game()->experience();
    ledger.exp_for_pour = grown->exp_for_pour();
    const auto* at = grown->ridge()->position();
    trace("thirsty plant at " + std::to_string(at->x) + "," + std::to_string(at->y));
    app.click(at->x, at->y);
    pour_pending = true;
  };
  auto gather = [&](ScriptedApp& app) {
    fh::Vegetation* grown = plant_where(in_flower);
    quern::math::Point2<int> at;
    if (!grown || !find_farm_cursor(*farm(), *grown->ridge()->position(), 80, fh::Vegetation::kGatherCursor, at)) return;
    ledger.products_before = product_count();
    ledger.exp_before_gather = game()->experience();
    trace("product at " + std::to_string(at.x) + "," + std::to_string(at.y));
    app.click(at.x, at.y);
    gather_pending = true;
  };
  auto hit = [&](ScriptedApp& app) {
    for (const auto& bug : farm()->bugs()) {
      quern::math::Point2<int> at;
      const quern::math::Point2<int> centre(int(bug->position().x), int(bug->position().y));
      if (bug->life() <= 0.0f || !find_farm_cursor(*farm(), centre, 40, kAttackCursor, at)) continue;
      hit_bug = bug;
      ledger.bug_life_before = bug->life();
      trace("bug at " + std::to_string(at.x) + "," + std::to_string(at.y));
      app.click(at.x, at.y);
      hit_pending = true;
      return;
    }
  };
  auto script = [&](ScriptedApp& app) {
    ++updates;
    const std::string kind = tour_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    if (kind != last_kind) trace("top: " + kind);
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (kind == "main_menu") map.reset();
    if (kind == "global_map") map = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top());
    if (!session && map)
      if (auto town = boost::dynamic_pointer_cast<fh::TownScreen>(map->town_screen())) session = town->session();
    // The day's bug pictures load behind a bar, which a click brings up to what is loaded.
    if (kind == "bugs_loading") {
      if (on_top % 10 == 9) app.click(400, 300);
      return;
    }
    // A balloon the tour's press did not close is closed as its button would.
    if (kind.rfind("tutorial_", 0) == 0 && on_top == 3 * kSettleUpdates) {
      trace("closing " + kind);
      boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())->request_close();
    }
    const bool waiting = kind == "day" && paused && !(watered && gathered && bug_hit);
    if (waiting && on_top > 10 && on_top % 10 == 0) {
      // What the last click did, seen a few frames later.
      if (pour_pending) {
        pour_pending = false;
        watered = true;
        ledger.water_after = water_count();
        ledger.exp_after_pour = game()->experience();
      }
      if (gather_pending) {
        gather_pending = false;
        gathered = true;
        ledger.products_after = product_count();
        ledger.exp_after_gather = game()->experience();
      }
      if (hit_pending) {
        hit_pending = false;
        bug_hit = true;
        ledger.bug_life_after = hit_bug->life();
        hit_bug.reset();
      }
      // All done: the day's next stop comes after the usual wait.
      if (watered && gathered && bug_hit) on_top = 0;
      if (!watered && plant_where(thirsty)) {
        stops.push_back("day_thirsty");
        frames.emplace("day_thirsty", app.frame());
        pour(app);
      } else if (!gathered && plant_where(in_flower)) {
        stops.push_back("day_product");
        frames.emplace("day_product", app.frame());
        gather(app);
      } else if (!bug_hit && farm()->has_bugs()) {
        stops.push_back("day_bug");
        frames.emplace("day_bug", app.frame());
        hit(app);
      }
      return;
    }
    // The farm runs ahead while the tour waits for a thirsty plant, a product or a bug: twenty
    // steps of 10 ms between two frames, as a faster clock would give.
    if (waiting && on_top > 10 && !pour_pending && !gather_pending && !hit_pending)
      for (int n = 0; n < 20; ++n) farm()->update(0.01f);
    // The shop left idle after the first plant brings up its start-day balloon; a few frames
    // after it shows, the tour presses the button the balloon points at.
    if (kind == "shop" && plant_bought && !day_started && on_top > settle_updates(kind)) {
      const auto* balloon = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->start_day_balloon();
      start_day_balloon_frames = balloon && balloon->is_visible() ? start_day_balloon_frames + 1 : 0;
      if (start_day_balloon_frames != 3) return;
      stops.push_back("shop_start_day_balloon");
      frames.emplace("shop_start_day_balloon", app.frame());
      ledger.money_after_plant = game()->money();
      day_started = true;
      // The aphids come with a later quest of the town; here they come on the first day.
      farm()->bug_arriver().set_pests_key("aphids");
      app.click(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->start_day_button());
      return;
    }
    if (on_top != settle_updates(kind)) return;
    std::string stop = kind;
    if (kind == "day" && bug_hit) stop = noticed ? "day_notice" : "day_bug_hit";
    if ((kind == "shop" || kind == "town") && day_over) stop += "_again";
    if (kind == "shop" && plant_bought && !day_started) stop = "shop_plant_bought";
    if (kind == "shop" && chooser_asked && !plant_bought) stop = "shop_chooser";
    stops.push_back(stop);
    // The first frame of a stop is the one kept.
    frames.emplace(stop, app.frame());
    dump_tour_frame(std::to_string(stops.size()) + "_" + stop, app.frame());
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !adventure) {
      adventure = true;
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "main_menu") {
      app.click(fh::main_menu()->exit_button());
    } else if (kind == "comics") {
      app.click(boost::dynamic_pointer_cast<fh::ComicsScreen>(app.top())->ok_button());
    } else if (kind == "global_map") {
      auto map = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top());
      app.click(*map->towns().front()->button);
    } else if (kind == "town" && !quest_done) {
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      if (town->large_holder()) app.click(*town->large_holder());
    } else if (kind == "quest") {
      if (click_through_quest(app, *boost::dynamic_pointer_cast<fh::QuestDialogScreen>(app.top()), on_top)) quest_done = true;
    } else if (kind == "town") {
      ledger.farm_opened = game()->farm_enabled("location_1");
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      app.click(town->shop_button());
    } else if (kind == "shop" && !plant_bought) {
      auto shop = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top());
      fh::RidgesShopItem* ridges = shop->shop_control()->ridges_item();
      ledger.money_before_plant = game()->money();
      if (!ridges->is_balloon_open()) {
        for (const auto& node : ridges->nodes())
          if (node->installed() && !node->ridge()->vegetation()) {
            app.click(node->position().x, node->position().y);
            chooser_asked = true;
            on_top = kSettleUpdates - 30;
            break;
          }
        return;
      }
      for (const auto& entry : ridges->vegetation_chooser()->entries()) {
        const auto origin = ridges->vegetation_chooser()->absolute_position();
        ledger.plant_price = entry.vegetation->price();
        app.click(origin.x + entry.x + entry.picture_width / 2, origin.y + entry.y + entry.picture_height / 2);
        plant_bought = true;
        on_top = kSettleUpdates - 30;
        break;
      }
    } else if (kind == "shop" && !day_started) {
      // Waiting for the start-day balloon.
    } else if (kind == "message") {
      app.click(boost::dynamic_pointer_cast<fh::MessageScreen>(app.top())->yes_button());
    } else if (kind.rfind("tutorial_", 0) == 0) {
      auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top());
      if (tutorial->topic() == "water") {
        pour(app);
      } else if (tutorial->topic() == "flower") {
        gather(app);
      } else {
        tutorial->request_close();
      }
    } else if (kind == "day" && !menu_seen) {
      app.key(pw::scancode::Escape);
    } else if (kind == "game_menu" && !left && !day_over && day_started) {
      menu_seen = true;
      app.key(pw::scancode::Escape);
    } else if (kind == "day" && !paused) {
      paused = true;
      app.key(pw::scancode::Space);
    } else if (kind == "pause") {
      app.key(pw::scancode::Space);
    } else if (kind == "day" && bug_hit && !noticed) {
      // The 25th meadow bloom picked: a special skill rises; its notice has faded in when the
      // next stop comes, a second later.
      noticed = true;
      on_top = -kSettleUpdates;
      for (int n = 0; n < 25; ++n) game()->skill_events().count_harvest("meadow_sprout", &game()->skills());
    } else if (kind == "day" && noticed && !levelled) {
      levelled = true;
      game()->add_exp(60);
    } else if (kind == "level_up") {
      auto screen = boost::dynamic_pointer_cast<fh::LevelUpScreen>(app.top());
      app.click(screen->level_up_control().level_up_button());
      // The rest of the day passes at once.
      farm()->end_day_now();
    } else if (kind == "day") {
      // Waiting for the farm.
    } else if (kind == "continue_day") {
      day_over = true;
      ledger.level = game()->level();
      ledger.points = game()->skill_points();
      app.click(boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top())->cancel_button());
    } else if (kind == "shop" && day_over && !left) {
      left = true;
      auto shop = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top());
      app.click(dynamic_cast<fh::ItemStatPanel&>(*shop->shop_control()->item_stat_control()).menu_button());
    } else if (kind == "game_menu") {
      app.click(boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())->exit_button());
    } else {
      trace("no step for " + kind);
      app.key(pw::scancode::Escape);
    }
  };
  const std::set<std::string> staged_files = run_folder_files();
  test_support::AssetMissRecorder misses;
  const int status = run(script);
  map.reset();

  EXPECT_EQ(status, 0);
  // What a failing child saw: its failure lines go with its quick exit.
  std::fprintf(stderr, "stops: %s\n", joined(stops).c_str());
  const std::vector<std::string> missed = required_misses(misses);
  for (const std::string& miss : missed) std::fprintf(stderr, "miss: %s\n", miss.c_str());
  EXPECT_TRUE(is_in_order(stops, {"logo", "loading", "new_user", "main_menu", "comics", "global_map", "town", "quest",
                                  "town", "shop", "shop_chooser", "shop_plant_bought", "shop_start_day_balloon", "day",
                                  "game_menu", "day", "pause", "day_bug_hit", "day_notice", "level_up",
                                  "continue_day", "shop_again", "game_menu", "main_menu"}))
      << joined(stops);
  for (const char* topic : {"tutorial_water", "tutorial_bug"}) EXPECT_NE(std::count(stops.begin(), stops.end(), topic), 0) << topic;
  // The welcome quest opens the farm; the first plant costs the meadow sprout's price of 15.
  EXPECT_TRUE(ledger.farm_opened);
  EXPECT_EQ(ledger.plant_price, 15);
  EXPECT_EQ(ledger.money_before_plant - ledger.money_after_plant, 15);
  // A watering takes one water and earns at least the plant's experience for it.
  EXPECT_EQ(ledger.water_before - ledger.water_after, 1);
  EXPECT_GE(ledger.exp_after_pour - ledger.exp_before_pour, ledger.exp_for_pour);
  EXPECT_GE(ledger.exp_for_pour, 1);
  // A gathered product goes into the storage with at least its experience of 1.
  EXPECT_EQ(ledger.products_after - ledger.products_before, 1);
  EXPECT_GE(ledger.exp_after_gather - ledger.exp_before_gather, 1);
  // The bug lost life to the hit.
  EXPECT_GT(ledger.bug_life_before, 0.0f);
  EXPECT_LT(ledger.bug_life_after, ledger.bug_life_before);
  // The added 60 points passed the first threshold of 40: one level, its point spent in the window.
  EXPECT_EQ(ledger.level, 1);
  EXPECT_EQ(ledger.points, 0);
  std::fprintf(stderr, "tour ledger: water %d>%d exp %d>%d (+%d) products %d>%d exp %d>%d bug %.2f>%.2f\n",
               ledger.water_before, ledger.water_after, ledger.exp_before_pour, ledger.exp_after_pour,
               ledger.exp_for_pour, ledger.products_before, ledger.products_after, ledger.exp_before_gather,
               ledger.exp_after_gather, ledger.bug_life_before, ledger.bug_life_after);
  for (const char* name : {"comics", "global_map", "town", "quest", "shop", "shop_chooser", "shop_plant_bought",
                           "shop_start_day_balloon", "day", "game_menu", "pause", "tutorial_flower", "tutorial_water",
                           "day_bug_hit", "day_notice", "level_up", "continue_day", "town_again", "shop_again"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, std::string("tour_") + name, frames[name], false));
  }
  EXPECT_EQ(missed, std::vector<std::string>{});
  EXPECT_TRUE(platform::message_box_log().empty());
  // Nothing lands in the run folder (a sound that failed to load would leave its silent stand-in
  // there), and the sounds the game caches for the player are the real ones.
  EXPECT_EQ(run_folder_files(), staged_files);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(player_home().path()))
    if (entry.path().extension() == ".wav") {
      EXPECT_GT(std::filesystem::file_size(entry.path()), kSilentWavBytes) << entry.path();
    }
  // The player's folders as the run left them, for the second start.
  copy_folder(player_home().path(), kept_player_folder());
  // The child's findings are printed before its quick exit.
  std::fflush(stdout);
}

void FirstLocationTour::second_start() {
  copy_folder(kept_player_folder(), player_home().path());
  std::vector<std::string> stops;
  Pixels restored;
  std::string last_kind;
  int on_top = 0;
  bool adventure = false, left = false;
  // The screens under the top once the game is back, from the bottom.
  std::vector<std::string> stack;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = tour_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    if (kind != last_kind && std::getenv("FH_TOUR_FRAMES")) std::fprintf(stderr, "[second] top: %s\n", kind.c_str());
    last_kind = kind;
    if (on_top != settle_updates(kind)) return;
    stops.push_back(kind);
    bool named = true;
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !adventure) {
      adventure = true;
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "main_menu") {
      app.click(fh::main_menu()->exit_button());
    } else if (kind == "new_or_continue") {
      app.click(boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(app.top())->continue_button());
    } else if ((kind == "shop" || kind == "town") && !left) {
      // The game is back where it was left.
      left = true;
      restored = app.frame();
      for (const auto& screen : fh::screen_system()->screens()) stack.push_back(tour_kind_of(screen));
      app.key(pw::scancode::Escape);
    } else if (kind.rfind("tutorial_", 0) == 0) {
      boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())->request_close();
    } else if (kind == "game_menu") {
      app.click(boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())->exit_button());
    } else {
      app.key(pw::scancode::Escape);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run(script), 0);
  std::fprintf(stderr, "second start: %s\n", joined(stops).c_str());
  for (const auto& box : platform::message_box_log()) std::fprintf(stderr, "box: %s\n", box.request.text.c_str());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(player_home().path()))
    std::fprintf(stderr, "file: %s\n", entry.path().c_str());
  // Left in the town's shop after the day: the continue-day screen took the player off the farm,
  // so the game comes back in the town without reopening its shop.
  EXPECT_EQ(stack, (std::vector<std::string>{"main_menu", "global_map", "town"}));
  ASSERT_FALSE(restored.argb.empty()) << "the game did not come back";
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "tour_restored", restored, false));
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
  std::fflush(stdout);
}

// Each run has a process of its own; the first leaves the player's folders where the second
// finds them.
TEST_F(FirstLocationTour, ANewPlayersFirstDaysOnTheFirstLocation) {
  std::unique_ptr<test_support::ScratchFolder> kept;
  if (!std::getenv(kKeptPlayerVariable)) {
    kept = std::make_unique<test_support::ScratchFolder>("fh-tour-player");
    setenv(kKeptPlayerVariable, kept->path().c_str(), 1);
  }
  IN_OWN_PROCESS(first_days());
  if (kept) unsetenv(kKeptPlayerVariable);
}

TEST_F(FirstLocationTour, ASecondStartFindsTheGameWhereItWasLeft) {
  std::unique_ptr<test_support::ScratchFolder> kept;
  if (!std::getenv(kKeptPlayerVariable)) {
    kept = std::make_unique<test_support::ScratchFolder>("fh-tour-player");
    setenv(kKeptPlayerVariable, kept->path().c_str(), 1);
  }
  IN_OWN_PROCESS(first_days());
  IN_OWN_PROCESS(second_start());
  if (kept) unsetenv(kKeptPlayerVariable);
}

}  // namespace
