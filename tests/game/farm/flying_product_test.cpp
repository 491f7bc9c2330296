// Products on their way to the ground and lying there: following the fall, the depth key and
// the centred picture, the saved record (a fall in progress reads back landed), and the farm
// that keeps them (a helper's catch leaves in the next field step, the new day frees every mark,
// each one joins the drawing list).
//
// The plant a product comes from is any inventory item here: the flying product only clones it
// and stores the clone; a quest item clones by name, which the tests can see.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/farm.h"
#include "game/farm/flying_product.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using stream_bytes::Bytes;

namespace flying_product_test {

// Follows a product from its fall to its landing: alone, as saved bytes and inside a farm. A drop
// controller moves the falling point, and the flying product copies that point only when it
// synchronises, which sync_position, draw and draw_order do; once the fall is finished, the same
// step lets the controller go. Tests therefore advance the controller first and read the position
// after a synchronisation. The fixture registers the savable classes and loads one picture before
// each test, and the expected record is put together by hand so that a change of its layout shows
// up.
const char kDropName[] = "class quern::fern_hollow::DropProductController";
// Compared byte for byte with what the stream writes, so the leading "class " is part of the name.
const char kQuestItemName[] = "class quern::fern_hollow::QuestItem";
const char kProductName[] = "class quern::fern_hollow::Product";

// Gives the float's bit pattern, since the record is compared as bytes; 100 becomes 0x42C80000.
// Copying the bytes avoids reading a float through an integer pointer, which the language does not
// allow.
uint32_t float_bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The bloom's picture is the 48 by 48 sprout of the fixtures.
void declare_bloom_picture(game_test::GameHarness& harness) {
  const std::string file = harness.root() + "/flying_product_pictures.xml";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // manifest is parsed.
  std::ofstream(file, std::ios::binary)
      << "<ResourceManifest>\n<Resources id=\"flying\">\n"
         "<Image id=\"root/products/bloom\" path=\"data/pictures/sprout.png\"/>\n"
         "</Resources>\n</ResourceManifest>\n";
  harness.resources().ParseManifestFile(file);
  ASSERT_TRUE(harness.resources().LoadGroup("flying"));
}

boost::shared_ptr<fh::Product> bloom() {
  auto product = boost::make_shared<fh::Product>();
  product->set_type("bloom");
  return product;
}

boost::shared_ptr<fh::QuestItem> plant(const std::string& name) {
  auto item = boost::make_shared<fh::QuestItem>();
  item->set_name(name);
  return item;
}

// Gives a missing item a text of its own, so a failed comparison prints it instead of following a
// null pointer.
std::string name_of(const boost::shared_ptr<fh::InventoryItem>& item) { return item ? item->name() : "<none>"; }


class FlyingProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::CommonParam::reset_instance();
    // Reading makes objects from the class names in the record, so the classes have to be
    // registered before a test loads one.
    fh::register_savable_game_classes();
    declare_bloom_picture(harness_);
  }
  void TearDown() override {
    game_owner_.reset();
    // This instance is not a member, so the fixture's destruction would not release it; it has to
    // go here, while harness_ still stands.
    fh::CommonParam::reset_instance();
  }

  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
};

