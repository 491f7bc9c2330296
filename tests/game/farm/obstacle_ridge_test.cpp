// Obstacles and ridges over the fixture root: obstacle pictures from the skin's resources (a
// missing one draws nothing), draw order, the saved records as hand-made bytes, ridges bound to
// their property rectangles (moving and resizing, the walk grid only while installed), when the
// editor shows a ridge, and a frame of ridges and obstacles drawn in draw order.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/way_map.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;
using stream_bytes::Bytes;

// Serves both as the ridge's name, which is saved in its record, and as the path of the property
// group that holds its rectangle and picture.
constexpr char kRidge1[] = "root/locations/meadow/farm/ridges/at_start/ridge_1";

// Ridges in these tests write to grid_ through the reference given to attach, and the rectangle
// holder keeps the current location and active screens in static state. Each test therefore gets a
// fresh grid, and the destructor puts the static state back so that the next test does not inherit
// a location or an active screen.
class FarmObjectsTest : public ::testing::Test {
 protected:
  FarmObjectsTest() {
    // Runs in the constructor's body, when the resources file and the harness are both in place.
    // Obstacles made before this group is loaded would find no pictures.
    ql::skin().load_resources("farm_obstacles");
    // An area of 800 by 600 in cells 25 wide and 15 high. The cell numbers expected in the tests
    // below follow from these sizes.
    grid_.reset(800, 600, 25, 15);
  }
  ~FarmObjectsTest() override {
    fh::RidgeRectangleHolder::set_current_location("");
    fh::RidgeRectangleHolder::set_shop_screen_active(false);
    fh::RidgeRectangleHolder::set_game_screen_active(false);
  }

  // As the location set-up makes a ridge: centred at (0, 0), 50 by 50, an obstacle without a
  // picture beneath everything; then attached.
  std::unique_ptr<fh::Ridge> attached_ridge(const std::string& name, Dimensions2<int> size = {50, 50}) {
    // The obstacle receives the same rectangle as the ridge, but its position means the top-left
    // corner while the ridge's means the centre. Attaching brings the two into line.
    auto obstacle = boost::make_shared<fh::Obstacle>(Point2<int>(0, 0), size, "", Vector2<int>(0, 0));
    // Draw order is y plus this offset, so a bed at y 100 sorts at -9900, well below any plain
    // obstacle on the field.
    obstacle->set_draw_offset(-10000);
    auto ridge = std::make_unique<fh::Ridge>(Point2<int>(0, 0), size, obstacle, name);
    ridge->attach(nullptr, grid_, "meadow");
    return ridge;
  }

  // The cells are taken before the flag is set. An installed ridge gives back its old cells when
  // it moves or changes size, so it must really hold them by then; the flag alone does not occupy
  // anything.
  void install(fh::Ridge& ridge) {
    const fh::Obstacle& o = *ridge.obstacle();
    grid_.occupy_rect(o.position().x, o.position().y, o.dimensions().width, o.dimensions().height);
    ridge.set_installed(true);
  }

  // The cells held, and the counters' sum.
  int held(int* sum) const {
    // Two figures are needed because counters can stack: the return value counts cells in use, and
    // the sum counts how often they are held. They agree at 12 and 12 when each cell is held once,
    // while a cell taken twice raises only the sum.
    int cells = 0;
    *sum = 0;
    for (int x = 0; x < grid_.size_x(); ++x) {
      for (int y = 0; y < grid_.size_y(); ++y) {
        cells += grid_.counter(x, y) != 0;
        *sum += grid_.counter(x, y);
      }
    }
    return cells;
  }

  // Members are built in this order and destroyed in reverse, so the resources file is set up
  // before the harness exists and outlasts it.
  game_test::ResourcesFileScope resources_file_{"xml/obstacle_resources.xml"};
  game_test::GameHarness harness_;
  fh::WayMap grid_;
};

// An overload for each class, because a ridge's record contains its obstacle's: the same bytes
// appear again at the end of the ridge's record.
std::string record_bytes_of(const fh::Obstacle& obstacle) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  obstacle.write(out);
  return sink.str();
}

