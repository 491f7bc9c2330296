// A player whose home holds letters beyond plain ASCII and Cyrillic, and a byte that is no UTF-8
// at all: the game's main function over the staged run folder keeps the new player, the options,
// the list of players and the recording where those folders are, the next start goes on with the
// player, and a folder that cannot be written is named in the game's box as the player knows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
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

// "home-josé/ファーム 日本/café" with the last é in Latin-1.
const std::string kHome = "home-jos\xC3\xA9/\xE3\x83\x95\xE3\x82\xA1\xE3\x83\xBC\xE3\x83\xA0 \xE6\x97\xA5\xE6\x9C\xAC/caf\xE9";

// Each start runs in a process of its own, which sets the test up again: the home of a player
// kept from one start to the next is named here.
constexpr char kKeptHomeVariable[] = "FH_FOLDER_NAMES_HOME";

class FolderNames : public GameMainTest {
 protected:
  void SetUp() override {
    GameMainTest::SetUp();
    const char* kept = std::getenv(kKeptHomeVariable);
    root_ = kept ? kept : player_home().path();
    home_ = root_ + "/" + kHome;
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ + "/state").c_str(), 1);
  }

  // On to the main menu, where the run ends by its exit button.
  std::vector<std::string> to_the_main_menu_and_out() {
    const std::vector<std::string> kinds = run_naming_ann([this](ScriptedApp& app, const std::string& kind) {
      if (kind != "main_menu") return;
      menu_label_ = fh::main_menu()->change_user_button().text();
      app.click(fh::main_menu()->exit_button());
    });
    EXPECT_TRUE(platform::message_box_log().empty()) << platform::message_box_log().front().request.text;
    return kinds;
  }

  void first_start() {
    EXPECT_EQ(to_the_main_menu_and_out(), (std::vector<std::string>{"logo", "loading", "new_user", "main_menu"}));
    const std::string game = home_ + "/data/Stonebrook/FernHollow/stonebrook/";
    for (const char* kept : {"profiles/0/user.dat", "profiles/users.id", "config/config_user.cfg.xml"})
      EXPECT_TRUE(fs::is_regular_file(game + kept)) << kept;
    EXPECT_TRUE(fs::is_regular_file(home_ + "/state/Stonebrook/FernHollow/loomapp.dmo"));
    // Nothing went to a folder whose name lost a letter.
    std::vector<std::string> homes;
    for (const auto& entry : fs::directory_iterator(root_)) homes.push_back(entry.path().filename());
    EXPECT_EQ(homes, (std::vector<std::string>{"home-jos\xC3\xA9"}));
  }

  void second_start() {
    EXPECT_EQ(to_the_main_menu_and_out(), (std::vector<std::string>{"logo", "loading", "main_menu"}));
    EXPECT_NE(menu_label_.find(L"Ann"), std::wstring::npos);
  }

  // The player's folders cannot be made (a file stands where they go): the game's box names the
  // folder with its letters (those its font has no picture for as outlined stand-ins: the frame
  // was looked at; the scratch folder's random name in it keeps it from being a golden).
  void a_folder_that_cannot_be_written() {
    const std::string game = home_ + "/data/Stonebrook/FernHollow/stonebrook";
    fs::create_directories(game);
    std::ofstream(game + "/profiles") << "in the way";
    std::wstring said;
    run_naming_ann([&said](ScriptedApp& app, const std::string& kind) {
      if (auto* box = dynamic_cast<fh::MessageScreen*>(app.top().get()); box && said.empty()) {
        said = box->text();
        PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      } else if (kind == "main_menu") {
        PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      }
    });
    const std::wstring folder = L"home-jos\u00E9/\u30D5\u30A1\u30FC\u30E0 \u65E5\u672C/caf\uFFFD/data/";
    EXPECT_NE(said.find(folder), std::wstring::npos) << platform::wide_to_utf8(said);
  }

  std::string root_;
  std::string home_;
  std::wstring menu_label_;
};

TEST_F(FolderNames, ABoxNamesTheFolderWithItsLetters) { IN_OWN_PROCESS(a_folder_that_cannot_be_written()); }

TEST_F(FolderNames, ANewPlayerIsKeptAndTheNextStartGoesOnWithThem) {
  const test_support::ScratchFolder kept("fh-folder-names");
  setenv(kKeptHomeVariable, kept.path().c_str(), 1);
  IN_OWN_PROCESS(first_start());
  IN_OWN_PROCESS(second_start());
  unsetenv(kKeptHomeVariable);
}

}  // namespace
