// The shipped screens as the game draws them: the new player's name dialog over the main menu,
// the main menu once the player is named, the map of a new game, the first town, its farm shop,
// the flower shop over the farm shop with an order half filled, and the first farm's day at mid-day
// with 12 bugs on the field and the helper at work. The game is played to each through its own
// screens (the start-up tests' fixture and screen kinds), each measured once it has settled.
//
// bench_screen_frames (headless, the virtual clock, updates of 10 ms): a frame is the game's own
// draw and present (DrawDirtyStuff) with the update before it, timed as the process's CPU time
// (the drawing threads included) over 120 frames, the least of four such rounds in a row, beside
// one memcpy of the 800 x 600 frame in the same run (the case BM_FrameCopy, and each screen's
// frame_copies counter: the frame's CPU time over the copy's, the least of five rounds of 100
// copies). Targets: a still screen at most 10 frame copies of CPU per frame, the farm day at
// most 25, and none of their pixels on the rasterizer's
// generic path. The share of generic pixels is counted in debug builds and in trees configured
// with -DFH_SPAN_COUNTS=ON; elsewhere it reads -1.
// Frames are timed as the player's game makes them: the runtime keeps a frame, or the part of
// it, that repeats the last one; PLATFORM_D3D_FRAME_REUSE=0 fills every frame whole instead.
//
// bench_idle_window (FH_IDLE_WINDOW): the game in a real window when DISPLAY is set (under Xvfb,
// say), headless otherwise, on the real clock with the game's own steps, the name dialog, the
// main menu and the first farm's day at mid-day (reached and set up as above, its input sent
// through the window system) each left alone for FH_IDLE_SECONDS (20 unless set): the process's
// CPU time over the wall time, its threads and resident memory. The dialogs that come over the
// day (answered: a tutorial, a level reached) are answered as the player would, their time left
// out; a day that ends first ends its window: seconds_alone says how long the day was left alone
// and day_over whether it ended. Targets: at most 10% of one core for the still screens, 30% for
// the farm day, 150 MB and 12 threads.
//
// The drawing threads follow PLATFORM_D3D_THREADS (the machine's count unless set).
// FH_BENCH_TRACE=1 prints each screen as it comes on top; FH_TOUR_FRAMES=<folder> keeps the last
// frame of each measured screen there; FH_BENCH_LAST_SCREEN=<screen> ends the run after that
// screen (for a profile of the screens up to it).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "bench/staged_game.h"
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/farm/product.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/screen_makers.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/shop_popup_makers.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/half_filled_order.h"
#include "game/start_up/tour_frames.h"
#include "game/start_up/whole_game_player.h"
#include "platform/d3d9/raster/soft/rasterizer.h"
#include "platform/d3d9/raster/soft/span_counts.h"
#include "platform/include/platform/crt.h"
#include "platform/window/window_system.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

namespace fh = quern::fern_hollow;
namespace pw = platform::window;
namespace soft = platform::d3d9::soft;
using bench_support::StagedGame;
using game_main_test::ScriptedApp;

constexpr int kSettleUpdates = 60;  // a screen's fade-in and first pictures
constexpr int kTownSettleUpdates = 120;  // the town's large talker fades in for a second
constexpr int kFrames = 120;
// Rounds of kFrames frames a screen is timed over; the least counts, as for the copy: the
// machine's other work only ever adds.
constexpr int kRounds = 4;
constexpr int kUpdateLimit = 60 * 600;
constexpr int kDayBugs = 12;
#if defined(FH_IDLE_WINDOW)
constexpr bool kIdle = true;
#else
constexpr bool kIdle = false;
#endif

double idle_seconds() {
  const char* v = std::getenv("FH_IDLE_SECONDS");
  return v && std::atof(v) > 0 ? std::atof(v) : 20.0;
}

double clock_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double wall_ms() { return clock_ms(CLOCK_MONOTONIC); }
double process_cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }

// The process's threads and resident megabytes.
void process_size(double* threads, double* resident_mb) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) *threads = std::atof(line.c_str() + 8);
    if (line.rfind("VmRSS:", 0) == 0) *resident_mb = std::atof(line.c_str() + 6) / 1024.0;
  }
}

// One memcpy of the 800 x 600 frame in this thread's CPU time, the least of a few rounds.
double frame_copy_ms() {
  std::vector<uint32_t> from(800 * 600, 0x00336699u), to(800 * 600);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const double began = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    for (int n = 0; n < 100; ++n) {
      std::memcpy(to.data(), from.data(), from.size() * 4);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    best = std::min(best, (clock_ms(CLOCK_THREAD_CPUTIME_ID) - began) / 100);
  }
  return best;
}

