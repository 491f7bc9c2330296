// What failed writes leave to the player: a box that tells all that failed for a farmer, the farm
// first; a failure mended told no more; a farmer made while the list of farmers could not be
// written found again at the next start, and a farmer removed never given back; and the rules that
// keep each farmer's files on the way to being written.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/progress/game.h"
#include "game/progress/settings_marks.h"
#include "game/progress/unsaved_play.h"
#include "game/progress/user.h"
#include "game_session_fixture.h"
#include "platform/window/end_session.h"
#include "q/text.h"
#include "support/disk_trace.h"
#include "support/scratch_folder.h"

namespace {

using namespace game_session_test;

class SaveFailureTest : public GameSessionTest {
 protected:
  static std::string profiles() { return profile_bytes::slashes(fh::profiles_folder()); }
  static std::string in_profiles(const std::string& path) { return profiles() + "/" + path; }
  // Something stands where the new file goes: its write fails as a folder that cannot be written
  // fails it.
  static void block(const std::string& path) { fs::create_directories(in_profiles(path) + ".tmp"); }
  static void mend(const std::string& path) { fs::remove_all(in_profiles(path) + ".tmp"); }
  // Ann's farm saved, then Bob made while the list of farmers cannot be written, playing a new game.
  std::shared_ptr<fh::User> bob_made_while_the_list_cannot_be_written() {
    log_in("ann");
    session_->start("adventure", true);
    session_->save();
    block("users.id");
    std::shared_ptr<fh::User> bob = session_->users().create_user("bob");
    session_->created_user(bob);
    session_->set_user(bob);
    session_->start("adventure", true);
    return bob;
  }
};

// Whatever else failed with it, a farm that could not be saved is told, never saved or not, for
// the current farmer or another; their record named beside it when it failed too, alone only when
// it alone failed. A Try again that fails again says so; the run's end asks in the same words, its
// buttons' words following what is behind. The same on a full disk, where every write fails.
TEST_F(SaveFailureTest, AFailedSaveIsToldForWhatFailedTheFarmFirst) {
  // A folder that cannot be written, or a full disk, fails both in one folder: one sentence.
  const std::string both_saved_before = "The game and ann's farmer record could not be saved in " + in_profiles("0") +
                                        ". Your last save stays as it was.";
  const std::string both_never_saved = "The game and ann's farmer record could not be saved in " + in_profiles("0") +
                                       ". The game has not been saved before.";
  const std::string others_never_saved = "ann's farm and farmer record could not be saved in " + in_profiles("0") +
                                         ". The farm has not been saved before.";
  const std::string record = "ann's farmer record (the hints already seen) could not be saved in " +
                             in_profiles("0") + ".";
  const std::string farm_buttons =
      "Retry saves ann's farm again. Cancel quits without what was played on it since the last save.";
  const std::string first_farm_buttons =
      "Retry saves ann's farm again. Cancel quits, and the farm, never saved, is lost.";
  const std::string record_buttons = "Retry saves ann's farmer record again. Cancel quits without saving it.";
  struct Case {
    const char* what;
    bool saved_before;
    bool full_disk;        // else the folder's files blocked one by one
    bool game_fails;
    bool another_current;  // bob plays at the run's end
    std::string told;      // in the game's box
    std::string at_end;    // the system's box at the run's end, before its buttons' words
    std::string buttons;
  };
  const Case cases[] = {
      {"a saved farm and its record", true, false, true, false, both_saved_before, both_saved_before, farm_buttons},
      {"a farm never saved and its record", false, false, true, false, both_never_saved, both_never_saved,
       first_farm_buttons},
      {"a full disk under a saved farm", true, true, true, false, both_saved_before, both_saved_before, farm_buttons},
      {"the record alone", true, false, false, false, record, record, record_buttons},
      {"a farm never saved, kept while another farmer plays", false, false, true, true, both_never_saved,
       others_never_saved, first_farm_buttons},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_in("ann");
    session_->start("adventure", true);
    if (c.saved_before) session_->save();
    session_->game()->next_day();
    take_notices();
    {
      test_support::DiskTrace trace;
      if (c.full_disk) {
        trace.fail_closes_of(".tmp");
      } else {
        block("0/user.dat");
        if (c.game_fails) block("0/adventure.game");
      }
      session_->save();
    }
    EXPECT_EQ(take_notices(), std::vector<std::wstring>{quern::to_wstring(c.told)});
    if (c.another_current) {
      session_->set_user(session_->users().create_user("bob"));
      session_->start("adventure", true);
      session_->save();
    }
    if (c.full_disk) {
      // The disk is still full at the run's end: every write there fails too.
      block("0/user.dat");
      block("0/adventure.game");
    }
    // The run's end: Retry still failing, then Cancel.
    const std::vector<std::string> asked =
        end_the_run([](const std::string&, size_t before) { return before == 0 ? IDRETRY : IDCANCEL; });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], c.at_end + "\n" + c.buttons);
    EXPECT_EQ(asked[1], c.at_end + "\nTried again: still not saved.\n" + c.buttons);
    mend("0/user.dat");
    mend("0/adventure.game");
    clear_profiles();
    session_ = std::make_unique<fh::GameSession>(app_);
    notices_seen_ = 0;
  }
}

