// The game session over scratch profiles: the current user and their game file (with the legacy
// copy), new and continued games through the choice screen and the starter, damaged saves kept
// aside, saving at the end, the patch address and the language id; and the saved game's record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/farm/weapon.h"
#include "game_session_fixture.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_file.h"
#include "game/progress/game_session.h"
#include "game/progress/game_starter.h"
#include "game/progress/high_scores.h"
#include "game/progress/unsaved_play.h"
#include "game/progress/users_list.h"
#include "game/progress/player_notices.h"
#include "game/progress/profile_files.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "game/support/game_harness.h"
#include "game/support/screen_harness.h"
#include "platform/include/platform/message_box.h"
#include "platform/registry.h"
#include "platform/window/end_session.h"
#include "profile_bytes.h"
#include "q/guest_run.h"
#include "q/text.h"
#include "support/disk_trace.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "support/wait.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"

namespace {

using namespace game_session_test;
namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
using Choice = fh::NewOrContinueGameScreen;


TEST_F(GameSessionTest, WithoutASavedGameThePlayButtonStartsANewGameOnTheMap) {
  EXPECT_FALSE(session_->has_user());
  EXPECT_EQ(session_->game(), nullptr);
  log_in("ann");
  ASSERT_NE(session_->game_file(), nullptr);
  EXPECT_EQ(session_->game_file()->folder(), fh::profiles_folder() + "/0");

  session_->new_or_continue("adventure");
  EXPECT_EQ(choice_, nullptr);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->mode(), "adventure");
  EXPECT_EQ(session_->game()->session(), session_.get());
  ASSERT_NE(session_->game()->weapon(), nullptr);
  EXPECT_EQ(app().cursor_manager().attack_cursor(), session_->game()->weapon()->cursor_name())
      << "the weapon's cursor reaches the application once the game has its session";
  EXPECT_EQ(maps_made_, 1);
  ASSERT_EQ(pushes().size(), 1u);
  EXPECT_EQ(pushes()[0].rfind("push ", 0), 0u);
  EXPECT_TRUE(fs::exists(profile_bytes::slashes(fh::high_scores_path("adventure"))));
}

// A guest run (a screen saver beside the game) neither saves nor, at its end, writes the player's
// record or game: the player's own run keeps them.
TEST_F(GameSessionTest, AGuestRunWritesNeitherThePlayersRecordNorTheirGame) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  const std::string record =
      profile_bytes::slashes(fh::profiles_folder() + "/" + session_->user()->folder() + "/user.dat");
  const std::string game = saved_game_path();
  // A file written again, even with the same bytes, is a new file or has a new time.
  auto identity = [](const std::string& path) {
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) return std::string("none");
    return std::to_string(status.st_ino) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " + test_support::ReadWholeFile(path);
  };
  const std::string record_before = identity(record);
  const std::string game_before = identity(game);
  ASSERT_NE(record_before, "none");
  ASSERT_NE(game_before, "none");
  session_->game()->add_money(25);
  quern::set_guest_run(true);
  session_->save();
  session_.reset();
  quern::set_guest_run(false);
  EXPECT_EQ(identity(record), record_before);
  EXPECT_EQ(identity(game), game_before);
}

TEST_F(GameSessionTest, ASavedGameAsksFirstAndEachAnswerDoesItsPart) {
  log_in("ann");
  session_->start("adventure", true);
  const int32_t gold_at_start = session_->game()->money();
  session_->game()->add_money(25);
  session_->game()->set_mark("well_found");
  session_->save();
  ASSERT_TRUE(fs::exists(saved_game_path()));
  session_->end_game();
  EXPECT_EQ(session_->game(), nullptr);
  maps_made_ = 0;

  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  EXPECT_EQ(pushes().back().rfind("popup ", 0), 0u);
  EXPECT_EQ(session_->game(), nullptr);

  choice_->callback(Choice::cancel);
  EXPECT_EQ(session_->game(), nullptr);
  EXPECT_EQ(maps_made_, 0);

  choice_->callback(Choice::continue_game);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), gold_at_start + 25);
  EXPECT_TRUE(session_->game()->has_mark("well_found"));
  EXPECT_EQ(session_->game()->session(), session_.get());
  EXPECT_EQ(maps_made_, 1);

  choice_->callback(Choice::new_game);
  EXPECT_EQ(session_->game()->money(), gold_at_start);

  try {
    choice_->callback(static_cast<Choice::Result>(3));
    ADD_FAILURE() << "an unknown answer must throw";
  } catch (const char* error) {
    EXPECT_STREQ(error, "Unknown new_or_continue_game_result");
  }
}

// The game's own words when its texts are missing, naming where the bytes are.
std::wstring damaged_notice(const std::string& kept_as) {
  return L"The saved game could not be read and is kept as " + quern::to_wstring(profile_bytes::slashes(kept_as)) +
         L". A new game starts.";
}

// A damaged save is told in the game's own box (a notice the new game's map shows), never in the
// system's.
TEST_F(GameSessionTest, ADamagedSaveIsKeptAsideAndANewGameStartsAfterOneMessage) {
  log_in("ann");
  platform::clear_message_box_log();
  const std::string garbage("\3\0\0\0\x40\0\0\0adv", 11);
  profile_bytes::write_file(saved_game_path(), garbage);
  session_->start("adventure", false);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_FALSE(fs::exists(saved_game_path()));
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path() + ".damaged"), garbage);
  EXPECT_EQ(maps_made_, 1);
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{damaged_notice(saved_game_path() + ".damaged")});
  EXPECT_TRUE(take_boxes().empty());

  // A real save cut short, as a full disk leaves it, through the continue button: the same, and
  // the first damaged game keeps its name.
  session_->save();
  session_->end_game();
  const std::string whole = test_support::ReadWholeFile(saved_game_path());
  const std::string cut = whole.substr(0, whole.size() / 2);
  profile_bytes::write_file(saved_game_path(), cut);
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  choice_->callback(Choice::continue_game);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path() + ".damaged.2"), cut);
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path() + ".damaged"), garbage);
  EXPECT_EQ(maps_made_, 2);
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{damaged_notice(saved_game_path() + ".damaged.2")});
  EXPECT_TRUE(take_boxes().empty());

  // No saved game at all is not damage: nothing is said and nothing starts.
  session_->end_game();
  fs::remove(saved_game_path());
  session_->start("adventure", false);
  EXPECT_EQ(session_->game(), nullptr);
  EXPECT_TRUE(take_notices().empty());
  EXPECT_TRUE(take_boxes().empty());
}

