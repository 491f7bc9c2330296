// The game's peak resident set (VmHWM) through the screens, headless, over a copy of the staged
// run folder: the main menu alone as the baseline, beside a game played by the whole-game player
// of the tests. With FH_WHOLE_GAME_KEPT naming the player folders the tests' road left before
// its last segment, the game goes on from there to the win (the late game); without it, a new
// player plays the first days. Each figure comes from a child process of its own. Target: under
// 150 MB.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/progress/game.h"
#include "src/quern/loom/gui/string_button.h"
#include "bench/staged_game.h"
#include "game/start_up/whole_game_player.h"

namespace {

namespace fs = std::filesystem;
using game_main_test::WholeGamePlayer;

// The process's peak resident set in kB, from /proc/self/status.
long peak_resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A run of the game as the tests run it, with cheats and no update limit.
class MemoryRun : public bench_support::StagedGame {
 public:
  void start() {
    StagedGame::start(Clock::kVirtual, "cheats_enabled=\"true\"", "");
    update_limit_ = 1000000;
  }
};

// Runs the work in a child and answers the child's peak resident set in kB (-1 on failure).
template <class Work>
long peak_in_child(Work work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const bool done = work();
    const long peak = done ? peak_resident_kb() : -1;
    if (write(pipe_ends[1], &peak, sizeof peak) != sizeof peak) std::_Exit(2);
    std::_Exit(0);
  }
  close(pipe_ends[1]);
  long peak = -1;
  if (read(pipe_ends[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return peak;
}

void report(benchmark::State& state, long peak_kb) {
  if (peak_kb < 0) {
    state.SkipWithError("the run did not reach its end");
    return;
  }
  state.counters["peak_MB"] = double(peak_kb) / 1024.0;
}

void BM_MainMenuPeakMemory(benchmark::State& state) {
  for (auto _ : state)
    report(state, peak_in_child([] {
             MemoryRun run;
             run.start();
             bool at_menu = false, named = false;
             std::string last_kind;
             int on_top = 0;
             run.run([&](game_main_test::ScriptedApp& app) {
               const std::string kind = game_main_test::kind_of(app.top());
               on_top = kind == last_kind ? on_top + 1 : 0;
               last_kind = kind;
               if (kind == "new_user" && named && on_top == 20) app.key(platform::window::scancode::Return);
               if (on_top != game_main_test::kSettleUpdates) return;
               if (game_main_test::skip_to_a_named_player(app, kind, named, on_top)) return;
               if (kind == "main_menu") {
                 at_menu = true;
                 app.click(quern::fern_hollow::main_menu()->exit_button());
               }
             });
             run.finish();
             return at_menu;
           }));
}

void BM_GamePeakMemory(benchmark::State& state) {
  const char* kept = std::getenv("FH_WHOLE_GAME_KEPT");
  const fs::path late = kept ? fs::path(kept) / "amber_ridge" : fs::path();
  const bool late_game = !late.empty() && fs::exists(late);
  state.SetLabel(late_game ? "late game: the last reload point to the win" : "a new player's first two days");
  for (auto _ : state)
    report(state, peak_in_child([&] {
             MemoryRun run;
             run.start();
             const bool continues = !late.empty() && fs::exists(late);
             if (continues)
               for (const auto& entry : fs::directory_iterator(late))
                 fs::copy(entry.path(), game_main_test::player_home() / entry.path().filename(),
                          fs::copy_options::recursive | fs::copy_options::overwrite_existing);
             WholeGamePlayer player(
                 [continues](quern::fern_hollow::Game& game) {
                   return continues ? game.has_mark("win") : game.day() >= 2;
                 },
                 continues);
             // The days' farm runs ahead as in the tests; every frame is drawn, as in the window
             // (pictures load as they are first drawn).
             run.configure_app_ = game_main_test::run_farm_days_ahead;
             run.run(std::ref(player));
             WholeGamePlayer::forget_session_maker();
             run.finish();
             return player.goal_met();
           }));
}

BENCHMARK(BM_MainMenuPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GamePeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
