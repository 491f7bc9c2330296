// The product and water storages: the fill picture of one unit on hand-typed pixel tables, the
// fill spread over the units and refreshed from the farm's items, quest counts and limits, the
// storage items, the saved record and the unit places of the location file, the farm's wiring,
// the gather flight into the last box, and a frame of boxes and barrels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/change_capacity_object.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/flying_product.h"
#include "game/farm/vegetation.h"
#include "game/farm/farm.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/product.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;
using stream_bytes::Bytes;
using StoragePixels = std::vector<uint32_t>;

// SetBits gets a bare pointer and the two sizes, so pixels must hold at least width x height
// values; a shorter table would be read past its end.
std::shared_ptr<Loom::MemoryImage> storage_pixel_table(int width, int height, const StoragePixels& pixels) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->SetBits(pixels.data(), width, height, true);
  return image;
}

// The pixels are copied row by row, so (x, y) sits at index y x width + x, and the result stays as
// it was when a later set_fill changes the picture.
StoragePixels storage_pixels(Loom::MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  return StoragePixels(bits, bits + image.GetWidth() * image.GetHeight());
}

// Only the alpha byte decides: 0x00220000 counts as transparent although its color is not zero.
bool storage_all_transparent(Loom::MemoryImage& image) {
  for (uint32_t pixel : storage_pixels(image))
    if (pixel >> 24) return false;
  return true;
}

// Two columns, four rows.
const StoragePixels kStorageContent = {0xFF110000, 0x80220000,  //
                         0xFF330000, 0xFF440000,  //
                         0x40550000, 0xFF660000,  //
                         0xFF770000, 0xFF880000};
// Only the alpha matters here. Each column has a full, a half and an empty entry, so a mask read
// at the wrong row or column changes the expected tables.
const StoragePixels kStorageMask = {0xFF000000, 0x00000000,  //
                      0xFF000000, 0x80000000,  //
                      0x80000000, 0xFF000000,  //
                      0x00000000, 0xFF000000};

// The content moves down by (1 - fill) x progress height + 0.5, cut to a whole number, while the
// mask stays where it is. Each alpha is then the content's times the mask's, so a pixel depends on
// two different rows as soon as the offset is not 0.
TEST(ChangeCapacityObjectTest, TheContentSlidesDownByTheOffsetAndTakesTheMasksAlpha) {
  game_test::GameHarness harness;
  auto container = storage_pixel_table(2, 4, StoragePixels(8, 0xFF000000));
  fh::ChangeCapacityObject unit(container, storage_pixel_table(2, 4, kStorageContent), storage_pixel_table(2, 4, kStorageMask), 4);
  EXPECT_EQ(unit.fill(), 0.0f);
  EXPECT_EQ(unit.position(), (Point2<int>(0, 0)));
  EXPECT_TRUE(storage_all_transparent(unit.filled())) << "made empty";

  unit.set_fill(1.0f);
  // At fill 1 the offset is 0.5, cut to 0, so each pixel meets the mask entry of its own place.
  // Alpha 0x40 under mask 0x80 gives 0x20, and the color stays even where the alpha becomes 0.
  EXPECT_EQ(storage_pixels(unit.filled()), (StoragePixels{0xFF110000, 0x00220000,  //
                                              0xFF330000, 0x80440000,  //
                                              0x20550000, 0xFF660000,  //
                                              0x00770000, 0xFF880000}));
  // Offset 0.5 x 4 + 0.5 = 2: content rows 0 and 1 land on rows 2 and 3.
  unit.set_fill(0.5f);
  // Rows above the offset are plain 0, color included. On row 2 the content's row 0 meets the
  // mask's row 2: 0xFF under 0x80 gives 0x80, and 0x80 under 0xFF stays 0x80.
  EXPECT_EQ(storage_pixels(unit.filled()), (StoragePixels{0, 0,  //
                                              0, 0,  //
                                              0x80110000, 0x80220000,  //
                                              0x00330000, 0xFF440000}));
  // The offset is now 1 x 4 + 0.5, cut to 4, which is the number of rows: no content row lands on
  // the picture.
  unit.set_fill(0.0f);
  EXPECT_TRUE(storage_all_transparent(unit.filled()));

  // An equal fill rebuilds nothing; fills beyond 0..1 are limited.
  Loom::MemoryImage* kept = &unit.filled();
  unit.set_fill(0.0f);
  EXPECT_EQ(&unit.filled(), kept);
  // The limit applies to the stored value and not just to the picture, so fill() answers 1 and not
  // 1.5.
  unit.set_fill(1.5f);
  EXPECT_EQ(unit.fill(), 1.0f);
  unit.set_fill(-2.0f);
  EXPECT_EQ(unit.fill(), 0.0f);
}