struct ScreenFigures {
  double cpu_ms_per_frame = 0;
  double generic_share = -1;  // of the frame's pixels
  double core_share = 0;      // idle: CPU time over wall time
  double threads = 0, resident_mb = 0;
  double seconds_alone = 0;  // idle: the wall time measured
  bool day_over = false;     // idle: the farm day ended within its window
  int answered = 0;          // idle: the dialogs that came over the farm day
};

// The application that times its frames while a screen is measured.
class FramesApp : public ScriptedApp {
 public:
  using ScriptedApp::ScriptedApp;

  bool DrawDirtyStuff() override {
    if (kIdle || measuring.empty()) return ScriptedApp::DrawDirtyStuff();
    if (frames_ == 0 && rounds_ == 0) soft::reset_span_counts();
    if (frames_ == 0) cpu_ = process_cpu_ms();
    const bool drawn = ScriptedApp::DrawDirtyStuff();
    if (++frames_ < kFrames) return drawn;
    const double round_ms = (process_cpu_ms() - cpu_) / kFrames;
    least_ms_ = rounds_ == 0 ? round_ms : std::min(least_ms_, round_ms);
    frames_ = 0;
    if (++rounds_ == kRounds) finish_();
    return drawn;
  }

  // Another screen came over the one measured (a tutorial over the day): the rounds complete so
  // far count, the one under way does not.
  void screen_left() {
    if (measuring.empty()) return;
    if (rounds_ > 0) {
      finish_();
    } else {
      measuring.clear();
      frames_ = 0;
    }
  }

  // The screen being measured; cleared once its figures are in.
  std::string measuring;
  std::map<std::string, ScreenFigures> figures;

 private:
  void finish_() {
    rounds_ = frames_ = 0;
    ScreenFigures f;
    f.cpu_ms_per_frame = least_ms_;
    const soft::SpanCounts counts = soft::span_counts();
    if (soft::span_counting() && counts.total() > 0)
      f.generic_share = static_cast<double>(counts.of(soft::SpanRoutine::kGeneric)) / counts.total();
    if (std::getenv("PLATFORM_D3D_SPAN_REPORT"))
      std::fprintf(stderr, "%s:\n%s", measuring.c_str(), soft::describe(counts).c_str());
    figures[measuring] = f;
    // With FH_TOUR_FRAMES naming a folder, the screen's last frame lands there, for a look.
    if (std::getenv("FH_TOUR_FRAMES")) game_main_test::dump_tour_frame("screen_" + measuring, frame());
    measuring.clear();
  }

  int frames_ = 0, rounds_ = 0;
  double cpu_ = 0, least_ms_ = 0;
};

