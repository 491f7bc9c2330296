// Saving and loading a late game: four farms part-way through their day (storages, bugs, items),
// four towns with their quests under way and a helper, over the game tests' fixture data. Ours is
// the game's own save into memory and its load into an empty game; the peer copies the same
// file's bytes in memory. Both sides work on the same bytes, checked before a ratio is reported.
// Target: under 10 ms each on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/quest_item.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/progress/town.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "ratio_table.h"
#include "src/quern/loom/gui/skin.h"

namespace {

namespace fh = quern::fern_hollow;

// Each location adds one farm and one town, so this number sets both the size of the save and how
// many fixture files the setup writes.
constexpr int kLocations = 4;

// Written out as the quest file of every town. The setup looks up q1 and q2 by these ids, so
// renaming them here means changing that loop too.
const char kQuests[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<quests>"
    "<q1 enabled_sub_quests=\"a;b\"><sub_quests><a holder=\"m\"/><b holder=\"n\"/></sub_quests></q1>"
    "<q2 enabled_sub_quests=\"c\"><sub_quests><c holder=\"m\"/></sub_quests></q2>"
    "<q3 enabled_sub_quests=\"d\"><sub_quests><d holder=\"n\"/></sub_quests></q3>"
    "</quests>\n";

// Serves both as the timed work of save_ours and as the check in same_bytes. The inner block ends
// the output stream's life before the buffer is read, so the string is taken only once the stream
// has finished with it.
std::string saved(const fh::Game& game) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    game.save(out);
  }
  return sink.str();
}

// The world and the late game made once for the run.
class LateGame {
 public:
  // Built on the first call and never deleted, so the game, the harness and the resources scope
  // stay alive until the process ends and their destructors don't run at exit.
  static LateGame& get() {
    static LateGame* const made = new LateGame;
    return *made;
  }

  const fh::Game& game() const { return *game_; }
  const std::string& bytes() const { return bytes_; }

 private:
  // The resources scope and the harness are members declared ahead of the game, so both already
  // exist when this body starts using relative paths and loading the skin.
  LateGame() {
    fh::CommonParam::reset_instance();
    fh::register_savable_game_classes();
    quern::loom::skin().load_resources("farm_storages");
    // Every kind of the arrow bug shows the arrows standing.
    for (const char* kind : {"move", "eat", "hit"}) {
      const std::filesystem::path folder = std::filesystem::path("data/bugs/arrow") / kind;
      std::filesystem::create_directories(folder);
      for (const char* direction : {"right", "up", "down", "right_up", "right_down"})
        std::filesystem::copy_file(std::filesystem::path("data/bugs/arrow/stand") / (std::string(direction) + ".png"),
                                   folder / (std::string(direction) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Read whole once, then written under four names, farm_1 to farm_4, so all farms share one
    // layout.
    std::ifstream yard("xml/locations/storage_yard.xml", std::ios::binary);
    const std::string location((std::istreambuf_iterator<char>(yard)), std::istreambuf_iterator<char>());
    game_ = std::make_unique<fh::Game>("adventure");
    fh::Game& game = *game_;
    game.give_new_helper();
    for (int i = 1; i <= kLocations; ++i) {
      const std::string name = "farm_" + std::to_string(i);
      // The unnamed stream is destroyed at the end of its statement, which closes the file before
      // the farm of that name is enabled and entered below.
      std::ofstream("xml/locations/" + name + ".xml", std::ios::binary) << location;
      std::ofstream("xml/locations/town_" + name + "_quests.xml", std::ios::binary) << kQuests;
      game.enable_farm(name);
      game.set_location(name);
      boost::shared_ptr<fh::Farm> farm = game.enter_farm();
      game.add_item(game.item_creator().create("water_storage"));
      game.add_item(game.item_creator().create("product_storage"));
      for (int w = 0; w < 3; ++w) game.add_item(game.item_creator().create("water"));
      farm->init_bug("arrow", {300 + 40 * i, 200});
      // Twenty steps of 0.05 make one second of play, enough updates for the farm to be saved in
      // motion and not freshly built.
      for (int f = 0; f < 20; ++f) farm->update(0.05f);
      fh::SimpleTown& town = *game.town("town_" + name);
      for (const char* quest : {"q1", "q2"}) {
        // The result of find is dereferenced at once, so both ids have to be in the town's map.
        town.quest_manager().quest_map().find(quest)->set_enabled(true);
        town.quest_manager().quest_map().find(quest)->set_status(1);
      }
      game.enable_town("town_" + name);
    }
    game.enable_bug_item("acorn", 3);
    auto acorn = boost::make_shared<fh::QuestItem>();
    acorn->set_name("acorn");
    game.add_item(acorn);
    game.add_money(5000);
    game.add_exp(2000);
    // Taken last, after every change to the game. From here on the game is handed out only as
    // const, so the bytes keep matching it.
    bytes_ = saved(game);
  }

  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_;
  std::string bytes_;
};

// The game's own bytes, and a load that saves them again unchanged.
bool same_bytes(benchmark::State& state) {
  const LateGame& late = LateGame::get();
  fh::Game loaded;
  std::stringbuf source(late.bytes(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  loaded.load(in);
  // The stream is tested first, so a failed load isn't saved again. The loaded game's save is held
  // to the same length, while a second save of the late game has to repeat the stored bytes
  // exactly.
  if (!in.good() || saved(loaded).size() != late.bytes().size() || saved(late.game()) != late.bytes()) {
    // Marks the benchmark as failed; the callers return on false, before their timing loops.
    state.SkipWithError("the bytes differ");
    return false;
  }
  state.counters["bytes"] = static_cast<double>(late.bytes().size());
  return true;
}

// The check comes before the loop, so building the late game on first use isn't timed.
void save_ours(benchmark::State& state) {
  if (!same_bytes(state)) return;
  const fh::Game& game = LateGame::get().game();
  for (auto _ : state) benchmark::DoNotOptimize(saved(game));
}

void save_copy(benchmark::State& state) {
  if (!same_bytes(state)) return;
  const std::string& bytes = LateGame::get().bytes();
  for (auto _ : state) {
    // Building from pointer and length copies every byte, zeros included, into a new string each
    // round, so the allocation is timed as well.
    std::string copy(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy);
  }
}

void load_ours(benchmark::State& state) {
  if (!same_bytes(state)) return;
  const std::string& bytes = LateGame::get().bytes();
  for (auto _ : state) {
    // A new empty game each round keeps loads from piling up. Its construction and destruction,
    // and the buffer's own copy of the bytes, fall inside the timing.
    fh::Game loaded;
    std::stringbuf source(bytes, std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    loaded.load(in);
    benchmark::DoNotOptimize(loaded.money());
  }
}

// The same work as save_copy, registered under its own name so that loading has a peer too.
void load_copy(benchmark::State& state) {
  if (!same_bytes(state)) return;
  const std::string& bytes = LateGame::get().bytes();
  for (auto _ : state) {
    std::string copy(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy);
  }
}

}  // namespace

BENCHMARK(save_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(save_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(load_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(load_copy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::run_with_ratio_table(argc, argv); }
