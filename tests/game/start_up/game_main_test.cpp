// The game's main function on the headless display over a scratch copy of the staged run folder,
// with the player's folders in a scratch folder: the first start of a new player seen frame by
// frame, the order of the start-up and shut-down steps, the patch switch, and a screen that
// throws inside the loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "platform/d3d9/golden.h"
#include "game/progress/high_scores.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/options.h"
#include "game/start_up/game_main_fixture.h"
#include "online/delayed_patch_actions.h"
#include "q/io/file_stream.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/resource_manager.h"
#include "support/asset_miss_recorder.h"
#include "support/disk_trace.h"
#include "support/env_guard.h"

namespace {

using namespace game_main_test;
namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;

// The platform's paths may use backslashes; the file system's do not.
std::string with_slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The new player's first start: each screen keeps its frame once it has settled. The player is
// named on the new-user screen, picked again through the main menu's change of farmer, and the
// main menu's exit button ends the run.
}  // namespace

void game_main_test::GameMainTest::first_start() {
  std::vector<std::string> stops;
  std::map<std::string, Pixels> frames;
  std::string last_kind;
  int on_top = 0;
  bool named = false;
  bool picked_again = false;
  std::wstring menu_label;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) {
      frames["new_user_ann"] = app.frame();
      stops.push_back("new_user_ann");
      app.key(pw::scancode::Return);
    }
    if (on_top != kSettleUpdates) return;
    std::string stop = kind;
    if (kind == "main_menu" || kind == "select_user") stop += named ? "_ann" : "";
    if (kind == "main_menu" && picked_again) stop += "_again";
    stops.push_back(stop);
    frames[stop] = app.frame();
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (stop == "main_menu_ann") {
      menu_label = fh::main_menu()->change_user_button().text();
      app.click(fh::main_menu()->change_user_button());
    } else if (stop == "select_user_ann") {
      picked_again = true;
      app.click(boost::dynamic_pointer_cast<fh::SelectUserScreen>(app.top())->ok_button());
    } else if (stop == "main_menu_ann_again") {
      app.click(fh::main_menu()->exit_button());
    }
  };
  const std::set<std::string> staged_files = run_folder_files();
  test_support::AssetMissRecorder misses;
  const int status = run(script);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "new_user_ann", "main_menu_ann",
                                             "select_user_ann", "main_menu_ann_again"}));
  EXPECT_NE(menu_label.find(L"Ann"), std::wstring::npos);
  for (const char* name : {"logo", "loading", "new_user", "new_user_ann", "main_menu_ann", "select_user_ann"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, std::string("start_") + name, frames[name], false));
  }
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
  EXPECT_TRUE(platform::message_box_log().empty());
  const std::string profiles = with_slashes(fh::profiles_folder());
  EXPECT_TRUE(fs::exists(with_slashes(fh::users_id_path())));
  EXPECT_TRUE(fs::exists(profiles + "/0/user.dat"));
  EXPECT_TRUE(fs::exists(data_folder() + "stonebrook/config/config_user.cfg.xml"));
  // Nothing lands in the run folder, nor changes there.
  EXPECT_EQ(run_folder_files(), staged_files);

}

namespace {


}  // namespace


