// The shipped screens as the game draws them, left still: the new player's name dialog over the
// main menu, then the main menu once the player is named.
//
// bench_screen_frames (headless): a frame is the game's own draw and present (DrawDirtyStuff),
// timed as the process's CPU time (the drawing threads included) over 120 frames, beside one
// memcpy of the 800 x 600 frame in the same run. Targets: a still screen at most 10 frame copies
// of CPU per frame, and none of its pixels on the rasterizer's generic path. The share of generic
// pixels is counted in debug builds and in trees configured with -DFH_SPAN_COUNTS=ON; elsewhere
// it reads -1.
//
// bench_idle_window (FH_IDLE_WINDOW): the game in a real window when DISPLAY is set (under Xvfb,
// say), headless otherwise, on the real clock, each screen left alone for FH_IDLE_SECONDS (20
// unless set): the process's CPU time over the wall time, its threads and resident memory.
// Targets: at most 10% of one core, 150 MB and 12 threads.
//
// The drawing threads follow PLATFORM_D3D_THREADS (the machine's count unless set).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/pak_store.h"
#include "game/screens/app.h"
#include "game/screens/game_main.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/xml_data.h"
#include "platform/command_line.h"
#include "platform/d3d9/raster/soft/rasterizer.h"
#include "platform/d3d9/raster/soft/span_counts.h"
#include "platform/window/events.h"
#include "platform/window/window_system.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/paths.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace pw = platform::window;
namespace soft = platform::d3d9::soft;

constexpr int kSettleUpdates = 60;  // a screen's fade-in and first pictures
constexpr int kFrames = 120;
constexpr int kUpdateLimit = 60 * 600;
#if defined(FH_IDLE_WINDOW)
constexpr bool kIdle = true;
#else
constexpr bool kIdle = false;
#endif

double idle_seconds() {
  const char* v = std::getenv("FH_IDLE_SECONDS");
  return v && std::atof(v) > 0 ? std::atof(v) : 20.0;
}

double wall_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The process's threads and resident megabytes.
void process_size(double* threads, double* resident_mb) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) *threads = std::atof(line.c_str() + 8);
    if (line.rfind("VmRSS:", 0) == 0) *resident_mb = std::atof(line.c_str() + 6) / 1024.0;
  }
}

double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct ScreenFigures {
  double cpu_ms_per_frame = 0;
  double generic_share = -1;  // of the frame's pixels
  double core_share = 0;      // idle: CPU time over wall time
  double threads = 0, resident_mb = 0;
};

// Names the player on the name dialog, then closes the game on the main menu, timing the frames
// of each once it has settled.
class ScreenFramesApp : public fh::App {
 public:
  bool OverrideChangeDirectory(const std::string&) override { return true; }

  void UpdateFrames() override {
    fh::App::UpdateFrames();
    // A screen that never comes ends the run (reported as missing) rather than hanging it.
    if (++updates_ == kUpdateLimit) PostMessageW(GetMainWindow(), WM_CLOSE, 0, 0);
    if (enter_in_ > 0 && --enter_in_ == 0) {
      pw::synthesize_key(GetMainWindow(), pw::scancode::Return);
    }
    const std::string kind = top_kind_();
    if (std::getenv("FH_BENCH_TRACE") && kind != last_kind_) std::fprintf(stderr, "top: %s\n", kind.c_str());
    on_top_ = kind == last_kind_ ? on_top_ + 1 : 0;
    last_kind_ = kind;
    if (kind.empty() || figures.count(kind) || on_top_ < kSettleUpdates) return;
    if (!kIdle) {
      measuring_ = kind;
      return;
    }
    if (measuring_.empty()) {
      measuring_ = kind;
      cpu_ = process_cpu_ms();
      wall_ = wall_ms();
      return;
    }
    const double wall = wall_ms() - wall_;
    if (wall < idle_seconds() * 1e3) return;
    ScreenFigures f;
    f.core_share = (process_cpu_ms() - cpu_) / wall;
    process_size(&f.threads, &f.resident_mb);
    finish_(f);
  }

