// A save that fails, told in the game's box over the main menu, whichever way the player leaves
// the game for it: from the map, from the town, from the farm shop, and from the shop after a
// day on the farm with a level-up on the way (the day's start saves, so its failure waits for
// the way back). The player's home is "Joséphine Müller" with the folder variables unset, as in a
// fresh account: the box names the player's folder with its letters (the font's outlined
// stand-ins for é and ü, as the frames looked at show), OK closes it and the menu answers after.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/farm/farm.h"
#include "game/farm/item_stat_panel.h"
#include "game/progress/game.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/shop_control.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/tour_frames.h"
#include "game/start_up/whole_game_player.h"
#include "platform/text.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

using namespace game_main_test;

// "Joséphine Müller", é and ü in their composed forms.
const std::string kPlayersHome = "Jos\xC3\xA9phine M\xC3\xBCller";

class FailedSaveBox : public GameMainTest {
 protected:
  void SetUp() override {
    GameMainTest::SetUp();
    home_ = player_home().path() + "/" + kPlayersHome;
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) unsetenv(variable);
  }

  std::string player_folder() const { return home_ + "/.local/share/Stonebrook/FernHollow/stonebrook/profiles/0"; }

  // The game can no longer be saved: something stands where its new file is written.
  void break_the_saves() { fs::create_directories(player_folder() + "/adventure.game.tmp"); }

  // Plays to the way out, leaves for the main menu and answers the box there.
  void leave_from(const std::string& way_out);

  std::string home_;
};

void FailedSaveBox::leave_from(const std::string& way_out) {
  std::vector<std::string> stops;
  std::string last_kind;
  std::wstring told;
  bool seen = false;
  int on_top = 0;
  bool named = false, adventure = false, welcomed = false, day_started = false, levelled = false,
       day_over = false, left = false, answered = false;
  fh::GameSession* session = nullptr;
  auto leave = [&] {
    left = true;
    stops.push_back("leaving");
  };
  auto script = [&](ScriptedApp& app) {
    const std::string kind = game_screen_kind(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (kind == "bugs_loading") {
      if (on_top % 10 == 9) app.click(400, 300);
      return;
    }
    // The town's large talker takes clicks once it has faded in.
    if (on_top != (kind == "town" ? 2 * kSettleUpdates : kSettleUpdates)) return;
    stops.push_back(kind);
    if (skip_to_a_named_player(app, kind, named, on_top)) return;
    if (kind == "main_menu" && !adventure) {
      adventure = true;
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "main_menu") {
      // The menu answers: its exit ends the run.
      app.click(fh::main_menu()->exit_button());
    } else if (kind == "message" && left) {
      auto box = boost::dynamic_pointer_cast<fh::MessageScreen>(app.top());
      told = box->text();
      seen = box->seen();
      dump_tour_frame("failed_save_box_" + way_out, app.frame());
      answered = true;
      app.click(box->ok_button());
    } else if (kind == "message") {
      // The shop's warnings before the day.
      app.click(boost::dynamic_pointer_cast<fh::MessageScreen>(app.top())->yes_button());
    } else if (kind == "comics") {
      app.click(boost::dynamic_pointer_cast<fh::ComicsScreen>(app.top())->ok_button());
    } else if (kind.rfind("tutorial_", 0) == 0) {
      boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())->request_close();
    } else if (kind == "global_map" && way_out == "map") {
      break_the_saves();
      leave();
      app.key(pw::scancode::Escape);
    } else if (kind == "global_map") {
      app.click(*boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top())->towns().front()->button);
    } else if (kind == "town" && way_out == "town") {
      break_the_saves();
      leave();
      app.key(pw::scancode::Escape);
    } else if (kind == "town" && !welcomed) {
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      session = town->session();
      if (town->large_holder()) app.click(*town->large_holder());
      on_top = 0;
    } else if (kind == "quest") {
      if (click_through_quest(app, *boost::dynamic_pointer_cast<fh::QuestDialogScreen>(app.top()), on_top))
        welcomed = true;
    } else if (kind == "town") {
      // The sprouts the mayor speaks of are in their beds: the day may start.
      session->game()->set_mark("first_vegetation");
      app.click(boost::dynamic_pointer_cast<fh::TownScreen>(app.top())->shop_button());
    } else if (kind == "shop" && way_out == "day" && !day_started) {
      break_the_saves();
      day_started = true;
      app.click(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->start_day_button());
    } else if (kind == "shop" && !left) {
      if (way_out == "shop") break_the_saves();
      leave();
      auto shop = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top());
      app.click(dynamic_cast<fh::ItemStatPanel&>(*shop->shop_control()->item_stat_control()).menu_button());
    } else if (kind == "day" && !levelled) {
      levelled = true;
      session->game()->add_exp(60);
    } else if (kind == "level_up") {
      app.click(boost::dynamic_pointer_cast<fh::LevelUpScreen>(app.top())->level_up_control().level_up_button());
      // The rest of the day passes at once.
      session->game()->current_farm()->end_day_now();
    } else if (kind == "continue_day") {
      day_over = true;
      app.click(boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top())->cancel_button());
    } else if (kind == "game_menu" && left) {
      app.click(boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())->exit_button());
    } else if (kind == "day") {
      // Waiting for the farm.
    } else {
      ADD_FAILURE() << "no step for " << kind;
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  EXPECT_EQ(run(script), 0) << joined(stops);
  std::fprintf(stderr, "stops: %s\n", joined(stops).c_str());
  if (way_out == "day") {
    EXPECT_TRUE(levelled && day_over) << joined(stops);
  }
  // The box came on the way to the menu, was drawn, and OK gave the menu back, which ended the run.
  EXPECT_TRUE(is_in_order(stops, {"leaving", "game_menu", "message", "main_menu"})) << joined(stops);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(seen) << "the box was answered before a frame showed it";
  EXPECT_EQ(platform::wide_to_utf8(told),
            "The game could not be saved in " + player_folder() + ". Your last save stays as it was.");
  EXPECT_TRUE(platform::message_box_log().empty()) << "the system's box: " << platform::message_box_log().front().request.text;
  std::fflush(stdout);
}

TEST_F(FailedSaveBox, LeavingFromTheMap) { IN_OWN_PROCESS(leave_from("map")); }
TEST_F(FailedSaveBox, LeavingFromTheTown) { IN_OWN_PROCESS(leave_from("town")); }
TEST_F(FailedSaveBox, LeavingFromTheFarmShop) { IN_OWN_PROCESS(leave_from("shop")); }
TEST_F(FailedSaveBox, LeavingAfterADayOnTheFarmWithALevelUp) { IN_OWN_PROCESS(leave_from("day")); }

}  // namespace
