// The farm's records, each read into a fresh empty farm of one game: the whole farm record, one
// bug, the bug waves and the well control; and saved games whose farm is on the world's location.
//
// The world: a copy of the game tests' fixture data root (the current folder while an entry runs), its property
// managers (read-only), pictures decoded from files, and a language skin with the pictures of the
// bug type "arrow" and the pail "pail_1". A farm's parts look their data and pictures up there,
// so a record naming something the world lacks fails its read as it would in the game.
#include "fuzz/farm_entries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include <boost/make_shared.hpp>

#include "framework/media/resource_manager.h"
#include "framework/shell/app_services.h"
#include "framework/shell/loom_app_base.h"
#include "fuzz/entries.h"
#include "fuzz/progress_entries.h"
#include "game/farm/bug.h"
#include "game/farm/bug_arriver.h"
#include "game/farm/control_makers.h"
#include "game/farm/farm.h"
#include "game/farm/farm_record.h"
#include "game/farm/game_well_control.h"
#include "game/farm/ridge.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/screens/xml_data.h"
#include "game/support/file_pictures.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace fuzz {

namespace {

namespace fh = quern::fern_hollow;
namespace fs = std::filesystem;
namespace ql = quern::loom;

constexpr char kWorldLocation[] = "storage_yard";


// The pail's pictures, added to the fixture's storage pictures.
const char kPailResources[] = R"(  <Resources id="fuzz_pail">
    <Image id="root/pail_1/pail" path="data/bugs/arrow/stand/right.png"/>
    <Image id="root/pail_1/water" path="data/bugs/arrow/stand/right.png"/>
    <Image id="root/pail_1/mask" path="data/bugs/arrow/stand/right.png"/>
  </Resources>
</ResourceManifest>
)";

// Made on first use and kept for the run (the registries keep pointers into it).
class FarmWorld {
 public:
  // Made inside a scope of its folder.
  static FarmWorld& get() {
    static FarmWorld* const world = new FarmWorld;
    return *world;
  }
  static const std::string& root() {
    static const std::string folder = scratch_folder() + "/farm_world";
    return folder;
  }

  fh::Game& game() { return *game_; }

 private:
  FarmWorld() {
    const std::string& root = FarmWorld::root();
    fs::copy(FUZZ_GAME_FIXTURE_ROOT, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Every kind of the arrow bug shows the arrows standing.
    for (const char* kind : {"move", "eat", "hit", "reincorn"}) {
      const fs::path folder = fs::path(root) / "data/bugs/arrow" / kind;
      fs::create_directories(folder);
      for (const char* direction : {"right", "up", "down", "right_up", "right_down"})
        fs::copy_file(fs::path(root) / "data/bugs/arrow/stand" / (std::string(direction) + ".png"),
                      folder / (std::string(direction) + ".png"), fs::copy_options::overwrite_existing);
    }
    {
      std::ifstream storages(root + "/xml/storage_resources.xml", std::ios::binary);
      std::string list((std::istreambuf_iterator<char>(storages)), std::istreambuf_iterator<char>());
      list.resize(list.rfind("</ResourceManifest>"));
      std::ofstream(root + "/xml/fuzz_resources.xml", std::ios::binary | std::ios::trunc) << list << kPailResources;
    }
    fs::current_path(root);

    Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<game_test::FilePictures>(); };
    if (!Loom::CurrentApp) new Loom::LoomAppBase;
    Loom::CurrentApp->CreateResourceManager();

    selecter_ = std::make_unique<ql::PropertyManagerSelecter>();
    ql::PropertyManagerSelecter* selecter = selecter_.get();
    selecter->set_read_only();
    ql::set_property_manager_selecter(selecter);
    selecter->register_property_manager("vegetation", "xml/vegetation.xml");
    selecter->register_property_manager("bugs", "xml/bugs.xml");
    selecter->register_property_manager("product", "xml/product.xml");
    selecter->register_property_manager(ql::kCommonPropertyManagerId, "xml/properties.xml");
    selecter->register_property_manager(ql::kLangPropertyManagerId, "xml/lang_properties.xml");

    ql::set_skin_file("xml/skin.xml");
    ql::set_language_id("");
    ql::set_language_file("");
    ql::set_resources_file("xml/fuzz_resources.xml");
    resources_ = std::make_unique<Loom::ResourceManager>(Loom::CurrentApp);
    ql::create_skin(resources_.get());
    ql::skin().load_resources("farm_storages");
    ql::skin().load_resources("fuzz_pail");

    fh::register_savable_game_classes();
    fh::reset_xml_data();
    game_ = std::make_unique<fh::Game>();
    // The game's well reader, as the application installs it.
    fh::well_control_reader_maker().install(
        [](fh::Farm& farm) -> std::unique_ptr<fh::WellControl> { return std::make_unique<fh::GameWellControl>(&farm); });
  }