// The tests' whole-game player plays a new game; each screen is measured once it has settled,
// before the player acts on it. The flower shop is opened over the farm shop, as the shop's
// product storage opens it; the day is run ahead to its middle, given the helper and kept at 12
// bugs, and the player leaves it alone from then on.
class ScreenTour {
 public:
  void operator()(ScriptedApp& scripted) {
    FramesApp& app = static_cast<FramesApp&>(scripted);
    const std::string kind = game_main_test::game_screen_kind(app.top());
    if (std::getenv("FH_BENCH_TRACE") && kind != last_kind_) std::fprintf(stderr, "top: %s\n", kind.c_str());
    on_top_ = kind == last_kind_ ? on_top_ + 1 : 0;
    last_kind_ = kind;
    if (!app.measuring.empty() && kind != measured_kind_) app.screen_left();
    if (auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top())) session_ = town->session();
    if (kind == "day") keep_the_day_busy_(app);
    fill_order_once_(app);
    if (kIdle) idle_(app);
    if (!app.measuring.empty() || !idle_screen_.empty()) return;
    if (!measured_.empty() && app.figures.count(measured_)) {
      after_(app, measured_);
      measured_.clear();
      return;
    }
    const std::string screen = screen_of_(kind);
    if (screen.empty() || app.figures.count(screen)) {
      // In a real window the tour names the player itself, through the window system, and the
      // player plays on from the main menu.
      if (kIdle && !app.figures.count("main_menu")) {
        if (enter_in_ > 0 && --enter_in_ == 0) pw::synthesize_key(app.GetMainWindow(), pw::scancode::Return);
        return;
      }
      // The day is left alone once it is reached; the player plays everything else.
      if (!(kind == "day" && mid_day_reached_)) player_(app);
      return;
    }
    if (on_top_ < (kind == "town" ? kTownSettleUpdates : kSettleUpdates)) return;
    if (screen == "farm_day" && !at_mid_day_(app)) return;
    measured_ = screen;
    if (!kIdle) {
      app.measuring = screen;
      measured_kind_ = kind;
      return;
    }
    idle_screen_ = screen;
    if (screen == "farm_day" && std::getenv("FH_BENCH_TRACE")) {
      const fh::Farm* farm = boost::dynamic_pointer_cast<fh::GameScreen>(app.top())->farm();
      std::fprintf(stderr, "the farm day left alone with %.1f s of %.1f s left\n", farm->time_left(), farm->day_length());
    }
    cpu_ = process_cpu_ms();
    wall_ = wall_ms();
  }

  static void forget_session_maker() { game_main_test::WholeGamePlayer::forget_session_maker(); }

 private:
  std::string screen_of_(const std::string& kind) const {
    if (kind == "new_user") return "name_dialog";
    // The menu comes under the name dialog first.
    if (kind == "main_menu") return named_ ? "main_menu" : "";
    if (kind == "day") return "farm_day";
    if (kIdle) return "";
    if (kind == "global_map") return "map";
    if (kind == "town") return "town";
    if (kind == "shop") return "farm_shop";
    if (kind == "bouquets") return "flower_shop";
    return "";
  }

  void idle_(FramesApp& app) {
    if (idle_screen_.empty()) return;
    const double wall = wall_alone_ + wall_ms() - wall_;
    // The day's window ends with the day. A new player answers a dialog that comes over it (a
    // tutorial, a level reached) and leaves the day alone again: the time the dialog was up, and
    // the day's settling after it, are left out.
    bool day_over = false, covered = false;
    if (idle_screen_ == "farm_day") {
      const boost::shared_ptr<fh::Farm> farm = session_ && session_->game() ? session_->game()->current_farm() : nullptr;
      const std::string kind = game_main_test::game_screen_kind(app.top());
      day_over = !farm || farm->is_day_over();
      covered = kind != "day";
      if (covered && !day_over && ++answered_ <= kDayAnswers) {
        if (std::getenv("FH_BENCH_TRACE"))
          std::fprintf(stderr, "%s over the day after %.1f s left alone: answered\n", kind.c_str(), wall / 1e3);
        cpu_alone_ += process_cpu_ms() - cpu_;
        wall_alone_ = wall;
        idle_screen_.clear();
        measured_.clear();
        return;
      }
    }
    if (wall < idle_seconds() * 1e3 && !day_over && !covered) return;
    ScreenFigures f;
    f.core_share = (cpu_alone_ + process_cpu_ms() - cpu_) / wall;
    process_size(&f.threads, &f.resident_mb);
    f.seconds_alone = wall / 1e3;
    f.day_over = day_over;
    f.answered = std::min(answered_, kDayAnswers);
    if (day_over || covered)
      std::fprintf(stderr, "the farm day %s after %.1f s left alone\n", day_over ? "ended" : "stayed covered", wall / 1e3);
    cpu_alone_ = wall_alone_ = 0;
    app.figures[idle_screen_] = f;
    idle_screen_.clear();
  }

  // The screen measured: on to the next.
  void after_(FramesApp& app, const std::string& screen) {
    const char* last = std::getenv("FH_BENCH_LAST_SCREEN");
    if (last && screen == last) {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    } else if (screen == "name_dialog") {
      named_ = true;
      if (kIdle) {
        // The name first; Enter once the dialog has taken it.
        pw::synthesize_text(app.GetMainWindow(), "Ann");
        enter_in_ = 20;
      }
    } else if (screen == "farm_shop") {
      open_flower_shop_();
    } else if (screen == "flower_shop") {
      app.key(pw::scancode::Escape);
    } else if (screen == "farm_day") {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  }

  // A few gathered flowers, the flower shop's topics already seen.
  void open_flower_shop_() {
    fh::GameSession& s = *session_;
    for (const char* flag :
         {"bouquets", "full_bouquet", "bouquet_sell_showed", "bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4"})
      s.user()->set_flag(flag);
    for (const char* kind : {"p_romashka_1", "p_romashka_1", "p_romashka_1", "buttercup", "buttercup", "cornflower"}) {
      auto product = boost::make_shared<fh::Product>();
      product->set_type(kind);
      s.game()->add_item(product);
    }
    platform::crt::srand(1);
    fh::screen_system()->push_popup(fh::bouquets_screen_maker().make(&s));
    fill_order_ = true;
  }

  // Once the day has settled it runs ahead to its middle and takes the helper; it keeps 12 bugs.
  void keep_the_day_busy_(FramesApp& app) {
    fh::Farm* farm = boost::dynamic_pointer_cast<fh::GameScreen>(app.top())->farm();
    if (!farm || on_top_ < kSettleUpdates) return;
    if (!mid_day_reached_) {
      for (int n = 0; n < 100000 && farm->time_left() > farm->day_length() / 2 && !farm->is_day_over(); ++n)
        farm->update(0.01f);
      fh::Game* game = farm->game();
      if (!game->helper()) game->give_new_helper();
      if (!game->helper()->farm()) game->helper()->put_on_farm(farm);
      mid_day_reached_ = true;
      on_top_ = 0;
    }
    static const char* const kinds[] = {"aphid", "snail", "caterpillar"};
    for (int n = 0; static_cast<int>(farm->bugs().size()) < kDayBugs && n < 4 * kDayBugs; ++n)
      farm->init_bug(kinds[n % 3], {760, 60 + 40 * (n % kDayBugs)});
  }
  bool at_mid_day_(FramesApp& app) const {
    fh::Farm* farm = boost::dynamic_pointer_cast<fh::GameScreen>(app.top())->farm();
    return farm && mid_day_reached_ && static_cast<int>(farm->bugs().size()) >= kDayBugs;
  }

  // The half-filled order, once the flower shop is up.
  void fill_order_once_(FramesApp& app) {
    if (!fill_order_) return;
    if (auto screen = boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top())) {
        fill_order_ = false;
        game_main_test::fill_two_slots(*screen, session_->game()->current_farm()->bouquet(0));
        // The pointer off the captions.
        pw::headless::push(pw::mouse_move(app.GetMainWindow(), 790, 300));
    }
  }

  game_main_test::WholeGamePlayer player_{[](fh::Game&) { return false; }, false};
  fh::GameSession* session_ = nullptr;
  std::string last_kind_, measured_, measured_kind_, idle_screen_;
  static constexpr int kDayAnswers = 10;
  int on_top_ = 0, enter_in_ = 0, answered_ = 0;
  bool named_ = false, fill_order_ = false, mid_day_reached_ = false;
  double cpu_ = 0, wall_ = 0;
  // The farm day's time left alone before a dialog came over it.
  double cpu_alone_ = 0, wall_alone_ = 0;
};

