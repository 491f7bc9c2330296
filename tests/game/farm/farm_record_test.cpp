// A farm's saved record: the bytes of a small farm, older records, and a farm in the middle of a
// day written, read back and rebuilt from its location (walk grid, shown obstacles, well, marks
// of what lies on the ground, bouquet slots).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "bug_pictures.h"
#include "game/farm/bug.h"
#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/farm.h"
#include "game/farm/farm_record.h"
#include "game/farm/obstacle.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/saved_values.h"
#include "game/farm/vegetation.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/registrations.h"
#include "game/screens/xml_data.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/include/platform/crt.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;
using stream_bytes::Bytes;

// Checks the saved farm record from both sides: bytes put together by hand go through the reader,
// and farms built in memory are saved, loaded and compared. The helpers head, middle and
// small_farm lay out the record field by field, so their order of calls is the file format.
// Reading also takes places, barrels and the day length from the location file, so a test that
// depends on one writes it before it loads. The fixture installs a reader for wells that makes a
// RecordingWell, whose bytes are known here. After a load, expect_grid_matches_field recounts the
// walk grid from what stands on the field.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
// The largest int32 value. It closes both storage blocks of the hand-made records.
constexpr uint32_t kNoLimit = 0x7FFFFFFFu;
// Written directly after a record. A reader that takes one byte too few or too many reads
// something else in its place.
constexpr uint32_t kAfterRecord = 0xC0FFEEu;

// Keeps the well's record as the farm expects it: int32 0, the pail, four int32 values, then the
// delay left and the fill as floats.
class RecordingWell : public fh::WellControl {
 public:
  // Used by the fixture's reader maker, which creates the well empty and leaves it to read to fill
  // it.
  RecordingWell() = default;
  RecordingWell(std::string pail, std::vector<int32_t> values, float delay_left, float fill)
      : pail_(std::move(pail)), values_(std::move(values)), delay_left_(delay_left), fill_(fill) {}

  // Does nothing, so updating the farm leaves the well's values alone. That is why the tests can
  // still expect a delay of 1.5 after busy_homestead has updated the farm.
  void update(float) override {}
  void refill() override {}
  void write(quern::io::OStream& out) const override {
    out << int32_t{0} << pail_;
    // No count is written, so values_ must hold exactly four numbers; with any other number the
    // fields that follow would be read from the wrong place.
    for (int32_t value : values_) out << value;
    out << delay_left_ << fill_;
  }
  void read(quern::io::IStream& in) override {
    int32_t version = 0;
    in >> version >> pail_;
    // Sets the size to the four values of the record, whatever the object held before, since the
    // loop below reads as many as the vector has.
    values_.assign(4, 0);
    for (int32_t& value : values_) in >> value;
    in >> delay_left_ >> fill_;
  }
  int draw_order() const override { return 0; }
  const std::string& pail_name() const override { return pail_; }

  const std::vector<int32_t>& values() const { return values_; }
  float delay_left() const { return delay_left_; }
  float fill() const { return fill_; }

 private:
  std::string pail_;
  // Four zeros, so that a well made by the default constructor also writes a record of full
  // length.
  std::vector<int32_t> values_{0, 0, 0, 0};
  float delay_left_ = 0.0f;
  float fill_ = 0.0f;
};

// Every piece of a saved farm's obstacles: a static rock, the storages' units, the well and its
// pail, and a gate that a later element of the same name renames once it stands.
const char kHomestead[] = R"(<farm time="60">
  <obstacle position="600; 100" dimensions="40; 30" image="rock"/>
  <obstacle position="500; 450" dimensions="40; 30"/>
  <obstacle position="20; 20"/>
  <dynamic_obstacle name="crate_1" position="100; 400" dimensions="40; 30"/>
  <dynamic_obstacle name="crate_2" position="150; 400" dimensions="40; 30"/>
  <dynamic_obstacle name="barrel_1" position="600; 380" dimensions="30; 40"/>
  <dynamic_obstacle name="well" position="700; 200" dimensions="50; 50"/>
  <dynamic_obstacle name="pail_1" position="680; 260" dimensions="20; 20"/>
  <dynamic_obstacle name="gate" position="500; 450" dimensions="40; 30"/>
  <dynamic_obstacle name="gate" removed="gate_open" position="500; 450" dimensions="40; 30"/>
  <product_storage>
    <box object="crate_1" position="100;400;" progress_height="18" capacity="5" price="0"/>
    <box object="crate_2" position="150;400;" progress_height="18" capacity="5" price="120"/>
  </product_storage>
  <water_storage>
    <barrel object="barrel_1" position="600;380;" progress_height="40" capacity="4" price="0"/>
  </water_storage>
  <well_object well="well" pail="pail_1"/>
</farm>)";

