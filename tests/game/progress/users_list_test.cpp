// The users list, the user records and the last user, in a scratch profiles folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/progress/profile_files.h"
#include "game/progress/settings_marks.h"
#include "game/progress/users_list.h"
#include "game/screens/paths.h"
#include "profile_bytes.h"
#include "support/disk_trace.h"
#include "support/scratch_folder.h"
#include "tests/game/screens/game_app_scope.h"
#include "win32/debug.h"
#include "platform/registry.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
using profile_bytes::header;
using profile_bytes::le32;
using profile_bytes::str;

class UsersListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::GameAppScope::start_fresh_profiles();
  }
  void TearDown() override {
    // The marks of removals as earlier versions kept them, which tests here lay out.
    RegDeleteKeyA(HKEY_CURRENT_USER, fh::settings_marks_key("RemovedFarmers").c_str());
    platform::debug::capture_output(false);
    fh::reset_game_paths();
    fh::set_publisher_folder("");
  }
  static std::string profile(const std::string& name) { return profile_bytes::slashes(fh::profiles_folder() + "/" + name); }
  static std::string read(const std::string& path) { return test_support::ReadWholeFile(profile_bytes::slashes(path)); }

  game_test::GameAppScope app_;
};

TEST_F(UsersListTest, FolderNumbersAreNeverReusedAndRemovalMovesTheLastRecordIntoTheHole) {
  fh::UsersList list;
  auto ann = list.create_user("ann");
  auto bo = list.create_user("bo");
  EXPECT_EQ(ann->folder(), "0");
  EXPECT_EQ(bo->folder(), "1");
  list.save_user(*ann);
  list.save_user(*bo);
  profile_bytes::write_file(profile("0/adventure.game"), "saved");
  auto cy = list.create_user("cy");
  EXPECT_EQ(cy->folder(), "2");

  list.remove_user("ann");
  EXPECT_FALSE(fs::exists(profile("0")));
  EXPECT_TRUE(fs::exists(profile("1/user.dat")));
  EXPECT_EQ(read(fh::users_id_path()), header() + le32(3) + le32(2) + str("cy") + str("2") + str("bo") + str("1"));
  EXPECT_EQ(list.names(), (std::set<std::string>{"bo", "cy"}));

  // Removing a name nobody has still writes the list.
  fs::remove(profile_bytes::slashes(fh::users_id_path()));
  list.remove_user("nobody");
  EXPECT_EQ(read(fh::users_id_path()), header() + le32(3) + le32(2) + str("cy") + str("2") + str("bo") + str("1"));

  fh::UsersList again;
  EXPECT_EQ(again.names(), (std::set<std::string>{"bo", "cy"}));
  EXPECT_EQ(again.create_user("dee")->folder(), "3");
  EXPECT_EQ(again.load_user("nobody"), nullptr);
}

TEST_F(UsersListTest, UserRecordBytesAndFlagsSurviveALoad) {
  fh::UsersList list;
  auto ann = list.create_user("ann");
  ann->set_flag("first_flower");
  ann->set_flag("b");
  EXPECT_TRUE(ann->has_flag("b"));
  EXPECT_FALSE(ann->has_flag("c"));
  list.save_user(*ann);
  EXPECT_EQ(read(profile("0/user.dat")), header() + le32(0) + le32(2) + str("b") + str("first_flower"));
  auto loaded = list.load_user("ann");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->name(), "ann");
  EXPECT_EQ(loaded->folder(), "0");
  EXPECT_TRUE(loaded->has_flag("first_flower"));
  EXPECT_TRUE(loaded->has_flag("b"));
}

TEST_F(UsersListTest, FilesOnlyInTheLegacyFolderAreCopiedBeforeTheyAreRead) {
  const std::string legacy = fh::legacy_profiles_folder() + "/users.id";
  const std::string bytes = header() + le32(5) + le32(1) + str("ann") + str("4");
  profile_bytes::write_file(legacy, bytes);
  fh::UsersList list;
  EXPECT_EQ(list.names(), std::set<std::string>{"ann"});
  EXPECT_EQ(read(profile("users.id")), bytes);
  // So is a user's record.
  const std::string record = header() + le32(0) + le32(1) + str("seen_map");
  profile_bytes::write_file(fh::legacy_profiles_folder() + "/4/user.dat", record);
  auto ann = list.load_user("ann");
  ASSERT_NE(ann, nullptr);
  EXPECT_TRUE(ann->has_flag("seen_map"));
  EXPECT_EQ(read(profile("4/user.dat")), record);
  EXPECT_EQ(list.create_user("bo")->folder(), "5");
}