// A notice still to be told whose failure has since been written goes: the farmer's once their
// files are written, and the list's once the list is, though a farmer's Retry at the run's end
// wrote it.
TEST_F(SaveFailureTest, AFailureMendedIsNoLongerTold) {
  log_in("ann");
  session_->start("adventure", true);
  block("0/adventure.game");
  session_->save();
  ASSERT_TRUE(session_->notices().waiting());
  mend("0/adventure.game");
  session_->save();
  EXPECT_FALSE(session_->notices().waiting()) << "a save that got through is still told as failed";

  // Bob made while the list cannot be written; his farm fails too. At the run's end the disk is
  // mended before his Retry, which writes the list with his files: the list is asked for no more,
  // nor told.
  block("users.id");
  std::shared_ptr<fh::User> bob = session_->users().create_user("bob");
  session_->created_user(bob);
  session_->set_user(bob);
  session_->start("adventure", true);
  block("1/adventure.game");
  session_->save();
  ASSERT_TRUE(session_->unsaved().list_behind());
  platform::clear_message_box_log();
  const std::vector<std::string> asked = end_the_run([&](const std::string&, size_t) {
    mend("users.id");
    mend("1/adventure.game");
    return IDRETRY;
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("bob's farm"), std::string::npos) << asked[0];
  for (const std::string& box : take_boxes())
    EXPECT_EQ(box.find("list of farmers"), std::string::npos) << "told though written: " << box;
  fh::UsersList users;
  EXPECT_EQ(users.names(), (std::set<std::string>{"ann", "bob"}));
  session_ = std::make_unique<fh::GameSession>(app_);
}

// The list of farmers could not be written when Bob was made; his farm was saved in his folder,
// and the desktop session ended before the disk was mended (its box answers Cancel by itself). At
// the next start his folder gives him back, and the player is told. Farmers the player removed
// never come back: not from a list that could not be written without them, nor from a folder that
// could not be removed.
TEST_F(SaveFailureTest, AFarmerMissingFromTheListIsFoundAgainAndARemovedOneNever) {
  bob_made_while_the_list_cannot_be_written();
  session_->game()->add_money(321);
  const int32_t money = session_->game()->money();
  session_->save();
  ASSERT_TRUE(fs::exists(saved_game_path_of(1)));
  platform::clear_message_box_log();
  platform::window::lose_window_system();
  session_.reset();
  platform::window::forget_session_end();
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].answer, IDCANCEL);
  EXPECT_NE(boxes[0].request.text.find("The list of farmers could not be saved"), std::string::npos);

  mend("users.id");
  session_ = std::make_unique<fh::GameSession>(app_);
  EXPECT_EQ(session_->users().names(), (std::set<std::string>{"ann", "Player 2"}));
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{
                                L"Farmers missing from the list of farmers were found again in their folders: Player 2."});
  session_->set_user(session_->users().load_user("Player 2"));
  session_->new_or_continue("adventure");
  ASSERT_NE(choice_, nullptr);
  choice_->callback(Choice::continue_game);
  ASSERT_NE(session_->game(), nullptr);
  EXPECT_EQ(session_->game()->money(), money);
  session_->end_game();
  session_->set_user(nullptr);
  EXPECT_EQ(fh::UsersList().names(), (std::set<std::string>{"ann", "Player 2"})) << "the list was not written";

  // Bob's folder keeps a file that cannot be removed, and the list is written without him. Ann is
  // removed while the list cannot be written: her folder goes, the list on the disk still holds
  // her, and the run ends so (Cancel). Each box says what became of the farmer.
  {
    test_support::DiskTrace trace;
    trace.fail_removals_of("/1.removed/user.dat");
    session_->remove_user("Player 2");
  }
  ASSERT_TRUE(fs::exists(in_profiles("1.removed/user.dat")));
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"Player 2 is no longer a farmer here, but their folder " +
                                                      quern::to_wstring(in_profiles("1.removed")) +
                                                      L" could not be removed: what is left of it stays."});
  block("users.id");
  session_->remove_user("ann");
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"The list of farmers could not be saved in " +
                                                      quern::to_wstring(profiles()) +
                                                      L". ann is deleted all the same, and stays so at the next "
                                                      L"start."});
  platform::push_message_box_answer(IDCANCEL);
  session_.reset();
  platform::clear_message_box_answers();
  mend("users.id");
  ASSERT_NE(test_support::ReadWholeFile(profile_bytes::slashes(fh::users_id_path())).find("ann"), std::string::npos)
      << "the list on the disk no longer holds ann";
  session_ = std::make_unique<fh::GameSession>(app_);
  notices_seen_ = 0;
  EXPECT_TRUE(session_->users().names().empty());
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{
                                L"Farmers you deleted, whom the list of farmers still named, stay deleted: ann."});
  // What was left of Bob's folder goes once it can.
  EXPECT_FALSE(fs::exists(in_profiles("1.removed")));
  EXPECT_FALSE(fs::exists(in_profiles("0.removed")));
  // Nor after a damaged list, which gives back every folder's farmer.
  session_.reset();
  profile_bytes::write_file(fh::users_id_path(), "damaged");
  session_ = std::make_unique<fh::GameSession>(app_);
  EXPECT_TRUE(session_->users().names().empty());
  // A farmer made later is a farmer like any other.
  std::shared_ptr<fh::User> cy = session_->users().create_user("cy");
  session_->users().save_user(*cy);
  session_.reset();
  session_ = std::make_unique<fh::GameSession>(app_);
  EXPECT_EQ(session_->users().names(), std::set<std::string>{"cy"});
}

