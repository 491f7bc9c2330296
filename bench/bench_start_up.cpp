// The game's start-up from the entry to the main menu on top, headless, with the logos and the
// loading screen off ("debug/@show_load_progress" false), over a copy of the staged run folder
// and an empty player folder. Target: under 0.5 s. Beside the time the bench reports what the run
// itself logged ("start-up: N ms"), read back from the game's log file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/shell/pak_store.h"
#include "game/screens/app.h"
#include "game/screens/game_main.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/select_user_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/xml_data.h"
#include "platform/command_line.h"
#include "platform/window/window_system.h"
#include "q/log.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/paths.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;

using Clock = std::chrono::steady_clock;

// Closes the window as soon as the first screen waiting for the player is on top, noting when.
class StopAtMenuApp : public fh::App {
 public:
  bool OverrideChangeDirectory(const std::string&) override { return true; }
  void UpdateFrames() override {
    fh::App::UpdateFrames();
    const boost::shared_ptr<fh::MainMenuScreen> menu = fh::main_menu();
    quern::loom::ScreenSystem* screens = screen_system();
    // The first screen that waits for the player: the main menu, or on a first start (no
    // player yet) the new player's screen or the user selection.
    const boost::shared_ptr<quern::screens::Screen> top =
        screens && !screens->is_empty() ? screens->top() : boost::shared_ptr<quern::screens::Screen>();
    const bool waiting = top && ((menu && top == menu) || boost::dynamic_pointer_cast<fh::NewUserScreen>(top) ||
                                 boost::dynamic_pointer_cast<fh::SelectUserScreen>(top));
    if (!reached && waiting) {
      reached = true;
      on_top = Clock::now();
      PostMessageW(GetMainWindow(), WM_CLOSE, 0, 0);
    }
  }
  bool reached = false;
  Clock::time_point on_top;
};

// The last "start-up: N ms" of the log; -1 when there is none.
double logged_start_up_ms() {
  std::ifstream in(quern::log_file_name());
  std::string line;
  double found = -1;
  const std::string mark = "start-up: ";
  while (std::getline(in, line)) {
    const size_t at = line.find(mark);
    if (at != std::string::npos) found = std::atof(line.c_str() + at + mark.size());
  }
  return found;
}

void BM_StartUpToMainMenu(benchmark::State& state) {
  const fs::path scratch = fs::temp_directory_path() / ("fh-bench-start-up-" + std::to_string(getpid()));
  const fs::path run = scratch / "run";
  fs::create_directories(run);
  for (const char* staged : {"main.pak", "xml.pak", "fernhollow.png", "config", "publisher"})
    fs::copy(fs::path(FH_GAME_DIR) / staged, run / staged, fs::copy_options::recursive);
  std::ofstream(run / "config/config.cfg.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <debug show_load_progress=\"false\"/>\n"
         "  <game use_patches=\"false\"/>\n</root>\n";
  setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
  // The single-instance lock: another game running on the machine must not hold this run's.
  fs::create_directories(scratch / "run");
  fs::permissions(scratch / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
  platform::window::select_backend("headless");
  platform::set_command_line({"fernhollow"});
  fs::current_path(run);
  double logged = -1;
  for (auto _ : state) {
    quern::loom::reset_paths(run.string() + "/");
    fh::reset_game_paths();
    fh::reset_xml_data();
    fh::ResourceManager::set_instance({});
    if (!GetPakStore()) gPakStore = new PakStore;
    StopAtMenuApp* app = nullptr;
    bool reached = false;
    Clock::time_point on_top;
    const Clock::time_point began = Clock::now();
    fh::game_main(nullptr, [&] {
      auto made = std::make_unique<StopAtMenuApp>();
      app = made.get();
      return made;
    }, [&](const char* step) {
      // The application is still there when its shut-down begins.
      if (std::string(step) == "screens cleared" && app) {
        reached = app->reached;
        on_top = app->on_top;
      }
    });
    if (!reached) {
      state.SkipWithError("the main menu never came on top");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(on_top - began).count());
    logged = logged_start_up_ms();
  }
  state.counters["logged_start_up_ms"] = logged;
  std::error_code ec;
  fs::remove_all(scratch, ec);
}
// One start per process: the game reads its configuration switches once per process, so a second
// start in the same process would show the logos and the loading screen. Run the program again for
// more samples.
BENCHMARK(BM_StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