  bool DrawDirtyStuff() override {
    if (kIdle || measuring_.empty()) return fh::App::DrawDirtyStuff();
    if (frames_ == 0) {
      soft::reset_span_counts();
      cpu_ = process_cpu_ms();
    }
    const bool drawn = fh::App::DrawDirtyStuff();
    if (++frames_ < kFrames) return drawn;
    ScreenFigures f;
    f.cpu_ms_per_frame = (process_cpu_ms() - cpu_) / kFrames;
    const soft::SpanCounts counts = soft::span_counts();
    if (soft::span_counting() && counts.total() > 0)
      f.generic_share = static_cast<double>(counts.of(soft::SpanRoutine::kGeneric)) / counts.total();
    finish_(f);
    return drawn;
  }

  std::map<std::string, ScreenFigures> figures;

 private:
  // The screen measured: on to the next.
  void finish_(const ScreenFigures& f) {
    figures[measuring_] = f;
    const std::string done = measuring_;
    measuring_.clear();
    frames_ = 0;
    const HWND window = GetMainWindow();
    if (done == "name_dialog") {
      // The name first; Enter once the dialog has taken it.
      pw::synthesize_text(window, "Ann");
      enter_in_ = 20;
    } else {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  }

  std::string top_kind_() {
    quern::loom::ScreenSystem* screens = screen_system();
    if (!screens || screens->is_empty()) return "";
    const auto top = screens->top();
    if (boost::dynamic_pointer_cast<fh::NewUserScreen>(top)) return "name_dialog";
    const auto menu = fh::main_menu();
    if (menu && top == menu && figures.count("name_dialog")) return "main_menu";
    return "";
  }

  std::string last_kind_, measuring_;
  int on_top_ = 0, frames_ = 0, updates_ = 0, enter_in_ = 0;
  double cpu_ = 0, wall_ = 0;
};

// The screens' figures, from one start of the game per process (it reads its switches once).
const std::map<std::string, ScreenFigures>& screen_figures() {
  static std::map<std::string, ScreenFigures> figures = [] {
    const fs::path scratch = fs::temp_directory_path() / ("fh-bench-screens-" + std::to_string(getpid()));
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
    fs::create_directories(scratch / "xdg-run");
    fs::permissions(scratch / "xdg-run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (scratch / "xdg-run").c_str(), 1);
    pw::select_backend(kIdle && std::getenv("DISPLAY") ? "sdl" : "headless");
    platform::set_command_line({"fernhollow"});
    fs::current_path(run);
    quern::loom::reset_paths(run.string() + "/");
    fh::reset_game_paths();
    fh::reset_xml_data();
    fh::ResourceManager::set_instance({});
    if (!GetPakStore()) gPakStore = new PakStore;
    std::map<std::string, ScreenFigures> out;
    ScreenFramesApp* app = nullptr;
    fh::game_main(nullptr, [&] {
      auto made = std::make_unique<ScreenFramesApp>();
      app = made.get();
      return made;
    }, [&](const char* step) {
      if (std::string(step) == "screens cleared" && app) out = app->figures;
    });
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return out;
  }();
  return figures;
}

void BM_ScreenFrame(benchmark::State& state, const std::string& screen) {
  const auto& figures = screen_figures();
  const auto found = figures.find(screen);
  if (found == figures.end()) {
    state.SkipWithError(("the " + screen + " never settled on top").c_str());
    return;
  }
  const ScreenFigures& f = found->second;
  for (auto _ : state) state.SetIterationTime(kIdle ? idle_seconds() : f.cpu_ms_per_frame / 1e3);
  state.counters["drawing_threads"] = soft::default_thread_count();
  if (kIdle) {
    state.counters["core_percent"] = 100.0 * f.core_share;
    state.counters["process_threads"] = f.threads;
    state.counters["resident_mb"] = f.resident_mb;
  } else {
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
#endif
BENCHMARK_CAPTURE(BM_ScreenFrame, name_dialog, std::string("name_dialog"))
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, main_menu, std::string("main_menu"))
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