// Bob, made and deleted while the list of farmers could not be written, stays deleted; his folder
// number, given to Dora at a later start, is hers alone: her saved farm is offered at every start
// after, also beside a removal of the folder that an earlier version kept in the settings.
TEST_F(SaveFailureTest, ARemovalIsTheRemovedFarmersAlone) {
  bob_made_while_the_list_cannot_be_written();
  session_->save();
  session_->set_user(nullptr);
  session_->remove_user("bob");
  EXPECT_FALSE(session_->users().names().count("bob"));
  platform::push_message_box_answer(IDCANCEL);
  session_.reset();
  platform::clear_message_box_answers();
  mend("users.id");

  session_ = std::make_unique<fh::GameSession>(app_);
  EXPECT_EQ(session_->users().names(), std::set<std::string>{"ann"});
  std::shared_ptr<fh::User> dora = session_->users().create_user("dora");
  ASSERT_EQ(dora->folder(), "1");
  session_->created_user(dora);
  session_->set_user(dora);
  session_->start("adventure", true);
  session_->game()->add_money(105 - session_->game()->money());
  session_->end_game();
  session_.reset();
  ASSERT_TRUE(fh::SettingsMarks("RemovedFarmers").mark(fh::profiles_folder() + "/1"));

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    session_ = std::make_unique<fh::GameSession>(app_);
    notices_seen_ = 0;
    EXPECT_EQ(session_->users().names(), (std::set<std::string>{"ann", "dora"}));
    EXPECT_TRUE(take_notices().empty());
    session_->set_user(session_->users().load_user("dora"));
    session_->new_or_continue("adventure");
    ASSERT_NE(choice_, nullptr);
    choice_->callback(Choice::continue_game);
    ASSERT_NE(session_->game(), nullptr);
    EXPECT_EQ(session_->game()->money(), 105);
    session_->end_game();
    session_.reset();
  }
  session_ = std::make_unique<fh::GameSession>(app_);
}