TEST(ChangeCapacityObjectTest, AProgressHeightAboveTheContentShowsNothingAtSmallFills) {
  game_test::GameHarness harness;
  fh::ChangeCapacityObject unit(storage_pixel_table(2, 4, StoragePixels(8, 0)), storage_pixel_table(2, 4, kStorageContent),
                                storage_pixel_table(2, 4, kStorageMask), 10);
  // With height 10 the offsets are 9, 5 and 4, all at or beyond the four rows of the content. The
  // first row comes into sight only when the offset drops to 3, at a fill a little above 0.65.
  for (float fill : {0.1f, 0.5f, 0.6f}) {
    unit.set_fill(fill);
    EXPECT_TRUE(storage_all_transparent(unit.filled())) << fill;
  }
  // Offset 0.1 x 10 + 0.5 = 1: the top content row shows on row 1.
  unit.set_fill(0.9f);
  // Index 2 is the left pixel of row 1 in a picture two wide. The mask is opaque there, so the
  // content's pixel arrives unchanged.
  EXPECT_EQ(storage_pixels(unit.filled())[2], 0xFF110000u);
}

// Heights a damaged record may carry: the shift stays in range and nothing lands off the picture.
TEST(ChangeCapacityObjectTest, ExtremeProgressHeightsShowAllOrNothing) {
  game_test::GameHarness harness;
  // A negative height pushes the content up and a positive one pushes it down, so the two extremes
  // try both edges of the picture.
  for (int height : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(height);
    fh::ChangeCapacityObject unit(storage_pixel_table(2, 4, StoragePixels(8, 0)), storage_pixel_table(2, 4, kStorageContent),
                                  storage_pixel_table(2, 4, kStorageMask), height);
    for (float fill : {0.25f, 0.5f, 0.75f}) {
      unit.set_fill(fill);
      EXPECT_TRUE(storage_all_transparent(unit.filled())) << fill;
    }
    // At fill 1 the height is multiplied by 0, so the offset is 0 for any height, even these.
    unit.set_fill(1.0f);
    EXPECT_EQ(storage_pixels(unit.filled())[0], 0xFF110000u) << "a full unit shows its content in place";
  }
  fh::ChangeCapacityObject unit(storage_pixel_table(2, 4, StoragePixels(8, 0)), storage_pixel_table(2, 4, kStorageContent),
                                storage_pixel_table(2, 4, kStorageMask), 4);
  // NaN is unequal to everything, itself included, so a test for an equal fill never matches it,
  // and limiting by comparison may let it through. The picture has to come out empty all the same.
  unit.set_fill(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(storage_all_transparent(unit.filled())) << "a fill that is no number";
}

TEST(ChangeCapacityObjectTest, TheSizeIsTheMasksAndAMaskOfAnotherSizeIsNeverReadOutside) {
  game_test::GameHarness harness;
  // A container larger than both: the size still comes from the mask.
  auto container = storage_pixel_table(5, 6, StoragePixels(30, 0xFF000000));
  // The mask is smaller than the content both ways. Content pixels without a mask entry must get
  // alpha 0 and keep their color, as the table below shows.
  fh::ChangeCapacityObject narrow(container, storage_pixel_table(2, 4, kStorageContent), storage_pixel_table(1, 2, {0xFF000000, 0xFF000000}),
                                  4);
  EXPECT_EQ(narrow.size().width, 1);
  EXPECT_EQ(narrow.size().height, 2);
  narrow.set_fill(1.0f);
  // Only the mask's column 0 of rows 0 and 1 shows; the rest lies outside the mask.
  EXPECT_EQ(storage_pixels(narrow.filled()), (StoragePixels{0xFF110000, 0x00220000,  //
                                                0xFF330000, 0x00440000,  //
                                                0x00550000, 0x00660000,  //
                                                0x00770000, 0x00880000}));

  // An opaque mask leaves every alpha of the content alone, so the result can be compared with the
  // content itself. The mask's extra column and row have no content to show.
  StoragePixels wide_mask(3 * 5, 0xFF000000);
  fh::ChangeCapacityObject wide(container, storage_pixel_table(2, 4, kStorageContent), storage_pixel_table(3, 5, wide_mask), 4);
  EXPECT_EQ(wide.size().width, 3);
  EXPECT_EQ(wide.size().height, 5);
  wide.set_fill(1.0f);
  EXPECT_EQ(wide.filled().GetWidth(), 2) << "the filled picture has the content's size";
  EXPECT_EQ(storage_pixels(wide.filled()), kStorageContent);
}

// A game on the location "storage_yard", whose file lists three box places (the one without a
// price skipped) and two barrel places.
class StoragesTest : public ::testing::Test {
 protected:
  // By the time this body runs, the members below have put the resource file in place and built
  // the harness. The common parameters are reset before the game is made, and the location must be
  // set before current_farm() is asked for its farm.
  StoragesTest() {
    fh::CommonParam::reset_instance();
    ql::skin().load_resources("farm_storages");
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_location("storage_yard");
    farm_ = game_->current_farm().get();
  }
  // The game goes first, then the common parameters, so no state is handed to the next test.
  // Members are destroyed after this body, so the harness is still there while the game is torn
  // down.
  ~StoragesTest() override {
    game_.reset();
    fh::CommonParam::reset_instance();
  }

  // Both shortcuts go through farm_, which is fetched once and not updated when the location
  // changes. A test that sets another location must not use them afterwards.
  fh::ProductStorage& boxes() { return farm_->product_storage(); }
  fh::WaterStorage& barrels() { return farm_->water_storage(); }

  // The unit places of the location file, and the first n of each installed (the farm's set-up
  // installed the first of each: they start again from none).
  void install(int box_count, int barrel_count) {
    // Clearing drops the places as well as the installed units. Without it the places read by the
    // farm's set-up, four for the boxes, would still be there when load_records reads its three.
    boxes().clear();
    barrels().clear();
    boxes().load_records();
    barrels().load_records();
    // Units are installed in the order of their places, and a call beyond the last place installs
    // nothing.
    for (int i = 0; i < box_count; ++i) boxes().add_box();
    for (int i = 0; i < barrel_count; ++i) barrels().add_barrel();
  }

  boost::shared_ptr<fh::Product> product(const std::string& name) {
    auto item = boost::make_shared<fh::Product>();
    item->set_type(name);
    return item;
  }
  // Each unit is an object of its own, so a test can follow which one is removed. Adding items
  // does not touch a storage's fill, which changes only when something refreshes or sets it.
  void add_products(const std::string& name, int n) {
    for (int i = 0; i < n; ++i) game_->add_item(product(name));
  }
  void add_water(int n) {
    for (int i = 0; i < n; ++i) game_->add_item(boost::make_shared<fh::Water>());
  }
  // The group can be null, which counts as none held.
  int products_held() {
    fh::InventoryManager::ItemGroup* group = farm_->inventory_manager().group("product");
    return group ? group->total_count() : 0;
  }

  // Members are built in the order they are declared, so this must stay above harness_: the skin's
  // resource list has to be in place when the harness makes the skin.
  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_;
  // Owned by the game through its current farm; never deleted here.
  fh::Farm* farm_ = nullptr;
};

TEST_F(StoragesTest, TheLocationFileGivesTheUnitPlacesWithAllFiveAttributes) {
  // Reads the places but installs none, so the records can be looked at apart from the units.
  install(0, 0);
  ASSERT_EQ(boxes().record_count(), 3) << "the box without a price is skipped";
  EXPECT_EQ(boxes().box(0).object, "crate_1");
  EXPECT_EQ(boxes().box_position(1), (Point2<int>(150, 400)));
  EXPECT_EQ(boxes().box(2).object, "crate_3");
  EXPECT_EQ(boxes().box_position(2), (Point2<int>(200, 410)));
  EXPECT_EQ(boxes().box(2).capacity, 10);
  EXPECT_EQ(boxes().box(2).price, 300);
  EXPECT_EQ(boxes().box_progress_height(0), 18);
  ASSERT_EQ(barrels().record_count(), 2);
  EXPECT_EQ(barrels().barrel_position(1), (Point2<int>(0, 0))) << "one number is not a position";
  EXPECT_EQ(barrels().barrel_capacity(1), 6);

  // Nothing installed yet: no pictures, no capacity, nothing to draw.
  EXPECT_EQ(boxes().box_count(), 0);
  // The last box is an index, one less than the count, so -1 stands for none installed. The saved
  // record keeps this index too.
  EXPECT_EQ(boxes().last_box(), -1);
  EXPECT_EQ(boxes().picture_count(), 0);
  EXPECT_EQ(boxes().draw_order(), 0);
  EXPECT_EQ(farm_->product_capacity(), 0);
  // The price is 0 with no box installed although one can be added, so a price of 0 does not by
  // itself mean that the places are used up.
  EXPECT_EQ(boxes().next_box_price(), 0);
  EXPECT_TRUE(boxes().can_add_box());
}

TEST_F(StoragesTest, TheFarmsSetUpTakesEveryPlaceWithAHeightAndInstallsTheFirstBoxAndBarrel) {
  // Only the object, the position and the height are needed here: the box without a price counts.
  ASSERT_EQ(boxes().record_count(), 4);
  // Index 2 is the entry without a price here, while load_records skips that entry and has the one
  // priced 300 at the same index. Indices must not be carried over between the two readings.
  EXPECT_EQ(boxes().box(2).object, "crate_3");
  EXPECT_EQ(boxes().box(2).price, 0);
  // The set-up keeps the one number given as x, while load_records gives up the whole position and
  // answers (0, 0) for the same barrel.
  EXPECT_EQ(barrels().barrel_position(1), (Point2<int>(650, 0))) << "the missing number is 0";
  EXPECT_EQ(boxes().box_count(), 1);
  EXPECT_EQ(barrels().barrel_count(), 1);
  EXPECT_EQ(farm_->product_capacity(), 5);
  EXPECT_EQ(farm_->water_capacity(), 4);
}

TEST_F(StoragesTest, RecordAccessorsOutsideTheRecordsRaiseTheVectorsErrorAndFillsAnswerZero) {
  install(1, 1);
  try {
    // Three places give the indices 0 to 2, so 3 is the first one outside. The failure on the next
    // line is reached only if no exception is thrown.
    boxes().box(3);
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "invalid vector<T> subscript");
  }
  EXPECT_THROW(boxes().box_position(-1), std::out_of_range);
  EXPECT_THROW(barrels().barrel_progress_height(2), std::out_of_range);
  EXPECT_THROW(barrels().set_barrel_position(5, 1, 1), std::out_of_range);
  // Box 1 has a place but is not installed. Fill and capacity answer 0 for such indices, unlike
  // the record accessors above, which throw.
  EXPECT_EQ(boxes().box_fill(1), 0.0f) << "a record without a picture";
  EXPECT_EQ(barrels().barrel_fill(7), 0.0f);
  EXPECT_EQ(barrels().barrel_capacity(-1), 0);
  EXPECT_EQ(barrels().barrel_capacity(2), 0);

  // Only box 0 is installed: a position belongs to the place and can be changed before there is a
  // unit on it.
  boxes().set_box_position(2, 30, 40);
  EXPECT_EQ(boxes().box_position(2), (Point2<int>(30, 40)));
}