// Sets up the global state that reading a farm depends on and offers the steps the tests are made
// of: write a location, build a farm, save it, load it, compare its grid. The save and load
// helpers check the stream state themselves, so a test that expects a failed read opens its own
// stream instead.
class FarmRecordTest : public ::testing::Test {
 protected:
  // The body runs after the member initializers, so the resources file, the harness and the game
  // already exist when the registrations and resets below are made.
  FarmRecordTest() {
    fh::CommonParam::reset_instance();
    fh::register_savable_game_classes();
    fh::reset_xml_data();
    bug_test::copy_bug_pictures();
    ql::skin().load_resources("farm_storages");
    // The farm's reader asks this maker for the object that reads the well's bytes. Installing a
    // RecordingWell here is what lets the tests cast well_control() and look at the values.
    fh::well_control_reader_maker().install(
        [](fh::Farm&) -> std::unique_ptr<fh::WellControl> { return std::make_unique<RecordingWell>(); });
    // A fixed seed gives each test the same sequence of random choices from run to run.
    platform::crt::srand(7);
  }
  ~FarmRecordTest() override {
    // The maker is global and would otherwise carry over into later tests. One test has already
    // removed it by this point, so this can be a second removal.
    fh::well_control_reader_maker().remove();
    game_.reset();
    fh::reset_xml_data();
    fh::CommonParam::reset_instance();
  }

  static void write_location(const std::string& name, const std::string& text) {
    std::filesystem::create_directories("xml/locations");
    std::ofstream("xml/locations/" + name + ".xml") << text;
  }

  // Returns the record as raw bytes. The check is an EXPECT because an ASSERT cannot be used in a
  // function that returns a value; a failed write still returns what was written.
  static std::string save(const fh::Farm& farm) {
    std::stringbuf sink(std::ios::out | std::ios::binary);
    quern::io::OStream out(&sink);
    fh::write(out, farm);
    EXPECT_EQ(out.state(), 0);
    return sink.str();
  }

