// Player folders of every length the system takes, on both sides of the old 260-byte limit of the
// layer's narrow form (where a letter beyond windows-1251 takes five bytes) and up to the system's
// own: the game's main function keeps a new player under the folder named and finds them again,
// and makes nothing at the file system's root or in the current folder. A folder longer than the
// system takes is named in the game's box, and nothing goes anywhere else instead.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/screens/message_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "platform/text.h"
#include "src/quern/loom/gui/string_button.h"
#include "support/scratch_folder.h"

namespace {

using namespace game_main_test;
namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;

// Each start runs in a process of its own, which sets the test up again: the folder kept from one
// start to the next is named here.
constexpr char kKeptRootVariable[] = "FH_FOLDER_LENGTHS_ROOT";

struct Length {
  const char* name;
  std::vector<std::string> letters;  // repeated, UTF-8
  size_t bytes;                      // the data folder's length
  bool narrow;                       // in the layer's narrow form, else on the disk
};

std::ostream& operator<<(std::ostream& out, const Length& length) { return out << length.name; }

const std::vector<std::string> kAscii = {"a"};
const std::vector<std::string> kNihon = {"\xE6\x97\xA5", "\xE6\x9C\xAC"};  // 日本

// A folder below `root` whose path with `tail` after it takes exactly `bytes`, in components of at
// most 60 letters (no component nears the system's 255 bytes).
std::string folder_of_length(const std::string& root, const std::string& tail, const Length& length) {
  auto size_of = [&length](const std::string& path) {
    return length.narrow ? platform::cp1251_path_from_native(path).size() : path.size();
  };
  std::string folder = root + "/";
  for (size_t letter = 0, in_component = 0;; ++letter) {
    const bool new_component = in_component == 60;
    const std::string next = folder + (new_component ? "/" : "") + length.letters[letter % length.letters.size()];
    if (size_of(next + tail) > length.bytes) break;
    folder = next;
    in_component = new_component ? 1 : in_component + 1;
  }
  // An ASCII letter takes a byte in both forms.
  while (size_of(folder + tail) < length.bytes) folder += 'a';
  EXPECT_EQ(size_of(folder + tail), length.bytes);
  return folder + tail;
}

// What lies in the folder itself (not below it).
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class FolderLengths : public GameMainTest, public ::testing::WithParamInterface<Length> {
 protected:
  void SetUp() override {
    GameMainTest::SetUp();
    const char* kept = std::getenv(kKeptRootVariable);
    root_ = kept ? kept : player_home().path();
    // The settings, the run's own files and the player's data each in a folder of the length.
    data_ = folder_of_length(root_, "/data", GetParam());
    config_ = data_.substr(0, data_.size() - 4) + "conf";
    state_ = data_.substr(0, data_.size() - 4) + "stat";
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
    at_the_root_ = names_in("/");
    in_the_current_folder_ = run_folder_files();
  }

  // Runs the game to the main menu, naming a new player Ann on the way; the kinds of the screens
  // that settled, in order. A box of the game's own ends the run, its words kept.
  std::vector<std::string> to_the_main_menu_and_out() {
    return run_naming_ann([this](ScriptedApp& app, const std::string& kind) {
      if (auto* box = dynamic_cast<fh::MessageScreen*>(app.top().get()); box && said_.empty()) {
        said_ = box->text();
        PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      } else if (kind == "main_menu") {
        menu_label_ = fh::main_menu()->change_user_button().text();
        app.click(fh::main_menu()->exit_button());
      }
    });
  }

  static void no_system_box() {
    EXPECT_TRUE(platform::message_box_log().empty()) << platform::message_box_log().front().request.text;
  }

  // The names the game could make at the file system's root: those of the folders in play, of
  // all it made in them, and of the run files' second place. Other programs may make others there
  // meanwhile.
  std::set<std::string> names_the_game_makes() const {
    std::set<std::string> names = {"Stonebrook-FernHollow-" + std::to_string(::getuid())};
    for (const std::string& folder : {data_, config_, state_})
      for (const fs::path& part : fs::path(folder).relative_path()) names.insert(part);
    names_below(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), names);
    return names;
  }