TEST_F(StoragesTest, TheFillSpreadsOverTheUnitsFirstOnesFirst) {
  install(3, 2);
  ASSERT_EQ(boxes().picture_count(), 3);
  // The spread goes by the number of units and not by their capacity: 0.5 x 3 is 1.5 units, so one
  // full and one half. By capacity (5, 5 and 10) the first two would both be full.
  boxes().set_fill(0.5f);
  EXPECT_EQ(boxes().picture(0).fill(), 1.0f);
  EXPECT_FLOAT_EQ(boxes().picture(1).fill(), 0.5f) << "in single precision, within an ulp";
  EXPECT_EQ(boxes().picture(2).fill(), 0.0f);

  boxes().set_fill(0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(storage_all_transparent(boxes().picture(i).filled())) << i;

  // 2.0 over two barrels is four units' worth, but each picture stops at 1.
  barrels().set_fill(2.0f);
  EXPECT_EQ(barrels().picture(0).fill(), 1.0f);
  EXPECT_EQ(barrels().picture(1).fill(), 1.0f);
}

TEST_F(StoragesTest, RefreshingCountsTheFarmsItemsAgainstTheInstalledCapacity) {
  install(2, 1);
  EXPECT_EQ(farm_->product_capacity(), 10);
  EXPECT_EQ(farm_->water_capacity(), 4);
  EXPECT_EQ(game_->current_farm_product_capacity(), 10);

  add_products("berry", 3);
  boxes().refresh_fill();
  // 3 products of 10 give 0.3. Over two boxes that is 0.6 of a unit, all of it in the first.
  EXPECT_FLOAT_EQ(boxes().fill(), 0.3f);
  EXPECT_EQ(boxes().box_fill(0), 0.6f);
  add_products("berry", 9);
  boxes().refresh_fill();
  EXPECT_EQ(boxes().fill(), 1.0f) << "products never show more than full";

  add_water(6);
  barrels().refresh_fill();
  // 6 waters of 4 give 1.5. The storage keeps the surplus in its own fill, while the picture of
  // the barrel is limited to 1.
  EXPECT_EQ(barrels().fill(), 1.5f) << "water may";
  EXPECT_EQ(barrels().barrel_fill(0), 1.0f);
}

TEST_F(StoragesTest, WithoutInstalledCapacityTheFillIsEmptyOrFullWhateverIsHeld) {
  install(0, 0);
  // Places of capacity 0 installed count the same as none.
  barrels().clear();
  // The barrel gets a picture but adds no capacity, so held divided by capacity would be a
  // division by zero. The fill is then 0 with nothing held and 1 with anything held.
  barrels().add_record("barrel_1", {600, 380}, 40, 0, 0);
  barrels().add_barrel();
  ASSERT_EQ(barrels().picture_count(), 1);
  EXPECT_EQ(farm_->water_capacity(), 0);
  barrels().refresh_fill();
  EXPECT_EQ(barrels().fill(), 0.0f);
  add_water(2);
  barrels().refresh_fill();
  EXPECT_EQ(barrels().fill(), 1.0f);

  boxes().refresh_fill();
  EXPECT_EQ(boxes().fill(), 0.0f);
  add_products("berry", 1);
  boxes().refresh_fill();
  EXPECT_EQ(boxes().fill(), 1.0f);
}

TEST_F(StoragesTest, FewerBoxesTakeAwayTheProductsBeyondTheCapacityInKeyOrder) {
  install(2, 0);
  // "berry" files before "shoot_one": both berries go, then the oldest shoot.
  add_products("shoot_one", 6);
  add_products("berry", 2);
  // A copy of the list, not a reference: it keeps the removed products within reach, so
  // is_removed() can be asked after the inventory has let go of them.
  const fh::InventoryManager::ItemList shoots =
      farm_->inventory_manager().group("product")->items.at("shoot_one");
  int heard = 0;
  farm_->inventory_manager().add_change_listener([&](const fh::InventoryManager&) { ++heard; });

  // Eight are held and one box takes 5, so three must go. The shoots were added first, which shows
  // that the key order comes before age and that age counts only within one kind.
  boxes().set_box_count(1);
  EXPECT_EQ(boxes().picture_count(), 1);
  EXPECT_EQ(farm_->product_capacity(), 5);
  const auto& left = farm_->inventory_manager().group("product")->items;
  EXPECT_EQ(left.count("berry"), 0u);
  ASSERT_EQ(left.at("shoot_one").size(), 5u);
  // The second shoot has moved up to the front: just the oldest of the six was taken.
  EXPECT_EQ(left.at("shoot_one").front(), *std::next(shoots.begin()));
  EXPECT_TRUE(shoots.front()->is_removed());
  EXPECT_GE(heard, 1);

  boxes().set_box_count(0);
  EXPECT_EQ(boxes().picture_count(), 0);
  EXPECT_EQ(farm_->product_capacity(), 0);
  EXPECT_EQ(products_held(), 0);
  // Covers the first shoot, taken earlier, as well as the five taken by this change.
  for (const auto& shoot : shoots) EXPECT_TRUE(shoot->is_removed());

  // Counts beyond the places install every place.
  boxes().set_box_count(9);
  EXPECT_EQ(boxes().box_count(), 3);
  EXPECT_EQ(boxes().picture_count(), 3);
}

TEST_F(StoragesTest, FewerBarrelsPourAwayTheOldestWater) {
  install(0, 2);
  add_water(7);
  const fh::InventoryManager::ItemList water = farm_->inventory_manager().group("water")->items.at("water");
  // The capacity falls from 10 to 4, so three of the seven waters go, starting at the front of the
  // list.
  barrels().set_barrel_count(1);
  EXPECT_EQ(farm_->water_capacity(), 4);
  // Counting goes by kind: the Water passed in is a fresh object that the inventory does not hold.
  EXPECT_EQ(farm_->inventory_manager().count(fh::Water()), 4);
  EXPECT_TRUE(water.front()->is_removed());
  EXPECT_FALSE(water.back()->is_removed());
  barrels().set_barrel_count(0);
  EXPECT_EQ(barrels().picture_count(), 0);
  EXPECT_EQ(farm_->inventory_manager().count(fh::Water()), 0);
}

TEST_F(StoragesTest, ALimitAtOrAboveTheCountIsOnlyStored) {
  install(2, 2);
  add_products("berry", 8);
  // The limit equals the count, so no box is taken away and the eight berries stay.
  boxes().set_max_box_count(2);
  EXPECT_EQ(boxes().box_count(), 2);
  EXPECT_EQ(boxes().max_box_count(), 2);
  boxes().set_max_box_count(50);
  EXPECT_EQ(boxes().max_box_count(), 3) << "never more than the places";
  EXPECT_EQ(products_held(), 8);

  // A limit below the count lowers the count as well, and the products follow: of eight, the five
  // that fit into one box remain.
  boxes().set_max_box_count(1);
  EXPECT_EQ(boxes().box_count(), 1);
  EXPECT_EQ(products_held(), 5);
  barrels().set_max_barrel_count(0);
  EXPECT_EQ(barrels().barrel_count(), 0);
  EXPECT_EQ(barrels().max_barrel_count(), 0);
}

TEST_F(StoragesTest, StorageItemsPriceLimitAndInstallTheNextUnit) {
  install(1, 1);
  fh::ProductStorageItem box_item(game_->game_holder());
  fh::WaterStorageItem barrel_item(game_->game_holder());
  // The price is that of the next place, the second one, as the first box is already installed.
  EXPECT_EQ(box_item.price(), 120);
  EXPECT_EQ(barrel_item.price(), 80);
  EXPECT_FALSE(box_item.limit_reached(*game_));

  // Adding a storage item installs a unit instead of storing the item. A clone is added, so
  // box_item can be asked again, and it then answers for the place after that.
  game_->add_item(box_item.clone());
  EXPECT_EQ(boxes().box_count(), 2);
  EXPECT_EQ(box_item.price(), 300);
  game_->add_item(barrel_item.clone());
  EXPECT_EQ(barrels().barrel_count(), 2);
  EXPECT_TRUE(barrel_item.limit_reached(*game_));
  EXPECT_EQ(barrel_item.price(), 0);

  // The quest limit is not consulted: every place installed is what counts.
  boxes().set_max_box_count(2);
  EXPECT_TRUE(boxes().can_add_box());
  EXPECT_FALSE(box_item.limit_reached(*game_));
  boxes().add_box();
  EXPECT_EQ(boxes().box_count(), 3);
  // Lifting the limit shows that the refusal below comes from the places being used up and not
  // from the limit of 2.
  boxes().set_max_box_count(fh::UnitStorage::kNoLimit);
  EXPECT_FALSE(boxes().can_add_box());
  EXPECT_EQ(boxes().next_box_price(), 0);
  EXPECT_TRUE(box_item.limit_reached(*game_));
  // One more installs nothing.
  boxes().add_box();
  EXPECT_EQ(boxes().box_count(), 3);

  // Without a location there is no storage at all.
  game_->set_location("");
  // The items look up the current farm at each call, so the same objects answer differently once
  // there is none.
  EXPECT_EQ(box_item.price(), 0);
  EXPECT_TRUE(box_item.limit_reached(*game_));
}

TEST_F(StoragesTest, WaterAndProductsStopAtTheInstalledCapacity) {
  install(1, 1);
  fh::Water water;
  add_water(3);
  // The item asked is not held itself; it answers for the storage, which has 3 of 4 here.
  EXPECT_FALSE(water.limit_reached(*game_));
  add_water(1);
  EXPECT_TRUE(water.limit_reached(*game_)) << "four fill the barrel";
  barrels().add_barrel();
  EXPECT_FALSE(water.limit_reached(*game_));

  auto berry = product("berry");
  add_products("berry", 4);
  EXPECT_FALSE(berry->limit_reached(*game_));
  // Four berries and one shoot make 5, the capacity of the one box, so a berry is refused because
  // of another kind.
  add_products("shoot_one", 1);
  EXPECT_TRUE(berry->limit_reached(*game_)) << "every product counts";

  game_->set_location("");
  EXPECT_TRUE(water.limit_reached(*game_));
  EXPECT_FALSE(game_->current_farm_product_capacity());
}

// Returns the whole record, so the comparisons below also catch a field too many or too few.
std::string storage_record_bytes(const fh::UnitStorage& storage) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  storage.write(out);
  return sink.str();
}

