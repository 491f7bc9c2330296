// A new game over the shipped data with one of the files it reads replaced by the input: the
// first location's layout, that town's quests, the item catalogue, or the levels and skills.
// The game is made as the main menu makes it, the map asks the open towns about their quests,
// the player talks to the first town's quest holders as long as they have something to say,
// spends a few levels' points on the skills, plays part of the first farm day with clicks, and
// the game is saved and loaded again.
//
// The world: a copy of the staged run folder's loose "xml/" (the current folder while the entry
// runs), its property managers (read-only) and the language skin over the staged "main.pak". It
// takes over the process's skin, property managers and pictures for good, so it comes last in
// the table of entries, where the replay and the seed writer reach it after all the others.
#include "fuzz/new_game_entries.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/shell/app_services.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "fuzz/entries.h"
#include "fuzz/progress_entries.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/game_well_control.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/weapon.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/quest_manager.h"
#include "game/progress/registrations.h"
#include "game/progress/town.h"
#include "game/screens/paths.h"
#include "game/screens/xml_data.h"
#include "game/support/quest_talk.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "q/exception.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace fuzz {

namespace {

namespace fh = quern::fern_hollow;
namespace fs = std::filesystem;
namespace ql = quern::loom;

// The input's first byte picks the file (modulo the count); the rest is its text.
constexpr const char* kNewGameFiles[] = {"xml/locations/location_1.xml", "xml/locations/location_1_quests.xml",
                                         "xml/locations/items.xml", "xml/locations/skills.xml"};
constexpr size_t kNewGameFileCount = sizeof kNewGameFiles / sizeof kNewGameFiles[0];

constexpr uint64_t kFrameMs = 50;
constexpr int kFarmFrames = 200;
constexpr int kTownFrames = 20;

std::string new_game_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void new_game_put_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Made on first use and kept for the run (the registries keep pointers into it).
class NewGameWorld {
 public:
  static NewGameWorld& get() {
    static NewGameWorld* const world = new NewGameWorld;
    return *world;
  }
  static const std::string& root() {
    static const std::string folder = scratch_folder() + "/new_game_world";
    return folder;
  }
  // The staged bytes of a replaceable file.
  const std::string& shipped(size_t kind) const { return shipped_[kind]; }

 private:
  NewGameWorld() {
    const std::string previous = fs::current_path().string();
    fs::create_directories(root());
    fs::copy(fs::path(FUZZ_GAME_DEV_DIR) / "xml", fs::path(root()) / "xml",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::current_path(root());
    for (size_t kind = 0; kind < kNewGameFileCount; ++kind) shipped_[kind] = new_game_file_bytes(kNewGameFiles[kind]);

    if (!Loom::CurrentApp) new Loom::LoomAppBase;
    Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<Loom::MakersResourceManager>(); };
    // The store the process published, another entry's or one of its own.
    if (!GetPakStore()) new PakStore;
    if (!GetPakStore()->RegisterPakFile(std::string(FUZZ_GAME_DEV_DIR) + "/main.pak")) std::abort();
    Loom::CurrentApp->CreateResourceManager();
    Loom::CurrentApp->RegisterResourceLoaders();

    selecter_.set_read_only();
    ql::set_property_manager_selecter(&selecter_);
    selecter_.register_property_manager("vegetation", "xml/vegetation.xml");
    selecter_.register_property_manager("bugs", "xml/bugs.xml");
    selecter_.register_property_manager("product", "xml/product.xml");
    selecter_.register_property_manager(ql::kCommonPropertyManagerId, "xml/properties.xml");
    selecter_.register_property_manager(ql::kLangPropertyManagerId, "xml/properties_en.xml");

    ql::set_skin_file("xml/en/skin_en.xml");
    ql::set_language_id("en");
    ql::set_language_file("xml/en/en.xml");
    ql::set_resources_file("xml/resource.xml");
    resources_ = std::make_unique<Loom::ResourceManager>(Loom::CurrentApp);
    ql::create_skin(resources_.get(), "Common");

    fh::register_savable_game_classes();
    fh::install_well_control_makers();
    fh::reset_game_paths();
    fh::reset_xml_data();
    // Values another entry's world read must not stay.
    fh::CommonParam::reset_instance();
    fs::current_path(previous);
  }

  std::string shipped_[kNewGameFileCount];
  ql::PropertyManagerSelecter selecter_;
  std::unique_ptr<Loom::ResourceManager> resources_;
};

// The world's folder current, the clock virtual and the generator seeded; at the end every
// document and parameter read from the files is forgotten.
class NewGameScope {
 public:
  NewGameScope() : previous_(fs::current_path().string()) {
    NewGameWorld::get();
    fs::current_path(NewGameWorld::root());
    platform::clock::set_virtual(0);
    platform::crt::srand(2024);
  }
  ~NewGameScope() {
    fh::reset_xml_data();
    fh::Weapon::reset_cache();
    fh::CommonParam::reset_instance();
    platform::clock::set_real();
    fs::current_path(previous_);
  }
  NewGameScope(const NewGameScope&) = delete;
  NewGameScope& operator=(const NewGameScope&) = delete;