// A damaged high-score table is told like a damaged save, naming the copy, or the file that stays
// where it is when no copy could be made; the table itself starts from the defaults.
TEST_F(GameSessionTest, ADamagedHighScoreTableIsTold) {
  log_in("ann");
  const std::string path = profile_bytes::slashes(fh::high_scores_path("adventure"));
  const std::string garbage("\3\0\0\0\x40\0\0\0adv", 11);
  profile_bytes::write_file(path, garbage);
  session_->start("adventure", true);
  EXPECT_EQ(test_support::ReadWholeFile(path + ".damaged"), garbage);
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"The high scores could not be read and are kept as " +
                                                      quern::to_wstring(path) +
                                                      L".damaged. The table starts afresh."});
  // Told once: the loaded table is sound now.
  session_->high_scores("adventure");
  EXPECT_TRUE(take_notices().empty());
  session_->end_game();

  fh::HighScores::reset_tables();
  profile_bytes::write_file(path, garbage);
  for (int n = 1; n <= fh::kDamagedNames; ++n) profile_bytes::write_file(fh::damaged_name(path, n), "older");
  session_->high_scores("adventure").insert(fh::HighScores::Entry("ann", 3, 40));
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"The high scores could not be read. They stay as they are at " +
                                                      quern::to_wstring(path) +
                                                      L", and new scores are not stored there."});
  EXPECT_EQ(test_support::ReadWholeFile(path), garbage);
  fh::HighScores::reset_tables();
  EXPECT_EQ(test_support::ReadWholeFile(path), garbage);
}

// Values that a saved game never holds: each loads as a damaged file, which is kept aside while
// the player is told and a new game starts; the other player's files stay as they were.
TEST_F(GameSessionTest, ASavedValueOutOfItsRangeIsADamagedSave) {
  using profile_bytes::le32;
  constexpr int32_t kMoney = 0x5A4B3C2D;
  // After the money: everything earned, the day, the experience, the level.
  const std::string money = le32(kMoney);
  const std::string item = std::string("\x0b\0\0\0marker_item", 15);
  struct Case {
    const char* what;
    std::string marker;  // the value follows the first copy of these bytes
    size_t skip;         // bytes between the marker and the value
    std::string value;
  };
  const Case cases[] = {
      {"negative day", money, 4, le32(-1)},
      {"negative level", money, 12, le32(-7)},
      {"huge item count", item, 0, le32(0x7FFFFFFF)},
  };
  auto bo = session_->users().create_user("bo");
  session_->users().save_user(*bo);
  const std::string bo_game = profile_bytes::slashes(fh::profiles_folder() + "/" + bo->folder() + "/adventure.game");
  profile_bytes::write_file(bo_game, "bo's game");
  log_in("ann");
  int copies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session_->start("adventure", true);
    session_->game()->set_money(kMoney);
    session_->game()->enable_bug_item("marker_item", 3);
    session_->save();
    session_->end_game();
    std::string bytes = test_support::ReadWholeFile(saved_game_path());
    const size_t at = bytes.find(c.marker);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LE(at + c.marker.size() + c.skip + 4, bytes.size());
    bytes.replace(at + c.marker.size() + c.skip, 4, c.value);
    profile_bytes::write_file(saved_game_path(), bytes);
    platform::clear_message_box_log();
    const int maps_before = maps_made_;

    session_->start("adventure", false);
    ASSERT_NE(session_->game(), nullptr);
    EXPECT_NE(session_->game()->money(), kMoney) << "a new game, not the damaged one";
    // Each beside the ones before.
    const std::string kept = fh::damaged_name(saved_game_path(), ++copies);
    EXPECT_EQ(test_support::ReadWholeFile(kept), bytes);
    EXPECT_EQ(take_notices(), std::vector<std::wstring>{damaged_notice(kept)});
    EXPECT_TRUE(take_boxes().empty());
    EXPECT_EQ(maps_made_, maps_before + 1);
    EXPECT_EQ(test_support::ReadWholeFile(bo_game), "bo's game");
    session_->end_game();
  }
  // The same game unharmed loads.
  session_->start("adventure", true);
  session_->game()->set_money(kMoney);
  session_->game()->enable_bug_item("marker_item", 3);
  session_->save();
  session_->end_game();
  session_->start("adventure", false);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), kMoney);
  EXPECT_TRUE(take_notices().empty());
  EXPECT_TRUE(take_boxes().empty());
}

TEST_F(GameSessionTest, AFailedSaveKeepsThePreviousFileAndTheRunningGame) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  const std::string before = test_support::ReadWholeFile(saved_game_path());
  ASSERT_FALSE(before.empty());
  fs::create_directories(saved_game_path() + ".tmp");
  fh::Game* game = session_->game();
  const int32_t money = game->money();
  game->add_money(1000);
  session_->save();
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path()), before);
  EXPECT_EQ(session_->game(), game);
  EXPECT_EQ(game->money(), money + 1000);
  fs::remove_all(saved_game_path() + ".tmp");
}

// A damaged save that cannot be set aside (every name beside it taken) stays as it is: the new
// game is not saved over it, and the words say so; once the player moves it away, saves go on.
TEST_F(GameSessionTest, ADamagedSaveThatCannotBeSetAsideIsNeverSavedOver) {
  log_in("ann");
  const std::string garbage("\3\0\0\0\x40\0\0\0adv", 11);
  profile_bytes::write_file(saved_game_path(), garbage);
  for (int n = 1; n <= fh::kDamagedNames; ++n)
    profile_bytes::write_file(fh::damaged_name(saved_game_path(), n), "older");
  platform::clear_message_box_log();
  session_->start("adventure", false);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"The saved game could not be read. It stays as it is at " +
                                                      quern::to_wstring(saved_game_path()) +
                                                      L"; a new game starts, and it is not saved while that file "
                                                      L"is there."});
  EXPECT_TRUE(take_boxes().empty());
  session_->game()->add_money(5);
  session_->save();
  session_->end_game();
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path()), garbage);
  EXPECT_TRUE(session_->notices().given("save_failed"));
  for (int n = 1; n <= fh::kDamagedNames; ++n)
    EXPECT_EQ(test_support::ReadWholeFile(fh::damaged_name(saved_game_path(), n)), "older");

  // Moved away by the player: the next game is saved where the damaged one lay.
  session_->start("adventure", true);
  fs::rename(saved_game_path(), saved_game_path() + ".mine");
  EXPECT_TRUE(session_->game_file()->save());
  EXPECT_NE(test_support::ReadWholeFile(saved_game_path()), garbage);
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path() + ".mine"), garbage);
  session_->end_game();
}