// A removal the disk cannot take is told as what it is: a farmer whose folder cannot be moved aside
// is not deleted and keeps their farm; one who never saved, deleted while neither the list nor a
// folder under their removal name can be written, is back at the next start, as the box says.
TEST_F(SaveFailureTest, ARemovalTheDiskCannotKeepIsToldAsSuch) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  session_->set_user(nullptr);
  {
    test_support::DiskTrace trace;
    trace.fail_renames_of("/profiles/0");
    session_->remove_user("ann");
  }
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{L"ann could not be deleted: their folder " +
                                                      quern::to_wstring(in_profiles("0")) +
                                                      L" could not be moved aside. They stay a farmer here, with "
                                                      L"their farm."});
  EXPECT_TRUE(session_->users().names().count("ann"));
  EXPECT_TRUE(fs::exists(saved_game_path_of(0)));

  std::shared_ptr<fh::User> eve = session_->users().create_user("eve");
  session_->created_user(eve);
  block("users.id");
  {
    test_support::DiskTrace trace;
    trace.fail_makes_of("/1.removed");
    session_->remove_user("eve");
  }
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{
                                L"The list of farmers could not be saved in " + quern::to_wstring(profiles()) +
                                L", nor eve's deletion: unless the list is saved before the game ends, eve is back "
                                L"at the next start."});
  // A later removal that its removal folder keeps does not hide that eve's is not kept.
  std::shared_ptr<fh::User> fay = session_->users().create_user("fay");
  session_->created_user(fay);
  session_->users().save_user(*fay);
  session_->remove_user("fay");
  const std::vector<std::string> asked = end_the_run([](const std::string&, size_t) { return IDCANCEL; });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("eve is back at the next start"), std::string::npos) << asked[0];
  mend("users.id");
  session_ = std::make_unique<fh::GameSession>(app_);
  EXPECT_EQ(session_->users().names(), (std::set<std::string>{"ann", "eve"}));
}

// A removal that did not happen changes nothing the list holds: it writes the list, and tells of
// it, only when the list was behind already (a farmer made while it could not be written).
TEST_F(SaveFailureTest, ARemovalThatDidNotHappenWritesTheListOnlyWhenItWasBehind) {
  log_in("ann");
  session_->start("adventure", true);
  session_->save();
  session_->set_user(nullptr);
  const std::wstring not_removed = L"ann could not be deleted: their folder " + quern::to_wstring(in_profiles("0")) +
                                   L" could not be moved aside. They stay a farmer here, with their farm.";
  const std::wstring list_failed = L"The list of farmers could not be saved in " + quern::to_wstring(profiles()) +
                                   L": at the next start, a farmer missing from it comes back under a number "
                                   L"instead of their name.";
  const auto remove_ann = [this] {
    test_support::DiskTrace trace;
    trace.fail_renames_of("/profiles/0");
    session_->remove_user("ann");
  };
  block("users.id");
  remove_ann();
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{not_removed});
  EXPECT_FALSE(session_->unsaved().list_behind());

  const auto waiting = [this](const std::wstring& text) {
    const std::deque<std::wstring> texts = session_->notices().waiting_texts();
    return std::count(texts.begin(), texts.end(), text);
  };
  // Bob made: the list's box waits for him.
  session_->created_user(session_->users().create_user("bob"));
  EXPECT_EQ(waiting(list_failed), 1);
  take_notices();
  remove_ann();
  EXPECT_EQ(take_notices(), std::vector<std::wstring>{not_removed});
  EXPECT_TRUE(session_->unsaved().list_behind());
  mend("users.id");
  remove_ann();
  // The list written with Bob, its box still waiting goes.
  EXPECT_EQ(waiting(list_failed), 0);
  EXPECT_EQ(session_->notices().waiting_texts().back(), not_removed);
  EXPECT_FALSE(session_->unsaved().list_behind());
  EXPECT_EQ(fh::UsersList().names(), (std::set<std::string>{"ann", "bob"}));
}