void read_storage_record(fh::UnitStorage& storage, const Bytes& bytes) {
  std::stringbuf source(bytes.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  storage.read(in);
  // The state is checked after the read, so a read that ended in an error does not pass unnoticed.
  // Nothing here looks for bytes left over.
  EXPECT_EQ(in.state(), 0);
}

TEST_F(StoragesTest, TheRecordIsVersionLastUnitFillAndLimit) {
  install(2, 0);
  boxes().set_max_box_count(2);
  add_products("berry", 5);
  boxes().refresh_fill();
  // Version 2; last index 1 for two boxes; 0x3F000000 is 0.5, from 5 products of 10; then the
  // limit.
  EXPECT_EQ(storage_record_bytes(boxes()), Bytes().u32(2).u32(1).u32(0x3F000000).u32(2).str());

  // The places come again from the location file, and the pictures with them.
  fh::Farm other(game_.get(), "storage_yard");
  // 0x3F400000 is 0.75, or 1.5 units over two boxes. Nothing is refreshed afterwards, so the
  // pictures follow the saved fill and not the products held. The limit of 7 reads back as 3, the
  // number of places.
  read_storage_record(other.product_storage(), Bytes().u32(2).u32(1).u32(0x3F400000).u32(7));
  EXPECT_EQ(other.product_storage().box_count(), 2);
  EXPECT_EQ(other.product_storage().fill(), 0.75f);
  EXPECT_EQ(other.product_storage().max_box_count(), 3);
  EXPECT_EQ(other.product_storage().record_count(), 3);
  ASSERT_EQ(other.product_storage().picture_count(), 2);
  EXPECT_EQ(other.product_storage().picture(0).fill(), 1.0f);
  EXPECT_EQ(other.product_storage().picture(1).fill(), 0.5f);
  other.product_storage().set_max_box_count(2);
  EXPECT_EQ(storage_record_bytes(other.product_storage()), Bytes().u32(2).u32(1).u32(0x3F400000).u32(2).str());
}

TEST_F(StoragesTest, OlderRecordsKeepNoLimitAndDropTheirSavedPlaces) {
  fh::Farm old(game_.get(), "storage_yard");
  // Version 0: after the last unit, two saved places that the location file overrules.
  read_storage_record(old.water_storage(), Bytes()
                                       .u32(0)
                                       .u32(0)
                                       .u32(2)
                                       .str("old_barrel").u32(5).u32(6).u32(7).u32(8).u32(9)
                                       .str("older_barrel").u32(1).u32(2).u32(3).u32(4).u32(5)
                                       .u32(0x3E99999A));
  // The fill comes after the saved places, so these must be read through, a name and five numbers
  // each, to reach it. 0x3E99999A is 0.3.
  EXPECT_EQ(old.water_storage().barrel_count(), 1);
  EXPECT_EQ(old.water_storage().fill(), 0.3f);
  EXPECT_EQ(old.water_storage().barrel(0).object, "barrel_1");
  EXPECT_EQ(old.water_storage().record_count(), 2);
  // An old record is written back as version 2. The absent limit becomes 2147483647, the largest
  // int, and is written as that and not as the number of places.
  EXPECT_EQ(storage_record_bytes(old.water_storage()),
            Bytes().u32(2).u32(0).u32(0x3E99999A).u32(2147483647).str());

  // Version 1: no limit saved.
  read_storage_record(old.product_storage(), Bytes().u32(1).u32(2).u32(0));
  // Last index 2 means three boxes. A version 1 record ends after the fill.
  EXPECT_EQ(old.product_storage().box_count(), 3);
  EXPECT_EQ(storage_record_bytes(old.product_storage()), Bytes().u32(2).u32(2).u32(0).u32(2147483647).str());
}

TEST_F(StoragesTest, TheFarmRefreshesItsStoragesAtTheDaysEndsAndDrawsThemLast) {
  install(2, 1);
  add_products("berry", 5);
  add_water(2);
  // The items are in, but nothing has refreshed the storages yet; new_day() below does it for
  // both.
  EXPECT_EQ(boxes().fill(), 0.0f);
  farm_->new_day();
  EXPECT_EQ(boxes().fill(), 0.5f);
  EXPECT_EQ(barrels().fill(), 0.5f);

  add_products("berry", 5);
  // The start of a day refreshes as well: ten products now fill both boxes.
  farm_->start_day();
  EXPECT_EQ(boxes().fill(), 1.0f);

  // The water storage's bottom is 380 + 48, the product storage's 400 + 40 (the masks' heights).
  EXPECT_EQ(barrels().draw_order(), 428);
  EXPECT_EQ(boxes().draw_order(), 440);
  const std::vector<fh::Farm::DrawItem> drawn = farm_->drawing_list();
  // The list runs from the smaller order to the larger, so the storage whose bottom is lower on
  // the screen is drawn later and covers the other.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].order, 428);
  EXPECT_EQ(drawn[1].order, 440);
}

TEST_F(StoragesTest, AGatheredProductFliesIntoTheLastBoxWhichShowsItOnArrival) {
  install(0, 0);
  auto berry = product("berry");
  // With no box installed there is no target, so the controller is finished as soon as it is made
  // and needs no update.
  fh::GatherProductEffectController nowhere(Point2<int>(10, 10), berry, farm_);
  EXPECT_TRUE(nowhere.is_finished()) << "no box to fly to";

  boxes().add_box();
  boxes().add_box();
  add_products("berry", 5);
  fh::GatherProductEffectController flight(Point2<int>(10, 10), berry, farm_);
  // The second box at (150, 400), its mask 48 by 40.
  EXPECT_EQ(flight.end(), (Point2<int>(174, 420)));
  EXPECT_FALSE(flight.is_finished());
  EXPECT_EQ(boxes().fill(), 0.0f);
  // The bound of 1000 steps turns a flight that never ends into a failed check instead of a
  // hanging test.
  for (int frame = 0; frame < 1000 && !flight.is_finished(); ++frame) flight.update(0.05f);
  EXPECT_TRUE(flight.is_finished());
  // The five berries were added before the flight, and the flying one is not counted: 5 of 10 is
  // 0.5. The arrival only refreshes the fill.
  EXPECT_EQ(boxes().fill(), 0.5f) << "refreshed at the arrival";
}

TEST_F(StoragesTest, AFrameOfTwoBoxesAndTwoBarrels) {
  install(2, 0);
  // The location file's second barrel reads as (0, 0), so both places are given by hand to stand
  // side by side.
  barrels().clear();
  barrels().add_record("barrel_1", {560, 380}, 40, 4, 0);
  barrels().add_record("barrel_2", {610, 380}, 40, 4, 0);
  barrels().add_barrel();
  barrels().add_barrel();
  // Three quarters over two boxes: the first full, the second half; 0.3 over two barrels: the
  // first at 0.6, the second empty.
  boxes().set_fill(0.75f);
  barrels().set_fill(0.3f);
  {
    // The background covers the whole frame, so nothing drawn earlier shows in the comparison, and
    // the block ends the use of g before the pixels are read.
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    barrels().draw(&g);
    boxes().draw(&g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "storages_boxes_and_barrels",
                                          test_support::pixels_of(harness_.frame()), false));
}

// A click catches a flying product closer than its kind's radius while the boxes have room.
TEST_F(StoragesTest, AClickCatchesAFlyingProductWithinItsRadiusWhileTheBoxesHaveRoom) {
  install(1, 0);
  fh::Vegetation plant;
  plant.set_type("sprout");
  // Start and end of the fall are the same point, so the product lies still at (x, y). It is
  // returned so that the test can ask about it after the farm has dropped the flying product.
  const auto lay = [&](int x, int y) {
    const int mark = farm_->way_map().occupy_around(x, y, 1);
    auto fall = boost::make_shared<fh::DropProductController>(Point2<int>(x, y), Point2<int>(x, y));
    fh::FlyingProduct& flying = farm_->add_flying_product(fh::FlyingProduct(mark, fall, product("iris"), plant));
    flying.sync_position();
    return flying.product();
  };
  // Taken before the catch, because the check further down is on the experience gained and not on
  // the total.
  const int exp_before = game_->experience();
  auto iris = lay(300, 300);
  farm_->click({340, 300});
  EXPECT_EQ(farm_->flying_products().size(), 1u) << "exactly at the radius of 40";
  // The cursor follows the same rule as the click: at distance 40 it stays 0, at 39 it changes to
  // 2.
  EXPECT_EQ(farm_->cursor_kind({340, 300}), 0);
  EXPECT_EQ(farm_->cursor_kind({339, 300}), 2);
  farm_->click({339, 300});
  EXPECT_TRUE(farm_->flying_products().empty());
  EXPECT_TRUE(iris->gathered());
  EXPECT_EQ(products_held(), 1);
  EXPECT_EQ(game_->experience(), exp_before + iris->exp());
  EXPECT_EQ(farm_->way_map().mark_count(), 0u) << "its mark goes with it";

  // The box holds 5: with it full, a product stays in flight.
  add_products("berry", 4);
  auto late = lay(300, 300);
  // The click is right on the product, so distance cannot be what keeps it in flight; only the
  // full box can.
  farm_->click({300, 300});
  EXPECT_EQ(farm_->flying_products().size(), 1u);
  EXPECT_FALSE(late->gathered());
}

}  // namespace