// The screens' figures, from one start of the game per process (it reads its switches once).
const std::map<std::string, ScreenFigures>& screen_figures() {
  static std::map<std::string, ScreenFigures> figures = [] {
    StagedGame game;
    game.start(kIdle ? StagedGame::Clock::kReal : StagedGame::Clock::kVirtual, "show_load_progress=\"false\"",
               "use_patches=\"false\"");
    pw::select_backend(kIdle && std::getenv("DISPLAY") ? "sdl" : "headless");
    game.update_limit_ = kUpdateLimit;
    // The draw journal is the headless display's record for tests; a player's window keeps none.
    platform::testing::d3d::set_journal_limit(0);
    std::map<std::string, ScreenFigures> out;
    FramesApp* app = nullptr;
    game.make_app_ = [&](ScriptedApp::Script script) {
      auto made = std::make_unique<FramesApp>(std::move(script));
      app = made.get();
      return std::unique_ptr<ScriptedApp>(std::move(made));
    };
    auto tour = std::make_shared<ScreenTour>();
    game.run([tour](ScriptedApp& a) { (*tour)(a); }, [&](const char* step) {
      if (std::string(step) == "screens cleared" && app) out = app->figures;
    });
    ScreenTour::forget_session_maker();
    game.finish();
    return out;
  }();
  return figures;
}

void BM_ScreenFrame(benchmark::State& state, const std::string& screen) {
  static const double copy_ms = frame_copy_ms();
  const auto& figures = screen_figures();
  const auto found = figures.find(screen);
  if (found == figures.end()) {
    state.SkipWithError(("the " + screen + " never settled on top").c_str());
    return;
  }
  const ScreenFigures& f = found->second;
  for (auto _ : state) state.SetIterationTime(kIdle ? f.seconds_alone : f.cpu_ms_per_frame / 1e3);
  state.counters["drawing_threads"] = soft::default_thread_count();
  if (kIdle) {
    state.counters["core_percent"] = 100.0 * f.core_share;
    state.counters["process_threads"] = f.threads;
    state.counters["resident_mb"] = f.resident_mb;
    if (screen == "farm_day") {
      state.counters["seconds_alone"] = f.seconds_alone;
      state.counters["day_over"] = f.day_over;
      state.counters["answered"] = f.answered;
    }
  } else {
    state.counters["frame_copies"] = f.cpu_ms_per_frame / copy_ms;
    state.counters["generic_share"] = f.generic_share;
  }
}

void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint32_t> from(800 * 600, 0x00336699u), to(800 * 600);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

#if !defined(FH_IDLE_WINDOW)
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
#define SCREEN(name) \
  BENCHMARK_CAPTURE(BM_ScreenFrame, name, std::string(#name))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
SCREEN(name_dialog);
SCREEN(main_menu);
SCREEN(map);
SCREEN(town);
SCREEN(farm_shop);
SCREEN(flower_shop);
SCREEN(farm_day);
#else
BENCHMARK_CAPTURE(BM_ScreenFrame, name_dialog, std::string("name_dialog"))
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, main_menu, std::string("main_menu"))
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, farm_day, std::string("farm_day"))
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