// A save that fails (a full disk, a folder that cannot be written) is told each time it fails,
// one at a time: a failure while its notice still waits adds none; once told, the next failure is
// told again (the main menu's and the start-up tests show it in the game's box).
TEST_F(GameSessionTest, AFailedSaveIsToldEachTimeOneAtATime) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  EXPECT_FALSE(session_->notices().given("save_failed"));
  EXPECT_FALSE(session_->unsaved().any());
  fs::create_directories(saved_game_path() + ".tmp");
  session_->save();
  session_->save();
  EXPECT_EQ(session_->notices().waiting_texts().size(), 1u);
  EXPECT_TRUE(session_->unsaved().any());
  // Told (here in the system's box: the test has no skin to lay out the game's).
  platform::clear_message_box_log();
  session_->show_notices();
  EXPECT_EQ(take_boxes().size(), 1u);
  EXPECT_FALSE(session_->notices().waiting());
  session_->save();
  EXPECT_EQ(session_->notices().waiting_texts().size(), 1u) << "a later failure went untold";
  fs::remove_all(saved_game_path() + ".tmp");
  session_->save();
  EXPECT_FALSE(session_->unsaved().any());
  session_->show_notices();
  take_boxes();
  // The user's record alone failing is the same failure.
  fh::GameSession other(app_);
  const std::string record = fh::profiles_folder() + "/" + session_->user()->folder() + "/user.dat.tmp";
  fs::create_directories(profile_bytes::slashes(record));
  other.set_user(other.users().load_user("ann"));
  other.save();
  EXPECT_TRUE(other.notices().given("save_failed"));
  EXPECT_TRUE(other.unsaved().any());
  fs::remove_all(profile_bytes::slashes(record));
}

// A game whose save fails as the player leaves it stays in memory: the run's end (or the box's Try
// again) saves it once the folder is mended, so the day played is not lost.
TEST_F(GameSessionTest, AGameThatCouldNotBeSavedAtItsEndStaysToBeSavedAgain) {
  log_in("ann");
  session_->start("adventure", true);
  session_->game()->next_day();
  session_->game()->add_money(1234);
  const int32_t money = session_->game()->money();
  const std::string path = saved_game_path();
  fs::create_directories(path + ".tmp");
  session_->end_game();
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_FALSE(fs::exists(path));
  fs::remove_all(path + ".tmp");
  session_.reset();
  platform::clear_message_box_log();

  fh::GameFile file(fs::path(path).parent_path().string());
  ASSERT_TRUE(file.load("adventure"));
  EXPECT_EQ(file.game()->day(), 1);
  EXPECT_EQ(file.game()->money(), money);
  session_ = std::make_unique<fh::GameSession>(app_);
}

// The run's end saves the game in play once more; while that fails, the system's box asks to try
// again, Retry first, its words saying what each button does: Retry with the folder still
// unwritable asks again and says it tried, Retry once it is mended saves the game. At the desktop
// session's end nobody answers: Cancel, at once. A box that answers Retry by itself is asked a
// bounded number of times. A run that ended with its game unsaved is told by the next question
// before Continue, until a save of the game gets through.
TEST_F(GameSessionTest, ARunsEndWhoseSaveFailsAsksToTryAgain) {
  constexpr UINT kAsked = MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON1;
  constexpr UINT kNobodyThere = MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
  log_in("ann");
  session_->start("adventure", true);
  session_->game()->next_day();
  const std::string path = saved_game_path();
  fs::create_directories(path + ".tmp");
  std::vector<platform::MessageBoxRequest> asked;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest& box) {
    asked.push_back(box);
    if (asked.size() == 2) fs::remove_all(path + ".tmp");
    return IDRETRY;
  });
  session_.reset();
  platform::set_message_box_backend(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  const std::string failed = "The game could not be saved in " + profile_bytes::slashes(fh::profiles_folder() + "/0") +
                             ". It has not been saved before.";
  const std::string buttons = "Retry saves ann's farm again. Cancel quits, and the farm, never saved, is lost.";
  EXPECT_EQ(asked[0].type, kAsked);
  EXPECT_EQ(asked[0].text, failed + "\n" + buttons);
  EXPECT_EQ(asked[1].type, kAsked);
  EXPECT_EQ(asked[1].text, failed + "\nTried again: still not saved.\n" + buttons);
  {
    fh::GameFile file(fs::path(path).parent_path().string());
    ASSERT_TRUE(file.load("adventure"));
    EXPECT_EQ(file.game()->day(), 1);
  }

  // The desktop session ends with the folder broken again.
  auto play_a_day_unsaved = [&] {
    session_ = std::make_unique<fh::GameSession>(app_);
    session_->set_user(session_->users().load_user("ann"));
    session_->start("adventure", false);
    session_->game()->next_day();
    fs::create_directories(path + ".tmp");
    platform::clear_message_box_log();
  };
  play_a_day_unsaved();
  platform::window::lose_window_system();
  session_.reset();
  platform::window::forget_session_end();
  std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.type, kNobodyThere);
  EXPECT_EQ(boxes[0].answer, IDCANCEL);
  EXPECT_NE(boxes[0].request.text.find("Retry saves ann's farm again. Cancel quits without what was played on it since the last save."), std::string::npos);

  // Nobody at a box that answers by itself: Retry, a bounded number of times, and the last failure
  // told, with what now happens.
  play_a_day_unsaved();
  session_.reset();
  boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 21u);
  for (size_t n = 0; n < 20; ++n) EXPECT_EQ(boxes[n].answer, IDRETRY);
  EXPECT_EQ(boxes[20].request.type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(boxes[20].request.text, "The game could not be saved in " + profile_bytes::slashes(fh::profiles_folder() + "/0") +
                                        ". Your last save stays as it was.\nTried again 20 times: still not saved.\n"
                                        "The game now ends without what was played on ann's farm since the last save.");
  fs::remove_all(path + ".tmp");

  // The next run's question says Continue brings back an older farm, until a save gets through.
  session_ = std::make_unique<fh::GameSession>(app_);
  session_->set_user(session_->users().load_user("ann"));
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  EXPECT_EQ(choice_->farm, Choice::older_save);
  choice_->callback(Choice::continue_game);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->day(), 1);
  session_->end_game();
  choice_.reset();
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  EXPECT_EQ(choice_->farm, Choice::saved);
}