TEST_F(UsersListTest, AMissingOrDamagedUserRecordIsMadeAfreshInTheSameFolder) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: the file is missing
  };
  const Case cases[] = {
      {"missing", ""},
      {"cut short", header() + le32(0) + le32(2) + str("first_flower")},
      {"negative count", header() + le32(0) + le32(-1)},
      {"huge count", header() + le32(0) + le32(0x7FFFFFFF)},
      {"not a stream", "garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(profile_bytes::slashes(fh::profiles_folder()), ec);
    fh::UsersList list;
    auto ann = list.create_user("ann");
    ann->set_flag("first_flower");
    list.save_user(*ann);
    profile_bytes::write_file(profile("0/adventure.game"), "saved game");
    if (c.bytes.empty())
      fs::remove(profile("0/user.dat"));
    else
      profile_bytes::write_file(profile("0/user.dat"), c.bytes);
    const std::string users_id = read(fh::users_id_path());

    platform::debug::capture_output(true);
    auto loaded = list.load_user("ann");
    const std::string output = platform::debug::take_output();
    platform::debug::capture_output(false);

    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->folder(), "0");
    EXPECT_FALSE(loaded->has_flag("first_flower"));
    const std::string text = "\nRecreate User: ann\n\n";
    ASSERT_NE(output.find(text), std::string::npos) << output;
    EXPECT_EQ(output.find(text, output.find(text) + 1), std::string::npos) << output;
    EXPECT_EQ(read(profile("0/adventure.game")), "saved game");
    EXPECT_EQ(read(fh::users_id_path()), users_id);
    EXPECT_EQ(read(profile("0/user.dat")), header() + le32(0) + le32(0));
    if (!c.bytes.empty()) { EXPECT_EQ(read(profile("0/user.dat.damaged")), c.bytes); }
  }
}

TEST_F(UsersListTest, ADamagedListNeverLetsUsersShareOrLoseFolders) {
  // The stored number is behind the folders on disk, one of which holds a farm no record names.
  profile_bytes::write_file(profile("users.id"), header() + le32(0) + le32(1) + str("ann") + str("1"));
  profile_bytes::write_file(profile("0/adventure.game"), "someone's game");
  fh::UsersList list;
  EXPECT_EQ(list.recovered(), std::vector<std::string>{"Player 1"});
  EXPECT_EQ(list.create_user("bo")->folder(), "2");
  EXPECT_EQ(read(profile("0/adventure.game")), "someone's game");
  EXPECT_EQ(read(fh::users_id_path()), header() + le32(3) + le32(3) + str("ann") + str("1") + str("Player 1") +
                                           str("0") + str("bo") + str("2"));

  // A list that cannot be read keeps its bytes beside the rewritten one.
  const std::string damaged = header() + le32(4) + le32(-3);
  profile_bytes::write_file(fh::users_id_path(), damaged);
  fh::UsersList broken;
  EXPECT_EQ(broken.names(), std::set<std::string>{"Player 1"});
  EXPECT_EQ(broken.create_user("cy")->folder(), "4");
  EXPECT_EQ(read(fh::users_id_path() + ".damaged"), damaged);
}

// A list cut after its counter still says which numbers were given, with no folder left on disk;
// a number the legacy profiles folder still uses is not free either (its record and farm would
// be copied to the new player).
TEST_F(UsersListTest, NoFolderNumberIsGivenTwiceAfterACutList) {
  profile_bytes::write_file(profile("users.id"), header() + le32(7) + le32(2) + str("ann"));
  {
    fh::UsersList list;
    EXPECT_TRUE(list.damaged());
    EXPECT_EQ(list.create_user("bo")->folder(), "7");
  }
  fs::remove_all(profile_bytes::slashes(fh::profiles_folder()));
  profile_bytes::write_file(profile("users.id"), header() + le32(7));
  profile_bytes::write_file(fh::legacy_profiles_folder() + "/0/user.dat", header() + le32(0) + le32(1) + str("theirs"));
  profile_bytes::write_file(fh::legacy_profiles_folder() + "/7/adventure.game", "their farm");
  fh::UsersList list;
  EXPECT_TRUE(list.damaged());
  EXPECT_EQ(list.create_user("cy")->folder(), "8");
  // Nothing read at all: the numbers of the legacy folders are passed over.
  fs::remove_all(profile_bytes::slashes(fh::profiles_folder()));
  profile_bytes::write_file(profile("users.id"), "cut");
  fh::UsersList cut;
  auto dee = cut.create_user("dee");
  EXPECT_EQ(dee->folder(), "1");
  cut.save_user(*dee);
  EXPECT_FALSE(cut.load_user("dee")->has_flag("theirs"));
}