std::string record_bytes_of(const fh::Ridge& ridge) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  ridge.write(out);
  return sink.str();
}

TEST_F(FarmObjectsTest, AnObstacleWithoutItsPictureKeepsEverythingElseAndDrawsNothing) {
  fh::Obstacle missing({100, 80}, {40, 30}, "boulder_that_is_not_there", {2, 3});
  EXPECT_FALSE(missing.image());
  EXPECT_EQ(missing.name(), "boulder_that_is_not_there");
  EXPECT_EQ(missing.position(), (Point2<int>(100, 80)));
  EXPECT_EQ(missing.dimensions(), (Dimensions2<int>(40, 30)));
  // The y of 80 plus a draw offset of 0; a missing picture has no effect on the order.
  EXPECT_EQ(missing.draw_order(), 80);
  {
    Loom::Graphics g(&harness_.frame());
    missing.draw(&g);
  }
  const auto pixels = test_support::pixels_of(harness_.frame());
  // The frame starts with all pixels 0, so a single drawn pixel would be noticed.
  EXPECT_TRUE(std::all_of(pixels.argb.begin(), pixels.argb.end(), [](uint32_t p) { return p == 0; }));

  // A new name loads its picture, and a missing one empties it again.
  missing.set_image("stone");
  ASSERT_TRUE(missing.image());
  EXPECT_EQ(missing.image()->GetWidth(), 40);
  // The old picture has to go together with the old name, otherwise an obstacle called "gone"
  // would still be drawn as a stone.
  missing.set_image("gone");
  EXPECT_FALSE(missing.image());
  EXPECT_EQ(missing.name(), "gone");
}

TEST_F(FarmObjectsTest, ObstaclesAreEqualByRectangleAndDrawOffsetAndOrderedByTheirFoot) {
  fh::Obstacle stone({100, 100}, {40, 30}, "stone", {0, 0});
  fh::Obstacle stump({100, 100}, {40, 30}, "stump", {5, 5});
  // Name and image offset both differ here and do not count; only the rectangle and the draw
  // offset are compared.
  EXPECT_TRUE(stone.equals(stump));
  stump.set_draw_offset(20);
  EXPECT_FALSE(stone.equals(stump));
  fh::Obstacle wider({100, 100}, {41, 30}, "stone", {0, 0});
  EXPECT_FALSE(stone.equals(wider));
  fh::Obstacle lower({100, 101}, {40, 30}, "stone", {0, 0});
  EXPECT_FALSE(stone.equals(lower));

  // At y 100 with offset 20 it comes after a bug whose order is 110.
  EXPECT_EQ(stump.draw_order(), 120);
  // The foot is y 100 plus the offset 20, which gives 120. Without the offset the stump would come
  // before an object of order 110.
  EXPECT_GT(stump.draw_order(), 110);

  EXPECT_TRUE(fh::equal_points({3, -4}, {3, -4}));
  EXPECT_FALSE(fh::equal_points({3, -4}, {-4, 3}));
}