// A game whose save failed stays the player's newest: Play asks (even for a farm never saved) and
// Continue goes on with the game in memory, not the save before it; the way back saves it first
// once the disk allows. Only a game file behind the play changes the question's words: a player's
// record that could not be written leaves the game as saved.
TEST_F(GameSessionTest, AGameThatCouldNotBeSavedIsTheOneThePlayerGoesOnWith) {
  struct Case {
    const char* name;
    bool saved_before;
    const char* broken;  // what stands in the way of a write
    Choice::Farm asked;
  };
  const Case cases[] = {
      {"a farm saved before", true, "adventure.game.tmp", Choice::kept_unsaved},
      {"a farm never saved", false, "adventure.game.tmp", Choice::kept_unsaved},
      {"only the player's record", true, "user.dat.tmp", Choice::saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_in("ann");
    session_->start("adventure", true);
    if (c.saved_before) session_->save();
    session_->game()->next_day();
    session_->game()->add_money(777);
    const int32_t money = session_->game()->money();
    const std::string broken = profile_bytes::slashes(fh::profiles_folder() + "/0/" + c.broken);
    fs::create_directories(broken);
    session_->end_game();
    const int maps = maps_made_;
    choice_.reset();
    session_->new_or_continue("adventure");
    ASSERT_NE(choice_, nullptr) << "the game in memory went without a question";
    EXPECT_EQ(maps_made_, maps);
    EXPECT_EQ(choice_->farm, c.asked);
    choice_->callback(Choice::continue_game);
    ASSERT_NE(session_->game(), nullptr);
    EXPECT_EQ(session_->game()->day(), 1);
    EXPECT_EQ(session_->game()->money(), money);

    // Mended: the way back saves first, and the question is the usual one.
    fs::remove_all(broken);
    session_->end_game();
    choice_.reset();
    session_->new_or_continue("adventure");
    ASSERT_NE(choice_, nullptr);
    EXPECT_EQ(choice_->farm, Choice::saved);
    EXPECT_FALSE(session_->unsaved().any());
    fh::GameFile file(profile_bytes::slashes(fh::profiles_folder() + "/0"));
    ASSERT_TRUE(file.load("adventure"));
    EXPECT_EQ(file.game()->money(), money);

    // Broken again, the run ends unsaved (Cancel): the next run's question speaks of an older farm
    // only when the game file is behind.
    fs::create_directories(broken);
    choice_->callback(Choice::continue_game);
    session_->game()->next_day();
    session_->end_game();
    platform::push_message_box_answer(IDCANCEL);
    session_ = std::make_unique<fh::GameSession>(app_);
    platform::clear_message_box_answers();
    fs::remove_all(broken);
    session_->set_user(session_->users().load_user("ann"));
    choice_.reset();
    session_->new_or_continue("adventure");
    ASSERT_NE(choice_, nullptr);
    EXPECT_EQ(choice_->farm, c.asked == Choice::kept_unsaved ? Choice::older_save : Choice::saved);
    session_.reset();
    clear_profiles();
    session_ = std::make_unique<fh::GameSession>(app_);
  }
}

// What would drop a game that cannot be saved (a change of farmer, a new game) asks first, in the
// system's box here (the test has no skin for the game's): Back keeps everything, Try again still
// failing says it tried and stays, Try again once mended goes on with the game saved, and going on
// without saving lets the game go.
TEST_F(GameSessionTest, AWayThatWouldDropAGameThatCannotBeSavedAsksFirst) {
  constexpr UINT kAsked = MB_CANCELTRYCONTINUE | MB_ICONWARNING | MB_DEFBUTTON2;
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool mend_before_the_last;
    bool went_on;
    bool saved;
  };
  const Case cases[] = {
      {"back", {IDCANCEL}, false, false, false},
      {"try again, still failing, then back", {IDTRYAGAIN, IDCANCEL}, false, false, false},
      {"try again once mended", {IDTRYAGAIN}, true, true, true},
      {"don't save", {IDCONTINUE}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_in("ann");
    session_->start("adventure", true);
    session_->save();
    session_->game()->next_day();
    const std::string path = saved_game_path();
    fs::create_directories(path + ".tmp");
    session_->end_game();
    // The failure's box answered, as the player did before going on.
    session_->show_notices();
    size_t answered = 0;
    std::vector<std::string> asked;
    platform::set_message_box_backend([&](const platform::MessageBoxRequest& box) {
      if (box.type != kAsked) return IDOK;
      asked.push_back(box.text);
      // The player mends the disk while the box is up.
      if (++answered == c.answers.size() && c.mend_before_the_last) fs::remove_all(path + ".tmp");
      return c.answers[answered - 1];
    });
    bool went_on = false;
    for (size_t n = 0; n < c.answers.size(); ++n) session_->ask_before_dropping([&went_on] { went_on = true; });
    platform::set_message_box_backend(nullptr);
    EXPECT_EQ(went_on, c.went_on);
    ASSERT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(asked.front(), "ann's farm could not be saved in " + profile_bytes::slashes(fh::profiles_folder() + "/0") +
                                 ". Without saving, what was played since the last save is lost.");
    if (c.answers.size() > 1 && c.answers[0] == IDTRYAGAIN) {
      EXPECT_NE(session_->notices().waiting_texts().back().find(L"Tried again: still not saved."), std::wstring::npos);
    }
    EXPECT_EQ(session_->unsaved().any(), !c.went_on);
    fh::GameFile file(fs::path(path).parent_path().string());
    ASSERT_TRUE(file.load("adventure"));
    EXPECT_EQ(file.game()->day(), c.saved ? 1 : 0);
    fs::remove_all(path + ".tmp");
    if (c.answers.back() == IDCONTINUE) {
      // Let go is let go: the run's end, the farmer still current and the disk mended, saves none of it.
      session_.reset();
      fh::GameFile after(fs::path(path).parent_path().string());
      ASSERT_TRUE(after.load("adventure"));
      EXPECT_EQ(after.game()->day(), 0) << "the game let go was saved at the run's end";
      session_ = std::make_unique<fh::GameSession>(app_);
    }
    // Let go, or saved: the run's end has nothing to ask.
    if (c.went_on) session_->set_user(nullptr);
    session_.reset();
    clear_profiles();
    session_ = std::make_unique<fh::GameSession>(app_);
    notices_seen_ = 0;
  }
}

// A failed save stays with the player it failed for: another player taking the session (not
// through the menu, which asks) leaves it to be written again, and the first player, back, goes on
// with it; the run's end asks for it and writes that player's game, whoever plays then.
TEST_F(GameSessionTest, TryAgainWritesWhatFailedForThePlayerItFailedFor) {
  std::shared_ptr<fh::User> ann = log_in("ann");
  session_->start("adventure", true);
  session_->save();
  session_->game()->next_day();
  session_->game()->add_money(500);
  const int32_t money = session_->game()->money();
  const std::string path = saved_game_path();
  fs::create_directories(path + ".tmp");
  session_->end_game();
  std::shared_ptr<fh::User> bob = log_in("bob");
  session_->start("adventure", true);
  session_->save();
  EXPECT_TRUE(session_->unsaved().behind(ann->folder(), fh::UnsavedPlay::game));
  // Back to ann: her game in memory, not her save.
  session_->set_user(session_->users().load_user("ann"));
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), money);
  session_->set_user(session_->users().load_user("bob"));

  // The run's end: Retry, the folder mended meanwhile, writes ann's game.
  std::vector<std::string> asked;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest& box) {
    asked.push_back(box.text);
    fs::remove_all(path + ".tmp");
    return IDRETRY;
  });
  session_.reset();
  platform::set_message_box_backend(nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(profile_bytes::slashes(fh::profiles_folder() + "/0")), std::string::npos) << asked[0];
  fh::GameFile file(fs::path(path).parent_path().string());
  ASSERT_TRUE(file.load("adventure"));
  EXPECT_EQ(file.game()->day(), 1);
  EXPECT_EQ(file.game()->money(), money);
  session_ = std::make_unique<fh::GameSession>(app_);
}