TEST_F(FlyingProductTest, ItFollowsItsFallAndLetsTheControllerGoOnLanding) {
  // With no controller there is no fall to follow, so an empty product counts as landed; the mark
  // -1 means that it holds no cells.
  const fh::FlyingProduct empty;
  EXPECT_EQ(empty.grid_mark(), -1);
  EXPECT_TRUE(empty.has_landed());
  EXPECT_FALSE(empty.product());
  EXPECT_FALSE(empty.vegetation());

  auto drop = boost::make_shared<fh::DropProductController>(Point2<int>(100, 100), Point2<int>(100, 400));
  const auto product = bloom();
  const auto sprout = plant("sprout");
  fh::FlyingProduct flying(7, drop, product, *sprout);
  EXPECT_EQ(flying.grid_mark(), 7);
  EXPECT_EQ(flying.product(), product);
  EXPECT_EQ(flying.drop_controller(), drop);
  EXPECT_FALSE(flying.has_landed());
  EXPECT_EQ(name_of(flying.vegetation()), "sprout");
  EXPECT_NE(flying.vegetation().get(), sprout.get()) << "a clone of the plant, not the plant";
  EXPECT_EQ(flying.position(), Point2<float>(0, 0)) << "nothing read before the first synchronisation";

  // 0.125 s at 500 + 12.5 pixels per second: 64.0625 pixels down.
  drop->update(0.125f);
  // Taken after the fall has moved but before the first synchronisation, so the copy still has the
  // position (0, 0).
  const fh::FlyingProduct copy = flying;
  // The height 164.0625 is cut to 164 and half of the 48 pixel picture is added, which gives 188.
  // The call also synchronises, which is why the next line reads the new position.
  EXPECT_EQ(flying.draw_order(), 164 + 24) << "the bottom edge of the picture";
  EXPECT_EQ(flying.position(), Point2<float>(100, 164.0625f));
  EXPECT_EQ(copy.position(), Point2<float>(0, 0)) << "copies are values";
  // The copy has a position of its own but shares the controller and the cloned plant with the
  // original.
  EXPECT_EQ(copy.drop_controller(), drop);
  EXPECT_EQ(copy.vegetation(), flying.vegetation());

  while (!drop->is_finished()) drop->update(0.1f);
  EXPECT_FALSE(flying.has_landed()) << "only a synchronisation lets the controller go";
  flying.sync_position();
  EXPECT_TRUE(flying.has_landed());
  EXPECT_FALSE(flying.drop_controller());
  EXPECT_EQ(flying.position(), Point2<float>(100, 400));
  // The copy's controller has finished too, but the copy has not synchronised: landed means that
  // the controller was let go, not that the fall is over.
  EXPECT_FALSE(copy.has_landed());
  // There is no controller left to ask, so a further synchronisation must leave the position
  // alone.
  flying.sync_position();
  EXPECT_EQ(flying.position(), Point2<float>(100, 400)) << "a landed product stays where it fell";
}

TEST_F(FlyingProductTest, ItDrawsThePictureCentredOnTheFallsCurrentPoint) {
  auto drop = boost::make_shared<fh::DropProductController>(Point2<int>(300, 100), Point2<int>(300, 400));
  const auto product = bloom();
  fh::FlyingProduct flying(0, drop, product, *plant("sprout"));
  drop->update(0.05f);
  const Point2<float> at = drop->position();
  // If the point fell on a whole pixel, a draw that rounds its position would pass unnoticed.
  ASSERT_NE(at.y, static_cast<float>(static_cast<int>(at.y))) << "a point between pixels";
  {
    Loom::Graphics g(&harness_.frame());
    flying.draw(&g);
  }
  EXPECT_EQ(flying.position(), at) << "the draw synchronises first";

  Loom::MemoryImage expected;
  expected.Create(800, 600);
  expected.Clear();
  {
    Loom::Graphics g(&expected);
    // The image is drawn from its top-left corner, so half of 48 is taken off both coordinates to
    // put its centre on the point.
    g.DrawImageFloat(product->image("bloom").get(), at.x - 24, at.y - 24);
  }
  // Two blank frames would match pixel for pixel; this flag makes sure that something was drawn at
  // all.
  bool drawn = false;
  for (int i = 0; i < 800 * 600; ++i) {
    ASSERT_EQ(harness_.frame().GetBits()[i], expected.GetBits()[i]) << "pixel " << i % 800 << ", " << i / 800;
    drawn = drawn || expected.GetBits()[i] != 0;
  }
  EXPECT_TRUE(drawn);

  // The manifest declares a picture for the bloom only. Without a controller the draw has no fall
  // to follow, so the error comes from the picture.
  auto berry = boost::make_shared<fh::Product>();
  berry->set_type("berry");
  fh::FlyingProduct without_picture(0, nullptr, berry, *plant("sprout"));
  Loom::Graphics g(&harness_.frame());
  EXPECT_ANY_THROW(without_picture.draw(&g)) << "the skin's error for a kind without a picture";
}

// A product falling from (100, 100) to (100, 400), 64.0625 pixels down, on mark 3.
Bytes falling_record() {
  // Objects and their count blocks are numbered in the order they are first written: 2 and 3 for
  // the controller, 4 and 5 for the plant, 6 and 7 for the product. The controller stores only its
  // landing point, 100 and 400, while the position near the end is the one in flight. Reading goes
  // by the landing point, so the fall comes back finished.
  return Bytes()
      .u32(0)
      .record(2)
      .new_name(kDropName)
      .u32(17)
      .u32(0)
      .u32(0)
      .u8(0)
      .u32(100)
      .u32(400)
      .count_block(3, 0)
      .record(4)
      .new_name(kQuestItemName)
      .u32(27)
      .u32(0)
      .u32(0)
      .u8(0)
      .str("sprout")
      .u32(0)
      .u32(0)
      .count_block(5, 2)
      .record(6)
      .new_name(kProductName)
      .u32(36)
      .u32(1)
      .u32(0)
      .u8(0)
      .str("bloom")
      .u8(0)
      .u8(0)
      .u32(0)
      .u32(0)
      .u32(0)
      .u32(0)
      .count_block(7, 2)
      .u32(float_bits(100))
      .u32(float_bits(164.0625f))
      .u32(3);
}

