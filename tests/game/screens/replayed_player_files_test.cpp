// A replay's copies of the player's folders: every file the game keeps, at the paths the game
// builds for it, and nothing else.
#include "game/screens/replayed_player_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/progress/game_file.h"
#include "game/progress/profile_files.h"
#include "game/progress/users_list.h"
#include "game/screens/app.h"
#include "game/screens/paths.h"
#include "game_app_scope.h"
#include "online/delayed_patch_actions.h"
#include "online/patch_mounting.h"
#include "online/patches_downloader.h"
#include "platform/folder_copies.h"
#include "platform/registry.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/paths.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace loom = quern::loom;
namespace patches = quern::loom::patches;

// The framework's folder keeps its own backslashes.
std::string slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files below a folder (path below it -> bytes), links not followed.
std::map<std::string, std::string> files_below(const std::string& folder, const std::string& prefix) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && !it->is_symlink())
      files[prefix + fs::relative(it->path(), folder).string()] = read(it->path());
  return files;
}

// The player's data under the program's data folder (the game's publisher "Publisher" for the
// profiles and the data folder's files alike), the settings in a scratch folder; the copies go
// to "<scratch>/replay".
class ReplayedPlayerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::GameAppScope::start_fresh_profiles();
    ::setenv("XDG_CONFIG_HOME", (scratch_.path() + "/config").c_str(), 1);
    loom::reset_paths(scratch_.path() + "/game/");
    loom::set_path_postfix(product_ + "/Publisher");
    platform::registry::use_file_store(platform::registry::default_directory());
    data_ = slashes(std::getenv("XDG_DATA_HOME")) + "/" + product_;
    settings_ = slashes(std::getenv("XDG_CONFIG_HOME")) + "/" + product_;
  }
  void TearDown() override {
    platform::registry::use_memory_store();
    loom::reset_paths("");
    fh::reset_game_paths();
    fh::set_publisher_folder("");
  }

  static void put(const std::string& path, const std::string& bytes) {
    const fs::path native = slashes(path);
    fs::create_directories(native.parent_path());
    std::ofstream(native, std::ios::binary) << bytes;
  }

  // Every file in the player's folders, as the copies would hold it.
  std::map<std::string, std::string> players_files() const {
    std::map<std::string, std::string> files = files_below(data_, "data/" + product_ + "/");
    files.merge(files_below(settings_, "config/" + product_ + "/"));
    return files;
  }

  std::map<std::string, std::string> copied() {
    std::string error;
    std::vector<std::string> left_out;
    EXPECT_TRUE(platform::use_copies_of_player_folders(scratch_.path() + "/replay", product_,
                                                       fh::replayed_player_files(), &error, &left_out))
        << error;
    return files_below(scratch_.path() + "/replay", "");
  }

  std::string scratch_path() const { return scratch_.path(); }

  const std::string product_ = std::string(fh::kCompanyName) + "/" + fh::kProductName;
  std::string data_, settings_;

 private:
  test_support::EnvGuard data_home_{"XDG_DATA_HOME"};
  test_support::EnvGuard config_home_{"XDG_CONFIG_HOME"};
  test_support::ScratchFolder scratch_{"fh-replayed-files"};
  game_test::GameAppScope app_;
};

// The paths come from the game's own code: a file renamed there is looked for under its new name.
TEST_F(ReplayedPlayerFiles, HoldEveryFileTheGameKeeps) {
  fh::UsersList users;
  const auto ann = users.create_user("Ann");
  users.save_user(*ann);
  users.set_last_user("Ann");
  const fh::GameFile games(fh::profiles_folder() + "/" + ann->folder());
  const fh::GameFile earlier(fh::legacy_profiles_folder() + "/3");
  for (const std::string& path :
       {games.path("adventure"), fh::damaged_name(games.path("relax"), fh::kDamagedNames),
        fh::damaged_name(fh::users_id_path(), 2), fh::high_scores_path("adventure"),
        fh::damaged_name(fh::high_scores_path("relax"), 1), earlier.path("adventure"),
        fh::legacy_profiles_folder() + "/" + fh::kUsersIdFile, loom::user_config_path(loom::kConfigName),
        loom::user_path(loom::kResourceStateFile), loom::user_path(patches::kInstallationIdFile),
        patches::delayed_actions_path(),
        loom::user_path(patches::kPatchesFolder) + "a" + patches::kPatchArchiveExtension,
        platform::registry::hive_path(), platform::registry::hive_path() + platform::registry::kHiveLockSuffix})
    put(path, "kept");
  const std::map<std::string, std::string> kept = players_files();
  ASSERT_EQ(kept.size(), 17u) << "a file the game keeps was not made";
  put(games.path("adventure") + ".txt", "notes");
  put(data_ + "/Publisher/screenshots/day 1.png", "a picture");

  EXPECT_EQ(copied(), kept);
}

// The patches folder given as a link into a tree of other things: of it the copies hold the
// archives (letter case aside), the delayed actions and the downloads those move in place.
TEST_F(ReplayedPlayerFiles, HoldOnlyWhatTheGameReadsInThePatchesFolder) {
  std::string upper_archive = patches::kPatchArchiveExtension;
  std::transform(upper_archive.begin(), upper_archive.end(), upper_archive.begin(), ::toupper);
  const std::map<std::string, bool> names = {{std::string("a") + patches::kPatchArchiveExtension, true},
                                             {"Spring" + upper_archive, true},
                                             {patches::kDelayedActionsFile, true},
                                             {std::string("b") + patches::kDownloadSuffix, true},
                                             {"movie.mkv", false},
                                             {std::string("old/c") + patches::kPatchArchiveExtension, false}};
  std::map<std::string, std::string> kept;
  for (const auto& [name, read] : names) {
    put(scratch_path() + "/downloads/" + name, name);
    if (read) kept["data/" + product_ + "/Publisher/" + patches::kPatchesFolder + name] = name;
  }
  std::string folder = slashes(loom::user_path(patches::kPatchesFolder));
  folder.pop_back();
  fs::create_directories(fs::path(folder).parent_path());
  fs::create_symlink(scratch_path() + "/downloads", folder);

  EXPECT_EQ(copied(), kept);
}

}  // namespace