// A failed write of the list of farmers is behind like the rest, whoever else has play behind: told
// naming the profiles folder, each time it fails, written again by the next save, and at the run's
// end asked for with words of its own.
TEST_F(GameSessionTest, AListOfPlayersThatCouldNotBeWrittenIsWrittenAgain) {
  // Ann's play is kept unsaved meanwhile.
  std::shared_ptr<fh::User> ann = log_in("ann");
  session_->start("adventure", true);
  const std::string ann_game = saved_game_path();
  fs::create_directories(ann_game + ".tmp");
  session_->end_game();
  ASSERT_TRUE(session_->unsaved().behind(ann->folder(), fh::UnsavedPlay::game));
  session_->show_notices();
  notices_seen_ = 0;

  const std::string list = profile_bytes::slashes(fh::users_id_path());
  fs::create_directories(list + ".tmp");
  std::shared_ptr<fh::User> bea = session_->users().create_user("bea");
  session_->created_user(bea);
  session_->set_user(bea);
  EXPECT_TRUE(session_->unsaved().list_behind());
  const std::wstring told = L"The list of farmers could not be saved in " +
                            quern::to_wstring(profile_bytes::slashes(fh::profiles_folder())) +
                            L": at the next start, a farmer missing from it comes back under a number instead of their name.";
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{told});
  session_->show_notices();
  notices_seen_ = 0;
  session_->start("adventure", true);
  session_->save();
  EXPECT_TRUE(session_->unsaved().list_behind());
  EXPECT_FALSE(session_->unsaved().behind(bea->folder(), fh::UnsavedPlay::game));
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{told}) << "a later failure of the list went untold";
  // Ann's farm is let go; the list is mended before its Retry.
  const std::vector<std::string> asked = end_the_run([&](const std::string& text, size_t) {
    if (text.find("list of farmers") == std::string::npos) return IDCANCEL;
    fs::remove_all(list + ".tmp");
    return IDRETRY;
  });
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(quern::to_wstring(asked[1]), told + L"\nRetry saves the list of farmers again. Cancel quits without saving it.");
  fh::UsersList users;
  EXPECT_EQ(users.names(), (std::set<std::string>{"ann", "bea"}));
  fs::remove_all(ann_game + ".tmp");
  session_ = std::make_unique<fh::GameSession>(app_);
}

// Each farmer's play that could not be saved is their own, known by their folder: a second
// farmer's failure is kept beside the first's, each goes on with their own game, and the run's end
// asks for every farm that still cannot be saved, naming whose, its words following that farm (one
// never saved, kept for a farmer no longer current).
TEST_F(GameSessionTest, EachFarmersUnsavedPlayIsTheirOwn) {
  std::shared_ptr<fh::User> ann = log_in("ann");
  session_->start("adventure", true);
  session_->game()->add_money(99);
  const int32_t ann_money = session_->game()->money();
  const std::string ann_game = saved_game_path();
  fs::create_directories(ann_game + ".tmp");
  session_->end_game();
  std::shared_ptr<fh::User> bob = log_in("bob");
  session_->start("adventure", true);
  session_->save();
  session_->game()->next_day();
  session_->game()->add_money(105);
  const int32_t bob_money = session_->game()->money();
  const std::string bob_game = saved_game_path();
  fs::create_directories(bob_game + ".tmp");
  session_->end_game();
  EXPECT_TRUE(session_->unsaved().behind(ann->folder(), fh::UnsavedPlay::game));
  EXPECT_TRUE(session_->unsaved().behind(bob->folder(), fh::UnsavedPlay::game));

  // Play: Bob goes on with his own game; Ann, chosen again (a new object from the list), with hers.
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  EXPECT_EQ(choice_->farm, Choice::kept_unsaved);
  choice_->callback(Choice::continue_game);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), bob_money);
  session_->set_user(session_->users().load_user("ann"));
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), ann_money);
  session_->set_user(session_->users().load_user("bob"));
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), bob_money);

  // The run's end: Ann's farm (Cancel), then Bob's (Retry, his folder mended meanwhile).
  const std::vector<std::string> asked = end_the_run([&](const std::string&, size_t before) {
    if (before == 0) return IDCANCEL;
    fs::remove_all(bob_game + ".tmp");
    return IDRETRY;
  });
  ASSERT_EQ(asked.size(), 2u);
  const std::string profiles = profile_bytes::slashes(fh::profiles_folder());
  EXPECT_EQ(asked[0], "ann's farm could not be saved in " + profiles +
                          "/0. It has not been saved before.\nRetry saves ann's farm again. Cancel quits, and the "
                          "farm, never saved, is lost.");
  EXPECT_EQ(asked[1], "The game could not be saved in " + profiles +
                          "/1. Your last save stays as it was.\nRetry saves bob's farm again. Cancel quits without "
                          "what was played on it since the last save.");
  EXPECT_FALSE(fs::exists(ann_game));
  fh::GameFile file(fs::path(bob_game).parent_path().string());
  ASSERT_TRUE(file.load("adventure"));
  EXPECT_EQ(file.game()->money(), bob_money);
  fs::remove_all(ann_game + ".tmp");
  session_ = std::make_unique<fh::GameSession>(app_);
}

// A farmer whose record alone could not be written, chosen again (the list makes a new object),
// is the same farmer: a failure of their game then keeps it, and Continue goes on with it.
TEST_F(GameSessionTest, AFarmerChosenAgainIsTheSameFarmerToTheRecordOfUnsavedPlay) {
  std::shared_ptr<fh::User> ann = log_in("ann");
  const std::string record = profile_bytes::slashes(fh::profiles_folder() + "/0/user.dat");
  fs::create_directories(record + ".tmp");
  session_->save();
  ASSERT_TRUE(session_->unsaved().behind(ann->folder(), fh::UnsavedPlay::record));
  session_->set_user(nullptr);
  session_->set_user(session_->users().load_user("ann"));
  session_->start("adventure", true);
  session_->game()->add_money(99);
  const int32_t money = session_->game()->money();
  fs::create_directories(saved_game_path() + ".tmp");
  session_->end_game();
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr) << "the game that could not be saved was dropped";
  EXPECT_EQ(choice_->farm, Choice::kept_unsaved);
  choice_->callback(Choice::continue_game);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), money);
  platform::push_message_box_answer(IDCANCEL);
  platform::push_message_box_answer(IDCANCEL);
  session_.reset();
  platform::clear_message_box_answers();
  fs::remove_all(saved_game_path_of(0) + ".tmp");
  fs::remove_all(record + ".tmp");
  session_ = std::make_unique<fh::GameSession>(app_);
}

