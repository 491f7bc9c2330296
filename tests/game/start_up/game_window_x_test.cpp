// The game in a real SDL window (under a virtual X server): a first start names the player "Ann"
// through the keyboard, the layer saves the main menu's frame and closes the window, and the
// frame equals the headless golden of the same screen. A second start with the same player
// folders greets Ann without asking who plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/main_menu_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "platform/d3d9/golden.h"
#include "platform/d3d9/png_file.h"
#include "platform/window/window_system.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

using namespace game_main_test;
namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;

// The player's folders both runs share: made by the first process, named to the runs it starts.
constexpr const char* kSharedHome = "FH_WINDOW_TEST_HOME";

class GameWindowTest : public GameMainTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
    GameMainTest::SetUp();
  }

  // One start in a real window. The logos and the loading are clicked through; a new-user
  // screen gets "Ann" and Enter; the main menu, once settled, has its next frame saved to `shot`
  // and the window closed by the layer. Returns the screens seen settled, in order.
  std::vector<std::string> start(const std::string& home, const std::string& shot, std::wstring* menu_label) {
    for (const auto& [variable, folder] : {std::pair<const char*, const char*>{"XDG_DATA_HOME", "/data"},
                                           {"XDG_CONFIG_HOME", "/config"},
                                           {"XDG_STATE_HOME", "/state"}})
      setenv(variable, (home + folder).c_str(), 1);
    pw::select_backend("sdl");
    std::vector<std::string> stops;
    std::string last_kind;
    int on_top = 0;
    bool named = false;
    bool closing = false;
    auto script = [&](ScriptedApp& app) {
      const std::string kind = kind_of(app.top());
      on_top = kind == last_kind ? on_top + 1 : 0;
      last_kind = kind;
      const HWND window = app.GetMainWindow();
      if (kind == "new_user" && named && on_top == 20) pw::synthesize_key(window, pw::scancode::Return);
      if (on_top != kSettleUpdates || closing) return;
      stops.push_back(kind);
      if (kind == "logo" || kind == "loading") {
        pw::synthesize_click(window, 790, 590);
      } else if (kind == "new_user" && !named) {
        named = true;
        on_top = 0;
        pw::synthesize_text(window, "Ann");
      } else if (kind == "main_menu") {
        closing = true;
        *menu_label = fh::main_menu()->change_user_button().text();
        platform::testing::d3d::set_smoke(1, shot);
      }
    };
    EXPECT_EQ(run(script), 0);
    platform::testing::d3d::set_smoke(0, "");
    return stops;
  }

  static std::string shared_home() {
    const char* home = std::getenv(kSharedHome);
    return home ? home : "";
  }
};

TEST_F(GameWindowTest, AFirstStartInAWindowShowsTheHeadlessMainMenuAndASecondStartGreetsThePlayer) {
  // The runs are processes of their own (game_main reads its switches once per process); the
  // player's folders outlive both.
  std::unique_ptr<test_support::ScratchFolder> made;
  if (shared_home().empty()) {
    made = std::make_unique<test_support::ScratchFolder>("fh-window-home");
    setenv(kSharedHome, made->path().c_str(), 1);
  }
  const std::string home = shared_home();

  // Each run's process re-runs this body up to its own block: nothing between the blocks may
  // depend on what a run left.
  IN_OWN_PROCESS({
    const std::string shot = home + "/first.png";
    std::wstring label;
    EXPECT_EQ(start(home, shot, &label),
              (std::vector<std::string>{"logo", "loading", "new_user", "main_menu"}));
    EXPECT_NE(label.find(L"Ann"), std::wstring::npos);
    platform::testing::d3d::Pixels frame;
    ASSERT_TRUE(platform::d3d9::read_png(shot, &frame.argb, &frame.width, &frame.height)) << shot;
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "start_main_menu_ann", frame, false));
  });
  IN_OWN_PROCESS({
    std::wstring label;
    EXPECT_EQ(start(home, home + "/second.png", &label), (std::vector<std::string>{"logo", "loading", "main_menu"}))
        << "the last player logs in";
    EXPECT_NE(label.find(L"Ann"), std::wstring::npos);
    EXPECT_TRUE(fs::exists(home + "/second.png"));
  });
  unsetenv(kSharedHome);
}

}  // namespace
