// A new farm set up from its location: the location file's day, obstacles, storage places, the
// shop's vegetation and the well, then the ridges of the game data and the bug waves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/screens/xml_data.h"
#include "game/support/game_harness.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Dimensions2;
using quern::math::Point2;

// Builds farms from small location files written on the spot and checks what the farm holds
// afterwards, then checks the ridges and bug waves that come from the game data. The tests go
// through farm_of, which writes the text under the location's name and constructs the farm that
// reads it. The parsed XML data is shared global state, so it is reset around each test, and again
// where a test rewrites a file under a name it has already used. The farms are given a pointer to
// the fixture's game, so they must be gone before TearDown.
class FarmLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::register_savable_game_classes();
    fh::reset_xml_data();
  }
  void TearDown() override {
    // The game goes first, while the XML data and the common parameters are still in place. From
    // here on game_ refers to a destroyed object.
    game_owner_.reset();
    fh::reset_xml_data();
    fh::CommonParam::reset_instance();
  }

  // A farm of a location whose file is the text (none when empty).
  std::unique_ptr<fh::Farm> farm_of(const std::string& location, const std::string& file) {
    // An empty text writes nothing and leaves the location without a file. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the farm is
    // constructed.
    if (!file.empty()) {
      std::filesystem::create_directories("xml/locations");
      std::ofstream("xml/locations/" + location + ".xml") << file;
    }
    return std::make_unique<fh::Farm>(&game_, location);
  }

  // Dereferences twice, the iterator and then the pointer it holds. n must be below the list's
  // size, because std::next does not check for the end.
  static fh::Obstacle& nth(const fh::Farm::Obstacles& list, size_t n) { return **std::next(list.begin(), n); }
  static std::pair<int, int> offset_of(const fh::Obstacle& obstacle) {
    return {obstacle.image_offset().x, obstacle.image_offset().y};
  }

  // Declared before the game, so the harness is ready when the game is built and outlives it.
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
};

TEST_F(FarmLocationTest, TheLocationFileSetsUpTheFarm) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(fh::Farm&)> check;
  };
  const Case cases[] = {
      {"a day of 30 seconds", R"(<farm time="30"/>)",
       [](fh::Farm& farm) {
         EXPECT_EQ(farm.day_length(), 30.0f);
         EXPECT_EQ(farm.time_left(), 30.0f);
       }},
      {"no time", R"(<farm/>)",
       [](fh::Farm& farm) {
         EXPECT_EQ(farm.day_length(), 10.0f);
         EXPECT_EQ(farm.time_left(), 10.0f);
       }},
      {"no farm element", R"(<field time="30"><obstacle position="1;1" dimensions="5;5"/></field>)",
       [](fh::Farm& farm) {
         EXPECT_EQ(farm.day_length(), 10.0f);
         EXPECT_TRUE(farm.obstacles().empty());
         EXPECT_TRUE(farm.buy_vegetation_set().empty());
         EXPECT_EQ(farm.water_storage().record_count(), 0);
         EXPECT_EQ(farm.well_name(), "");
         EXPECT_EQ(farm.ridges().size(), 3u) << "the ridges still come from the data";
       }},
      {"image offsets of one, two and three numbers",
       R"(<farm>
            <obstacle position="410; 320" dimensions="30; 40" image="rock" image_offset="5"/>
            <obstacle position="410; 320" dimensions="30; 40" image_offset="5; 6"/>
            <obstacle position="410; 320" dimensions="30; 40" image_offset="5; 6; 7" draw_priority_offset="-3"/>
          </farm>)",
       [](fh::Farm& farm) {
         ASSERT_EQ(farm.obstacles().size(), 3u);
         // An offset counts only as a pair: 5 alone and 5; 6; 7 both end as (0, 0), while 5; 6
         // gives (5, 6).
         EXPECT_EQ(offset_of(nth(farm.obstacles(), 0)), std::make_pair(0, 0));
         EXPECT_EQ(nth(farm.obstacles(), 0).name(), "rock");
         EXPECT_EQ(nth(farm.obstacles(), 0).position(), (Point2<int>(410, 320)));
         EXPECT_EQ(nth(farm.obstacles(), 0).dimensions(), (Dimensions2<int>(30, 40)));
         EXPECT_EQ(offset_of(nth(farm.obstacles(), 1)), std::make_pair(5, 6));
         EXPECT_EQ(offset_of(nth(farm.obstacles(), 2)), std::make_pair(0, 0));
         // The position's y of 320 plus the draw_priority_offset of -3.
         EXPECT_EQ(nth(farm.obstacles(), 2).draw_order(), 317);
         // Every lattice point of the rectangle is occupied: column 17, rows 22 to 24.
         EXPECT_EQ(farm.way_map().counter(17, 22), 3);
         // Lattice points lie 25 apart in x and 15 in y. From x 410 to 440 there is only 425,
         // column 17; from y 320 to 360 there are 330, 345 and 360, the far edge included. The
         // count is 3 because the three obstacles share one rectangle.
         EXPECT_EQ(farm.way_map().counter(17, 24), 3);
         EXPECT_EQ(farm.way_map().counter(16, 22), 0);
       }},
      {"an obstacle without a position", R"(<farm><obstacle dimensions="30; 40" image="rock"/></farm>)",
       [](fh::Farm& farm) {
         ASSERT_EQ(farm.obstacles().size(), 1u);
         // Without a position the given dimensions are dropped too, but the obstacle is still
         // created.
         EXPECT_EQ(nth(farm.obstacles(), 0).dimensions(), (Dimensions2<int>(0, 0)));
         // The one cell at (0, 0), where the ridges of no data lie too.
         int ridges_there = 0;
         for (const auto& ridge : farm.ridges()) ridges_there += ridge->obstacle()->position() == Point2<int>(0, 0);
         EXPECT_EQ(farm.way_map().counter(0, 0), ridges_there + 1);
       }},
      {"a pair without a separator after each number", R"(<farm><obstacle position="120 340" dimensions="10"/></farm>)",
       [](fh::Farm& farm) {
         // One character after the first number is taken as the separator, whatever it is: after
         // 120 that is the 3 of 340, which leaves 40.
         EXPECT_EQ(nth(farm.obstacles(), 0).position(), (Point2<int>(120, 40)));
         EXPECT_EQ(nth(farm.obstacles(), 0).dimensions(), (Dimensions2<int>(10, 0))) << "a missing number is 0";
       }},
      {"dynamic obstacles by name",
       R"(<farm>
            <dynamic_obstacle name="well" position="1; 2" dimensions="3; 4"/>
            <dynamic_obstacle position="9; 9" dimensions="3; 4"/>
            <dynamic_obstacle name="well" position="5; 6" dimensions="3; 4" image="stone_well"/>
          </farm>)",
       [](fh::Farm& farm) {
         // The element without a name is skipped, and the two named "well" share one entry, so
         // three elements leave one obstacle.
         ASSERT_EQ(farm.dynamic_obstacles().size(), 1u);
         EXPECT_EQ(farm.dynamic_obstacles()["well"]->position(), (Point2<int>(5, 6))) << "the later one";
         EXPECT_TRUE(farm.obstacles().empty()) << "not shown";
       }},
      {"the shop's vegetation and the well",
       R"(<farm>
            <buy_vegetation_set vegetations="daisy"/>
            <buy_vegetation_set vegetations="tulip; rose "/>
            <buy_vegetation_set/>
            <well_object well="well"/>
            <well_object pail="pail"/>
          </farm>)",
       [](fh::Farm& farm) {
         // A later list replaces the earlier one, so daisy is gone. Spaces around a name are cut,
         // and the element without the attribute leaves the list as it was.
         EXPECT_EQ(farm.buy_vegetation_set(), (std::list<std::string>{"tulip", "rose"}));
         // The well and the pail come from separate elements, so an element that lacks one
         // attribute must not clear the name set before it.
         EXPECT_EQ(farm.well_name(), "well");
         EXPECT_EQ(farm.pail_name(), "pail");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each case a location name of its own, place_0, place_1 and so on, so no
    // case can pick up an earlier one's file.
    std::unique_ptr<fh::Farm> farm = farm_of("place_" + std::to_string(n++), c.file);
    c.check(*farm);
  }
}

