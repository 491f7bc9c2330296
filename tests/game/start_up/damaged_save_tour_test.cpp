// A saved game that cannot be read, over the staged run folder: a first run leaves a new player's
// game saved; its file is then spoilt, and the player's Continue on the menu's roll starts a new
// game whose map tells of the damage in the game's own box, never in the system's. The roll and
// the box keep reviewed frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/game_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"
#include "q/text.h"
#include "src/quern/loom/gui/screen_control.h"
#include "support/scratch_folder.h"

namespace {

using namespace game_main_test;

constexpr char kSavedPlayerVariable[] = "FH_DAMAGED_SAVE_PLAYER";

std::string saved_player_folder() {
  const char* folder = std::getenv(kSavedPlayerVariable);
  return folder ? folder : "";
}

// The frame with the box's words covered: they name the file in this run's scratch folder, and
// say the same whatever it is (the words themselves are checked apart). The words' area is the
// layout's "message_screen/text" (50, 50; 340 by 150) in the box.
Pixels without_the_words(Pixels frame, const fh::MessageScreen& box) {
  const auto at = box.control()->absolute_position();
  for (int y = std::max(0, at.y + 50); y < std::min(frame.height, at.y + 200); ++y)
    for (int x = std::max(0, at.x + 50); x < std::min(frame.width, at.x + 390); ++x)
      frame.argb[static_cast<size_t>(y) * frame.width + x] = 0xFF808080u;
  return frame;
}

std::string damaged_kind_of(const boost::shared_ptr<quern::screens::Screen>& screen) {
  if (boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(screen)) return "new_or_continue";
  if (boost::dynamic_pointer_cast<fh::MessageScreen>(screen)) return "message";
  if (boost::dynamic_pointer_cast<fh::TutorialScreen>(screen)) return "tutorial";
  if (boost::dynamic_pointer_cast<fh::GameMenuScreen>(screen)) return "game_menu";
  return kind_of(screen);
}

class DamagedSaveTour : public GameMainTest {
 protected:
  void save_a_game();
  void continue_the_damaged_game();
  // The screens a run leaves by: the map's game menu back to the main menu, whose exit ends it.
  static void leave(ScriptedApp& app, const std::string& kind, bool& played) {
    if (kind == "main_menu" && played) {
      app.click(fh::main_menu()->exit_button());
    } else if (kind == "comics") {
      app.key(pw::scancode::Return);
    } else if (kind == "tutorial") {
      boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())->request_close();
    } else if (kind == "global_map") {
      app.key(pw::scancode::Escape);
    } else if (kind == "game_menu") {
      played = true;
      app.click(boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top())->exit_button());
    }
  }
};

// A new player starts a game and leaves it for the menu: the game is saved.
void DamagedSaveTour::save_a_game() {
  std::string last_kind;
  int on_top = 0;
  bool named = false, playing = false, played = false;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = damaged_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (on_top != kSettleUpdates) return;
    if (skip_to_a_named_player(app, kind, named, on_top)) return;
    if (kind == "main_menu" && !playing) {
      playing = true;
      app.click(fh::main_menu()->adventure_button());
      return;
    }
    leave(app, kind, played);
  };
  EXPECT_EQ(run(script), 0);
  EXPECT_TRUE(played);
  copy_folder(player_home().path(), saved_player_folder());
  std::fflush(stdout);
}

// The saved game spoilt, the player continues it.
void DamagedSaveTour::continue_the_damaged_game() {
  copy_folder(saved_player_folder(), player_home().path());
  std::string saved;
  for (const auto& entry : fs::recursive_directory_iterator(player_home().path()))
    if (entry.path().filename() == "adventure.game") saved = entry.path().string();
  ASSERT_FALSE(saved.empty()) << "the first run saved no game";
  std::ofstream(saved, std::ios::binary | std::ios::trunc) << std::string("\3\0\0\0\x40\0\0\0adv", 11);

  std::vector<std::string> stops;
  std::map<std::string, Pixels> frames;
  std::wstring told;
  std::string last_kind;
  int on_top = 0;
  bool named = true, playing = false, played = false;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = damaged_kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (on_top != kSettleUpdates) return;
    stops.push_back(kind);
    const auto box = boost::dynamic_pointer_cast<fh::MessageScreen>(app.top());
    frames.emplace(kind, box ? without_the_words(app.frame(), *box) : app.frame());
    dump_tour_frame(std::to_string(stops.size()) + "_" + kind, app.frame());
    if (skip_to_a_named_player(app, kind, named, on_top)) return;
    if (kind == "main_menu" && !playing) {
      playing = true;
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "new_or_continue") {
      app.click(boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(app.top())->continue_button());
    } else if (kind == "message") {
      told = box->text();
      app.click(box->ok_button());
    } else {
      leave(app, kind, played);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run(script), 0);

  EXPECT_TRUE(played);
  // The choice, then the new game: the box told before its opening story, then its map.
  EXPECT_TRUE(is_in_order(stops, {"main_menu", "new_or_continue", "message", "comics", "global_map"})) << joined(stops);
  EXPECT_EQ(told, L"The saved game could not be read and is kept as " + quern::to_wstring(saved + ".damaged") +
                      L". A new game starts.");
  EXPECT_TRUE(platform::message_box_log().empty()) << "the system's box";
  EXPECT_TRUE(fs::exists(saved + ".damaged"));
  EXPECT_TRUE(
      d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "damaged_save_choice", frames["new_or_continue"], false));
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "damaged_save_notice", frames["message"], false));
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
  std::fflush(stdout);
}

// Each run has a process of its own; the first leaves the player's folders where the second
// finds them.
TEST_F(DamagedSaveTour, ContinuingADamagedSaveTellsOfItInTheGamesBoxOverTheNewGame) {
  std::unique_ptr<test_support::ScratchFolder> kept;
  if (!std::getenv(kSavedPlayerVariable)) {
    kept = std::make_unique<test_support::ScratchFolder>("fh-damaged-save-player");
    setenv(kSavedPlayerVariable, kept->path().c_str(), 1);
  }
  IN_OWN_PROCESS(save_a_game());
  IN_OWN_PROCESS(continue_the_damaged_game());
  if (kept) unsetenv(kSavedPlayerVariable);
}

}  // namespace
