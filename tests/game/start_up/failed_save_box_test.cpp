// A save that fails, told in the game's box over whatever screen is on top as soon as it fails,
// each time it fails, with a way to save again once the disk is mended. Leaving the game for the
// main menu from the map, the town or the farm shop tries the save again: the box over the menu,
// OK closes it and the menu answers; the game waits in memory, and the menu's quit saves it once
// the folder is mended. A day's start that cannot save is told over the farm at once while the day
// waits; Try again fails again and is told again, and once mended saves the day in play; a later
// failure on the way back makes the question before Continue say what Continue gives. The
// player's home is "Joséphine Müller" with the folder variables unset, as in a fresh account: the
// box names the player's folder with its letters (as the frames looked at show).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/farm/farm.h"
#include "game/farm/item_stat_panel.h"
#include "game/progress/game.h"
#include "game/progress/game_file.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/shop_control.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/tour_frames.h"
#include "game/start_up/whole_game_player.h"
#include "platform/text.h"
#include "src/quern/loom/gui/string_button.h"
#include "support/scratch_folder.h"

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

  std::string saved_game() const { return player_folder() + "/adventure.game"; }
  std::string saved_bytes() const {
    return fs::exists(saved_game()) ? test_support::ReadWholeFile(saved_game()) : std::string();
  }
  // The game can no longer be saved: something stands where its new file is written.
  void break_the_saves() { fs::create_directories(saved_game() + ".tmp"); }
  void mend_the_saves() { fs::remove_all(saved_game() + ".tmp"); }
  // The words name what is left of the game: its last save, or none when it was never saved.
  std::string failed_save_words() const {
    return "The game could not be saved in " + player_folder() +
           (fs::exists(saved_game()) ? ". Your last save stays as it was." : ". It has not been saved before.");
  }

  // Plays to the way out, leaves for the main menu and answers the box there.
  void leave_from(const std::string& way_out);

  std::string home_;
};

