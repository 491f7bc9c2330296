// The game's start-up from the entry to the main menu on top, headless, with the logos and the
// loading screen off ("debug/@show_load_progress" false), over a copy of the staged run folder
// and an empty player folder. Target: under 0.5 s. Beside the time the bench reports what the run
// itself logged ("start-up: N ms"), read back from the game's log file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench/staged_game.h"
#include "q/log.h"

namespace {

namespace fh = quern::fern_hollow;
using bench_support::StagedGame;
using game_main_test::ScriptedApp;
using Clock = std::chrono::steady_clock;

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
  double logged = -1;
  for (auto _ : state) {
    StagedGame game;
    game.start(StagedGame::Clock::kReal, "show_load_progress=\"false\"", "use_patches=\"false\"");
    bool reached = false;
    Clock::time_point on_top;
    const Clock::time_point began = Clock::now();
    // The window closes as soon as the first screen that waits for the player is on top: the
    // main menu, or on a first start (no player yet) the new player's screen or the user selection.
    game.run([&](ScriptedApp& app) {
      const std::string kind = game_main_test::kind_of(app.top());
      if (reached || (kind != "main_menu" && kind != "new_user" && kind != "select_user")) return;
      reached = true;
      on_top = Clock::now();
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    });
    if (reached) logged = logged_start_up_ms();
    game.finish();
    if (!reached) {
      state.SkipWithError("the main menu never came on top");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(on_top - began).count());
  }
  state.counters["logged_start_up_ms"] = logged;
}
// One start per process: the game reads its configuration switches once per process, so a second
// start in the same process would show the logos and the loading screen. Run the program again for
// more samples.
BENCHMARK(BM_StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