  // Each name below the folder open as `folder` (which it closes), however long the paths.
  static void names_below(int folder, std::set<std::string>& names) {
    if (folder < 0) return;
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
      ::close(folder);
      return;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      names.insert(name);
      if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
        names_below(::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), names);
    }
    ::closedir(listing);
  }

  // Nothing was made at the file system's root or in the current folder (the run folder, whose
  // files the run keeps as they are).
  void nothing_elsewhere() {
    const std::set<std::string> game = names_the_game_makes();
    auto the_games = [&game](const std::set<std::string>& names) {
      std::set<std::string> kept;
      for (const std::string& name : names)
        if (game.count(name)) kept.insert(name);
      return kept;
    };
    EXPECT_EQ(the_games(names_in("/")), the_games(at_the_root_));
    EXPECT_EQ(run_folder_files(), in_the_current_folder_);
  }

  void first_start() {
    EXPECT_EQ(to_the_main_menu_and_out(), (std::vector<std::string>{"logo", "loading", "new_user", "main_menu"}))
        << platform::wide_to_utf8(said_);
    no_system_box();
    const std::string game = data_ + "/Stonebrook/FernHollow/stonebrook/";
    for (const char* kept : {"profiles/0/user.dat", "profiles/users.id", "config/config_user.cfg.xml"})
      EXPECT_TRUE(fs::is_regular_file(game + kept)) << kept;
    EXPECT_TRUE(fs::is_regular_file(state_ + "/Stonebrook/FernHollow/loomapp.dmo"));
    nothing_elsewhere();
  }

  void second_start() {
    EXPECT_EQ(to_the_main_menu_and_out(), (std::vector<std::string>{"logo", "loading", "main_menu"}))
        << platform::wide_to_utf8(said_);
    no_system_box();
    EXPECT_NE(menu_label_.find(L"Ann"), std::wstring::npos);
    nothing_elsewhere();
  }

  std::string root_, data_, config_, state_;
  std::set<std::string> at_the_root_, in_the_current_folder_;
  std::wstring said_, menu_label_;
};

TEST_P(FolderLengths, ANewPlayerIsKeptUnderTheFolderAndFoundAgain) {
  const test_support::ScratchFolder kept("fh-folder-lengths");
  setenv(kKeptRootVariable, kept.path().c_str(), 1);
  IN_OWN_PROCESS(first_start());
  IN_OWN_PROCESS(second_start());
  unsetenv(kKeptRootVariable);
}

INSTANTIATE_TEST_SUITE_P(Start, FolderLengths,
                         ::testing::Values(Length{"Ascii259", kAscii, 259, true}, Length{"Ascii260", kAscii, 260, true},
                                           Length{"Ascii1000", kAscii, 1000, false},
                                           Length{"Ascii4000", kAscii, 4000, false},
                                           Length{"Nihon259", kNihon, 259, true}, Length{"Nihon260", kNihon, 260, true},
                                           Length{"Nihon1000", kNihon, 1000, false},
                                           Length{"Nihon4000", kNihon, 4000, false}),
                         [](const ::testing::TestParamInfo<Length>& info) { return std::string(info.param.name); });

// The data folder longer than the system takes a path: the new player cannot be kept, and the
// game's box names that folder, letters and all; nothing goes to the root or the current folder.
class TooLongAFolder : public FolderLengths {};

TEST_P(TooLongAFolder, IsNamedInTheBoxAndNothingGoesElsewhere) {
  IN_OWN_PROCESS({
    // Only the data folder: the settings and the run's own files stay where they can be written.
    setenv("XDG_CONFIG_HOME", (root_ + "/conf").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ + "/stat").c_str(), 1);
    ASSERT_GT(data_.size(), size_t{PATH_MAX});
    to_the_main_menu_and_out();
    // Told in the game's box, or in the system's at the end when the game's is gone.
    std::wstring told = said_;
    for (const auto& box : platform::message_box_log()) told += L"\n" + platform::utf8_to_wide(box.request.text);
    const std::wstring stored = platform::utf8_to_wide(data_ + "/Stonebrook/FernHollow/stonebrook/profiles/0");
    EXPECT_TRUE(told.find(L"could not be stored in " + stored) != std::wstring::npos ||
                told.find(L"could not be saved in " + stored) != std::wstring::npos)
        << platform::wide_to_utf8(told);
    nothing_elsewhere();
  });
}

INSTANTIATE_TEST_SUITE_P(Start, TooLongAFolder, ::testing::Values(Length{"Nihon4200", kNihon, 4200, false}),
                         [](const ::testing::TestParamInfo<Length>& info) { return std::string(info.param.name); });

}  // namespace