// A day the saved game could not hold back stops the farm with the attribute named.
TEST_F(FarmLocationTest, ADayLengthTheSavedGameCannotHoldIsRefused) {
  // The last value is an ordinary finite number just past the limit: 3.3e8 is refused here, while
  // 3.2e8 is accepted below.
  for (const char* time : {"nan", "inf", "-inf", "1e30", "3.3e8"}) {
    fh::reset_xml_data();
    try {
      farm_of("long_day", std::string("<farm time=\"") + time + "\"/>");
      ADD_FAILURE() << time << ": read";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("/farm/@time"), std::string::npos) << error.what();
    }
  }
  fh::reset_xml_data();
  // The same location name is used again with a valid day, which shows that a refused file leaves
  // nothing behind once the XML data is reset.
  EXPECT_EQ(farm_of("long_day", R"(<farm time="3.2e8"/>)")->day_length(), 3.2e8f);
}

TEST_F(FarmLocationTest, RidgesAndBugWavesComeFromTheGameData) {
  // No data: three ridges at start, none to install later.
  std::unique_ptr<fh::Farm> plain = farm_of("nowhere", "");
  EXPECT_EQ(plain->ridges().size(), 3u);
  EXPECT_TRUE(plain->not_installed_ridges().empty());
  // Both edges of the field count: 800 / 25 + 1 is 33 columns and 600 / 15 + 1 is 41 rows.
  EXPECT_EQ(plain->way_map().size_x(), 33);
  EXPECT_EQ(plain->way_map().size_y(), 41);

  std::unique_ptr<fh::Farm> swarm = farm_of("swarm", "");
  ASSERT_EQ(swarm->ridges().size(), 1u);
  const fh::Ridge& bed = *swarm->ridges().front();
  EXPECT_TRUE(bed.installed());
  EXPECT_EQ(bed.name(), "root/locations/swarm/farm/ridges/at_start/ridge_1");
  EXPECT_EQ(*bed.position(), (Point2<int>(400, 300)));
  EXPECT_EQ(bed.obstacle()->draw_order(), 280 - 10000) << "beneath everything";
  // Column 16 is x 400 and row 20 is y 300, exactly the bed's position.
  EXPECT_EQ(swarm->way_map().counter(16, 20), 1) << "its rectangle is occupied";
  ASSERT_EQ(swarm->not_installed_ridges().size(), 2u);
  const fh::Ridge& later = *swarm->not_installed_ridges().back();
  EXPECT_FALSE(later.installed());
  EXPECT_EQ(*later.position(), (Point2<int>(225, 125)));
  // Column 9 is x 225 and row 8 is y 120, the lattice point nearest to the ridge's position.
  EXPECT_EQ(swarm->way_map().counter(9, 8), 0) << "a ridge not installed occupies nothing";
  EXPECT_EQ(swarm->bug_arriver().waves().size(), 3u);
}

}  // namespace