  // The record and, after it, the word kAfterRecord, which must be what follows it.
  std::unique_ptr<fh::Farm> load(const std::string& bytes, bool followed = false) {
    std::stringbuf source(bytes, std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    // Built without a location: the name is the second field of the record, and the reader sets up
    // the rest of the farm from it.
    auto farm = std::make_unique<fh::Farm>(game_.get());
    fh::read(in, *farm);
    EXPECT_EQ(in.state(), 0);
    // Without the word behind it, a reader that stops short of the record's end would go
    // unnoticed, because the stream state stays 0 in that case.
    if (followed) {
      uint32_t after = 0;
      in >> after;
      EXPECT_EQ(after, kAfterRecord) << "the reader took a different number of bytes";
    }
    return farm;
  }

  // A farm of the homestead part-way through its day: a product falling off a plant, an item a
  // bug dropped still in flight, a walking bug, a well, two bouquet orders with a flower placed,
  // and ridges installed, not installed and hidden.
  std::unique_ptr<fh::Farm> busy_homestead() {
    write_location("homestead", kHomestead);
    // The location file has to be written before this, since the constructor reads it.
    auto farm = std::make_unique<fh::Farm>(game_.get(), "homestead");
    EXPECT_EQ(farm->bouquets().size(), 2u) << "a slot for each non-empty definition";
    auto flower = boost::make_shared<fh::Product>();
    flower->set_type("daisy");
    // The flower goes into place 1 and place 0 stays empty, so that a later check can tell whether
    // the place itself was saved and not just the item.
    farm->bouquets()[0].put_item(1, fh::BouquetItemPtr(new fh::ProductBouquetItem(flower)));
    // Moves the first ridge over without copying it. One ridge stays in the not-installed list, so
    // each ridge list has something to save.
    farm->hidden_ridges().splice(farm->hidden_ridges().end(), farm->not_installed_ridges(),
                                 farm->not_installed_ridges().begin());
    fh::Ridge& bed = *farm->ridges().front();
    boost::shared_ptr<fh::Vegetation> plant(new fh::Vegetation());
    plant->set_type("bud");
    bed.set_vegetation(plant);
    // The ridge holds the plant and the plant points back to the ridge, so both directions have to
    // be set. A loaded farm is checked for the same link.
    plant->set_ridge(&bed);
    auto fruit = boost::make_shared<fh::Product>();
    fruit->set_type("berry");
    plant->spawn_product({325, 225}, fruit);
    game_->enable_bug_item("acorn", 2);
    farm->drop_bug_items({"acorn"}, {200, 480});
    farm->init_bug("ant", {620, 520});
    farm->set_well_control(std::make_unique<RecordingWell>("pail_1", std::vector<int32_t>{3, 5, 4, 30}, 1.5f, 2.0f));
    // A step of only 0.02 seconds, so the falls are still under way when the farm is handed out.
    // The test of a settled farm adds a full second to end them.
    farm->update(0.02f);
    EXPECT_EQ(farm->flying_products().size(), 1u);
    EXPECT_EQ(farm->dropped_items().size(), 1u);
    EXPECT_EQ(farm->bugs().size(), 1u);
    return farm;
  }

  // Compares addresses, not names: a dynamic obstacle is shown when the very object known under
  // the name also stands in the list of obstacles. An unknown name gives false.
  static bool shown(fh::Farm& farm, const std::string& name) {
    const fh::Obstacle* obstacle = farm.dynamic_obstacle(name);
    for (const auto& standing : farm.obstacles())
      if (obstacle && standing.get() == obstacle) return true;
    return false;
  }

  // Each cell counts the obstacles standing on it, the installed ridges and the marks held by
  // what lies on the ground and by the bugs. An obstacle without an area blocks nothing.
  static void expect_grid_matches_field(fh::Farm& farm) {
    // The expected counts come from a fresh grid filled with obstacles and installed ridges, plus
    // the cells of the marks. A failing ASSERT leaves only this helper, and the calling test goes
    // on.
    fh::WayMap& grid = farm.way_map();
    fh::WayMap expected;
    // Must have the same field and cell size as the farm's grid: 800 by 600 in steps of 25 and 15,
    // which gives 33 by 41 lattice points.
    expected.reset(800, 600, 25, 15);
    const auto occupy = [&expected](const fh::Obstacle& obstacle) {
      // Keeps the homestead's obstacle at (20, 20), which has no dimensions, out of the expected
      // counts.
      if (obstacle.dimensions().width <= 0 || obstacle.dimensions().height <= 0) return;
      expected.occupy_rect(obstacle.position().x, obstacle.position().y, obstacle.dimensions().width,
                           obstacle.dimensions().height);
    };
    for (const auto& obstacle : farm.obstacles()) occupy(*obstacle);
    // Only installed ridges are added. The not-installed and hidden ones must leave no trace in
    // the counters.
    for (const auto& ridge : farm.ridges()) occupy(*ridge->obstacle());
    std::vector<int32_t> marks;
    for (const auto& flying : farm.flying_products()) marks.push_back(flying.grid_mark());
    // Dropped items are keyed by their mark, so the map's key is the id and the item itself is not
    // asked.
    for (const auto& entry : farm.dropped_items()) marks.push_back(entry.first);
    // A bug whose mark is -1 holds none, as after a load and before its first step, and is left
    // out.
    for (const auto& bug : farm.bugs())
      if (bug->motion().mark() != -1) marks.push_back(bug->motion().mark());
    // The grid may hold no mark without an owner, which would keep cells blocked for good.
    EXPECT_EQ(grid.mark_count(), marks.size());
    EXPECT_EQ(std::set<int32_t>(marks.begin(), marks.end()).size(), marks.size()) << "every mark its own";
    // Counts per cell for the marks, indexed by x and then y like the grid's counters.
    std::vector<std::vector<int32_t>> extra(static_cast<size_t>(grid.size_x()),
                                            std::vector<int32_t>(static_cast<size_t>(grid.size_y()), 0));
    for (int32_t mark : marks) {
      // The result can be null when nothing is held under the id, so it is tested before the loop
      // below uses it.
      const auto* cells = grid.mark_cells(mark);
      ASSERT_TRUE(cells) << "mark " << mark << " is held";
      for (const auto& cell : *cells) ++extra[static_cast<size_t>(cell.x)][static_cast<size_t>(cell.y)];
    }
    // The loops below index both grids with the same x and y, so the sizes have to agree first.
    ASSERT_EQ(grid.size_x(), expected.size_x());
    ASSERT_EQ(grid.size_y(), expected.size_y());
    for (int32_t x = 0; x < grid.size_x(); ++x)
      for (int32_t y = 0; y < grid.size_y(); ++y)
        ASSERT_EQ(grid.counter(x, y), expected.counter(x, y) + extra[static_cast<size_t>(x)][static_cast<size_t>(y)])
            << "cell " << x << ", " << y;
  }

  // Declared first, so the resources file is in place before the harness and the game are built,
  // and it goes after them.
  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_ = std::make_unique<fh::Game>("adventure");
};

// Fields 7 to 18 of a farm with nothing in it: no bouquets, waves, items, controllers, falls,
// units or dropped items; weather not chosen, rain; "daisy" in the shop.
Bytes middle(uint32_t next_wave, uint32_t weather, uint32_t water_units = kNoUnit) {
  // The arguments are the three fields that the range test changes: the next wave inside the bug
  // wave block, the weather kind near the end, and the last unit of the water storage, where
  // kNoUnit means none is installed.
  return Bytes()
      .u32(0)                                                                     // bouquets
      .u32(0)                                                                     // next bouquet
      .u32(2).u32(1).u32(0).f32(0).str("").u32(next_wave).str("").u32(0).u32(0)  // bug waves
      .u32(0).u32(0)                                                              // farm inventory
      .u32(0).u32(0)                                                              // controllers
      .u32(0)                                                                     // flying products
      .u32(2).u32(water_units).f32(0).u32(kNoLimit)                               // water storage
      .u32(2).u32(kNoUnit).f32(0).u32(kNoLimit)                                   // product storage
      .u32(0)                                                                     // dropped items
      .u8(0).u32(weather)                                                         // weather
      .u32(1).str("daisy");                                                       // shop vegetation
}

// The first wave is next, the weather kind is 2 and no barrel is installed. The version tests
// expect that weather kind after loading.
Bytes empty_middle() { return middle(0, 2); }

// The fields before the walk grid of old records, or before middle in newer ones. The location
// name is fixed; tests that need another location write these fields themselves.
Bytes head(uint32_t version, float day, float time_left) {
  return Bytes().u32(version).str("location_1").f32(day).f32(time_left).u32(0).u32(0);
}

// Walk-grid records that old farms carry: version 1 with a mark, version 0 with no counters.
Bytes old_grid(bool counters) {
  // True gives the version 0 form and false the version 1 form. The latter ends with the mark's
  // cell at (4, 5), which the version 5 case later expects to be free.
  if (counters) return Bytes().u32(0).u32(0).u32(0).u32(25).u32(15).u32(33).u32(41).u32(0);
  return Bytes().u32(1).u32(3).u32(25).u32(15).u32(33).u32(41).u32(1).u32(2).u32(1).u32(4).u32(5);
}

// Only the name and x vary; the other fields are fixed, because the tests check that such a record
// is read past and then dropped.
Bytes old_obstacle(const std::string& name, uint32_t x) {
  return Bytes().u32(0).u32(x).u32(20).u32(30).u32(40).u32(0).str(name).u32(0).u32(0);
}

// The small farm of the golden test: a dropped key under the mark, the shop's daisy and tulip, no
// manual work, and a well.
Bytes small_farm(uint32_t item_mark) {
  // The item's mark is the one field left open, since it is the only one that changes when this
  // farm is read and saved again: 7 goes in and 0 comes out.
  return Bytes()
      .u32(6).str("location_1").f32(10).f32(10).u32(0).u32(0)
      .u32(0)                                                            // bouquets
      .u32(0)                                                            // next bouquet
      .u32(2).u32(1).u32(0).f32(0).str("").u32(0).str("").u32(0).u32(0) // bug waves
      .u32(0).u32(1).str("product").u32(0).u32(0)                        // farm inventory
      .u32(0).u32(0)                                                     // controllers
      .u32(0)                                                            // flying products
      .u32(2).u32(kNoUnit).f32(0).u32(kNoLimit)                          // water storage
      .u32(2).u32(kNoUnit).f32(0).u32(kNoLimit)                          // product storage
      .u32(1).u32(item_mark)                                             // dropped items
      .record(2).new_name("class quern::fern_hollow::QuestItem").u32(24)
      .u32(0).u32(0).u8(0).str("key").u32(120).u32(340)
      .count_block(3, 0)
      .u8(1).u32(0)                                                      // weather
      .u32(2).str("daisy").str("tulip")                                  // shop vegetation
      .u8(1).u8(1).u8(0)                                                 // well, water, manual work
      .u8(1).u32(0).str("pail_1").u32(3).u32(5).u32(4).u32(30).f32(1.5f).f32(2.0f)
      .u32(0)                                                            // bugs
      .u32(0).u32(0).u32(0);                                             // ridges
}

// Values a farm never saves fail the read where they are read, before the farm can use them.
TEST_F(FarmRecordTest, AValueOutOfItsRangeFailsTheRead) {
  // The defaults describe a record in range, so a case lists its fields only up to the one it
  // changes. The initializers are positional, so a new field belongs at the end, as water_units
  // does.
  struct Case {
    const char* what;
    uint32_t next_wave = 0;
    uint32_t weather = 2;
    float time_left = 15;
    uint32_t bugs = 1;
    float bug_x = 620;
    float bug_y = 520;
    // False by default, so the failing cases need not mention it. The valid cases show that the
    // record as such is readable and that one changed value causes the failure.
    bool valid = false;
    uint32_t water_units = kNoUnit;  // the last barrel installed, an index into the location's
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"every value in range", 0, 2, 15, 1, 620, 520, true},
      {"a wave past the table's end wraps to the first", 9, 0, 15, 1, 620, 520, true},
      {"negative next wave", static_cast<uint32_t>(-1)},
      {"weather past its three kinds", 0, 3},
      {"negative weather", 0, static_cast<uint32_t>(-2)},
      {"time left not finite", 0, 2, nan},
      {"time left infinite", 0, 2, inf},
      {"bug position huge", 0, 2, 15, 1, 1.5e20f},
      {"bug position not finite", 0, 2, 15, 1, 620, nan},
      {"bug position off the field", 0, 2, 15, 1, -90000},
      {"huge bug count", 0, 2, 15, 0x7FFFFFFF},
      {"the last barrel of the location's one", 0, 2, 15, 1, 620, 520, true, 0},
      {"a barrel past the location's one", 0, 2, 15, 1, 620, 520, false, 1},
  };
  // Needed before the first read, because the allowed barrel index depends on the location. The
  // homestead has one barrel, so 0 is accepted and 1 is refused.
  write_location("homestead", kHomestead);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = Bytes().u32(6).str("homestead").f32(20).f32(c.time_left).u32(0).u32(0);
    // After the weather and shop fields come the flags for buying the well, buying water and
    // manual work; the fourth zero says that no well follows.
    bytes.append(middle(c.next_wave, c.weather, c.water_units)).u8(0).u8(0).u8(0).u8(0);
    bytes.u32(c.bugs);
    // A bug is written only for a count of 1. With the count of 0x7FFFFFFF no bug data follows, so
    // the reader has to refuse the count itself instead of starting to read bugs.
    if (c.bugs == 1) bytes.u32(0).str("ant").f32(5).u32(0).f32(c.bug_x).f32(c.bug_y).u32(static_cast<uint32_t>(-1));
    bytes.u32(0).u32(0).u32(0);
    std::stringbuf source(bytes.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::Farm farm(game_.get());
    if (c.valid) {
      ASSERT_NO_THROW(fh::read(in, farm));
      EXPECT_EQ(in.state(), 0);
      EXPECT_EQ(farm.bugs().size(), 1u);
      // The wave step that once indexed the table with the saved number.
      farm.bug_arriver().choose_next_wave();
    } else {
      // A value out of range throws this type. A truncated record is treated differently: the read
      // returns and leaves a state other than 0 in the stream.
      EXPECT_THROW(fh::read(in, farm), fh::saved::OutOfRange);
    }
  }
}