// Two records on one folder (a flipped bit in the list): the later one is set aside like any
// damaged record, the folder stays the earlier player's, and the player whose record was lost
// comes back from their own folder; deleting them deletes that folder alone.
TEST_F(UsersListTest, TwoRecordsNeverShareAFolder) {
  profile_bytes::write_file(profile("users.id"),
                            header() + le32(2) + le32(2) + str("ann") + str("0") + str("bob") + str("0"));
  profile_bytes::write_file(profile("0/user.dat"), header() + le32(0) + le32(1) + str("ann_flag"));
  profile_bytes::write_file(profile("0/adventure.game"), "ann's farm");
  profile_bytes::write_file(profile("1/user.dat"), header() + le32(0) + le32(1) + str("bob_flag"));
  profile_bytes::write_file(profile("1/adventure.game"), "bob's farm");
  {
    fh::UsersList list;
    EXPECT_TRUE(list.damaged());
    EXPECT_EQ(list.set_aside(), std::vector<std::string>{"bob"});
    EXPECT_EQ(list.recovered(), std::vector<std::string>{"Player 2"});
    EXPECT_EQ(list.names(), (std::set<std::string>{"ann", "Player 2"}));
    EXPECT_TRUE(list.load_user("Player 2")->has_flag("bob_flag"));
    EXPECT_EQ(list.load_user("ann")->folder(), "0");
    list.remove_user("Player 2");
  }
  EXPECT_FALSE(fs::exists(profile("1")));
  EXPECT_EQ(read(profile("0/adventure.game")), "ann's farm");
  EXPECT_EQ(read(profile("0/user.dat")), header() + le32(0) + le32(1) + str("ann_flag"));
  fh::UsersList again;
  EXPECT_FALSE(again.damaged());
  EXPECT_EQ(again.names(), std::set<std::string>{"ann"});

  // Cy's folder changed to Bob's, whose removal still waits: which of the two was removed cannot be
  // told, so nobody is told deleted, and Cy's farm is found again.
  fs::remove_all(profile_bytes::slashes(fh::profiles_folder()));
  profile_bytes::write_file(profile("users.id"), header() + le32(3) + le32(3) + str("ann") + str("0") + str("cy") +
                                                     str("1") + str("bob") + str("1"));
  profile_bytes::write_file(profile("0/user.dat"), header() + le32(0) + le32(0));
  profile_bytes::write_file(profile("2/adventure.game"), "cy's farm");
  fs::create_directories(profile("1.removed"));
  fh::UsersList changed;
  EXPECT_EQ(changed.set_aside(), std::vector<std::string>{"bob"});
  EXPECT_TRUE(changed.dropped_as_removed().empty());
  EXPECT_EQ(changed.recovered(), std::vector<std::string>{"Player 3"});
  EXPECT_EQ(read(profile("2/adventure.game")), "cy's farm");
}

// A list that cannot be read at all gives back every player whose folder holds a record or a
// saved game; a folder without either, or a link, is nobody's. The list as it was stays beside it.
TEST_F(UsersListTest, AnUnreadableListGivesThePlayersBackFromTheirFolders) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string next_folder;  // past every folder there is, and past a counter that could be read
  };
  const Case cases[] = {
      {"a negative counter", header() + le32(-1) + le32(3), "8"},
      {"junk, read as a counter", "not a list at all", std::to_string(0x20746F6E)},
      {"an empty file", "", "8"},
      {"cut in its first record", header() + le32(3) + le32(3) + str("ann"), "8"},
      {"cut in its first record, with a counter past the folders", header() + le32(12) + le32(3) + str("ann"), "12"},
  };
  const fs::path outside = fs::path(profile_bytes::slashes(game_test::GameAppScope::data_folder())) / "outside";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(profile_bytes::slashes(fh::profiles_folder()), ec);
    for (int folder = 0; folder < 3; ++folder)
      profile_bytes::write_file(profile(std::to_string(folder) + "/user.dat"),
                                header() + le32(0) + le32(1) + str("flag" + std::to_string(folder)));
    profile_bytes::write_file(profile("5/adventure.game"), "no record beside it");
    fs::create_directories(profile("6"));
    profile_bytes::write_file((outside / "user.dat").string(), header() + le32(0) + le32(0));
    fs::create_directory_symlink(outside, profile("7"));
    profile_bytes::write_file(profile("users.id"), c.bytes);
    fh::UsersList list;
    EXPECT_TRUE(list.damaged());
    EXPECT_EQ(list.names(), (std::set<std::string>{"Player 1", "Player 2", "Player 3", "Player 6"}));
    EXPECT_TRUE(list.load_user("Player 3")->has_flag("flag2"));
    EXPECT_EQ(read(profile("5/adventure.game")), "no record beside it");
    EXPECT_EQ(read(fh::users_id_path() + ".damaged"), c.bytes);
    // New folders go past every folder there is (the link's name counts too).
    EXPECT_EQ(list.create_user("dee")->folder(), c.next_folder);
    fh::UsersList again;
    EXPECT_FALSE(again.damaged());
    EXPECT_EQ(again.names(), (std::set<std::string>{"Player 1", "Player 2", "Player 3", "Player 6", "dee"}));
  }
}

// Every file under the folder, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    files[it->path().string()] = it->is_regular_file() ? test_support::ReadWholeFile(it->path().string()) : "<folder>";
  }
  return files;
}