namespace {


TEST_F(GameMainTest, AFirstStartTakesANewPlayerFromTheLogosToTheMainMenu) {
  IN_OWN_PROCESS(first_start());
}

// A run in a process of its own ends at once, running no destructor: its scratch folders (the run
// folder, the player's) go first, so the runs leave nothing in the temporary folder.
TEST_F(GameMainTest, ARunInAProcessOfItsOwnLeavesNothingInTheTemporaryFolder) {
  const test_support::ScratchFolder temporary("fh-own-process-tmp");
  {
    const test_support::EnvGuard tmpdir("TMPDIR");
    setenv("TMPDIR", temporary.path().c_str(), 1);
    // The process makes its run folder and the player's there.
    IN_OWN_PROCESS({});
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temporary.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}


}  // namespace

namespace {

// The steps of a run whose window is closed at its first update, with what the steps found.
struct StepTrace {
  std::vector<std::string> steps;
  bool common_loaded_at_title = false;
  // The window's title from the language skin and the project's icon.
  bool title_from_language_skin = false;
  std::vector<std::string> game_property_files;
  int status = -1;
};

class GameMainOrderTest : public GameMainTest {
 protected:
  StepTrace trace_run() {
    StepTrace trace;
    auto close_at_once = [&trace](ScriptedApp& app) {
      if (app.updates != 1) return;
      pw::headless::Shown shown;
      trace.title_from_language_skin = pw::headless::shown(app.GetMainWindow(), &shown) &&
                                       shown.title == "Fern Hollow" && shown.icon_width == 64;
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    };
    trace.status = run(close_at_once, [&](const char* step) {
      trace.steps.push_back(step);
      const std::string name = step;
      if (name == "title") {
        trace.common_loaded_at_title = app_->loom_resource_manager()->IsGroupLoaded("Common");
      } else if (name == "session") {
        for (const auto& manager : quern::loom::property_manager_selecter()->managers())
          trace.game_property_files.push_back(manager->path());
      }
    });
    return trace;
  }

  void check_case(bool show_load_progress);