TEST_F(FarmRecordTest, ASmallFarmWritesTheseBytesAndReadsThemBack) {
  // The location has no file here, so the day keeps its default of 10 seconds, the value
  // small_farm holds for both the day and the time left.
  auto farm = std::make_unique<fh::Farm>(game_.get(), "location_1");
  // The constructor leaves manual work enabled, so turning it off shows that the flag really comes
  // from the record.
  farm->set_manual_work_enabled(false);
  farm->buy_vegetation_set() = {"daisy", "tulip"};
  auto key = boost::make_shared<fh::QuestItem>();
  key->set_name("key");
  key->set_position(120, 340);
  // The 7 is put in by hand and no mark of the grid stands behind it. Saving writes the map's key
  // as it is.
  farm->dropped_items()[7] = key;
  farm->set_well_control(std::make_unique<RecordingWell>("pail_1", std::vector<int32_t>{3, 5, 4, 30}, 1.5f, 2.0f));

  EXPECT_EQ(save(*farm), small_farm(7).str());

  std::unique_ptr<fh::Farm> read = load(small_farm(7).str());
  EXPECT_EQ(read->name(), "location_1");
  EXPECT_FALSE(read->manual_work_enabled());
  EXPECT_EQ(read->buy_vegetation_set(), (std::list<std::string>{"daisy", "tulip"}));
  // The cast succeeds because the fixture's maker created the well during the read.
  auto* well = dynamic_cast<RecordingWell*>(read->well_control());
  ASSERT_TRUE(well);
  EXPECT_EQ(well->pail_name(), "pail_1");
  EXPECT_EQ(well->values(), (std::vector<int32_t>{3, 5, 4, 30}));
  EXPECT_EQ(well->fill(), 2.0f);
  ASSERT_EQ(read->dropped_items().size(), 1u);
  const auto& [mark, item] = *read->dropped_items().begin();
  EXPECT_EQ(item->name(), "key");
  EXPECT_EQ(item->position(), (Point2<int>(120, 340)));
  EXPECT_EQ(mark, 0) << "the item holds the first mark of the rebuilt grid, not the saved one";
  EXPECT_EQ(read->way_map().mark_count(), 1u);
  // Compares the whole record again, so every field except the item's mark has to survive the
  // reading and writing.
  EXPECT_EQ(save(*read), small_farm(0).str());
}