TEST_F(UsersListTest, HostileFolderNamesNeverLeadOutsideTheProfilesFolder) {
  struct Case {
    const char* what;
    int32_t next;
    std::string folder;
    bool listed;  // the record is a user's like any other
    bool refused; // the whole list is damaged
  };
  const Case cases[] = {
      {"parent", 2, "../x", false, false},
      {"two up", 2, "../../esc", false, false},
      {"absolute", 2, "/abs", false, false},
      {"empty", 2, "", false, false},
      {"through a number", 2, "1/../../x", false, false},
      {"embedded NUL", 2, std::string("1\0/../../x", 10), false, false},
      {"leading zero", 2, "01", false, false},
      {"sign", 2, "+5", false, false},
      {"past int32", 2, "2147483648", false, false},
      {"number past the counter", 2, "7", true, false},
      {"counter at its maximum", INT32_MAX, "5", true, false},
      {"negative counter", -1, "5", false, true},
  };
  const fs::path data = profile_bytes::slashes(game_test::GameAppScope::data_folder());
  const fs::path profiles = profile_bytes::slashes(fh::profiles_folder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(data, ec);
    profile_bytes::write_file((data / "canary").string(), "above");
    profile_bytes::write_file((profiles.parent_path() / "canary").string(), "beside");
    const std::string list_bytes =
        header() + le32(c.next) + le32(3) + str("ann") + str("0") + str("evil") + str(c.folder) + str("bo") + str("1");
    profile_bytes::write_file(profile("users.id"), list_bytes);
    profile_bytes::write_file(profile("0/user.dat"), header() + le32(0) + le32(1) + str("a_flag"));
    profile_bytes::write_file(profile("1/user.dat"), header() + le32(0) + le32(0));
    profile_bytes::write_file(profile("1/adventure.game"), "bo's game");
    const auto outside = files_under(data, profiles);

    {
      fh::UsersList list;
      if (c.refused) {
        // The players come back from their folders, under names of their own.
        EXPECT_EQ(list.names(), (std::set<std::string>{"Player 1", "Player 2"}));
        auto first = list.load_user("Player 1");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->has_flag("a_flag"));
      } else {
        EXPECT_EQ(list.names().count("evil"), c.listed ? 1u : 0u);
        EXPECT_EQ(list.names().count("ann") + list.names().count("bo"), 2u);
        auto ann = list.load_user("ann");
        ASSERT_NE(ann, nullptr);
        EXPECT_TRUE(ann->has_flag("a_flag"));
        ASSERT_NE(list.load_user("bo"), nullptr);
      }
      // A missing "user.dat" is made afresh in the user's own folder.
      auto evil = list.load_user("evil");
      EXPECT_EQ(evil != nullptr, c.listed);
      if (evil) list.save_user(*evil);
      for (const char* name : {"cy", "dee"}) {
        auto user = list.create_user(name);
        EXPECT_TRUE(fh::is_user_folder_name(user->folder())) << user->folder();
        EXPECT_NE(user->folder(), "0");
        EXPECT_NE(user->folder(), "1");
        EXPECT_NE(user->folder(), c.folder);
        list.save_user(*user);
      }
      list.remove_user("evil");
    }
    EXPECT_EQ(files_under(data, profiles), outside);
    EXPECT_EQ(read(profile("1/adventure.game")), "bo's game");
    if (!c.listed) { EXPECT_EQ(read(fh::users_id_path() + ".damaged"), list_bytes); }

    fh::UsersList again;
    EXPECT_TRUE(again.names().count("cy") && again.names().count("dee"));
    EXPECT_EQ(again.names().count("bo"), c.refused ? 0u : 1u);
    EXPECT_EQ(again.names().count("Player 2"), c.refused ? 1u : 0u);
    // The counter never wraps: at its largest it stays there.
    const std::string stored = read(fh::users_id_path());
    EXPECT_EQ(stored.substr(header().size(), 4), le32(c.next == INT32_MAX ? INT32_MAX : 4));
  }
}

