#pragma once
// The game's main function run in the test's process over a scratch copy of the staged run
// folder, with the player's folders in a scratch folder kept for the whole program (the framework
// works the application-data folder out once per process) and emptied before each test. A script
// runs after every update's screen step; it reads the top screen, keeps frames and sends input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "framework/shell/pak_store.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/comics_screen.h"
#include "game/screens/game_main.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/paths.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/resource_manager.h"
#include "game/screens/select_user_screen.h"
#include "game/screens/xml_data.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/icon_resource.h"
#include "platform/message_box.h"
#include "platform/testing/d3d9.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "platform/window/window_system.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/logo_fader_screen.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/paths.h"
#include "support/asset_miss_recorder.h"
#include "support/scratch_folder.h"
#include "support/wait.h"

// Runs the statements in a process of their own (the test program started again for this test
// alone), which passes when they record no failure. The quick exit runs no destructor: the
// process's scratch folders (its run folder, the player's) go first.
#define IN_OWN_PROCESS(...)                                                        \
  EXPECT_EXIT(                                                                     \
      {                                                                            \
        __VA_ARGS__;                                                               \
        /* The failures' lines are on stdout, which a quick exit would not write. */ \
        std::fflush(stdout);                                                       \
        test_support::ScratchFolder::remove_made_by_this_process();                \
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                         \
      },                                                                           \
      ::testing::ExitedWithCode(0), "")

namespace game_main_test {


namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;
using Pixels = platform::testing::d3d::Pixels;

// Updates a screen stays on top before its frame is kept: every fade is over by then.
constexpr int kSettleUpdates = 60;
// The application configuration's element for updates of a fixed 10 ms.
constexpr const char* kFixedSteps = "<app dt=\"0.01\" dt_fixed=\"true\"/>";
// A run that has not ended by then is stuck.
constexpr int kUpdateLimit = 6000;

// The player's folders: the framework works the application-data folder out once per process.
inline const test_support::ScratchFolder& player_home() {
  static test_support::ScratchFolder folder("fh-game-main-home");
  return folder;
}

// The application as game_main makes it, with a script run after each update's screen step.
class ScriptedApp : public fh::App {
 public:
  using Script = std::function<void(ScriptedApp&)>;
  explicit ScriptedApp(Script script) : script_(std::move(script)) {}
  // The scratch run folder is current already.
  bool OverrideChangeDirectory(const std::string&) override { return true; }
  void UpdateFrames() override {
    wait_for_loaders_();
    fh::App::UpdateFrames();
    // A loading screen made in this update is first stepped in the next.
    wait_for_loaders_();
    ++updates;
    if (updates > update_limit) {
      stuck = true;
      PostMessageW(GetMainWindow(), WM_CLOSE, 0, 0);
      return;
    }
    if (world) world(*this);
    if (draw_plan && sparse_() && draw_plan->count({mUpdateCount, kScriptDraw})) draw_(kScriptDraw);
    if (script_) script_(*this);
  }

  // Long runs that look at few frames draw only every draw_every-th update, and when a script
  // looks at the screens; loading screens, which move on as they are drawn, draw every update.
  bool DrawDirtyStuff() override {
    if (sparse_() && (draw_plan ? !draw_plan->count({mUpdateCount, kLoopDraw}) : updates % draw_every != 0)) {
      // As a frame with nothing new to show: the loop goes on to its sleep.
      mDrawSkipped = true;
      mUpdatedSinceDraw = false;
      return false;
    }
    return draw_(kLoopDraw);
  }
  // In a script, when drawing is sparse: the screens drawn as they are now. Some controls lay
  // themselves out as they draw (a tooltip around its content), so a script draws before it
  // reads where a control is, as a person sees a frame before clicking.
  void look() {
    if (sparse_() && drawn_at_ != updates) draw_(kScriptDraw);
  }
  Pixels frame_now() {
    look();
    return frame();
  }

  // Where a sparse frame was drawn: in the update, before the script ran, or after it.
  static constexpr int kScriptDraw = 0;
  static constexpr int kLoopDraw = 1;
  using DrawPoint = std::pair<int, int>;

