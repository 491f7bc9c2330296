// A whole game through the screens over the staged run folder: a new player plays from the
// first town to the win by clicks and keys alone (the cheat key only ends a day whose work is
// done), in segments that each end by leaving the game through the menus; the next segment starts
// the game again with the same player folders and continues where the player was. Each segment is
// recorded as a demo and replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/progress/game.h"
#include "game/start_up/demo_replay_fixture.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/whole_game_player.h"
#include "platform/d3d9/golden.h"

namespace {

using namespace game_main_test;
namespace fs = std::filesystem;

// Where the segments leave the player's folders for the next one (ctest sets it; a run without
// it plays the earlier segments first, in a scratch folder).
constexpr char kWholeGameKeptVariable[] = "FH_WHOLE_GAME_KEPT";
constexpr char kWholeGameFromVariable[] = "FH_WHOLE_GAME_FROM";
// A segment plays at most this many updates (a day is about 10,000 with the shop and town).
constexpr int kWholeGameSegmentUpdates = 400000;

struct WholeGameSegment {
  const char* name;
  // The town whose opening ends the segment ("" for none).
  const char* opens;
  // Else the day the game has reached when the player is back in the town.
  int day;
  // The stops whose first frames equal reviewed goldens.
  std::vector<const char*> goldens;
};

// The first days, then a second start that goes on where the player was; then the road on through
// the four locations to the win.
const WholeGameSegment kWholeGameSegments[] = {
    {"first_days", "", 2,
     {"map_location_1", "town_location_1_mayor", "quest_question_location_1", "shop_chooser_location_1",
      "day_location_1", "bouquets_filling_location_1"}},
    {"third_day", "", 3, {"restored_town"}},
    {"clover_vale", "location_2", 0, {}},
    {"willow_ford", "location_3", 0, {}},
    {"amber_ridge", "location_4", 0, {}},
    {"starfall_downs", "", 0, {"restored_global_map", "win_message", "high_scores"}},
};

class WholeGame : public DemoReplayTest {
 protected:
  void SetUp() override {
    DemoReplayTest::SetUp();
    // The cheat key that ends a day is on; updates of 10 ms as the staged configuration gives.
    set_app_config("cheats_enabled=\"true\"", "");
    update_limit_ = kWholeGameSegmentUpdates;
    configure_app_ = [](ScriptedApp& app) {
      app.draw_every = kWholeGameDrawEvery;
      run_farm_days_ahead(app);
    };
  }