// Every folder holding a farmer's files (a record, readable or not, or a saved game) that no
// record holds is given back at a start, wherever the list's counter stands; one whose farmer was
// removed is not. A removal an earlier version marked in the settings, by the folder alone, never
// drops the listed farmer whose files the folder holds: the number was given to them since.
TEST_F(UsersListTest, EveryFolderWithAFarmersFilesIsOfferedUnlessItsFarmerWasRemoved) {
  const std::string noise(109, '\x5A');
  const std::string record = header() + le32(0) + le32(1) + str("seen_map");
  struct Case {
    const char* what;
    std::string list;
    std::map<std::string, std::string> files;  // a path ending in "/" is an empty folder
    std::vector<std::string> marked_before;    // folders an earlier version marked as removed
    std::set<std::string> offered;
    std::vector<std::string> dropped;
    std::vector<std::string> marks_left;
    std::map<std::string, std::string> links = {};  // name: the folder of the profiles folder it leads to
  };
  const Case cases[] = {
      {"a farm below the counter that no record holds",
       header() + le32(3) + le32(2) + str("ann") + str("0") + str("cy") + str("2"),
       {{"1/adventure.game", "a farm"}},
       {},
       {"ann", "cy", "Player 2"},
       {},
       {}},
      {"an unreadable record past the counter, beside a farm",
       header() + le32(1) + le32(1) + str("ann") + str("0"),
       {{"1/user.dat", noise}, {"1/adventure.game", "a farm"}},
       {},
       {"ann", "Player 2"},
       {},
       {}},
      {"an unreadable record alone", header() + le32(1) + le32(1) + str("ann") + str("0"),
       {{"1/user.dat", noise}}, {}, {"ann", "Player 2"}, {}, {}},
      {"a listed farmer whose folder an earlier version marked as another's removal",
       header() + le32(2) + le32(2) + str("ann") + str("0") + str("dora") + str("1"),
       {{"1/user.dat", record}, {"1/adventure.game", "dora's farm"}},
       {"1"},
       {"ann", "dora"},
       {},
       {}},
      {"a listed farmer an earlier version marked as removed, their folder gone",
       header() + le32(2) + le32(2) + str("ann") + str("0") + str("bob") + str("1"),
       {},
       {"1"},
       {"ann"},
       {"bob"},
       {}},
      {"a listed farmer whose folder waits under its removal name",
       header() + le32(2) + le32(2) + str("ann") + str("0") + str("bob") + str("1"),
       {{"1.removed/", ""}},
       {},
       {"ann"},
       {"bob"},
       {}},
      // The game's removal moves the folder away: a removal beside a listed farmer's files is a
      // leftover (the folder restored, a copy from elsewhere), and goes.
      {"a listed farmer whose folder holds their files beside an emptied removal folder",
       header() + le32(2) + le32(2) + str("ann") + str("0") + str("dora") + str("1"),
       {{"1/user.dat", record}, {"1/adventure.game", "dora's farm"}, {"1.removed/", ""}},
       {},
       {"ann", "dora"},
       {},
       {}},
      {"a listed farmer whose folder holds their files, a link to it under the removal name",
       header() + le32(2) + le32(2) + str("ann") + str("0") + str("dora") + str("1"),
       {{"1/user.dat", record}, {"1/adventure.game", "dora's farm"}},
       {},
       {"ann", "dora"},
       {},
       {},
       {{"1.removed", "1"}}},
      {"a farmer's files named in capitals", header() + le32(1) + le32(1) + str("ann") + str("0"),
       {{"1/USER.DAT", record}, {"2/Adventure.GAME", "a farm"}}, {}, {"ann", "Player 2", "Player 3"}, {}, {}},
      {"what an earlier version could not delete of a removed farmer's folder",
       header() + le32(2) + le32(1) + str("ann") + str("0"),
       {{"1/user.dat", record}},
       {"1"},
       {"ann"},
       {},
       {"1"}},
      {"folders without a farmer's files", header() + le32(1) + le32(1) + str("ann") + str("0"),
       {{"1/", ""}, {"2/adventure.game.tmp", "cut"}, {"3/notes.txt", "mine"}, {"4.removed/adventure.game", "gone"}},
       {}, {"ann"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(profile_bytes::slashes(fh::profiles_folder()), ec);
    RegDeleteKeyA(HKEY_CURRENT_USER, fh::settings_marks_key("RemovedFarmers").c_str());
    profile_bytes::write_file(profile("users.id"), c.list);
    profile_bytes::write_file(profile("0/user.dat"), header() + le32(0) + le32(0));
    for (const auto& [path, bytes] : c.files) {
      if (path.back() == '/')
        fs::create_directories(profile(path));
      else
        profile_bytes::write_file(profile(path), bytes);
    }
    for (const auto& [name, folder] : c.links) fs::create_directory_symlink(folder, profile(name));
    for (const std::string& folder : c.marked_before)
      ASSERT_TRUE(fh::SettingsMarks("RemovedFarmers").mark(fh::profiles_folder() + "/" + folder));
    {
      fh::UsersList list;
      EXPECT_FALSE(list.damaged());
      EXPECT_EQ(list.names(), c.offered);
      EXPECT_EQ(list.dropped_as_removed(), c.dropped);
      // What a folder held stays; a record that could not be read is kept and made afresh.
      for (const auto& [path, bytes] : c.files) {
        if (path.back() != '/' && path.find(".removed") == std::string::npos) { EXPECT_EQ(read(profile(path)), bytes); }
      }
      if (list.names().count("Player 2") && c.files.count("1/user.dat")) {
        EXPECT_FALSE(list.load_user("Player 2")->has_flag("seen_map"));
        EXPECT_EQ(read(profile("1/user.dat.damaged")), noise);
        EXPECT_EQ(read(profile("1/user.dat")), header() + le32(0) + le32(0));
      }
      if (list.names().count("dora")) { EXPECT_TRUE(list.load_user("dora")->has_flag("seen_map")); }
      // A removed farmer's number goes to nobody.
      EXPECT_NE(list.create_user("new")->folder(), "1");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(profile("1.removed"))));
    for (const char* folder : {"1", "2", "3", "4"}) {
      const bool left = std::find(c.marks_left.begin(), c.marks_left.end(), folder) != c.marks_left.end();
      EXPECT_EQ(fh::SettingsMarks("RemovedFarmers").marked(fh::profiles_folder() + "/" + folder), left) << folder;
    }
    // Written as offered: the next start finds nobody again and drops nobody.
    fh::UsersList again;
    std::set<std::string> offered = c.offered;
    offered.insert("new");
    EXPECT_EQ(again.names(), offered);
    EXPECT_TRUE(again.recovered().empty());
    EXPECT_TRUE(again.dropped_as_removed().empty());
  }
}

// A removal moves the farmer's folder aside under its removal name; while the list on the disk
// still holds the farmer it keeps them out, emptied, and their number goes to nobody; once the list
// is written without them, in the same run or at a later start, it goes. A farmer who never saved
// has no folder: one is made under the removal name, and when even that fails the removal is not
// kept, as the removal says.
TEST_F(UsersListTest, ARemovalKeepsTheFarmerOutUntilTheListOnTheDiskIsWithoutThem) {
  const std::string list_path = profile_bytes::slashes(fh::users_id_path());
  auto block_list = [&] { fs::create_directories(list_path + ".tmp"); };
  auto mend_list = [&] { fs::remove_all(list_path + ".tmp"); };
  fh::UsersList list;
  list.save_user(*list.create_user("ann"));
  list.save_user(*list.create_user("bob"));
  profile_bytes::write_file(profile("1/adventure.game"), "bob's farm");
  const std::string with_bob = read(fh::users_id_path());

  block_list();
  const fh::UsersList::Removal removal = list.remove_user("bob");
  EXPECT_TRUE(removal.removed);
  EXPECT_TRUE(removal.kept);
  EXPECT_EQ(removal.folder, "");
  EXPECT_FALSE(fs::exists(profile("1")));
  ASSERT_TRUE(fs::is_directory(profile("1.removed")));
  EXPECT_TRUE(fs::is_empty(profile("1.removed")));
  EXPECT_EQ(read(fh::users_id_path()), with_bob);
  {
    // A start while the list still cannot be written.
    fh::UsersList locked;
    EXPECT_EQ(locked.names(), std::set<std::string>{"ann"});
    EXPECT_EQ(locked.dropped_as_removed(), std::vector<std::string>{"bob"});
    EXPECT_EQ(locked.create_user("cy")->folder(), "2");
  }
  EXPECT_EQ(list.create_user("dee")->folder(), "2");
  EXPECT_TRUE(fs::exists(profile("1.removed")));

  mend_list();
  list.save_list();
  EXPECT_FALSE(fs::exists(profile("1.removed"))) << "the list is without bob, and his removal still kept";
  {
    fh::UsersList again;
    EXPECT_EQ(again.names(), (std::set<std::string>{"ann", "dee"}));
    EXPECT_TRUE(again.dropped_as_removed().empty());
  }

  // Dee never saved. Neither the list nor a folder under her removal name can be written.
  block_list();
  {
    test_support::DiskTrace trace;
    trace.fail_makes_of("/2.removed");
    const fh::UsersList::Removal lost = list.remove_user("dee");
    EXPECT_TRUE(lost.removed);
    EXPECT_FALSE(lost.kept);
  }
  EXPECT_EQ(fh::UsersList().names(), (std::set<std::string>{"ann", "dee"}));
  // One the list on the disk never held leaves nothing to keep.
  {
    test_support::DiskTrace trace;
    const std::string folder = list.create_user("eve")->folder();
    trace.fail_makes_of("/" + folder + ".removed");
    EXPECT_TRUE(list.remove_user("eve").kept);
    EXPECT_FALSE(fs::exists(profile(folder + ".removed")));
  }
  EXPECT_FALSE(fh::UsersList().names().count("eve"));
  mend_list();

  // A folder that cannot be moved aside: the farmer stays, with all that is theirs.
  fh::UsersList last;
  {
    test_support::DiskTrace trace;
    trace.fail_renames_of("/0");
    const fh::UsersList::Removal refused = last.remove_user("ann");
    EXPECT_FALSE(refused.removed);
    EXPECT_EQ(profile_bytes::slashes(refused.folder), profile("0"));
  }
  EXPECT_TRUE(last.names().count("ann"));
  EXPECT_TRUE(fs::exists(profile("0/user.dat")));
  EXPECT_TRUE(fh::UsersList().names().count("ann"));

  // What is left of a removed farmer's folder that cannot be deleted keeps their number from the
  // next farmer, though the list's counter never passed it.
  fs::remove_all(profile_bytes::slashes(fh::profiles_folder()));
  profile_bytes::write_file(profile("users.id"), header() + le32(1) + le32(1) + str("ann") + str("0"));
  profile_bytes::write_file(profile("1.removed/adventure.game"), "left");
  test_support::DiskTrace trace;
  trace.fail_removals_of("/1.removed/adventure.game");
  fh::UsersList counted;
  EXPECT_EQ(counted.create_user("dora")->folder(), "2");
}

// Bob's removal beside files the game did not make: his folder a link into a folder of the
// player's, a file or folder of the player's under another spelling of the removal name or under
// that name itself. Whatever is locked, the removal deletes only what the game moved or made, never
// through a link, and the next start does what the removal said.
TEST_F(UsersListTest, ARemovalDeletesOnlyWhatTheGameMade) {
  enum Stray { kNothing, kTheirFolder, kTheirLink, kTheirFile, kLeftOver };
  struct Case {
    const char* what;
    bool linked;      // Bob's folder is a link into the folder outside
    bool gone;        // Bob's folder is gone
    Stray stray;      // laid beside it once the list was read
    bool locked;      // the list cannot be written
    bool no_folders;  // nor can a folder be made in the profiles folder
    bool removed;
    bool kept;
  };
  const Case cases[] = {
      {"his folder a link, the list written", true, false, kNothing, false, false, true, true},
      {"his folder a link, the list locked", true, false, kNothing, true, false, true, true},
      {"1.REMOVED, a folder of the player's", false, false, kTheirFolder, false, false, true, true},
      {"1.REMOVED, a folder of the player's, the list locked", false, false, kTheirFolder, true, false, true, true},
      {"1.REMOVED, a folder of the player's, his folder gone, the list locked", false, true, kTheirFolder, true, false,
       true, true},
      {"1.REMOVED, a link, his folder gone, the profiles folder locked", false, true, kTheirLink, true, true, true,
       false},
      {"1.removed, a file of the player's", false, false, kTheirFile, false, false, false, true},
      {"1.removed, what an earlier removal left", false, false, kLeftOver, false, false, true, true},
  };
  const fs::path outside = fs::path(profile_bytes::slashes(game_test::GameAppScope::data_folder())) / "outside";
  const std::string list_path = profile_bytes::slashes(fh::users_id_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(profile_bytes::slashes(fh::profiles_folder()), ec);
    fs::remove_all(outside, ec);
    profile_bytes::write_file((outside / "my_letters.txt").string(), "dear Bob");
    profile_bytes::write_file((outside / "sub/deep.txt").string(), "deep");
    {
      fh::UsersList list;
      list.save_user(*list.create_user("ann"));
      auto bob = list.create_user("bob");
      if (c.linked) fs::create_directory_symlink(outside, profile("1"));
      list.save_user(*bob);
      profile_bytes::write_file(profile("1/adventure.game"), "bob's farm");
      if (c.gone) fs::remove_all(profile("1"));
    }
    fh::UsersList list;
    switch (c.stray) {
      case kTheirFolder: profile_bytes::write_file(profile("1.REMOVED/keep.txt"), "keep"); break;
      case kTheirLink: fs::create_directory_symlink(outside, profile("1.REMOVED")); break;
      case kTheirFile: profile_bytes::write_file(profile("1.removed"), "mine"); break;
      case kLeftOver: profile_bytes::write_file(profile("1.removed/adventure.game"), "left"); break;
      case kNothing: break;
    }
    // The player's own files, and their links as links.
    const auto theirs = [&] {
      std::map<std::string, std::string> files = files_under(outside, fs::path());
      for (const char* name : {"1.REMOVED", "1.REMOVED/keep.txt"}) {
        const fs::file_status status = fs::symlink_status(profile(name));
        if (fs::is_symlink(status)) files[name] = "<link>";
        if (fs::is_regular_file(status)) files[name] = read(profile(name));
      }
      if (c.stray == kTheirFile) files["1.removed"] = read(profile("1.removed"));
      return files;
    };
    const std::map<std::string, std::string> before = theirs();
    if (c.locked) fs::create_directories(list_path + ".tmp");
    fh::UsersList::Removal removal;
    {
      test_support::DiskTrace trace;
      if (c.no_folders) trace.fail_makes_of("/1.removed");
      removal = list.remove_user("bob");
    }
    EXPECT_EQ(removal.removed, c.removed);
    EXPECT_EQ(removal.kept, c.kept);
    EXPECT_EQ(removal.in_the_way, !c.removed);
    if (!c.removed) { EXPECT_EQ(profile_bytes::slashes(removal.folder), profile("1.removed")); }
    EXPECT_EQ(theirs(), before);
    // The next start, with the list as the removal left it, then with the list written.
    const bool back = !c.removed || !c.kept;
    EXPECT_EQ(fh::UsersList().names().count("bob"), back ? 1u : 0u);
    if (!c.removed) { EXPECT_EQ(read(profile("1/adventure.game")), "bob's farm"); }
    fs::remove_all(list_path + ".tmp");
    EXPECT_EQ(fh::UsersList().names().count("bob"), back ? 1u : 0u);
    EXPECT_EQ(theirs(), before);
    EXPECT_EQ(fs::exists(fs::symlink_status(profile("1.removed"))), c.stray == kTheirFile);
  }

  // Another spelling of a removal name keeps no number from a new farmer.
  fs::remove_all(profile_bytes::slashes(fh::profiles_folder()));
  profile_bytes::write_file(profile("users.id"), header() + le32(1) + le32(1) + str("ann") + str("0"));
  profile_bytes::write_file(profile("1.REMOVED/keep.txt"), "keep");
  EXPECT_EQ(fh::UsersList().create_user("cy")->folder(), "1");
  EXPECT_EQ(read(profile("1.REMOVED/keep.txt")), "keep");
}

// A number that an earlier version's mark names goes to a new farmer only once the mark could be
// taken away: a mark the settings keep would drop that farmer at the next start.
TEST_F(UsersListTest, AMarkedNumberIsGivenOnlyOnceItsMarkIsGone) {
  test_support::ScratchFolder settings;
  platform::registry::use_file_store(settings.path());
  struct MemoryStoreAfter {
    ~MemoryStoreAfter() { platform::registry::use_memory_store(); }
  } restore;
  const std::string path = fh::profiles_folder() + "/1";
  const std::string list = header() + le32(1) + le32(1) + str("ann") + str("0");
  ASSERT_TRUE(fh::SettingsMarks("RemovedFarmers").mark(path));
  profile_bytes::write_file(profile("users.id"), list);
  // The settings file cannot be replaced: every write of it fails.
  const std::string blocked = platform::registry::hive_path() + ".tmp";
  fs::create_directories(blocked);
  EXPECT_EQ(fh::UsersList().create_user("bob")->folder(), "2");
  EXPECT_TRUE(fh::SettingsMarks("RemovedFarmers").marked(path));
  fs::remove_all(blocked);
  profile_bytes::write_file(profile("users.id"), list);
  EXPECT_EQ(fh::UsersList().create_user("cy")->folder(), "1");
  EXPECT_FALSE(fh::SettingsMarks("RemovedFarmers").marked(path));
}

TEST_F(UsersListTest, LastUserIsReadOnEveryCall) {
  fh::UsersList list;
  EXPECT_EQ(list.last_user(), "");
  list.set_last_user("ann");
  EXPECT_EQ(read(profile("last_logged_user.dat")), header() + str("ann"));
  EXPECT_EQ(list.last_user(), "ann");
  profile_bytes::write_file(profile("last_logged_user.dat"), header() + str("bo"));
  EXPECT_EQ(list.last_user(), "bo");
  profile_bytes::write_file(profile("last_logged_user.dat"), header() + le32(50) + "bo");
  EXPECT_EQ(list.last_user(), "");
}

// A new player's folder is on the disk before their record in it is: a power cut cannot lose the
// folder with the flushed files in it.
TEST_F(UsersListTest, ANewPlayersFolderIsOnTheDiskBeforeTheirRecord) {
  fh::UsersList list;
  list.save_user(*list.create_user("ann"));
  auto bo = list.create_user("bo");
  ASSERT_EQ(bo->folder(), "1");
  test_support::DiskTrace trace;
  list.save_user(*bo);
  const std::vector<test_support::DiskCall> calls = trace.calls();
  const std::string folder = test_support::canonical_path(profile("1"));
  bool made = false;
  for (const test_support::DiskCall& call : calls) made = made || (call.kind == test_support::DiskCall::make && call.path == folder);
  EXPECT_TRUE(made) << folder;
  EXPECT_EQ(test_support::renames_onto(calls, "/1/user.dat"), 1);
  EXPECT_EQ(test_support::unflushed_folders(calls), std::vector<std::string>{});
  EXPECT_EQ(test_support::undurable_renames(calls), std::vector<std::string>{});
}

TEST_F(UsersListTest, AFailedWriteKeepsThePreviousFileByteForByte) {
  fh::UsersList list;
  auto ann = list.create_user("ann");
  ann->set_flag("x");
  list.save_user(*ann);
  list.set_last_user("ann");
  const std::string users_id = read(fh::users_id_path());
  const std::string user_dat = read(profile("0/user.dat"));
  const std::string last = read(profile("last_logged_user.dat"));
  // A folder in the way of each temporary file makes every write fail.
  for (const char* name : {"users.id.tmp", "0/user.dat.tmp", "last_logged_user.dat.tmp"})
    fs::create_directories(profile(name));
  list.create_user("bo");
  ann->set_flag("y");
  list.save_user(*ann);
  list.set_last_user("bo");
  EXPECT_EQ(read(fh::users_id_path()), users_id);
  EXPECT_EQ(read(profile("0/user.dat")), user_dat);
  EXPECT_EQ(read(profile("last_logged_user.dat")), last);
}

}  // namespace