  boost::shared_ptr<quern::screens::Screen> top() {
    quern::loom::ScreenSystem* screens = screen_system();
    return screens && !screens->is_empty() ? screens->top() : nullptr;
  }
  Pixels frame() {
    Pixels pixels;
    if (in_real_window_()) {
      if (!pw::read_back(GetMainWindow(), &pixels.argb, &pixels.width, &pixels.height)) return {};
    } else {
      pw::headless::Frame shown;
      if (!pw::headless::last_frame(GetMainWindow(), &shown)) return pixels;
      pixels.width = shown.width;
      pixels.height = shown.height;
      pixels.argb = shown.pixels;
    }
    for (uint32_t& p : pixels.argb) p |= 0xFF000000u;
    return pixels;
  }
  // The player's input reaches a real window (a bench's, under a display) through the window
  // system's own queue, as a mouse and keyboard would send it; the headless display's comes from
  // the script.
  void click(int x, int y) {
    const HWND window = GetMainWindow();
    if (in_real_window_()) {
      pw::synthesize_click(window, x, y);
      return;
    }
    pw::headless::push({pw::mouse_move(window, x, y), pw::mouse_button(window, pw::kButtonLeft, true, x, y),
                        pw::mouse_button(window, pw::kButtonLeft, false, x, y)});
  }
  void click(const quern::loom::Control& control) {
    const auto at = control.absolute_position();
    const auto size = control.dimensions();
    click(at.x + size.width / 2, at.y + size.height / 2);
  }
  // Pressed at one point, moved in steps to another and released there.
  void drag(int x0, int y0, int x1, int y1) {
    const HWND window = GetMainWindow();
    std::vector<pw::Event> events{pw::mouse_move(window, x0, y0), pw::mouse_button(window, pw::kButtonLeft, true, x0, y0)};
    for (int step = 1; step <= 4; ++step)
      events.push_back(pw::mouse_move(window, x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4));
    events.push_back(pw::mouse_button(window, pw::kButtonLeft, false, x1, y1));
    pw::headless::push(events);
  }
  void key(uint32_t scancode) {
    const HWND window = GetMainWindow();
    if (in_real_window_()) {
      pw::synthesize_key(window, scancode);
      return;
    }
    pw::headless::push({pw::us_key(window, true, scancode), pw::us_key(window, false, scancode)});
  }
  void type(const std::string& utf8) {
    if (in_real_window_()) {
      pw::synthesize_text(GetMainWindow(), utf8);
      return;
    }
    pw::headless::push(pw::text_event(GetMainWindow(), utf8));
  }

  int updates = 0;
  int update_limit = kUpdateLimit;
  int draw_every = 1;
  bool stuck = false;
  // Runs every update before the script, also in a replay, which has none: the test's own
  // changes to how the game runs.
  Script world;
  // A recording notes where its sparse frames were drawn (the framework's update count, which a
  // replay repeats outside loading); a replay draws there and nowhere else.
  std::vector<DrawPoint>* draw_log = nullptr;
  const std::set<DrawPoint>* draw_plan = nullptr;

 private:
  bool sparse_() const { return draw_every > 1 && !mLoadingMode; }
  static bool in_real_window_() { return pw::backend_name() != "headless"; }
  bool draw_(int point) {
    drawn_at_ = updates;
    if (draw_log && sparse_()) draw_log->emplace_back(mUpdateCount, point);
    return fh::App::DrawDirtyStuff();
  }