TEST_F(FarmObjectsTest, TheObstacleRecordIsItsFieldsInOrderAndReadingLoadsThePicture) {
  // In order: version, top-left corner, size, draw offset, picture name and image offset. Negative
  // values are cast to u32 to get their two's complement bytes. The picture itself is not saved,
  // only its name.
  const Bytes record = Bytes()
                           .u32(0)
                           .u32(10).u32(static_cast<uint32_t>(-20))
                           .u32(30).u32(40)
                           .u32(5)
                           .str("stone")
                           .u32(static_cast<uint32_t>(-2)).u32(3);
  fh::Obstacle obstacle({10, -20}, {30, 40}, "stone", {-2, 3});
  obstacle.set_draw_offset(5);
  EXPECT_EQ(record_bytes_of(obstacle), record.str());

  std::stringbuf source(record.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::Obstacle read;
  // A default obstacle has no picture, so the one found at the end must have been loaded by read
  // from the saved name.
  EXPECT_FALSE(read.image());
  read.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_TRUE(read.equals(obstacle));
  EXPECT_EQ(read.name(), "stone");
  EXPECT_EQ(read.image_offset().x, -2);
  EXPECT_EQ(read.image_offset().y, 3);
  EXPECT_TRUE(read.image());
}

TEST_F(FarmObjectsTest, AttachingReadsTheRidgesRectangleAndPictureFromItsPropertyGroup) {
  // The ridge is made at (0, 0) and takes the stored corner (100, 100) when attached. Half of its
  // 50 by 50 size added to that gives the centre (125, 125).
  std::unique_ptr<fh::Ridge> ridge = attached_ridge(kRidge1);
  // The stored position is the top-left corner.
  EXPECT_EQ(*ridge->position(), (Point2<int>(125, 125)));
  EXPECT_EQ(ridge->obstacle()->position(), (Point2<int>(100, 100)));
  EXPECT_EQ(ridge->obstacle()->name(), "bed");
  EXPECT_TRUE(ridge->obstacle()->image());
  EXPECT_EQ(ridge->obstacle()->image_offset().x, -2);
  ASSERT_NE(ridge->rectangle_holder(), nullptr);
  EXPECT_EQ(ridge->rectangle_holder()->location(), "meadow");
  EXPECT_EQ(ridge->rectangle_holder()->manager_id(), ql::kCommonPropertyManagerId);

  // An edit of the picture reaches the obstacle at once.
  ridge->rectangle_holder()->properties()->property("image")->set_value("stump");
  EXPECT_EQ(ridge->obstacle()->name(), "stump");

  // Without stored values the defaults apply: a 51 by 51 ridge at (0, 0) has its centre at
  // (25, 25), the halves rounding toward zero.
  std::unique_ptr<fh::Ridge> odd = attached_ridge("root/locations/meadow/farm/ridges/odd", {51, 51});
  EXPECT_EQ(*odd->position(), (Point2<int>(25, 25)));
  EXPECT_EQ(odd->obstacle()->position(), (Point2<int>(0, 0)));
  EXPECT_EQ(odd->obstacle()->dimensions(), (Dimensions2<int>(51, 51)));
  EXPECT_EQ(odd->obstacle()->image_offset().x, 0);
}

TEST_F(FarmObjectsTest, MovingAnInstalledRidgeMovesItsCellsOnTheWalkGrid) {
  std::unique_ptr<fh::Ridge> ridge = attached_ridge(kRidge1);
  int sum = 0;
  // Attaching alone holds no cells, although the ridge already has its place.
  EXPECT_EQ(held(&sum), 0);
  // The rectangle runs from 100 to 150 both ways. Multiples of 25 within it are 100, 125 and 150,
  // and multiples of 15 are 105, 120, 135 and 150, which makes 3 columns by 4 rows, or 12 cells.
  install(*ridge);
  // Columns 4 to 6, rows 7 to 10.
  EXPECT_EQ(held(&sum), 12);
  EXPECT_EQ(grid_.counter(5, 8), 1);

  // Takes the top-left corner, so the centre becomes (200 + 25, 120 + 25). The obstacle and the
  // grid follow in the same call, without attaching again.
  ridge->rectangle_holder()->set_position({200, 120});
  EXPECT_EQ(*ridge->position(), (Point2<int>(225, 145)));
  EXPECT_EQ(ridge->obstacle()->position(), (Point2<int>(200, 120)));
  EXPECT_EQ(grid_.counter(5, 8), 0);
  // Columns 8 to 10, rows 8 to 11.
  EXPECT_EQ(grid_.counter(9, 9), 1);
  EXPECT_EQ(grid_.counter(8, 11), 1);
  EXPECT_EQ(held(&sum), 12);
  // Equal to the cell count, so the old cells were given back exactly once and no new cell was
  // taken twice.
  EXPECT_EQ(sum, 12);
}

TEST_F(FarmObjectsTest, ResizingARidgeKeepsItsTopLeftCorner) {
  std::unique_ptr<fh::Ridge> ridge = attached_ridge(kRidge1);
  install(*ridge);
  // The corner stays at (100, 100) and the centre moves instead: 100 + 60 / 2 = 130 and 100 + 40 /
  // 2 = 120.
  ridge->rectangle_holder()->set_dimensions({60, 40});
  EXPECT_EQ(*ridge->position(), (Point2<int>(130, 120)));
  EXPECT_EQ(*ridge->dimensions(), (Dimensions2<int>(60, 40)));
  EXPECT_EQ(ridge->obstacle()->position(), (Point2<int>(100, 100)));
  EXPECT_EQ(ridge->obstacle()->dimensions(), (Dimensions2<int>(60, 40)));
  // Columns 4 to 6, rows 7 to 9: the old bottom row is given back.
  int sum = 0;
  EXPECT_EQ(held(&sum), 9);
  // The old and new rectangles share nine cells. Taking the new ones without first giving back the
  // old would leave those at 2 and the sum at 12 + 9 = 21.
  EXPECT_EQ(sum, 9);
  EXPECT_EQ(grid_.counter(5, 10), 0);
}

TEST_F(FarmObjectsTest, ARidgeThatIsNotInstalledNeverTouchesTheWalkGrid) {
  std::unique_ptr<fh::Ridge> ridge = attached_ridge(kRidge1);
  // The same move and resize as for an installed ridge, and the rectangle follows both. The grid
  // must stay out of it, since giving back cells that this ridge never took would upset the
  // counters of whatever else stands there.
  ridge->rectangle_holder()->set_position({200, 120});
  ridge->rectangle_holder()->set_dimensions({60, 40});
  EXPECT_EQ(ridge->obstacle()->position(), (Point2<int>(200, 120)));
  EXPECT_EQ(ridge->obstacle()->dimensions(), (Dimensions2<int>(60, 40)));
  EXPECT_EQ(*ridge->position(), (Point2<int>(230, 140)));
  int sum = 0;
  EXPECT_EQ(held(&sum), 0);
  EXPECT_EQ(sum, 0);
}

TEST_F(FarmObjectsTest, TheEditorShowsARidgeOnlyOnItsLocationWhileTheShopOrGameScreenIsActive) {
  const Point2<int> position(10, 10);
  const Dimensions2<int> size(50, 50);
  // The holder is given the addresses of position and size, so they are declared first and outlive
  // it.
  fh::RidgeRectangleHolder holder("root/locations/meadow/farm/ridges/shown", &position, &size, "meadow");
  struct Case {
    const char* current;
    bool shop, game, shown;
  };
  // Shown means that the current location equals the holder's and at least one of the two screens
  // is active. "orchard" with both screens on stays hidden, and so does an empty location.
  const Case cases[] = {
      {"meadow", true, false, true}, {"meadow", false, true, true}, {"meadow", true, true, true},
      {"meadow", false, false, false}, {"orchard", true, true, false}, {"", false, true, false},
  };
  // The three setters are static. The holder made before the loop learns of each change only by
  // asking for this state when it is queried.
  for (const Case& c : cases) {
    fh::RidgeRectangleHolder::set_current_location(c.current);
    fh::RidgeRectangleHolder::set_shop_screen_active(c.shop);
    fh::RidgeRectangleHolder::set_game_screen_active(c.game);
    EXPECT_EQ(holder.is_shown_in_editor(), c.shown) << c.current << " " << c.shop << " " << c.game;
  }

  // The well's form may use the language manager.
  fh::RidgeRectangleHolder well("root/well", &position, &size, false, "meadow");
  // The extra false in this constructor selects the language manager in place of the common one
  // that ridges use.
  EXPECT_EQ(well.manager_id(), ql::kLangPropertyManagerId);
  EXPECT_EQ(well.position(), position);
}

// Version, centre, size, installed byte, name, an empty vegetation pointer (a null object
// record and a null count block), then the obstacle's record.
Bytes ridge_record(uint8_t installed) {
  // The ridge's own position is its centre (125, 125), while the obstacle inside the record has
  // its corner (100, 100). Only the installed byte varies between the records compared below.
  return Bytes()
      .u32(0)
      .u32(125).u32(125)
      .u32(50).u32(50)
      .u8(installed)
      .str(kRidge1)
      .record(0)
      .record(0)
      .u32(0)
      .u32(100).u32(100)
      .u32(50).u32(50)
      .u32(static_cast<uint32_t>(-10000))
      .str("bed")
      .u32(static_cast<uint32_t>(-2)).u32(static_cast<uint32_t>(-2));
}

TEST_F(FarmObjectsTest, TheRidgeRecordCarriesItsObstacleInlineAndNoFarm) {
  std::unique_ptr<fh::Ridge> ridge = attached_ridge(kRidge1);
  EXPECT_EQ(record_bytes_of(*ridge), ridge_record(0).str());
  install(*ridge);
  // Installing changes that one byte and nothing else; the cells held on the walk grid are not
  // part of the record.
  EXPECT_EQ(record_bytes_of(*ridge), ridge_record(1).str());

  for (uint8_t installed : {0, 1}) {
    SCOPED_TRACE(installed);
    std::stringbuf source(ridge_record(installed).str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::Ridge read;
    read.read(in);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(read.installed(), installed == 1);
    EXPECT_EQ(*read.position(), (Point2<int>(125, 125)));
    EXPECT_EQ(*read.dimensions(), (Dimensions2<int>(50, 50)));
    EXPECT_EQ(read.name(), kRidge1);
    EXPECT_FALSE(read.vegetation());
    EXPECT_EQ(read.farm(), nullptr);
    // A ridge that has been read is not attached: it has no farm and no rectangle holder, so it
    // does not follow its property group until attach is called.
    EXPECT_EQ(read.rectangle_holder(), nullptr);
    ASSERT_TRUE(read.obstacle());
    // This comparison covers the rectangle and draw offset only, so the name and the picture are
    // checked separately after it.
    EXPECT_TRUE(read.obstacle()->equals(*ridge->obstacle()));
    EXPECT_EQ(read.obstacle()->name(), "bed");
    EXPECT_TRUE(read.obstacle()->image());
  }
}

TEST_F(FarmObjectsTest, AFrameOfThreeRidgesAndTwoObstaclesDrawnInDrawOrder) {
  std::vector<std::unique_ptr<fh::Ridge>> ridges;
  for (int n = 1; n <= 3; ++n) {
    // Each ridge has a property group of its own, and the stored values there spread the three
    // over the field although all are made at (0, 0).
    ridges.push_back(attached_ridge("root/locations/meadow/farm/ridges/at_start/ridge_" + std::to_string(n)));
    install(*ridges.back());
  }
  fh::Obstacle stone({315, 215}, {40, 30}, "stone", {0, 0});
  fh::Obstacle stump({335, 190}, {36, 32}, "stump", {0, -8});
  // An obstacle without a picture draws nothing and reports nothing, so the test stops here with a
  // clear cause instead of a puzzling picture mismatch.
  ASSERT_TRUE(stone.image());
  ASSERT_TRUE(stump.image());

  // Listed out of order: the ridges' beds go beneath both obstacles, and the stone (order 215)
  // over the stump (order 190), which stands over the second ridge's bed.
  std::vector<fh::VisualObject*> drawn = {&stone, ridges[2]->obstacle().get(), &stump, ridges[0]->obstacle().get(),
                                          ridges[1]->obstacle().get()};
  // A stable sort keeps objects of equal order as they were listed, which makes the frame
  // repeatable even where two beds share a y. The list holds plain pointers; the ridges and the
  // two local obstacles must stay alive until the drawing is done.
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](fh::VisualObject* a, fh::VisualObject* b) { return a->draw_order() < b->draw_order(); });
  {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    // Covers the whole frame first, so the compared picture has a known background under the
    // transparent parts of the pictures.
    g.FillRect(0, 0, 800, 600);
    for (fh::VisualObject* object : drawn) object->draw(&g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "ridges_and_obstacles",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