// The way back to a game that could not be saved saves it first once the disk allows: Play then
// asks the usual question, and a change of farmer goes on without one. While it still cannot be
// saved, a new game asks first.
TEST_F(GameSessionTest, TheWayBackToAGameThatCouldNotBeSavedSavesItFirst) {
  struct Case {
    const char* name;
    bool play;  // else a change of farmer
  };
  for (const Case& c : {Case{"play", true}, Case{"a change of farmer", false}}) {
    SCOPED_TRACE(c.name);
    log_in("ann");
    session_->start("adventure", true);
    session_->save();
    session_->game()->add_money(321);
    const int32_t money = session_->game()->money();
    const std::string path = saved_game_path();
    fs::create_directories(path + ".tmp");
    session_->end_game();
    ASSERT_NE(session_->game(), nullptr);
    fs::remove_all(path + ".tmp");
    std::vector<std::string> asked;
    platform::set_message_box_backend([&](const platform::MessageBoxRequest& box) {
      if ((box.type & MB_TYPEMASK) == MB_CANCELTRYCONTINUE) asked.push_back(box.text);
      return IDCANCEL;
    });
    choice_.reset();
    bool went_on = false;
    if (c.play) {
      session_->new_or_continue("adventure");
      ASSERT_NE(choice_, nullptr);
      EXPECT_EQ(choice_->farm, Choice::saved);
    } else {
      session_->ask_before_dropping([&went_on] { went_on = true; });
      EXPECT_TRUE(went_on);
    }
    platform::set_message_box_backend(nullptr);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(session_->unsaved().any());
    fh::GameFile file(fs::path(path).parent_path().string());
    ASSERT_TRUE(file.load("adventure"));
    EXPECT_EQ(file.game()->money(), money);
    session_.reset();
    clear_profiles();
    session_ = std::make_unique<fh::GameSession>(app_);
  }

  // Still broken: New game asks, and Back keeps the game in memory.
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  session_->game()->add_money(321);
  const int32_t money = session_->game()->money();
  fs::create_directories(saved_game_path() + ".tmp");
  session_->end_game();
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  int asked = 0;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest& box) {
    if ((box.type & MB_TYPEMASK) == MB_CANCELTRYCONTINUE) ++asked;
    return IDCANCEL;
  });
  choice_->callback(Choice::new_game);
  platform::set_message_box_backend(nullptr);
  EXPECT_EQ(asked, 1);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), money);
  fs::remove_all(saved_game_path() + ".tmp");
}

// Deleting a farmer takes with their folder only their own play kept unsaved and their mark for the
// next run; a folder that cannot be removed is told.
TEST_F(GameSessionTest, DeletingAFarmerDropsOnlyTheirUnsavedPlayAndTheirMark) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  std::shared_ptr<fh::User> bob = log_in("bob");
  session_->start("adventure", true);
  const std::string bob_game = saved_game_path();
  fs::create_directories(bob_game + ".tmp");
  // The run ends with Bob's game unsaved: his mark.
  platform::push_message_box_answer(IDCANCEL);
  session_.reset();
  platform::clear_message_box_answers();
  EXPECT_TRUE(fh::UnsavedPlay().run_ended_unsaved(bob->folder()));

  session_ = std::make_unique<fh::GameSession>(app_);
  session_->set_user(session_->users().load_user("ann"));
  session_->start("adventure", false);
  session_->game()->add_money(5);
  const std::string ann_game = saved_game_path();
  fs::create_directories(ann_game + ".tmp");
  session_->end_game();
  session_->set_user(session_->users().load_user("bob"));
  session_->start("adventure", true);
  session_->save();
  session_->set_user(nullptr);
  ASSERT_NE(session_->unsaved().farmer("0"), nullptr);
  ASSERT_NE(session_->unsaved().farmer("1"), nullptr);
  session_->remove_user("bob");
  EXPECT_EQ(session_->unsaved().farmer("1"), nullptr);
  EXPECT_NE(session_->unsaved().farmer("0"), nullptr);
  EXPECT_FALSE(fh::UnsavedPlay().run_ended_unsaved("1"));
  EXPECT_FALSE(fs::exists(fs::path(bob_game).parent_path()));

  // Ann's failed save waits to be told; her folder holds a file the system will not remove. Her box
  // goes with her: its Try again would have no farmer to write.
  const std::wstring ann_failed = L"The game could not be saved in " +
                                  quern::to_wstring(profile_bytes::slashes(fh::profiles_folder())) +
                                  L"/0. Your last save stays as it was.";
  ASSERT_EQ(session_->notices().waiting_texts(), std::deque<std::wstring>{ann_failed});
  const std::string record = profile_bytes::slashes(fh::profiles_folder() + "/0.removed/user.dat");
  {
    test_support::DiskTrace trace;
    trace.fail_removals_of("/0.removed/user.dat");
    session_->remove_user("ann");
  }
  EXPECT_EQ(session_->notices().waiting_texts(),
            std::deque<std::wstring>{L"ann is no longer a farmer here, but their folder " +
                                     quern::to_wstring(profile_bytes::slashes(fh::profiles_folder())) +
                                     L"/0.removed could not be removed: what is left of it stays."});
  EXPECT_TRUE(fs::exists(record));
  EXPECT_EQ(session_->unsaved().farmer("0"), nullptr);
  EXPECT_TRUE(session_->users().names().empty());
  // Nothing of theirs is asked for at the run's end.
  EXPECT_TRUE(end_the_run([](const std::string&, size_t) { return IDCANCEL; }).empty());
  session_ = std::make_unique<fh::GameSession>(app_);
}

// Without the game's skin its box cannot be laid out: the notice goes to the system's box (and
// stderr) at once, and counts as told: the end of the run tells it no second time (the folder
// mended, the game's end saves).
TEST_F(GameSessionTest, ANoticeWhoseBoxCannotBeLaidOutIsToldInTheSystemsBox) {
  log_in("ann");
  session_->start("adventure", true);
  fs::create_directories(saved_game_path() + ".tmp");
  session_->save();
  ASSERT_TRUE(session_->notices().waiting());
  const std::string words = "Fern Hollow|The game could not be saved in " +
                            profile_bytes::slashes(fh::profiles_folder() + "/0") + ". It has not been saved before.";
  platform::clear_message_box_log();
  pushes().clear();
  session_->show_notices();
  EXPECT_EQ(pushes(), std::vector<std::string>{});
  EXPECT_EQ(take_boxes(), std::vector<std::string>{words});
  EXPECT_FALSE(session_->notices().waiting());
  // Mended before the game's end, which saves again.
  fs::remove_all(fh::profiles_folder() + "/0/adventure.game.tmp");
  session_->end_game();
  session_.reset();
  EXPECT_EQ(take_boxes(), std::vector<std::string>{});
  session_ = std::make_unique<fh::GameSession>(app_);
}

