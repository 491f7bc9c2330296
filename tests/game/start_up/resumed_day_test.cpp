// A day the desktop session ended in, continued, over the staged run folder: its sunset leads
// where any day's does. A first run takes a new player through the mayor's welcome and the farm
// shop into a day on the first farm, where the session ends (a closed terminal's two SIGHUPs, which
// the window layer turns into the log-off messages): the game saves and quits, every file it
// replaced in the player's folder on the disk before its name moved to it, and the move too. A second run continues the game;
// eight daisies come into the box during the day, so the gardener's hand-in opens and the quests
// have changed since the shop; the day's end then brings the player back to the town, as its
// button says.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/product_storage.h"
#include "game/progress/game.h"
#include "game/progress/quest_manager.h"
#include "game/progress/town.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/whole_game_player.h"
#include "platform/window/end_session.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "support/disk_trace.h"
#include "support/scratch_folder.h"

namespace {

using namespace game_main_test;

constexpr char kResumedPlayerVariable[] = "FH_RESUMED_DAY_PLAYER";

std::string resumed_player_folder() {
  const char* folder = std::getenv(kResumedPlayerVariable);
  return folder ? folder : "";
}

// The screens from the bottom.
std::vector<std::string> stack_kinds() {
  std::vector<std::string> kinds;
  for (const auto& screen : fh::screen_system()->screens()) kinds.push_back(game_screen_kind(screen));
  return kinds;
}

fh::TownScreen* town_in_stack() {
  for (const auto& screen : fh::screen_system()->screens())
    if (auto* town = dynamic_cast<fh::TownScreen*>(screen.get())) return town;
  return nullptr;
}

class ResumedDay : public GameMainTest {
 protected:
  void end_the_session_in_a_day();
  void continue_the_day();

  // What every run does the same: the logos, the player, the story, the lessons and the day's
  // bug pictures. True when the screen is left to them, or to settle.
  static bool common_step(ScriptedApp& app, const std::string& kind, bool& named, int& on_top) {
    if (kind == "bugs_loading") {
      if (on_top % 10 == 9) app.click(400, 300);
      return true;
    }
    // The town's large talker takes clicks once it has faded in, a second after the town shows.
    if (on_top != (kind == "town" ? 2 * kSettleUpdates : kSettleUpdates)) return true;
    if (skip_to_a_named_player(app, kind, named, on_top)) return true;
    if (kind == "comics") {
      app.click(boost::dynamic_pointer_cast<fh::ComicsScreen>(app.top())->ok_button());
      return true;
    }
    if (kind.rfind("tutorial_", 0) == 0) {
      boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())->request_close();
      return true;
    }
    return false;
  }
};

void ResumedDay::end_the_session_in_a_day() {
  std::vector<std::string> stops;
  std::string last_kind;
  int on_top = 0;
  bool named = false, adventure = false, welcomed = false, ended = false;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = game_screen_kind(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (common_step(app, kind, named, on_top)) return;
    stops.push_back(kind);
    if (kind == "main_menu" && !adventure) {
      adventure = true;
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "global_map") {
      app.click(*boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top())->towns().front()->button);
    } else if (kind == "town" && !welcomed) {
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      if (town->large_holder()) app.click(*town->large_holder());
      on_top = 0;
    } else if (kind == "quest") {
      if (click_through_quest(app, *boost::dynamic_pointer_cast<fh::QuestDialogScreen>(app.top()), on_top))
        welcomed = true;
    } else if (kind == "town") {
      auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
      // The sprouts the mayor speaks of are in their beds: the day may start.
      town->session()->game()->set_mark("first_vegetation");
      app.click(town->shop_button());
    } else if (kind == "shop") {
      app.click(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top())->start_day_button());
    } else if (kind == "message") {
      app.click(boost::dynamic_pointer_cast<fh::MessageScreen>(app.top())->yes_button());
    } else if (kind == "day" && !ended) {
      // The terminal the game was started from closed: its shell's HUP and then its own, as the
      // window layer hears them on this system. The second must not cut the save.
      ended = true;
      // The bound on a stuck end would go on timing this program once the game has ended; it has
      // a test of its own.
      platform::window::set_end_session_bound(0);
      platform::window::catch_end_session_signals();
      std::raise(SIGHUP);
      std::raise(SIGHUP);
    } else {
      ADD_FAILURE() << "no step for " << kind;
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::DiskTrace trace;
  EXPECT_EQ(run(script), 0);
  EXPECT_TRUE(ended) << joined(stops);
  EXPECT_TRUE(is_in_order(stops, {"global_map", "town", "quest", "town", "shop", "day"})) << joined(stops);
  // The player's files: the profiles, the saved game, the high scores, the user configuration and
  // the resources' state. (The state folder's recording and logs are no save.)
  const std::string data = std::filesystem::canonical(player_home().path()).string() + "/data/";
  std::vector<test_support::DiskCall> saves;
  for (const test_support::DiskCall& call : trace.calls())
    if (call.kind == test_support::DiskCall::flush || call.path.rfind(data, 0) == 0) saves.push_back(call);
  const std::vector<std::string> undurable = test_support::undurable_renames(saves);
  EXPECT_TRUE(undurable.empty());
  std::vector<std::string> replaced;
  for (const std::string& path : test_support::renamed(saves))
    replaced.push_back(path.substr(path.find_last_of('/') + 1));
  // What a failing child saw: its failure lines go with its quick exit.
  std::fprintf(stderr, "replaced: %s\nnot on the disk: %s\n", joined(replaced).c_str(), joined(undurable).c_str());
  for (const char* name : {"config_user.cfg.xml", "users.id", "user.dat", "last_logged_user.dat", "adventure.hs",
                           "adventure.game", "grm.dat"})
    EXPECT_TRUE(std::find(replaced.begin(), replaced.end(), name) != replaced.end()) << name << ": " << joined(replaced);
  copy_folder(player_home().path(), resumed_player_folder());
  std::fflush(stdout);
}