  // The loading screens' threads run at the machine's pace, and their bars follow them: a run
  // lets them end before each update, so that the screens move with the updates alone, as on a
  // quiet machine, and a busy one shows the same frames.
  void wait_for_loaders_() {
    const auto start = fh::loading_screen();
    const auto bugs = fh::bugs_loading_screen();
    auto running = [&] { return (start && start->loader_running()) || (bugs && !bugs->loader_ended()); };
    if (!running()) return;
    if (!test_support::eventually([&] { return !running(); })) {
      ADD_FAILURE() << "a loading screen's thread did not end";
      stuck = true;
    }
  }
  Script script_;
  int drawn_at_ = -1;
};

// A tour's stops hold the wanted ones in their order, others between them.
inline bool is_in_order(const std::vector<std::string>& stops, const std::vector<std::string>& wanted) {
  auto at = stops.begin();
  for (const std::string& stop : wanted) {
    at = std::find(at, stops.end(), stop);
    if (at == stops.end()) return false;
    ++at;
  }
  return true;
}

inline std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

inline std::string kind_of(const boost::shared_ptr<quern::screens::Screen>& screen) {
  if (!screen) return "none";
  if (boost::dynamic_pointer_cast<quern::loom::LogoFaderScreen>(screen)) return "logo";
  if (boost::dynamic_pointer_cast<fh::LS>(screen)) return "loading";
  if (boost::dynamic_pointer_cast<fh::MainMenuScreen>(screen)) return "main_menu";
  if (boost::dynamic_pointer_cast<fh::SelectUserScreen>(screen)) return "select_user";
  if (boost::dynamic_pointer_cast<fh::NewUserScreen>(screen)) return "new_user";
  if (boost::dynamic_pointer_cast<fh::GlobalMapScreen>(screen)) return "global_map";
  if (boost::dynamic_pointer_cast<fh::ComicsScreen>(screen)) return "comics";
  return "other";
}

// Lookups whose absence the screens answer with a designed fall-back: a screen's background
// probes, a button's optional input mask, the menu logo's skin picture before the game's own.
inline bool is_optional_probe(const std::string& miss) {
  auto ends_with = [&](const std::string& tail) {
    return miss.size() >= tail.size() && miss.compare(miss.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends_with("/backgroundA3D-image/@path") || ends_with("/background") || ends_with("/input_mask") ||
         miss == "value root/main_menu/logo/@path" || miss == "image root/main_menu/logo";
}

inline std::vector<std::string> required_misses(const test_support::AssetMissRecorder& recorder) {
  std::vector<std::string> out;
  for (const std::string& miss : recorder.misses())
    if (!is_optional_probe(miss)) out.push_back(miss);
  return out;
}

// A new player's first steps on a settled screen: a click in a corner skips the logos and the
// loading, and the new-user screen gets the name "Ann" (the script presses Enter once it shows).
// True when it acted.
inline bool skip_to_a_named_player(ScriptedApp& app, const std::string& kind, bool& named, int& on_top) {
  if (kind == "logo" || kind == "loading") {
    app.click(790, 590);
    return true;
  }
  if (kind == "new_user" && !named) {
    named = true;
    on_top = 0;
    app.type("Ann");
    return true;
  }
  return false;
}

// A quest dialog's next phrase, until OK shows on its last page; then OK. True when OK was
// pressed; a next phrase is looked at again 20 updates sooner than a new screen.
inline bool click_through_quest(ScriptedApp& app, fh::QuestDialogScreen& quest, int& on_top) {
  fh::QuestDialogScreen::DialogPage* page = &quest.root_page();
  while (page->child()) page = page->child();
  const auto& ok = page->buttons();
  if (!ok.empty() && ok.front()->is_visible()) {
    app.click(*ok.front());
    return true;
  }
  app.click(page->next_button());
  on_top = kSettleUpdates - 20;
  return false;
}

// Everything in one folder copied into another, over what is there.
inline void copy_folder(const std::string& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(from))
    fs::copy(entry.path(), fs::path(to) / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The game's process-wide readings, which would otherwise keep another run's.
inline void forget_game_state() {
  fh::reset_game_paths();
  fh::reset_xml_data();
  fh::ResourceManager::set_instance({});
  fh::GameSession::reset_language_id();
  fh::set_publisher_folder("");
  quern::loom::set_skin_file("");
  quern::loom::set_common_skin_file("");
  quern::loom::set_language_file("");
  quern::loom::set_resources_file("");
  quern::loom::set_language_id("");
  quern::loom::set_static_text_property_mode(false);
}

class GameMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each process a test starts runs it from the beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::clock::set_virtual(0);
    pw::headless::reset();
    platform::testing::d3d::use_profile("default");
    platform::clear_message_box_log();
    platform::clear_message_box_answers();
    // The run folder as the build stages it, without the executable.
    for (const std::string staged : {"main.pak", "xml.pak", "fernhollow.png", "config", "publisher"})
      fs::copy(fs::path(FH_GAME_DIR) / staged, run_ / staged, fs::copy_options::recursive);
    inside_ = std::make_unique<test_support::CurrentFolder>(run_.path());
    quern::loom::reset_paths(run_.path() + "/");
    // A first start: no player yet.
    for (const auto& entry : fs::directory_iterator(player_home().path())) fs::remove_all(entry.path());
    setenv("XDG_DATA_HOME", (player_home() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (player_home() / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (player_home() / "state").c_str(), 1);
    // The single-instance lock lives there: another test program starting the game at the same
    // time must not find this run's lock.
    fs::create_directories(player_home() / "run");
    fs::permissions(player_home() / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (player_home() / "run").c_str(), 1);
    // Updates of a fixed 10 ms, whatever the clock does between them.
    std::string config = test_support::ReadWholeFile(run_ / "config/config.cfg.xml");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"dt=\"0.032\"", "dt=\"0.01\""},
                                   std::pair<std::string, std::string>{"dt_fixed=\"false\"", "dt_fixed=\"true\""}}) {
      const size_t at = config.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      config.replace(at, from.size(), to);
    }
    std::ofstream(run_ / "config/config.cfg.xml") << config;
    platform::set_command_line({"fernhollow"});
    platform::set_icon_resource(fh::kAppIconResource, run_ / "fernhollow.png");
    forget_game_state();
  }
  void TearDown() override {
    forget_game_state();
    platform::clear_icon_resources();
    inside_.reset();
    platform::testing::d3d::use_default_profile();
    platform::clock::set_real();
  }

  int run(ScriptedApp::Script script, fh::StepObserver observe = {}) {
    // An application deletes the process's archive store when it goes; a new process has one.
    if (!GetPakStore()) gPakStore = new PakStore;
    return fh::game_main(
        nullptr,
        [this, script] {
          std::unique_ptr<ScriptedApp> made = make_app_ ? make_app_(script) : std::make_unique<ScriptedApp>(script);
          made->update_limit = update_limit_;
          if (configure_app_) configure_app_(*made);
          app_ = made.get();
          return made;
        },
        observe);
  }

  // Runs the game; the kinds of the screens that settled, in order. A new player is named Ann on
  // the way; every other settled screen goes to `settled`.
  std::vector<std::string> run_naming_ann(const std::function<void(ScriptedApp&, const std::string&)>& settled) {
    std::vector<std::string> kinds;
    std::string last;
    int on_top = 0;
    bool named = false;
    auto script = [&](ScriptedApp& app) {
      const std::string kind = kind_of(app.top());
      on_top = kind == last ? on_top + 1 : 0;
      last = kind;
      if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
      if (on_top != kSettleUpdates) return;
      kinds.push_back(kind);
      if (!skip_to_a_named_player(app, kind, named, on_top)) settled(app, kind);
    };
    EXPECT_EQ(run(script), 0);
    return kinds;
  }

  void set_app_config(const std::string& debug_attributes, const std::string& game_attributes) {
    std::ofstream(run_ / "config/config.cfg.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  " << kFixedSteps << "\n  <debug " << debug_attributes << "/>\n  <game "
        << game_attributes << "/>\n</root>\n";
  }

  // Every file of the run folder.
  std::set<std::string> run_folder_files() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(run_.path()))
      if (entry.is_regular_file()) files.insert(entry.path().string());
    return files;
  }

  // The tests' runs (game_main keeps process-wide state: the configuration switches are read
  // once per process, the archive store goes with the application).
  void first_start();
  void break_a_screen();

  // The application-data folder of the game, with slashes.
  static std::string data_folder() { return player_home().path() + "/data/Stonebrook/FernHollow/"; }

  test_support::ScratchFolder run_{"fh-game-main-run"};
  std::unique_ptr<test_support::CurrentFolder> inside_;
  ScriptedApp* app_ = nullptr;  // valid while game_main runs
  // Longer runs (whole games) raise it.
  int update_limit_ = kUpdateLimit;
  // Called on the application as it is made, before the game starts.
  std::function<void(ScriptedApp&)> configure_app_;
  // Makes the application instead of a plain ScriptedApp (a kind of its own that times frames).
  std::function<std::unique_ptr<ScriptedApp>(ScriptedApp::Script)> make_app_;
};

}  // namespace game_main_test