void FailedSaveBox::leave_from(const std::string& way_out) {
  std::vector<std::string> stops;
  std::string last_kind;
  std::wstring told, asked;
  std::string told_words;
  bool seen = false;
  int on_top = 0;
  bool named = false, adventure = false, welcomed = false, day_started = false, levelled = false,
       day_over = false, left = false, answered = false, check_the_save = false, kept_the_day = false;
  // The failed save's boxes over the farm, and the farm's time when the last one came.
  int farm_boxes = 0;
  float time_left_at_box = -1.0f;
  std::string saved_at_leaving = "(not left)";
  fh::GameSession* session = nullptr;
  auto leave = [&] {
    left = true;
    saved_at_leaving = saved_bytes();
    stops.push_back("leaving");
  };
  auto script = [&](ScriptedApp& app) {
    const std::string kind = game_screen_kind(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    const auto box = boost::dynamic_pointer_cast<fh::MessageScreen>(app.top());
    // A Try again that fails again says so below the failure's words.
    const bool failed_save_box = box && platform::wide_to_utf8(box->text()).rfind(failed_save_words(), 0) == 0;
    const auto& screens = fh::screen_system()->screens();
    const auto farm_screen = screens.size() > 1 ? boost::dynamic_pointer_cast<fh::GameScreen>(screens[screens.size() - 2])
                                                : nullptr;
    if (failed_save_box && farm_screen && on_top == 0) time_left_at_box = farm_screen->farm()->time_left();
    if (check_the_save && kind == "day") {
      // Saved by Try again once mended: the file holds the day in play, read back as a game.
      check_the_save = false;
      // Beside the player's folder, named in the game's own form of the path for its reader.
      const std::string copy = player_folder() + "/../copy";
      fs::create_directories(copy);
      fs::copy_file(saved_game(), copy + "/adventure.game", fs::copy_options::overwrite_existing);
      fh::GameFile saved(fh::profiles_folder() + "/copy");
      ASSERT_TRUE(saved.load("adventure"));
      const fh::Game& playing = *session->game();
      EXPECT_EQ(saved.game()->day(), playing.day());
      EXPECT_EQ(saved.game()->location(), playing.location());
      kept_the_day = saved.game()->day() == playing.day() && saved.game()->day() > 0;
    }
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
    } else if (kind == "main_menu" && way_out == "day" && asked.empty()) {
      // The farm in memory could not be saved: the question says what Continue brings back.
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "new_or_continue") {
      auto question = boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(app.top());
      asked = question->text();
      dump_tour_frame("failed_save_question", app.frame());
      app.click(question->return_button());
    } else if (kind == "main_menu") {
      // The menu answers: its exit ends the run, saving the game kept since the failure, the folder
      // mended now.
      mend_the_saves();
      app.click(fh::main_menu()->exit_button());
    } else if (failed_save_box && farm_screen && !left) {
      // Told over the farm at once, the day waiting under it.
      stops.push_back("over the farm");
      ++farm_boxes;
      // The second is the first Try again's, failed again: it says it tried.
      EXPECT_EQ(platform::wide_to_utf8(box->text()).find("Tried again: still not saved.") != std::string::npos,
                farm_boxes == 2);
      EXPECT_TRUE(box->seen());
      EXPECT_EQ(farm_screen->farm()->time_left(), time_left_at_box) << "the day went on under the box";
      EXPECT_TRUE(box->yes_button().is_visible());
      EXPECT_EQ(platform::wide_to_utf8(box->yes_button().text()), "Try again");
      EXPECT_EQ(platform::wide_to_utf8(box->no_button().text()), "OK");
      dump_tour_frame("failed_save_box_farm_" + std::to_string(farm_boxes), app.frame());
      // The first Try again fails again, and is told again; the second, mended, saves.
      if (farm_boxes > 1) {
        mend_the_saves();
        check_the_save = true;
      }
      app.click(box->yes_button());
    } else if (failed_save_box && left) {
      told = box->text();
      told_words = failed_save_words();
      seen = box->seen();
      dump_tour_frame("failed_save_box_" + way_out, app.frame());
      answered = true;
      app.click(box->no_button());
    } else if (kind == "message") {
      // The shop's warnings before the day.
      app.click(box->yes_button());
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
      if (way_out == "shop" || way_out == "day") break_the_saves();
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
    EXPECT_EQ(farm_boxes, 2) << joined(stops);
    EXPECT_TRUE(kept_the_day);
    EXPECT_TRUE(is_in_order(stops, {"over the farm", "over the farm", "level_up", "leaving", "main_menu",
                                    "new_or_continue", "main_menu"}))
        << joined(stops);
    EXPECT_EQ(platform::wide_to_utf8(asked), "Your last save failed: Continue goes on with the farm as you left it, "
                                             "which is not saved yet. Or start afresh?");
  }
  // The box came on the way to the menu, was drawn, and OK gave the menu back, which ended the run.
  EXPECT_TRUE(is_in_order(stops, {"leaving", "game_menu", "message", "main_menu"})) << joined(stops);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(seen) << "the box was answered before a frame showed it";
  EXPECT_EQ(platform::wide_to_utf8(told), told_words);
  // Left before the first day's start, the new game was never saved: the words say so.
  EXPECT_EQ(told_words.find("It has not been saved before.") != std::string::npos, way_out != "day") << told_words;
  // The quit, the folder mended, saved the game the player left.
  EXPECT_NE(saved_bytes(), saved_at_leaving) << "the game left unsaved is lost";
  EXPECT_FALSE(saved_bytes().empty());
  EXPECT_TRUE(platform::message_box_log().empty()) << "the system's box: " << platform::message_box_log().front().request.text;
  std::fflush(stdout);
}

TEST_F(FailedSaveBox, LeavingFromTheMap) { IN_OWN_PROCESS(leave_from("map")); }
TEST_F(FailedSaveBox, LeavingFromTheTown) { IN_OWN_PROCESS(leave_from("town")); }
TEST_F(FailedSaveBox, LeavingFromTheFarmShop) { IN_OWN_PROCESS(leave_from("shop")); }
TEST_F(FailedSaveBox, ADaysStartToldOverTheFarmSavedOnceMendedAndLeavingAfterTheDay) { IN_OWN_PROCESS(leave_from("day")); }

}  // namespace