 private:
  std::string previous_;
};

// One click where a player would make it: a bug, a dropped item, else the beds in turn.
void click_something(fh::Farm& farm, int turn) {
  if (!farm.bugs().empty()) {
    const auto& at = farm.bugs().front()->position();
    farm.click({static_cast<int>(at.x), static_cast<int>(at.y)});
  } else if (!farm.dropped_items().empty()) {
    farm.click(farm.dropped_items().begin()->second->position());
  } else if (!farm.ridges().empty()) {
    auto ridge = farm.ridges().begin();
    std::advance(ridge, static_cast<size_t>(turn) % farm.ridges().size());
    farm.click(*(*ridge)->position());
  }
}

// Six levels from the experience table, each point spent on the skills in turn as the level-up
// screen spends it.
void spend_on_skills(fh::Game& game) {
  game.add_exp(game.exp_levels().threshold(6));
  for (int turn = 0; turn < 32 && game.skill_points() > 0 && game.skills().can_level_up(); ++turn) {
    std::map<std::string, fh::CharacterSkills::LevelUpOption> options;
    game.skills().level_up_options(options);
    if (options.empty()) break;
    auto option = options.begin();
    std::advance(option, turn % static_cast<int>(options.size()));
    game.skills().take_level(option->second);
    game.spend_skill_points(1);
  }
}

void play_new_game(fh::Game& game) {
  // The global map right after the new game: no location yet.
  for (const std::string& name : std::set<std::string>(game.enabled_towns()))
    game.town(name)->quest_manager().update_quests();

  quern::loom::Control screen;
  screen.set_dimensions({800, 600});
  game.set_location("location_1");
  fh::Town& town = *game.enter_town();
  town.attach_controls(&screen);
  test_support::talk_until_quiet(town.quest_manager(), 8);
  for (int frame = 0; frame < kTownFrames; ++frame) {
    platform::clock::advance_ms(kFrameMs);
    town.update(static_cast<float>(kFrameMs) / 1000.0f);
  }
  town.detach_controls();
  game.leave_town();

  spend_on_skills(game);

  // The town's start of the day, then the game screen's frames.
  const boost::shared_ptr<fh::Farm> farm = game.enter_farm();
  if (!farm) return;
  farm->new_day();
  game.next_day();
  farm->attach_controls(&screen);
  for (int frame = 0; frame < kFarmFrames && !farm->is_day_over(); ++frame) {
    platform::clock::advance_ms(kFrameMs);
    farm->update(static_cast<float>(kFrameMs) / 1000.0f);
    if (frame % 5 == 0) click_something(*farm, frame / 5);
  }
  // The game screen's end of the day.
  game.game_events().day_end();
  game.remove_marked_items();
  game.notify_inventory_changed();
  farm->new_day();
  farm->detach_controls();
  game.detach_helper();
  game.set_location("");
}

}  // namespace

bool new_game_data(const uint8_t* data, size_t size) {
  if (size < 1) return false;
  const NewGameScope scope;
  const NewGameWorld& world = NewGameWorld::get();
  const size_t kind = data[0] % kNewGameFileCount;
  for (size_t other = 0; other < kNewGameFileCount; ++other)
    new_game_put_file(kNewGameFiles[other], other == kind ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                                                          : world.shipped(other));
  try {
    std::string saved;
    {
      fh::Game game("adventure");
      play_new_game(game);
      saved = progress_bytes_of([&](quern::io::OStream& out) { game.save(out); });
    }
    fh::Game loaded;
    // What the game wrote itself must load against the same data.
    if (!read_progress_bytes(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), [&](quern::io::IStream& in) {
          try {
            loaded.load(in);
          } catch (const std::exception& error) {
            std::fprintf(stderr, "the game's own save does not load: %s\n", error.what());
            throw;
          }
        }))
      std::abort();
  } catch (const std::runtime_error&) {
    // The readers' own errors name the file; anything else escapes as a finding.
    return false;
  } catch (const quern::Exception&) {
    return false;
  } catch (const std::string&) {
    // The items' own error for a name the items file lacks ("Can't find product: ...").
    return false;
  }
  return true;
}

std::vector<std::string> new_game_data_seeds() {
  const std::string folder = std::string(FUZZ_GAME_DATA_XML) + "/locations/";
  const std::pair<char, const char*> files[] = {
      {0, "location_1.xml"},        {0, "location_2.xml"},        {0, "location_3.xml"},
      {0, "location_4.xml"},        {1, "location_1_quests.xml"}, {1, "location_2_quests.xml"},
      {1, "location_3_quests.xml"}, {1, "location_4_quests.xml"}, {2, "items.xml"},
      {3, "skills.xml"}};
  std::vector<std::string> seeds;
  for (const auto& [kind, name] : files) seeds.push_back(std::string(1, kind) + new_game_file_bytes(folder + name));
  return seeds;
}

}  // namespace fuzz