  static fs::path kept(int segment) {
    return fs::path(std::getenv(kWholeGameKeptVariable)) / kWholeGameSegments[segment].name;
  }
  void play_segment(int segment);
  // In the recording's process, once its run is over.
  void check_segment(int segment, const WholeGamePlayer& player, const test_support::AssetMissRecorder& misses,
                     std::clock_t cpu);
  // The segments before this one, each in its own process, unless their folders are there.
  void play_up_to(int segment);
};

void WholeGame::play_segment(int segment) {
  const WholeGameSegment& plan = kWholeGameSegments[segment];
  const std::string opens = plan.opens;
  const int day = plan.day;
  WholeGamePlayer player(
      [&](fh::Game& game) {
        if (!opens.empty()) return game.town_enabled(opens);
        return day > 0 ? game.day() >= day : game.has_mark("win");
      },
      segment > 0);
  test_support::AssetMissRecorder misses;
  const std::clock_t cpu = std::clock();
  const std::string start = segment > 0 ? kept(segment - 1).string() : "";
  // Recorded as a demo and replayed from the same player folders: both end alike.
  run_name_ = std::string(plan.name) + "_";
  expect_identical_replay(std::ref(player), [&] { check_segment(segment, player, misses, cpu); }, start);
}

void WholeGame::check_segment(int segment, const WholeGamePlayer& player,
                              const test_support::AssetMissRecorder& misses, std::clock_t cpu) {
  const WholeGameSegment& plan = kWholeGameSegments[segment];
  const double seconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  WholeGamePlayer::forget_session_maker();
  const WholeGamePlayer::Ledger& ledger = player.ledger();
  // An empty name asks for no picture (the storages' obstacles draw none of their own).
  std::vector<std::string> missed = required_misses(misses);
  missed.erase(std::remove(missed.begin(), missed.end(), std::string("image ")), missed.end());

  char summary[512];
  std::snprintf(summary, sizeof summary,
                "%s: %d updates, %.0f s CPU, %d days (%d ended early), %d clicks (%d on the field), %d keys, %d talks, %d purchases, %d sales\n",
                plan.name, player.updates(), seconds, ledger.days, ledger.days_ended_early, ledger.clicks, ledger.field_clicks, ledger.keys,
                ledger.talks, ledger.purchases, ledger.sales);
  std::fputs(summary, stderr);
  // A passing segment's output goes with its process: the figures are kept beside the frames.
  if (const char* frames = std::getenv("FH_TOUR_FRAMES")) {
    std::ofstream kept(fs::path(frames) / "whole_game_ledger.txt", std::ios::app);
    kept << summary;
    for (const std::string& line : ledger.diary) kept << "  " << line << "\n";
  }
  for (const std::string& line : ledger.diary) std::fprintf(stderr, "  %s\n", line.c_str());
  std::fprintf(stderr, "stops: %s\n", joined(player.stops()).c_str());
  // What a failing child saw: its failure lines go with its quick exit.
  for (const std::string& fault : ledger.faults) std::fprintf(stderr, "fault: %s\n", fault.c_str());
  for (const std::string& miss : missed) std::fprintf(stderr, "miss: %s\n", miss.c_str());
  for (const auto& box : platform::message_box_log()) std::fprintf(stderr, "box: %s\n", box.request.text.c_str());
  std::fprintf(stderr, "stack when back: %s\n", joined(player.restored_stack()).c_str());
  EXPECT_TRUE(player.goal_met()) << plan.name << " ended in " << player.last_location();
  EXPECT_EQ(ledger.faults, std::vector<std::string>{});
  EXPECT_EQ(missed, std::vector<std::string>{});
  EXPECT_TRUE(platform::message_box_log().empty());
  if (segment > 0) {
    // Back where the previous segment left: its town, or the map a town's opening leads to.
    const bool after_opening = *kWholeGameSegments[segment - 1].opens != '\0';
    std::vector<std::string> where{"main_menu", "global_map"};
    if (!after_opening) where.push_back("town");
    EXPECT_EQ(player.restored_stack(), where);
  }
  fs::remove_all(kept(segment));
  fs::create_directories(kept(segment));
  copy_folder(player_home().path(), kept(segment));
  for (const char* golden : plan.goldens) {
    SCOPED_TRACE(golden);
    const auto frame = player.frames().find(golden);
    EXPECT_NE(frame, player.frames().end()) << "not reached";
    if (frame != player.frames().end()) {
      EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, std::string("whole_") + golden, frame->second, false));
    }
  }
  std::fflush(stdout);
}

void WholeGame::play_up_to(int segment) {
  std::unique_ptr<test_support::ScratchFolder> scratch;
  if (!std::getenv(kWholeGameKeptVariable)) {
    scratch = std::make_unique<test_support::ScratchFolder>("fh-whole-game");
    setenv(kWholeGameKeptVariable, scratch->path().c_str(), 1);
  }
  // The first segment to play is worked out once: the processes of the segments run this again
  // and must count the same statements.
  const bool chosen_here = !std::getenv(kWholeGameFromVariable);
  if (chosen_here) {
    int from = segment;
    while (from > 0 && !fs::exists(kept(from - 1))) --from;
    setenv(kWholeGameFromVariable, std::to_string(from).c_str(), 1);
  }
  for (int played = std::atoi(std::getenv(kWholeGameFromVariable)); played <= segment; ++played) {
    play_segment(played);
  }
  if (chosen_here) unsetenv(kWholeGameFromVariable);
  if (scratch) unsetenv(kWholeGameKeptVariable);
}

TEST_F(WholeGame, ANewPlayersFirstDays) { play_up_to(0); }
TEST_F(WholeGame, ASecondStartGoesOnWhereThePlayerWas) { play_up_to(1); }
TEST_F(WholeGame, OnToCloverVale) { play_up_to(2); }
TEST_F(WholeGame, OnToWillowFord) { play_up_to(3); }
TEST_F(WholeGame, OnToAmberRidge) { play_up_to(4); }
TEST_F(WholeGame, OnToTheWin) { play_up_to(5); }

}  // namespace