  // Kept here: the skin and the property managers only point at them.
  std::unique_ptr<ql::PropertyManagerSelecter> selecter_;
  std::unique_ptr<Loom::ResourceManager> resources_;
  std::unique_ptr<fh::Game> game_;
};

// A well of the world's pail, part-way through filling.
std::unique_ptr<fh::GameWellControl> pail_well(fh::Farm& farm) {
  fh::WellParameters parameters;
  parameters.pail_name = "pail_1";
  parameters.delay = 2;
  parameters.fill_time = 6;
  parameters.water_capacity = 5;
  parameters.pail_height = 24;
  return std::make_unique<fh::GameWellControl>(&farm, parameters);
}

}  // namespace

FarmWorldScope::FarmWorldScope() : previous_(fs::current_path().string()) {
  FarmWorld::get();
  fs::current_path(FarmWorld::root());
}

FarmWorldScope::~FarmWorldScope() { fs::current_path(previous_); }

bool farm_record(const uint8_t* data, size_t size) {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game);
  return read_progress_bytes(data, size, [&](quern::io::IStream& in) { fh::read(in, farm); });
}

bool bug_record(const uint8_t* data, size_t size) {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game);
  fh::Bug bug(&farm);
  return read_progress_bytes(data, size, [&](quern::io::IStream& in) { bug.read(in); });
}

bool bug_arriver_record(const uint8_t* data, size_t size) {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game);
  return read_progress_bytes(data, size, [&](quern::io::IStream& in) { farm.bug_arriver().read(in); });
}

bool well_control_record(const uint8_t* data, size_t size) {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game);
  fh::GameWellControl well(&farm);
  return read_progress_bytes(data, size, [&](quern::io::IStream& in) { well.read(in); });
}

std::vector<std::string> farm_record_seeds() {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  std::vector<std::string> seeds;
  {
    fh::Farm empty(&game);
    seeds.push_back(progress_bytes_of([&](quern::io::OStream& out) { fh::write(out, empty); }));
  }
  {
    // The location's own farm with an arrow walking, a ridge waiting to be installed and a well.
    fh::Farm farm(&game, kWorldLocation);
    farm.bugs().push_back(boost::shared_ptr<fh::Bug>(new fh::Bug("arrow", {300.0f, 200.0f}, &farm)));
    farm.not_installed_ridges().push_back(boost::shared_ptr<fh::Ridge>(new fh::Ridge()));
    farm.set_well_control(pail_well(farm));
    seeds.push_back(progress_bytes_of([&](quern::io::OStream& out) { fh::write(out, farm); }));
  }
  return seeds;
}

std::vector<std::string> bug_record_seeds() {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game);
  fh::Bug bug("arrow", {120.0f, 340.0f}, &farm);
  return {progress_bytes_of([&](quern::io::OStream& out) { bug.write(out); })};
}

std::vector<std::string> bug_arriver_record_seeds() {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game, kWorldLocation);
  return {progress_bytes_of([&](quern::io::OStream& out) { farm.bug_arriver().write(out); })};
}

std::vector<std::string> well_control_record_seeds() {
  const FarmWorldScope world;
  fh::Game& game = FarmWorld::get().game();
  fh::Farm farm(&game);
  std::unique_ptr<fh::GameWellControl> well = pail_well(farm);
  well->update(1.5f);
  return {progress_bytes_of([&](quern::io::OStream& out) { well->write(out); })};
}

std::vector<std::string> farm_game_seeds() {
  const FarmWorldScope world;
  std::vector<std::string> seeds;
  {
    fh::Game game("adventure");
    game.set_location(kWorldLocation);
    game.enable_farm(kWorldLocation);
    game.enter_farm()->update(0.25f);
    game.give_new_helper();
    game.enter_town();
    game.town("location_1");
    game.enable_bug_item("acorn", 2);
    game.add_money(75);
    game.add_exp(160);
    game.set_mark("win");
    seeds.push_back(progress_bytes_of([&](quern::io::OStream& out) { game.save(out); }));
  }
  fh::CommonParam::reset_instance();
  return seeds;
}

}  // namespace fuzz