void ResumedDay::continue_the_day() {
  copy_folder(resumed_player_folder(), player_home().path());
  std::vector<std::string> stops, restored, after_the_day;
  std::string last_kind;
  int on_top = 0;
  bool named = true, adventure = false, resumed = false, day_over = false, changed = false;
  // The day's end button's words, and those that name the town.
  std::wstring day_end_label, town_label;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = game_screen_kind(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (common_step(app, kind, named, on_top)) return;
    stops.push_back(kind);
    if (kind == "main_menu" && !adventure) {
      adventure = true;
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "new_or_continue") {
      app.click(boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(app.top())->continue_button());
    } else if (kind == "day" && !resumed) {
      resumed = true;
      restored = stack_kinds();
      fh::TownScreen* town = town_in_stack();
      ASSERT_NE(town, nullptr) << joined(restored);
      fh::Game& game = *town->session()->game();
      // Eight daisies picked into the box: the gardener's hand-in opens.
      fh::ProductStorage& boxes = game.current_farm()->product_storage();
      if (boxes.box_count() == 0) boxes.add_box();
      if (!game.item_creator().create("p_romashka_1")) {
        fh::Product daisy;
        daisy.set_type("p_romashka_1");
        game.item_creator().add_template(daisy);
      }
      for (int i = 0; i < 8; ++i) game.add_item(game.item_creator().create("p_romashka_1"));
      changed = town->town()->quest_manager().has_changes();
      boost::dynamic_pointer_cast<fh::GameScreen>(app.top())->farm()->end_day_now();
    } else if (kind == "continue_day") {
      day_over = true;
      auto day_end = boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top());
      day_end_label = day_end->cancel_button().text();
      town_label = quern::loom::skin().text("root/button/cancel_day/@label");
      app.click(day_end->cancel_button());
    } else if (day_over && after_the_day.empty()) {
      after_the_day = stack_kinds();
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  EXPECT_EQ(run(script), 0);
  // What a failing child saw: its failure lines go with its quick exit.
  std::fprintf(stderr, "stops: %s\nrestored: %s\nafter the day: %s\n", joined(stops).c_str(), joined(restored).c_str(),
               joined(after_the_day).c_str());
  EXPECT_TRUE(is_in_order(stops, {"new_or_continue", "day", "continue_day"})) << joined(stops);
  EXPECT_TRUE(changed) << "the daisies changed nothing in the quests";
  // The day is taken up over the town it started from.
  EXPECT_EQ(restored, (std::vector<std::string>{"main_menu", "global_map", "town", "day"}));
  EXPECT_EQ(after_the_day, (std::vector<std::string>{"main_menu", "global_map", "town"}));
  // As the day's end button said.
  EXPECT_FALSE(town_label.empty());
  EXPECT_EQ(day_end_label, town_label);
  std::fflush(stdout);
}

// Each run has a process of its own; the first leaves the player's folders where the second
// finds them.
TEST_F(ResumedDay, ADayTheSessionEndedInEndsInTheTownWhenTheQuestsChanged) {
  std::unique_ptr<test_support::ScratchFolder> kept;
  if (!std::getenv(kResumedPlayerVariable)) {
    kept = std::make_unique<test_support::ScratchFolder>("fh-resumed-day-player");
    setenv(kResumedPlayerVariable, kept->path().c_str(), 1);
  }
  IN_OWN_PROCESS(end_the_session_in_a_day());
  IN_OWN_PROCESS(continue_the_day());
  if (kept) unsetenv(kResumedPlayerVariable);
}

}  // namespace