  static std::vector<std::string> expected_steps(bool show_load_progress, bool mount) {
    std::vector<std::string> steps = {"log limits", "application", "patches: delayed actions", "configuration",
                                      "set-up"};
    if (mount) steps.push_back("patches: mount");
    for (const char* step : {"icons", "property files"}) steps.push_back(step);
    steps.push_back(show_load_progress ? "skin" : "skin with Common");
    for (const char* step : {"common skin", "options", "title", "game property files", "session"})
      steps.push_back(step);
    steps.push_back(show_load_progress ? "first screen: logo" : "first screen: main menu");
    for (const char* step : {"menu music", "loop", "screens cleared", "background patches stopped",
                             "full screen stored", "user configuration saved", "session deleted",
                             "skin caches cleared", "static screens released", "skins deleted",
                             "resources cleared", "application deleted"})
      steps.push_back(step);
    return steps;
  }
};

// "debug/@show_load_progress" absent, true and false: the configuration comes before the set-up,
// the skin before the title (with "Common" loaded only when the value is false), the game's
// property files in their order, and the first screen the value chooses.
TEST_F(GameMainOrderTest, TheStepsRunInOrderWhateverTheLoadProgressSwitchSays) {
  const struct {
    const char* attributes;
    bool show_load_progress;
  } cases[] = {{"", true}, {"show_load_progress=\"true\"", true}, {"show_load_progress=\"false\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    set_app_config(c.attributes, "use_patches=\"true\"");
    IN_OWN_PROCESS(check_case(c.show_load_progress));
  }
}

void GameMainOrderTest::check_case(bool show_load_progress) {
  const StepTrace trace = trace_run();
  EXPECT_EQ(trace.status, 0);
  EXPECT_EQ(trace.steps, expected_steps(show_load_progress, true));
  EXPECT_EQ(trace.common_loaded_at_title, !show_load_progress);
  EXPECT_TRUE(trace.title_from_language_skin);
  ASSERT_GE(trace.game_property_files.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(trace.game_property_files.end() - 3, trace.game_property_files.end()),
            (std::vector<std::string>{"xml/vegetation.xml", "xml/bugs.xml", "xml/product.xml"}));
}

// An option the player changed is on the disk before the session's last notices are told: a box
// at the end of a run can wait long, and a run killed under it keeps the player's choices.
TEST_F(GameMainOrderTest, ThePlayersOptionsAreWrittenBeforeTheRunsLastNotices) {
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  IN_OWN_PROCESS({
    std::string at_the_notices;
    const int status = run(
        [](ScriptedApp& app) {
          if (app.updates != 1) return;
          fh::set_music_volume_option(85);
          PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
        },
        [&](const char* step) {
          if (std::string(step) == "session deleted")
            at_the_notices = test_support::ReadWholeFile(data_folder() + "stonebrook/config/config_user.cfg.xml");
        });
    EXPECT_EQ(status, 0);
    EXPECT_NE(at_the_notices.find("music_volume=\"85\""), std::string::npos) << at_the_notices;
  });
}

// A new player's first game up to the map, then the end of the run, counting the writes of the
// player's files. The high scores are written once, with the whole default table (not once per
// entry, nor again by the new game or the end); the user configuration at the first start, and
// once more at the end only when the player changed an option on the map.
class GameMainWritesTest : public GameMainTest {
 protected:
  void play_to_the_map(bool change_option, int config_writes) {
    set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
    test_support::DiskTrace trace;
    bool named = false;
    bool playing = false;
    bool ended = false;
    int naming = 0;
    int menu = 0;
    int comics = 0;
    int map = 0;
    const int status = run([&](ScriptedApp& app) {
      const std::string kind = kind_of(app.top());
      if (kind == "new_user" && !named) {
        if (++naming == kSettleUpdates) app.type("Ann");
        if (naming == kSettleUpdates + 20) {
          named = true;
          app.key(pw::scancode::Return);
        }
      } else if (kind == "main_menu" && named && !playing) {
        if (++menu == 30) {
          playing = true;
          fh::main_menu()->adventure_button().set_selected(true);
        }
      } else if (kind == "comics") {
        if (++comics == kSettleUpdates) app.key(pw::scancode::Return);
      } else if (kind == "global_map" && !ended && ++map == kSettleUpdates) {
        ended = true;
        if (change_option) fh::set_music_volume_option(85);
        PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      }
    });
    // The tables go at the process's end, each saving itself.
    fh::HighScores::reset_tables();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(ended) << "the map never showed";
    const std::vector<test_support::DiskCall> calls = trace.calls();
    EXPECT_EQ(test_support::renames_onto(calls, "/stonebrook/profiles/adventure.hs"), 1);
    EXPECT_EQ(test_support::renames_onto(calls, "/stonebrook/profiles/users.id"), 1);
    EXPECT_EQ(test_support::renames_onto(calls, "/stonebrook/profiles/last_logged_user.dat"), 1);
    EXPECT_EQ(test_support::renames_onto(calls, "/stonebrook/config/config_user.cfg.xml"), config_writes);
    const std::string user_config =
        test_support::ReadWholeFile(data_folder() + "stonebrook/config/config_user.cfg.xml");
    EXPECT_EQ(user_config.find("music_volume=\"85\"") != std::string::npos, change_option) << user_config;
    const std::vector<fh::HighScores::Entry>& scores = fh::HighScores::table("adventure").entries();
    ASSERT_EQ(scores.size(), 10u);
    EXPECT_EQ(scores.front().name, "Hazel");
  }
};

TEST_F(GameMainWritesTest, ANewPlayersFirstGameWritesEachFileOnceForEachChange) {
  const struct {
    bool change_option;
    int config_writes;
  } cases[] = {{false, 1}, {true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change_option);
    IN_OWN_PROCESS(play_to_the_map(c.change_option, c.config_writes));
  }
}

// Without "game/@use_patches" nothing is mounted, but the actions an earlier run left are still
// carried out.
TEST_F(GameMainOrderTest, WithoutPatchesNothingIsMountedWhileDelayedActionsStillRun) {
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  const std::string patches = data_folder() + "stonebrook/patches";
  fs::create_directories(patches);
  std::ofstream(patches + "/old.pak") << "stale";
  {
    quern::io::OFStream list((patches + "/delayed_actions.bin").c_str(), 18, 13);
    quern::loom::patches::DelayedPatchAction remove;
    remove.name = "old.pak";
    quern::loom::patches::write_delayed_actions(list, {remove}, 1);
  }
  IN_OWN_PROCESS({
    const StepTrace trace = trace_run();
    EXPECT_EQ(trace.status, 0);
    EXPECT_EQ(trace.steps, expected_steps(false, false));
    EXPECT_FALSE(fs::exists(patches + "/old.pak"));
    EXPECT_FALSE(fs::exists(patches + "/delayed_actions.bin"));
  });
}

// A screen that throws inside the loop.
class ThrowingScreen : public fh::FHBasicScreen {
 public:
  ThrowingScreen() : fh::FHBasicScreen("root/main_menu") {}