// With nobody current at the run's end (the farmer list up), the list that could not be written is
// still written there, so the farmer made meanwhile keeps their name.
TEST_F(SaveFailureTest, TheRunsEndWritesTheListWithNobodyCurrent) {
  log_in("ann");
  block("users.id");
  std::shared_ptr<fh::User> bob = session_->users().create_user("bob");
  session_->created_user(bob);
  session_->show_notices();
  session_->set_user(nullptr);
  mend("users.id");
  EXPECT_TRUE(end_the_run([](const std::string&, size_t) { return IDCANCEL; }).empty());
  EXPECT_EQ(fh::UsersList().names(), (std::set<std::string>{"ann", "bob"}));
  session_ = std::make_unique<fh::GameSession>(app_);
}

// A new farmer whose record could not be stored is behind from the start: the run's end asks for
// it, and Retry once mended writes it. The list's own Retry says when it tried.
TEST_F(SaveFailureTest, ANewFarmerWhoseRecordCouldNotBeStoredIsBehindFromTheStart) {
  log_in("ann");
  session_->save();
  block("users.id");
  std::shared_ptr<fh::User> bob = session_->users().create_user("bob");
  ASSERT_EQ(bob->folder(), "1");
  block("1/user.dat");
  session_->users().save_user(*bob);
  session_->created_user(bob);
  EXPECT_TRUE(session_->unsaved().behind("1", fh::UnsavedPlay::record));
  const std::vector<std::wstring> told = take_notices();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], L"The new farmer could not be stored in " + quern::to_wstring(in_profiles("1")) + L".");
  session_->show_notices();
  session_->set_user(nullptr);
  std::vector<std::string> asked = end_the_run([&](const std::string& text, size_t) {
    if (text.find("list of farmers") != std::string::npos) {
      // Once still failing, then mended.
      if (text.find("Tried again") != std::string::npos) mend("users.id");
      return IDRETRY;
    }
    mend("1/user.dat");
    return IDRETRY;
  });
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NE(asked[0].find("Retry saves bob's farmer record again."), std::string::npos) << asked[0];
  EXPECT_EQ(asked[2], "The list of farmers could not be saved in " + profiles() +
                          ": at the next start, a farmer missing from it comes back under a number instead of their name.\nTried again: still not "
                          "saved.\nRetry saves the list of farmers again. Cancel quits without saving it.");
  EXPECT_TRUE(fs::exists(in_profiles("1/user.dat")));
  EXPECT_EQ(fh::UsersList().names(), (std::set<std::string>{"ann", "bob"}));
  session_ = std::make_unique<fh::GameSession>(app_);
}

// A farmer chosen again while their record is behind goes on with their newest record: a hint seen
// after its write failed is written once the disk is mended.
TEST_F(SaveFailureTest, AFarmerChosenAgainGoesOnWithTheirNewestRecord) {
  std::shared_ptr<fh::User> ann = log_in("ann");
  session_->save();
  block("0/user.dat");
  ann->set_flag("first_flower");
  session_->save();
  session_->set_user(nullptr);
  session_->set_user(session_->users().load_user("ann"));
  EXPECT_TRUE(session_->user()->has_flag("first_flower"));
  mend("0/user.dat");
  session_->save();
  fh::UsersList users;
  EXPECT_TRUE(users.load_user("ann")->has_flag("first_flower")) << "the hint seen was lost";
}

}  // namespace