TEST_F(FarmRecordTest, ADamagedRecordFailsTheStreamAndAWellNobodyCanMakeIsReadPast) {
  const std::string whole = small_farm(7).str();
  // Runs from an empty record to one that lacks only its last byte. None of the cuts may pass as a
  // complete farm, and none may throw.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    std::stringbuf source(whole.substr(0, cut), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::Farm farm(game_.get());
    fh::read(in, farm);
    ASSERT_NE(in.state(), 0) << "cut after " << cut << " bytes";
  }

  // A negative bug count.
  std::string negative = head(6, 20, 15).append(empty_middle()).u8(1).u8(1).u8(1).u8(0).u32(0xFFFFFFFFu).str();
  std::stringbuf source(negative, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::Farm farm(game_.get());
  fh::read(in, farm);
  // A negative count ends as a failed stream, while the huge positive count in the range test
  // throws OutOfRange.
  EXPECT_NE(in.state(), 0);
  EXPECT_TRUE(farm.bugs().empty());

  // With no maker the well's bytes still have to be consumed, because the bugs and ridges follow
  // them. The word after the record shows that the reader ended in the right place.
  fh::well_control_reader_maker().remove();
  std::unique_ptr<fh::Farm> without_well = load(Bytes(small_farm(7)).u32(kAfterRecord).str(), true);
  EXPECT_FALSE(without_well->well_control());
  EXPECT_EQ(without_well->dropped_items().size(), 1u);
}