 protected:
  void on_calculate() override { throw std::invalid_argument("the screen broke"); }
};

// The exception ends the loop with one reported box; the shut-down still saves the player and
// the game and stores the window mode, and the run reports a failure.
}  // namespace

void game_main_test::GameMainTest::break_a_screen() {
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  std::vector<std::string> steps;
  bool named = false;
  int naming_updates = 0;
  int menu_updates = 0;
  bool playing = false;
  int game_updates = 0;
  std::vector<std::string> game_stops;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = kind_of(app.top());
    if (kind == "new_user" && !named) {
      // Once the box has settled: the name, then Enter.
      ++naming_updates;
      if (naming_updates == kSettleUpdates) app.type("Ann");
      if (naming_updates == kSettleUpdates + 20) {
        named = true;
        app.key(pw::scancode::Return);
      }
    } else if (kind == "main_menu" && named && !playing) {
      ++menu_updates;
      // The adventure starts a new game on the map, with the comics over it.
      if (menu_updates == 30) {
        playing = true;
        fh::main_menu()->adventure_button().set_selected(true);
      }
    } else if (playing) {
      // The comics are closed, then a screen over the map breaks.
      ++game_updates;
      if (game_updates == kSettleUpdates) {
        game_stops.push_back(kind);
        app.key(pw::scancode::Return);
      }
      if (game_updates == 2 * kSettleUpdates) {
        game_stops.push_back(kind);
        app.screen_system()->push(boost::make_shared<ThrowingScreen>());
      }
    }
  };
  const int status = run(script, [&](const char* step) { steps.push_back(step); });

  EXPECT_EQ(status, fh::kGameMainFailed);
  EXPECT_EQ(game_stops, (std::vector<std::string>{"comics", "global_map"}));
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].request.text.find("the screen broke"), std::string::npos);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "application deleted");
  // The player, the running game and the window mode are on disk.
  EXPECT_TRUE(fs::exists(with_slashes(fh::users_id_path())));
  bool game_saved = false;
  for (const auto& entry : fs::recursive_directory_iterator(with_slashes(fh::profiles_folder())))
    if (entry.path().filename() == "adventure.game") game_saved = true;
  EXPECT_TRUE(game_saved);
  const std::string user_config = test_support::ReadWholeFile(data_folder() + "stonebrook/config/config_user.cfg.xml");
  EXPECT_NE(user_config.find("full_screen=\"false\""), std::string::npos) << user_config;
}

namespace {


TEST_F(GameMainTest, AScreenThatThrowsInTheLoopIsReportedOnceAndTheShutDownStillSaves) {
  IN_OWN_PROCESS(break_a_screen());
}

// A machine without a display adapter: the framework tells the player and shuts down, and the
// run stops after the set-up with the failure status.
TEST_F(GameMainTest, WithoutADisplayAdapterTheRunStopsAfterTheSetUpAndFails) {
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  IN_OWN_PROCESS({
    platform::testing::d3d::use_profile("no-adapter");
    std::vector<std::string> steps;
    const int status = run({}, [&](const char* step) { steps.push_back(step); });
    EXPECT_EQ(status, fh::kGameMainFailed);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "set-up");
    EXPECT_FALSE(platform::message_box_log().empty());
  });
}

}  // namespace