TEST_F(FlyingProductTest, AProductSavedWhileFallingLoadsAtItsLandingCellWithoutAController) {
  auto drop = boost::make_shared<fh::DropProductController>(Point2<int>(100, 100), Point2<int>(100, 400));
  fh::FlyingProduct flying(3, drop, bloom(), *plant("sprout"));
  drop->update(0.125f);
  // Brings the position up to 164.0625, the height the expected record holds; before this it is
  // still (0, 0).
  flying.sync_position();
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  flying.write(out);
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(sink.str(), falling_record().str());

  // Reads the record made by hand, not the bytes just written, so a mistake shared by writing and
  // reading cannot hide itself.
  std::stringbuf source(falling_record().str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::FlyingProduct read;
  read.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_TRUE(read.has_landed());
  // The record says 164.0625, but the product loads at the end of its fall, where its cells are
  // marked.
  EXPECT_EQ(read.position(), Point2<float>(100, 400));
  EXPECT_EQ(read.grid_mark(), 3);
  ASSERT_TRUE(read.product());
  EXPECT_EQ(read.product()->name(), "bloom");
  EXPECT_EQ(name_of(read.vegetation()), "sprout");
  // The landing height 400 plus half of the picture, 24.
  EXPECT_EQ(read.draw_order(), 424);
}

TEST_F(FlyingProductTest, AFallTheFarmsControllersAlsoHoldIsStoredOnceAndHasLandedAfterReading) {
  fh::Farm farm(&game_, "location_1");
  auto drop = boost::make_shared<fh::DropProductController>(Point2<int>(100, 100), Point2<int>(100, 400));
  // The same controller is held by the farm's list and by the flying product. The list moves it
  // during the farm's update, and the product only follows.
  farm.controllers().add(drop);
  farm.add_flying_product(fh::FlyingProduct(0, drop, bloom(), *plant("sprout")));
  farm.update(0.125f);

  // In the order of the farm's record: the controllers, then the flying products with a count.
  std::stringbuf sink(std::ios::out | std::ios::binary);
  size_t list_size = 0;
  {
    quern::io::OStream out(&sink);
    farm.controllers().write(out);
    // Marks where the controllers end and the flying products begin in the written bytes.
    list_size = sink.str().size();
    quern::io::write_range(out, farm.flying_products().begin(), farm.flying_products().end(),
                           farm.flying_products().size());
    EXPECT_EQ(out.state(), 0);
  }
  // The count 1 comes first, then the product's own leading field, then the bare numbers 2 and 3.
  // No class name or contents follow, because the controller was already written with the list.
  const Bytes back_references = Bytes().u32(1).u32(0).record(2).record(3);
  EXPECT_EQ(sink.str().substr(list_size, back_references.size()), back_references.str())
      << "the flying product refers back to the list's controller and its count block";

  std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
  // One stream has to read both parts, in the order they were written, since the numbers in the
  // second part refer to objects met in the first.
  quern::io::IStream in(&source);
  fh::Farm loaded(&game_);
  loaded.controllers().read(in);
  quern::io::read_list(in, loaded.flying_products());
  EXPECT_EQ(in.state(), 0);
  ASSERT_EQ(loaded.controllers().controllers().size(), 1u);
  EXPECT_TRUE(loaded.controllers().controllers().front()->is_finished());
  ASSERT_EQ(loaded.flying_products().size(), 1u);
  EXPECT_TRUE(loaded.flying_products().front().has_landed());
  EXPECT_EQ(loaded.flying_products().front().position(), Point2<float>(100, 400));
  // The loaded controller is already finished, so a single short frame is enough for the list to
  // drop it.
  loaded.update(0.01f);
  EXPECT_TRUE(loaded.controllers().controllers().empty());
}

TEST_F(FlyingProductTest, CaughtProductsLeaveInTheNextFieldStepAndTheNewDayFreesEveryMark) {
  fh::Farm farm(&game_, "location_1");
  farm.way_map().reset(800, 600, 20, 20);
  auto drop = boost::make_shared<fh::DropProductController>(Point2<int>(100, 100), Point2<int>(100, 400));
  farm.controllers().add(drop);
  struct {
    Point2<int> cell;
    boost::shared_ptr<fh::DropProductController> controller;
  } const placed[] = {{{100, 400}, drop}, {{300, 200}, nullptr}, {{500, 300}, nullptr}, {{700, 100}, nullptr}};
  std::vector<int32_t> marks;
  for (const auto& p : placed) {
    marks.push_back(farm.way_map().occupy_around(p.cell.x, p.cell.y, 1));
    ASSERT_GE(marks.back(), 0);
    // The farm stores its own copy at the end of its list and returns a reference to it. That copy
    // shares the product, so marking the product gathered is seen by the farm.
    fh::FlyingProduct& added = farm.add_flying_product(fh::FlyingProduct(marks.back(), p.controller, bloom(), *plant("sprout")));
    EXPECT_EQ(&added, &farm.flying_products().back());
  }

  // The helper took the second; the first is caught in flight and its fall stops as it leaves.
  std::next(farm.flying_products().begin())->product()->set_gathered(true);
  farm.flying_products().front().product()->set_gathered(true);
  farm.update(0.01f);
  ASSERT_EQ(farm.flying_products().size(), 2u);
  // A hundredth of a second cannot cover 300 pixels, so the fall ended because its product left
  // and not because it landed.
  EXPECT_TRUE(drop->is_finished());
  EXPECT_TRUE(farm.controllers().controllers().empty()) << "the list drops the finished fall in the same frame";
  // A freed mark has no cells to give, so the lookup returns null; the third product's mark must
  // be untouched.
  EXPECT_EQ(farm.way_map().mark_cells(marks[0]), nullptr);
  EXPECT_EQ(farm.way_map().mark_cells(marks[1]), nullptr);
  EXPECT_NE(farm.way_map().mark_cells(marks[2]), nullptr);
  EXPECT_EQ(farm.way_map().mark_count(), 2u);

  // A frame that runs the day out moves nothing on the field.
  farm.flying_products().front().product()->set_gathered(true);
  // One second more than is left runs the clock out. The product marked gathered stays in the list
  // with its cells, and only new_day clears them.
  farm.update(farm.time_left() + 1);
  EXPECT_EQ(farm.flying_products().size(), 2u);
  EXPECT_EQ(farm.way_map().mark_count(), 2u);

  auto second_drop = boost::make_shared<fh::DropProductController>(Point2<int>(400, 50), Point2<int>(400, 500));
  // This product holds no cells, and the test does not add its fall to the farm's controllers. The
  // new day must accept the mark -1 and stop the fall through the product itself.
  farm.add_flying_product(fh::FlyingProduct(-1, second_drop, bloom(), *plant("sprout")));
  farm.end_day_now();
  farm.new_day();
  EXPECT_TRUE(farm.flying_products().empty());
  EXPECT_EQ(farm.way_map().mark_count(), 0u) << "every mark is free again";
  EXPECT_TRUE(second_drop->is_finished());
  // The number of marks alone would not show a cell left occupied, so the whole grid is checked.
  for (int32_t x = 0; x < farm.way_map().size_x(); ++x)
    for (int32_t y = 0; y < farm.way_map().size_y(); ++y) ASSERT_TRUE(farm.way_map().is_free(x, y));
}

TEST_F(FlyingProductTest, EveryFlyingProductJoinsTheDrawingListByItsBottomEdge) {
  fh::Farm farm(&game_, "location_1");
  auto falling = boost::make_shared<fh::DropProductController>(Point2<int>(200, 100), Point2<int>(200, 500));
  farm.add_flying_product(fh::FlyingProduct(-1, falling, bloom(), *plant("sprout")));
  auto landed = boost::make_shared<fh::DropProductController>(Point2<int>(400, 250), Point2<int>(400, 300));
  while (!landed->is_finished()) landed->update(0.05f);
  // The fall is finished before the product is added, but the product still holds the controller,
  // as nothing has synchronised it yet.
  farm.add_flying_product(fh::FlyingProduct(-1, landed, bloom(), *plant("sprout")));
  falling->update(0.125f);

  // Gathering the items asks each product for its order, and that synchronises it. No update or
  // draw has run on this farm, yet the second product has let its controller go afterwards.
  const std::vector<fh::Farm::DrawItem> drawn = farm.drawing_list();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].order, 164 + 24) << "the falling one is higher on the field";
  // The landing height 300 plus 24 gives 324, which is drawn after the falling product's 188 and
  // so over it.
  EXPECT_EQ(drawn[1].order, 300 + 24);
  EXPECT_TRUE(std::next(farm.flying_products().begin())->has_landed());
}

}  // namespace flying_product_test
}  // namespace