// The folder's flush failing once the save is in its place: the player hears that the new save
// is there but may not last a power cut, never that the last one stays.
TEST_F(GameSessionTest, ASaveInPlaceWhoseFolderCouldNotBeFlushedIsToldAsItIs) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  take_notices();
  const std::string earlier = test_support::ReadWholeFile(saved_game_path());
  session_->game()->add_money(5);
  {
    test_support::DiskTrace trace;
    trace.fail_flushes_of(fs::canonical(fs::path(saved_game_path()).parent_path()).string());
    session_->save();
  }
  EXPECT_NE(test_support::ReadWholeFile(saved_game_path()), earlier);
  EXPECT_FALSE(fs::exists(saved_game_path() + ".tmp"));
  EXPECT_FALSE(session_->notices().given("save_failed"));
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"The game is saved in " +
                                                      quern::to_wstring(profile_bytes::slashes(fh::profiles_folder() + "/0")) +
                                                      L", but the disk has not confirmed it yet: a power cut now could "
                                                      L"bring back your last save."});
  session_->end_game();
}

// A player's file kept as a link whose target's folder is gone: the link and what it led to stay
// as they are, and the words name the folder the save could not reach, not the player's folder.
TEST_F(GameSessionTest, ALinkThatLeadsNowhereStaysALinkAndTheNoticeNamesItsTargetsFolder) {
  struct Case {
    const char* file;
    const wchar_t* before;
    const wchar_t* after;
  };
  const Case cases[] = {
      {"adventure.game", L"The game could not be saved in ", L". Your last save stays as it was."},
      {"user.dat", L"ann's farmer record (the hints already seen) could not be saved in ", L"."},
  };
  for (const Case& c : cases) {
    const char* file = c.file;
    SCOPED_TRACE(file);
    test_support::ScratchFolder outside;
    log_in("ann");
    session_->start("adventure", true);
    const std::string path =
        profile_bytes::slashes(fh::profiles_folder() + "/" + session_->user()->folder() + "/" + file);
    const std::string gone = fs::canonical(outside.path()).string() + "/dotfiles";
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    fs::create_symlink(gone + "/" + file, path);
    take_notices();
    session_->save();
    EXPECT_EQ(take_notices(), std::vector<std::wstring>{c.before + quern::to_wstring(gone) + c.after});
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path).string(), gone + "/" + file);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    session_->end_game();
    session_ = std::make_unique<fh::GameSession>(app_);
    notices_seen_ = 0;
    clear_profiles();
  }
}

// The settings file could not be written (a link into a folder that is gone, or a folder that
// refuses the new file): the player is told once, naming the folder. A failure of the run's end,
// which writes the settings after the last save, is told in the box at the end of the run.
TEST_F(GameSessionTest, AFailedSettingsWriteIsToldNamingTheFolder) {
  test_support::ScratchFolder config;
  const std::string folder = fs::canonical(config.path()).string() + "/settings";
  const std::string gone = fs::canonical(config.path()).string() + "/dotfiles";
  const std::string file = folder + "/HKEY_CURRENT_USER.reg";
  const auto told = [](const std::string& where) {
    return "The game's settings (mute, the window's place) could not be saved in " + where + ".";
  };
  platform::registry::use_file_store(folder);
  app_->SaveSettings();
  ASSERT_TRUE(fs::exists(file));

  // During the run (its start marks it in the settings): told with the next save, once.
  fs::create_directory(file + ".tmp");
  app_->LoadSettings();
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{quern::to_wstring(told(folder))});
  app_->LoadSettings();
  session_->save();
  EXPECT_TRUE(take_notices().empty());
  session_->end_game();
  fs::remove(file + ".tmp");

  // At the run's end, in a run of its own: the box at the end of the run names the folder the link
  // leads into.
  session_ = std::make_unique<fh::GameSession>(app_);
  log_in("ann");
  fs::remove(file);
  fs::create_symlink(gone + "/HKEY_CURRENT_USER.reg", file);
  platform::clear_message_box_log();
  session_->save();
  app_->SaveSettings();
  session_.reset();
  EXPECT_EQ(take_boxes(), std::vector<std::string>{"Fern Hollow|" + told(gone)});
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_FALSE(fs::exists(gone));
  platform::registry::use_file_store(platform::registry::default_directory(), platform::registry::legacy_directory());
  session_ = std::make_unique<fh::GameSession>(app_);
}

// A save kept as a link into a folder that is gone is told when Play looks for it, naming that
// folder, before the new game's map; the link stays as it is. A save that is simply missing, or
// a link that leads to a save, says nothing.
TEST_F(GameSessionTest, ASaveThatIsALinkLeadingNowhereIsToldWhenPlayLooksForIt) {
  test_support::ScratchFolder outside;
  const std::string gone = fs::canonical(outside.path()).string() + "/dotfiles/saves";
  log_in("ann");
  fs::create_directories(fs::path(saved_game_path()).parent_path());
  session_->new_or_continue("adventure");
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{}) << "no save at all";
  session_->end_game();

  fs::remove(saved_game_path());
  fs::create_symlink(gone + "/adventure.game", saved_game_path());
  session_->new_or_continue("adventure");
  EXPECT_EQ(choice_, nullptr);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"The saved game is a link into " + quern::to_wstring(gone) +
                                                      L", and no saved game is there to read. A new game starts."});
  EXPECT_EQ(fs::read_symlink(saved_game_path()).string(), gone + "/adventure.game");
  EXPECT_FALSE(fs::exists(gone));

  // Once the folder is back the link leads to the save, and Play offers it.
  fs::create_directories(gone);
  session_->end_game();
  take_notices();
  ASSERT_TRUE(fs::is_regular_file(gone + "/adventure.game"));
  session_->new_or_continue("adventure");
  EXPECT_NE(choice_, nullptr);
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{});
}

TEST_F(GameSessionTest, ATownClosingUnderThePlayerSendsThemOutAndANewDaySaves) {
  log_in("ann");
  session_->start("adventure", true);
  fh::Game* game = session_->game();
  game->set_location("location_1");
  game->enter_town();
  pushes().clear();
  game->disable_town("location_1");
  EXPECT_FALSE(game->in_town());
  EXPECT_EQ(pushes(), (std::vector<std::string>{"pop"}));

  ASSERT_FALSE(fs::exists(saved_game_path()));
  game->next_day();
  ASSERT_TRUE(fs::exists(saved_game_path()));
  fh::GameFile file(fs::path(saved_game_path()).parent_path().string());
  ASSERT_TRUE(file.load("adventure"));
  EXPECT_EQ(file.game()->day(), 1);
}

TEST_F(GameSessionTest, ALegacyGameIsCopiedOnlyWhenTheProfilesFolderHasNone) {
  using profile_bytes::le32;
  using profile_bytes::str;
  // Ann's list and farm in the legacy folder only.
  const std::string legacy = profile_bytes::slashes(fh::legacy_profiles_folder() + "/0/adventure.game");
  profile_bytes::write_file(legacy, "legacy");
  profile_bytes::write_file(fh::legacy_profiles_folder() + "/users.id",
                            profile_bytes::header() + le32(1) + le32(1) + str("ann") + str("0"));
  session_.reset();
  session_ = std::make_unique<fh::GameSession>(app_);
  session_->set_user(session_->users().load_user("ann"));
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path()), "legacy");

  session_->set_user(nullptr);
  EXPECT_EQ(session_->game_file(), nullptr);
  profile_bytes::write_file(legacy, "older");
  session_->set_user(session_->users().load_user("ann"));
  EXPECT_EQ(test_support::ReadWholeFile(saved_game_path()), "legacy");
}