TEST_F(FarmRecordTest, OlderRecordsReadWithTheFieldsOfTheirVersion) {
  struct Case {
    const char* name;
    Bytes record;
    std::function<void(fh::Farm&)> check;
  };
  // Each record is the same farm in the layout of its version. The differences are whether a walk
  // grid comes before the middle fields, which flags are there, and which obstacle and ridge lists
  // follow the bugs.
  const Case cases[] = {
      {"version 7 reads as 6",
       head(7, 20, 15).append(empty_middle()).u8(0).u8(1).u8(0).u8(0).u32(0).u32(0).u32(0).u32(0),
       [](fh::Farm& farm) {
         // The two flag bytes differ, 0 for the well and 1 for water, so reading them in the wrong
         // order would show.
         EXPECT_FALSE(farm.buy_well_enabled());
         EXPECT_TRUE(farm.buy_water_enabled());
         EXPECT_FALSE(farm.manual_work_enabled());
       }},
      {"version 5 carries a walk grid, read and dropped",
       head(5, 20, 15).append(old_grid(false)).append(empty_middle()).u8(0).u8(0).u8(0).u8(0).u32(0).u32(0).u32(0).u32(0),
       [](fh::Farm& farm) {
         EXPECT_FALSE(farm.manual_work_enabled());
         // The grid is rebuilt from what stands on the field, so marks in an old record have no
         // owner and must not come over.
         EXPECT_EQ(farm.way_map().mark_count(), 0u) << "the saved grid's mark is gone";
         EXPECT_EQ(farm.way_map().size_x(), 33);
         EXPECT_EQ(farm.way_map().counter(4, 5), 0);
       }},
      {"version 3 has hidden ridges but no manual-work flag",
       head(3, 20, 15)
           .append(old_grid(true))
           .append(empty_middle())
           .u8(0).u8(0)  // well, water
           .u8(0)        // no well
           .u32(0)       // bugs
           .u32(1).append(old_obstacle("rock", 10))
           .u32(1).str("gate").append(old_obstacle("gate", 90))
           .u32(0).u32(0).u32(0),
       [](fh::Farm& farm) {
         EXPECT_TRUE(farm.manual_work_enabled()) << "kept from the constructor";
         EXPECT_FALSE(farm.buy_well_enabled());
         EXPECT_FALSE(farm.buy_water_enabled());
         // The record holds a "rock" and a "gate", but obstacles come from the location, and this
         // one has no file, so both lists end up empty.
         EXPECT_TRUE(farm.obstacles().empty()) << "the old lists are dropped";
         EXPECT_TRUE(farm.dynamic_obstacles().empty());
       }},
      {"version 0 has none of the flags and no hidden ridges",
       head(0, 20, 15).append(old_grid(true)).append(empty_middle()).u8(0).u32(0).u32(0).u32(0).u32(0).u32(0),
       [](fh::Farm& farm) {
         // The record ends in a zero byte for no well and five empty lists: bugs, two of obstacles
         // and two of ridges. The flags are absent, so all three keep what the constructor set.
         EXPECT_TRUE(farm.buy_well_enabled());
         EXPECT_TRUE(farm.buy_water_enabled());
         EXPECT_TRUE(farm.manual_work_enabled());
         EXPECT_TRUE(farm.hidden_ridges().empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<fh::Farm> farm = load(Bytes(c.record).u32(kAfterRecord).str(), true);
    // The location has no file, so the saved day of 20 stands.
    EXPECT_EQ(farm->day_length(), 20.0f);
    EXPECT_EQ(farm->time_left(), 15.0f);
    EXPECT_FALSE(farm->weather_chosen());
    EXPECT_EQ(farm->weather_kind(), 2);
    EXPECT_EQ(farm->buy_vegetation_set(), (std::list<std::string>{"daisy"}));
    EXPECT_FALSE(farm->well_control());
    c.check(*farm);
  }
}

TEST_F(FarmRecordTest, TheDayLengthComesFromTheLocationAndCoversTheTimeLeft) {
  // The same ending for each record: the three flags set, no well, no bugs and three empty ridge
  // lists.
  const std::string tail = Bytes().u8(1).u8(1).u8(1).u8(0).u32(0).u32(0).u32(0).u32(0).str();
  const auto record = [&tail](float day, float time_left) {
    return Bytes().u32(6).str("clock_hill").f32(day).f32(time_left).u32(0).u32(0).append(empty_middle()).raw(tail).str();
  };
  // The rule under test: the file's day if it names one, otherwise the saved day, raised to the
  // time left when that is longer. With a file day of 30, a time left of 12 gives 30 and one of 45
  // gives 45.
  struct Case {
    const char* file;
    float day, time_left, day_after;
  };
  const Case cases[] = {
      {R"(<farm time="30"/>)", 20, 12, 30},  // the file's day, the saved time left
      {R"(<farm time="30"/>)", 20, 45, 45},  // raised to the time left
      {R"(<farm/>)", 20, 12, 20},            // the saved day
      {"", 20, 25, 25},                      // no file at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.time_left));
    // All cases use the same location name, so the data read for the previous case has to go
    // before the file is replaced.
    fh::reset_xml_data();
    // Removing a file that does not exist is no error, so the first case passes here too. The last
    // case relies on this to have no file at all.
    std::filesystem::remove("xml/locations/clock_hill.xml");
    if (*c.file) write_location("clock_hill", c.file);
    std::unique_ptr<fh::Farm> farm = load(record(c.day, c.time_left));
    EXPECT_EQ(farm->day_length(), c.day_after);
    EXPECT_EQ(farm->time_left(), c.time_left);
  }
}

TEST_F(FarmRecordTest, AFarmInTheMiddleOfItsDayComesBackAndSavesTheSameAgain) {
  std::unique_ptr<fh::Farm> farm = busy_homestead();
  // Taken before saving, while the item is still in flight. The cast is to a reference, so it
  // throws if the last controller is not the one carrying the item.
  const Point2<int> item_target =
      dynamic_cast<fh::DropBugItemController&>(*farm->controllers().controllers().back()).target();

  const std::string first = save(*farm);
  std::unique_ptr<fh::Farm> read = load(first);

  EXPECT_EQ(read->name(), "homestead");
  EXPECT_EQ(read->day_length(), 60.0f);
  EXPECT_EQ(read->time_left(), farm->time_left());
  EXPECT_EQ(read->weather_kind(), farm->weather_kind());
  EXPECT_EQ(read->weather_chosen(), farm->weather_chosen());
  EXPECT_EQ(read->next_bouquet(), farm->next_bouquet());
  ASSERT_EQ(read->bouquets().size(), 2u);
  EXPECT_TRUE(read->bouquets()[0].placed_item(1));
  EXPECT_FALSE(read->bouquets()[0].placed_item(0));
  // Of the two crates only the one with price 0 is installed, so one box counts although two
  // places are recorded.
  EXPECT_EQ(read->product_storage().box_count(), 1);
  EXPECT_EQ(read->water_storage().barrel_count(), 1);
  EXPECT_EQ(read->product_storage().record_count(), 2) << "the places come from the location file";

  // The carried item is one object in the controller and on the ground.
  ASSERT_EQ(read->dropped_items().size(), 1u);
  const boost::shared_ptr<fh::QuestItem> item = read->dropped_items().begin()->second;
  EXPECT_EQ(item->name(), "acorn");
  EXPECT_EQ(item->position(), item_target) << "a read flight has landed";
  bool carried = false;
  for (const auto& controller : read->controllers().controllers())
    if (auto* drop = dynamic_cast<fh::DropBugItemController*>(controller.get())) carried = drop->item() == item;
  // Compares pointers. Had the item been read as two separate objects, the controller would carry
  // one while another lay on the ground.
  EXPECT_TRUE(carried);
  ASSERT_EQ(read->flying_products().size(), 1u);
  EXPECT_TRUE(read->flying_products().front().has_landed());
  EXPECT_EQ(read->flying_products().front().product()->name(), "berry");

  ASSERT_EQ(read->bugs().size(), 1u);
  EXPECT_EQ(read->bugs().front()->type(), "ant");
  EXPECT_EQ(read->bugs().front()->motion().mark(), -1) << "a read bug marks on its first step";

  ASSERT_EQ(read->ridges().size(), 2u);
  ASSERT_EQ(read->not_installed_ridges().size(), 1u);
  ASSERT_EQ(read->hidden_ridges().size(), 1u);
  EXPECT_EQ(read->hidden_ridges().front()->name(), "root/locations/homestead/farm/ridges/not_installed/ridge_1");
  fh::Ridge& bed = *read->ridges().front();
  ASSERT_TRUE(bed.vegetation());
  // The plant's pointer back to its ridge has to be the loaded ridge; one left unset or pointing
  // elsewhere would show here.
  EXPECT_EQ(bed.vegetation()->ridge(), &bed);
  EXPECT_EQ(bed.farm(), read.get());
  EXPECT_EQ(read->hidden_ridges().front()->farm(), read.get());
  EXPECT_TRUE(bed.installed());

  auto* well = dynamic_cast<RecordingWell*>(read->well_control());
  ASSERT_TRUE(well);
  EXPECT_EQ(well->delay_left(), 1.5f);

  // Of the dynamic obstacles only the installed units', the well's and the pail's stand again.
  EXPECT_TRUE(shown(*read, "crate_1"));
  EXPECT_TRUE(shown(*read, "barrel_1"));
  EXPECT_TRUE(shown(*read, "well"));
  EXPECT_TRUE(shown(*read, "pail_1"));
  EXPECT_FALSE(shown(*read, "crate_2"));
  // Not standing on the field, but still known by name, so that it can be placed when the box is
  // installed.
  ASSERT_TRUE(read->dynamic_obstacle("crate_2"));
  // The second "gate" took the place of the standing rock of its rectangle and was renamed.
  EXPECT_TRUE(shown(*read, "gate_open"));
  EXPECT_FALSE(read->dynamic_obstacle("gate"));
  // The file has three static obstacles. The gate replaced the one at (500, 450), which leaves
  // two; the crate, the barrel, the well and the pail add four, and the gate makes seven.
  EXPECT_EQ(read->obstacles().size(), 7u) << "two static, four units and well parts, the gate";
  EXPECT_EQ(read->well_name(), "well");
  EXPECT_EQ(read->pail_name(), "pail_1");
  expect_grid_matches_field(*read);

  const std::string second = save(*read);
  // Compared with the second save and not the first, because the first load ends the flights and
  // clears the bug's mark. From then on nothing may change.
  EXPECT_EQ(save(*load(second)), second) << "a farm read once saves the same bytes again";

  read->update(0.1f);
  // The first step gives the bug its mark, and the grid check below then has to find that mark's
  // cells counted as well.
  EXPECT_NE(read->bugs().front()->motion().mark(), -1);
  expect_grid_matches_field(*read);
}

TEST_F(FarmRecordTest, OnlyTheMarkIdsChangeWhenASettledFarmIsReadAndSaved) {
  std::unique_ptr<fh::Farm> farm = busy_homestead();
  // Both falls end; the flying product lets its controller go, the item's stays in the list.
  farm->update(1.0f);
  for (auto& flying : farm->flying_products()) flying.sync_position();
  // A loaded product has already landed, so the farm must be settled before it is saved; otherwise
  // more than the mark ids would differ.
  ASSERT_TRUE(farm->flying_products().front().has_landed());
  std::set<int32_t> saved_marks{farm->bugs().front()->motion().mark(), farm->flying_products().front().grid_mark(),
                                farm->dropped_items().begin()->first};
  // All three owners must hold a real mark. A -1 among the saved ids would let an unset field pass
  // for a mark below.
  ASSERT_EQ(saved_marks.count(-1), 0u);

  const std::string first = save(*farm);
  std::unique_ptr<fh::Farm> read = load(first);
  // Includes -1 because the loaded bug has no mark until its first step.
  std::set<int32_t> new_marks{-1, read->flying_products().front().grid_mark(), read->dropped_items().begin()->first};
  const std::string second = save(*read);

  // Equal length is what makes the comparison byte by byte meaningful; an added or missing field
  // would shift everything after it.
  ASSERT_EQ(second.size(), first.size());
  int changed = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == second[i]) continue;
    // Keeps the two four-byte copies below inside the buffers.
    ASSERT_LE(i + 4, first.size());
    int32_t before = 0, after = 0;
    std::memcpy(&before, first.data() + i, 4);
    std::memcpy(&after, second.data() + i, 4);
    // The first differing byte is taken as the start of a four-byte id. A bug mark of 2 that
    // becomes -1, for instance, differs from its first byte on, and the whole word then has to be
    // one of the saved marks.
    EXPECT_EQ(saved_marks.count(before), 1u) << "byte " << i;
    EXPECT_EQ(new_marks.count(after), 1u) << "byte " << i;
    ++changed;
    // Together with the loop's own step this moves past all four bytes, so one changed id is
    // counted once.
    i += 3;
  }
  // Only one change is certain, since the product and the item may get the same ids again in the
  // rebuilt grid.
  EXPECT_GE(changed, 1) << "the bug's mark at least is written as none";
  expect_grid_matches_field(*read);
}

TEST_F(FarmRecordTest, BouquetSlotsStayAtTheNonEmptyDefinitionsOverLoads) {
  write_location("homestead", kHomestead);
  auto farm = std::make_unique<fh::Farm>(game_.get(), "homestead");
  ASSERT_EQ(farm->bouquets().size(), 2u);
  // The number from before any load is the reference for all three rounds, so a change in any of
  // them shows.
  const int32_t next = farm->next_bouquet();
  std::string bytes = save(*farm);
  for (int load_count = 1; load_count <= 3; ++load_count) {
    SCOPED_TRACE(load_count);
    std::unique_ptr<fh::Farm> read = load(bytes);
    EXPECT_EQ(read->bouquets().size(), 2u);
    EXPECT_EQ(read->next_bouquet(), next) << "no slot was filled anew";
    // Each round loads what the previous one saved, so a slot added or moved by a load would carry
    // on into the next round.
    bytes = save(*read);
  }
}

}  // namespace
