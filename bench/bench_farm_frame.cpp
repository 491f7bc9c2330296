// One frame of a full late-game farm: every ridge planted with products growing, a wave of bugs on
// the field and the helper at work. Two frames are timed, each beside its baseline in the same
// run: the farm's update with the gathered and sorted drawing list (baseline: the same farm
// without bugs and helper), and the update with the field control collecting, sorting and drawing
// everything into a memory image (baseline: that drawing alone). Target: under 1 ms on one core.
//
// The farm is built on the tests' fixture location "storage_yard" (its storages installed) with
// ridges laid over the field, and built again every few seconds of play so the bugs and the
// helper never empty it. Run from a Release build without sanitizers:
//   build-bench/bench/bench_farm_frame
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/resource_manager.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/game_field_control.h"
#include "game/farm/helper.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "tests/game/farm/bug_pictures.h"
#include "tests/game/farm/field_planting.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;

constexpr float kFrameSeconds = 0.02f;
// About four seconds of play: the bugs reach the plants, the helper takes a few tasks.
constexpr int kFramesPerScene = 200;
constexpr int kRidgeColumns = 5;
constexpr int kRidgeRows = 3;
constexpr int kBugs = 12;

game_test::GameHarness* harness = nullptr;

// The late-game field; `crowded` adds the bug wave and the helper.
struct Scene {
  explicit Scene(bool crowded) {
    platform::crt::srand(7);
    fh::CommonParam::reset_instance();
    game = std::make_unique<fh::Game>("adventure");
    game->set_location("storage_yard");
    farm = game->current_farm();
    for (int row = 0; row < kRidgeRows; ++row)
      for (int column = 0; column < kRidgeColumns; ++column) plant_ridge(80 + 140 * column, 40 + 110 * row);
    if (crowded) {
      for (int i = 0; i < kBugs; ++i) farm->init_bug("ant", {770, 30 + 28 * i});
      helper = boost::make_shared<fh::Helper>();
      game->set_helper(helper);
      game->enter_farm();
    }
    root = std::make_unique<quern::loom::Control>();
    root->set_dimensions({800, 600});
    field = std::make_unique<fh::GameFieldControl>(root.get(), farm.get());
  }
  ~Scene() {
    field.reset();
    root.reset();
    if (helper) game->set_helper(nullptr);
    helper.reset();
    farm.reset();
    game.reset();
    fh::CommonParam::reset_instance();
  }

  // A 50 by 50 ridge at the corner with a plant of three nodes, two of them bearing: the third
  // keeps the product countdown running.
  void plant_ridge(int left, int top) {
    auto plant = field_test::plant("triple", field_test::install_ridge(*farm, "storage_yard", left, top, "bed"));
    plant->products().grow();
    plant->products().grow();
  }

  int frames = 0;
  std::unique_ptr<fh::Game> game;
  boost::shared_ptr<fh::Farm> farm;
  boost::shared_ptr<fh::Helper> helper;
  std::unique_ptr<quern::loom::Control> root;
  std::unique_ptr<fh::GameFieldControl> field;
};

// A fresh scene every kFramesPerScene frames, outside the timing.
void next_frame(benchmark::State& state, std::unique_ptr<Scene>& scene, bool crowded) {
  if (scene && scene->frames < kFramesPerScene) {
    ++scene->frames;
    return;
  }
  state.PauseTiming();
  scene.reset();
  scene = std::make_unique<Scene>(crowded);
  state.ResumeTiming();
}

void report(benchmark::State& state, Scene& scene, size_t drawn) {
  state.counters["bugs"] = static_cast<double>(scene.farm->bugs().size());
  state.counters["planted"] = scene.farm->planted_ridge_count();
  state.counters["drawn"] = static_cast<double>(drawn);
}

void draw_field(Scene& scene) {
  Loom::Graphics g(&harness->frame());
  scene.root->draw_at(&g, 0, 0);
}

// Farm::update and the drawing list the field control gathers and sorts.
void BM_FarmUpdateAndDrawingList(benchmark::State& state) {
  const bool crowded = state.range(0) != 0;
  std::unique_ptr<Scene> scene;
  size_t drawn = 0;
  for (auto _ : state) {
    next_frame(state, scene, crowded);
    scene->farm->update(kFrameSeconds);
    std::vector<fh::Farm::DrawItem> items = scene->farm->drawing_list();
    drawn = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  report(state, *scene, drawn);
  state.SetLabel(crowded ? "bugs and helper" : "baseline: no bugs, no helper");
}
BENCHMARK(BM_FarmUpdateAndDrawingList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The farm's update and the field control's collection, sort and drawing into a memory image.
void BM_FarmUpdateAndFieldDraw(benchmark::State& state) {
  std::unique_ptr<Scene> scene;
  for (auto _ : state) {
    next_frame(state, scene, true);
    scene->farm->update(kFrameSeconds);
    draw_field(*scene);
  }
  report(state, *scene, scene->farm->drawing_list().size());
}
BENCHMARK(BM_FarmUpdateAndFieldDraw)->Unit(benchmark::kMicrosecond);

// Baseline: the field control's drawing alone, of the crowded scene a second into play.
void BM_FieldDrawOnly(benchmark::State& state) {
  Scene scene(true);
  for (int i = 0; i < 50; ++i) scene.farm->update(kFrameSeconds);
  for (auto _ : state) draw_field(scene);
  report(state, scene, scene.farm->drawing_list().size());
  state.SetLabel("baseline: drawing alone");
}
BENCHMARK(BM_FieldDrawOnly)->Unit(benchmark::kMicrosecond);

// The hint layer's fonts, the plants' and beds' pictures and the effects' data.
void declare_hint_resources(game_test::GameHarness& bed) {
  const std::string file = bed.root() + "/hints_resources.xml";
  std::ofstream(file, std::ios::binary)
      << "<ResourceManifest><Resources id=\"hints\">"
         "<Font id=\"root/float_points/font\" path=\"!sys:Arial\" size=\"14\" bold=\"1\"/>"
         "<Font id=\"root/bonus_events_white/font\" path=\"!sys:Arial\" size=\"16\" bold=\"1\"/>"
         "<Image id=\"root/vegetations/triple\" path=\"data/pictures/sprout.png\"/>"
         "<Image id=\"root/obstacles/bed\" path=\"data/pictures/bed.png\"/>"
         "</Resources></ResourceManifest>";
  bed.resources().ParseManifestFile(file);
  bed.resources().LoadGroup("hints");
  quern::loom::set_common_skin_file("xml/effects_skin.xml");
  quern::loom::create_common_skin(&bed.resources());
}

}  // namespace

int main(int argc, char** argv) {
  // The headless back-end, no sound device, the fixture data in a scratch root.
  setenv("PLATFORM_BACKEND", "headless", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    game_test::ResourcesFileScope storage_pictures("xml/storage_resources.xml");
    game_test::GameHarness bed(3);
    harness = &bed;
    fh::register_savable_game_classes();
    quern::loom::skin().load_resources("farm_storages");
    bug_test::copy_bug_pictures();
    declare_hint_resources(bed);
    benchmark::RunSpecifiedBenchmarks();
    quern::loom::delete_common_skin();
    quern::loom::set_common_skin_file("");
    harness = nullptr;
    fh::RidgeRectangleHolder::set_current_location("");
  }
  benchmark::Shutdown();
  return 0;
}