TEST_F(GameSessionTest, EndingWithoutAUserOnlyClosesAndTheSessionSavesAtTheEnd) {
  session_->end_game();
  EXPECT_FALSE(session_->has_user());

  log_in("bo");
  session_->start("adventure", true);
  session_->game()->next_day();
  const std::string path = saved_game_path();
  session_.reset();
  ASSERT_TRUE(fs::exists(path));

  fh::GameFile file(fs::path(path).parent_path().string());
  ASSERT_TRUE(file.load("adventure"));
  EXPECT_EQ(file.game()->day(), 1);
}

TEST_F(GameSessionTest, ThePatchAddressIsReadOnceAndEditsMakeANewDownloader) {
  std::mutex made_mutex;
  std::vector<std::string> addresses;
  quern::loom::patches::set_patches_downloader_maker(
      [&](const std::string& address, const std::string& folder, const std::string& distribution,
          const std::string& language) {
        EXPECT_EQ(folder, "GameSessionTest");
        EXPECT_EQ(distribution, "ne");
        EXPECT_EQ(language, "");
        std::lock_guard<std::mutex> lock(made_mutex);
        addresses.push_back(address);
        return std::make_unique<AddressDownloader>(address);
      });
  // The background patch check asks at the same time as the main thread.
  std::shared_ptr<quern::loom::patches::PatchesDownloader> from_thread;
  std::thread check([&] { from_thread = session_->patches_downloader(); });
  std::shared_ptr<quern::loom::patches::PatchesDownloader> first = session_->patches_downloader();
  check.join();
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(first, from_thread);
  EXPECT_EQ(session_->patches_downloader(), first);

  quern::loom::LoomPropertyHolder edit("root/common/url_for_patches", quern::loom::kCommonPropertyManagerId);
  quern::properties::Property* url = edit.find_or_add_property("url", "", nullptr);
  url->set_value("http://127.0.0.1:8123/list.xml");
  ASSERT_EQ(addresses.size(), 2u);
  std::shared_ptr<quern::loom::patches::PatchesDownloader> second = session_->patches_downloader();
  EXPECT_NE(second, first);
  EXPECT_EQ(static_cast<AddressDownloader*>(first.get())->address, addresses[0]) << "kept alive by its holder";
  EXPECT_EQ(static_cast<AddressDownloader*>(second.get())->address, "http://127.0.0.1:8123/list.xml");

  url->set_value("http://127.0.0.1:8123/list.xml");
  EXPECT_EQ(addresses.size(), 2u);
  EXPECT_EQ(session_->patches_downloader(), second);
}

TEST_F(GameSessionTest, TheLanguageIdIsReadUntilTheFileGivesOne) {
  EXPECT_EQ(fh::GameSession::language_id(), "");
  EXPECT_EQ(fh::GameSession::language_id(), "");
  profile_bytes::write_file(std::string(fh::xml_folder()) + "/language_id.xml", "<language lang=\"en\"/>");
  EXPECT_EQ(fh::GameSession::language_id(), "en");
  fs::remove(std::string(fh::xml_folder()) + "/language_id.xml");
  EXPECT_EQ(fh::GameSession::language_id(), "en");
}

TEST_F(GameSessionTest, OnlyTheAdventureModeHasAStarterAndThePlaceholdersSayWhatTheyAre) {
  EXPECT_NE(fh::GameStarterRegistry::instance().make("adventure"), nullptr);
  EXPECT_EQ(fh::GameStarterRegistry::instance().make("arcade"), nullptr);
  platform::clear_message_box_log();
  fh::show_vote_box();
  fh::show_support_box();
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].request.caption, "ipad");
  EXPECT_EQ(boxes[0].request.text, "This is vote");
  EXPECT_EQ(boxes[1].request.text, "This is support");
}

// The folder the writer of the test below saves into, handed over through the environment.
constexpr char kWriterFolder[] = "FH_TEST_GAME_WRITER_FOLDER";
constexpr char kWriterCount[] = "saves.count";

// The second process: saves a game on a farm into the folder again and again, a little richer
// each time, until it is killed. After each save it adds a byte to the count file, so the test
// knows how many saves are in.
TEST(GameFileKillTest, DISABLED_Writer) {
  const char* folder = std::getenv(kWriterFolder);
  ASSERT_NE(folder, nullptr);
  game_test::GameHarness harness;
  fh::CommonParam::reset_instance();
  fh::GameFile file(folder);
  file.new_game("adventure");
  file.game()->set_location("location_1");
  file.game()->enter_farm();
  for (;;) {
    file.game()->add_money(1);
    file.game()->set_mark("mark_" + std::to_string(file.game()->money()));
    file.save();
    std::ofstream(std::string(folder) + "/" + kWriterCount, std::ios::app) << '.';
  }
}

// A writer killed at any moment, also in the middle of a save, leaves a file that loads: the
// previous game or the one it was writing, never a part of one.
TEST(GameFileKillTest, AWriterKilledDuringASaveLeavesAFileThatLoads) {
  test_support::ScratchFolder folder("game-writer");
  test_support::EnvGuard restore(kWriterFolder);
  setenv(kWriterFolder, folder.path().c_str(), 1);
  const std::string game_path = folder.path() + "/adventure.game";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string count_path = folder.path() + "/" + kWriterCount;
    fs::remove(count_path);
    const pid_t pid = test_support::start_test_in_child("GameFileKillTest.DISABLED_Writer");
    ASSERT_GT(pid, 0);
    // Saves follow one another closely: a kill once enough are in lands in the next one.
    const uintmax_t saves = 41 + 23 * round;
    int status = 0;
    bool ended = false;
    const bool saved = test_support::eventually([&] {
      std::error_code error;
      ended = waitpid(pid, &status, WNOHANG) == pid;
      const uintmax_t size = fs::file_size(count_path, error);
      return ended || (!error && size >= saves);
    });
    if (!ended) {
      kill(pid, SIGKILL);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(saved) << "the writer never got " << saves << " saves in";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
    ASSERT_TRUE(fs::exists(game_path));

    game_test::GameHarness harness;
    fh::CommonParam::reset_instance();
    {
      fh::GameFile file(folder.path());
      ASSERT_TRUE(file.load("adventure"));
      EXPECT_GT(file.game()->money(), 40);
      EXPECT_TRUE(file.game()->has_mark("mark_" + std::to_string(file.game()->money())));
      EXPECT_EQ(file.game()->farms().count("location_1"), 1u);
    }
    EXPECT_FALSE(fs::exists(game_path + ".damaged"));
    fh::CommonParam::reset_instance();
  }
}

}  // namespace
