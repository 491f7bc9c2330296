// Bouquet orders over the fixture skin's point sets (tests/fixtures/game/xml/skin.xml) and the
// fixture products daisy, tulip and iris (sell prices 10, 12 and 15): layout and price, slots,
// the product flowers, the records and the faint slot hints.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/resource_manager.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/weapon.h"
#include "game/progress/bouquet.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using SlotPoint = quern::math::Point2<int>;
using stream_bytes::Bytes;

// The class names that stand in the saved records in front of a flower and its product. The
// expected bytes below are built from them, so a changed spelling no longer matches what a bouquet
// writes.
const char kBouquetFlowerClass[] = "class quern::fern_hollow::ProductBouquetItem";
const char kBouquetProductClass[] = "class quern::fern_hollow::Product";

class BouquetTest : public ::testing::Test {
 protected:
  // Runs after harness_ is built, so the fixture skin is there to read. Point sets and common
  // parameters outlive a single bouquet, so both are cleared here or an earlier test's values
  // would carry over.
  void SetUp() override {
    fh::register_savable_game_classes();
    fh::Bouquet::reset_point_sets();
    fh::CommonParam::reset_instance();
    declare_flower_pictures();
  }
  // The common parameters' holder must go before the harness's property managers do.
  void TearDown() override {
    fh::CommonParam::reset_instance();
    fh::Bouquet::reset_point_sets();
  }

  // The three kinds' pictures under their skin ids.
  void declare_flower_pictures() {
    // A failed ASSERT_TRUE leaves only this helper, but gtest skips the test body once SetUp has
    // recorded a fatal failure, so no test runs without its pictures.
    ASSERT_TRUE(harness_.load_flower_pictures());
  }

  static boost::shared_ptr<fh::Product> product(const std::string& kind) {
    auto made = boost::make_shared<fh::Product>();
    made->set_type(kind);
    return made;
  }
  // Each call makes a new product and a new flower, so two flowers of one kind never share a
  // product by accident.
  static fh::BouquetItemPtr flower(const std::string& kind) {
    return fh::BouquetItemPtr(new fh::ProductBouquetItem(product(kind)));
  }
  // Slots are added in the order of the names, so slot i holds kinds[i]. No layout is asked for
  // here; a test that needs positions, extent or price calls layout() itself.
  static fh::Bouquet bouquet_of(const std::vector<std::string>& kinds) {
    fh::Bouquet bouquet;
    for (const std::string& kind : kinds) bouquet.add_slot(flower(kind));
    return bouquet;
  }
  // Leaves the property at the given text whether or not it existed: a missing one is added first,
  // and set_value then overwrites an old value.
  static void set_skin_value(const std::string& node, const std::string& key, const std::string& text) {
    ql::LoomPropertyHolder editor(node, false);
    editor.find_or_add_property(key, text, nullptr)->set_value(text);
  }

  // Built before SetUp and destroyed after TearDown, which is what lets both of them work with the
  // harness's skin and property managers.
  game_test::GameHarness harness_;
};

// Each call uses a stream of its own, so object and name numbers start afresh and the records of
// two equal bouquets can be compared byte by byte.
std::string bouquet_record(const fh::Bouquet& bouquet) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  bouquet.write(out);
  EXPECT_EQ(out.state(), 0);
  return sink.str();
}

// A product record (version 1) of a kind, with its bouquet position.
Bytes bouquet_product_body(const std::string& kind, uint32_t bx, uint32_t by) {
  // The kind's text makes the length vary, which is why the callers take the size from the
  // finished body instead of a constant.
  return Bytes().u32(1).u32(0).u8(0).str(kind).u8(0).u8(0).u32(0).u32(0).u32(bx).u32(by);
}

TEST_F(BouquetTest, LayoutPlacesTheSlotsOnTheSkinsPointsAndPricesTheWantedProducts) {
  fh::Bouquet bouquet = bouquet_of({"daisy", "tulip", "iris"});
  bouquet.set_position(100, 200);
  bouquet.layout();
  EXPECT_TRUE(bouquet.laid_out());
  // Slot items get the skin's points as they are, relative to the bouquet. The position (100, 200)
  // is added only by slot_position: slot 2 at (45, 70) gives (145, 270).
  EXPECT_EQ(bouquet.slot_item(0)->position(), SlotPoint(20, 30));
  EXPECT_EQ(bouquet.slot_item(1)->position(), SlotPoint(70, 20));
  EXPECT_EQ(bouquet.slot_item(2)->position(), SlotPoint(45, 70));
  EXPECT_EQ(bouquet.slot_position(2), SlotPoint(145, 270));
  // Widest: tulip 32 + 70; tallest: iris 44 + 70.
  EXPECT_EQ(bouquet.extent(), quern::math::Dimensions2<int>(102, 114));
  // 1.5 x 37 = 55.5, rounded half up.
  EXPECT_EQ(bouquet.price(), 56);

  // The skin now gives p1 elsewhere, but the set of three was read already.
  set_skin_value("root/bouquets_screen/bouquet_points/c3/p1", "position", "1; 2");
  // Shows that the skin itself already answers with the new point, so the old position found below
  // can only come from the set kept since the first layout.
  ASSERT_EQ(ql::skin().position("root/bouquets_screen/bouquet_points/c3/p1"), SlotPoint(1, 2));
  // Unlike the points, the price factor is followed at once: the same three flowers cost 1 x (15 +
  // 10 + 12) = 37 instead of 56.
  set_skin_value("root/common", "bouquet_price_k", "1");
  // The kinds stand in another order, yet slot 0 still lands on (20, 30): points go by slot index,
  // not by flower.
  fh::Bouquet later = bouquet_of({"iris", "daisy", "tulip"});
  later.layout();
  EXPECT_EQ(later.slot_item(0)->position(), SlotPoint(20, 30));
  EXPECT_EQ(later.price(), 37);

  // Dropping the kept sets makes the next layout read the skin again, so the same bouquet now
  // picks up (1, 2).
  fh::Bouquet::reset_point_sets();
  later.layout();
  EXPECT_EQ(later.slot_item(0)->position(), SlotPoint(1, 2));
}

TEST_F(BouquetTest, WithoutAFullPointSetThePriceIsZeroAndTheExtentStays) {
  // The skin has c3, c2 with one point only, and nothing for one or four slots.
  fh::Bouquet bouquet = bouquet_of({"daisy", "tulip", "iris"});
  bouquet.layout();
  const auto extent = bouquet.extent();
  // The fourth slot asks for a set the skin lacks. The price falls from 56 to 0, while the extent
  // keeps the value of the three-slot layout and the bouquet still counts as laid out.
  bouquet.add_slot(flower("daisy"));
  bouquet.layout();
  EXPECT_EQ(bouquet.price(), 0);
  EXPECT_EQ(bouquet.extent(), extent);
  EXPECT_TRUE(bouquet.laid_out());

  // One slot finds no set and two slots find a single point. Even then slot 0 stays at (0, 0): a
  // set that is too short places nothing, not even the slots it could cover.
  for (const std::vector<std::string>& kinds : {std::vector<std::string>{"iris"}, {"iris", "tulip"}}) {
    fh::Bouquet short_set = bouquet_of(kinds);
    short_set.layout();
    EXPECT_EQ(short_set.price(), 0) << kinds.size();
    EXPECT_EQ(short_set.slot_item(0)->position(), SlotPoint(0, 0)) << kinds.size();
  }
}

TEST_F(BouquetTest, SlotsFillAndEmptyAndBadIndexesAreIgnoredOrRaise) {
  // With no slots there is nothing left to fill, so an empty bouquet counts as complete.
  EXPECT_TRUE(fh::Bouquet().is_complete());

  fh::Bouquet bouquet = bouquet_of({"daisy", "tulip"});
  EXPECT_EQ(bouquet.size(), 2);
  EXPECT_FALSE(bouquet.is_complete());
  const fh::BouquetItemPtr daisy = flower("daisy"), tulip = flower("tulip");
  bouquet.put_item(0, daisy);
  EXPECT_FALSE(bouquet.is_complete());
  bouquet.put_item(1, tulip);
  EXPECT_TRUE(bouquet.is_complete());
  EXPECT_EQ(bouquet.placed_item(1), tulip);
  // Shared, not copied: ours and the bouquet's.
  EXPECT_EQ(tulip.use_count(), 2);

  // 2 and -1 lie just outside the two slots. Putting and removing there change nothing, and
  // placed_item answers with an empty pointer instead of raising.
  bouquet.put_item(2, daisy);
  bouquet.put_item(-1, daisy);
  bouquet.remove_item(2);
  bouquet.remove_item(-1);
  EXPECT_TRUE(bouquet.is_complete());
  EXPECT_FALSE(bouquet.placed_item(2));
  EXPECT_FALSE(bouquet.placed_item(-1));

  bouquet.remove_item(0);
  EXPECT_FALSE(bouquet.placed_item(0));
  EXPECT_FALSE(bouquet.is_complete());

  // The template slots are stricter than the placed ones: slot_item raises for the same indexes,
  // and the message text is checked along with the type.
  for (int index : {-1, 2}) {
    try {
      bouquet.slot_item(index);
      ADD_FAILURE() << index;
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "invalid vector<T> subscript");
    }
  }
}

// A flower with no product behind it.
class FlowerWithoutProduct : public fh::BouquetItem {
 public:
  std::shared_ptr<Loom::Image> picture() override { return nullptr; }
  std::shared_ptr<Loom::Image> shadow_picture() override { return nullptr; }
  std::shared_ptr<Loom::Image> bouquet_picture() override { return nullptr; }
  int radius() override { return 0; }
  // Agrees with everything, so the false expected when an iris flower is compared with it has to
  // come from the product flower's own check.
  bool same_kind(const fh::BouquetItem&) const override { return true; }
  int price() const override { return 0; }
  void use_up() override {}
  void use_up_checked() override {}
  void return_to_inventory(fh::Game&) override {}
};

TEST_F(BouquetTest, AProductFlowerActsForItsProduct) {
  auto iris = product("iris");
  iris->set_bouquet_position(210, 330);
  fh::ProductBouquetItem flower_of_iris(iris);
  // The flower takes its starting position from the product when it is constructed.
  EXPECT_EQ(flower_of_iris.position(), SlotPoint(210, 330));
  EXPECT_EQ(flower_of_iris.scale(), 1.0f);
  // The plain sell price; the factor 1.5 belongs to the bouquet's total and not to the single
  // flower.
  EXPECT_EQ(flower_of_iris.price(), 15);
  EXPECT_EQ(flower_of_iris.radius(), 40);
  EXPECT_EQ(fh::ProductBouquetItem(product("daisy")).radius(), 25);

  struct Case {
    fh::BouquetItemPtr other;
    bool same;
  };
  const Case cases[] = {{flower("iris"), true}, {flower("tulip"), false}, {fh::BouquetItemPtr(new FlowerWithoutProduct()), false}};
  for (const Case& c : cases) EXPECT_EQ(flower_of_iris.same_kind(*c.other), c.same);

  // remember_position carries the flower's position back to the product, which moves from (210,
  // 330) to (400, 410). The product is shared, so the local pointer sees this and the removal mark
  // below.
  flower_of_iris.set_position(400, 410);
  flower_of_iris.remember_position();
  EXPECT_EQ(iris->bouquet_position(), SlotPoint(400, 410));
  flower_of_iris.use_up_checked();
  EXPECT_TRUE(iris->is_removed());

  // Without a product nothing happens and nothing is asked for.
  fh::ProductBouquetItem bare;
  bare.use_up();
  bare.remember_position();
  EXPECT_EQ(bare.price(), 0);
  EXPECT_EQ(bare.radius(), 25);
  EXPECT_FALSE(bare.picture());
  // Having no product means having no kind, so a bare flower does not match even itself.
  EXPECT_FALSE(bare.same_kind(bare));
}

// The assembly area's round: into a slot the product leaves the farm's inventory, out of it the
// product comes back.
TEST_F(BouquetTest, AFlowersProductLeavesTheFarmsInventoryAndComesBack) {
  fh::Weapon::reset_cache();
  {
    fh::Game game("adventure");
    game.set_location("location_1");
    ASSERT_NE(game.current_farm_inventory(), nullptr);
    auto daisy = product("daisy");
    game.add_item(daisy);
    fh::ProductBouquetItem flower(daisy);
    // Using up only marks the product; remove_marked_items then takes it out of the inventory, so
    // the count is checked after both calls.
    flower.use_up_checked();
    game.remove_marked_items();
    EXPECT_EQ(game.current_farm_inventory()->count(*daisy), 0);
    // The flower still holds the product after the inventory has let it go. Returning it adds that
    // same product again and clears the mark; a mark left set would have it swept out at the next
    // removal.
    flower.return_to_inventory(game);
    EXPECT_EQ(game.current_farm_inventory()->count(*daisy), 1);
    EXPECT_FALSE(daisy->is_removed());
  }
  fh::Weapon::reset_cache();
}

TEST_F(BouquetTest, AFlowersPicturesAreLoadedOnceAndKept) {
  fh::ProductBouquetItem daisy(product("daisy"));
  const auto picture = daisy.picture(), shadow = daisy.shadow_picture(), tied = daisy.bouquet_picture();
  ASSERT_TRUE(picture && shadow && tied);
  EXPECT_EQ(picture->GetWidth(), 40);
  EXPECT_EQ(shadow->GetHeight(), 16);
  EXPECT_EQ(tied->GetWidth(), 30);
  // Once the skin lets them go a fresh look-up fails; the flower keeps its own.
  ql::skin().clear_image_cache();
  harness_.resources().ReleaseGroup("flowers");
  // Asks through a new product, which cannot profit from anything the flower holds. Only because
  // this throws do the equal pointers below prove that the flower kept its pictures.
  EXPECT_ANY_THROW(product("daisy")->image("daisy"));
  EXPECT_EQ(daisy.picture(), picture);
  EXPECT_EQ(daisy.shadow_picture(), shadow);
  EXPECT_EQ(daisy.bouquet_picture(), tied);
}

TEST_F(BouquetTest, ABouquetAndAnInventoryShareThePlacedFlowersProduct) {
  fh::Bouquet bouquet = bouquet_of({"daisy", "tulip", "iris"});
  bouquet.set_position(300, 310);
  bouquet.layout();
  // One product goes to both the inventory and the placed flower, which is the sharing that has to
  // survive saving and loading.
  auto owned = product("daisy");
  fh::InventoryManager inventory(nullptr);
  inventory.add(owned);
  fh::BouquetItemPtr placed(new fh::ProductBouquetItem(owned));
  placed->set_position(321, 345);
  bouquet.put_item(0, placed);

  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    // Both go through one stream, so the product met a second time can be stored as a reference to
    // the first. Reading must use one stream too, in the same order.
    inventory.write(out);
    bouquet.write(out);
    ASSERT_EQ(out.state(), 0);
  }
  std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::InventoryManager inventory_back(nullptr);
  fh::Bouquet back;
  inventory_back.read(in);
  back.read(in);
  ASSERT_EQ(in.state(), 0);

  ASSERT_EQ(back.size(), 3);
  EXPECT_EQ(back.position(), SlotPoint(300, 310));
  EXPECT_EQ(back.price(), 56);
  EXPECT_EQ(back.slot_item(2)->position(), SlotPoint(45, 70));
  const auto* placed_back = dynamic_cast<fh::ProductBouquetItem*>(back.placed_item(0).get());
  ASSERT_NE(placed_back, nullptr);
  EXPECT_EQ(placed_back->position(), SlotPoint(321, 345));
  const auto& held = inventory_back.groups().at("product").items.at("daisy");
  ASSERT_EQ(held.size(), 1u);
  // Compares addresses, not contents: two equal daisies would mean that loading had split the
  // shared product.
  EXPECT_EQ(fh::InventoryItemPtr(placed_back->product()), held.front());
  EXPECT_FALSE(back.placed_item(1));
  EXPECT_FALSE(back.placed_item(2));
  // Writing the loaded bouquet again also covers the fields not checked one by one above.
  EXPECT_EQ(bouquet_record(back), bouquet_record(bouquet));
}

// Version 1: one slot holding a template daisy, and its empty placed flower.
TEST_F(BouquetTest, TheRecordHasItsFixedLayout) {
  fh::Bouquet bouquet = bouquet_of({"daisy"});
  // layout() is not called, so the extent and price in the expected record are 0 although the slot
  // holds a daisy.
  bouquet.set_position(7, 8);
  const Bytes product = bouquet_product_body("daisy", 0, 0);
  // Built from the inside out, because each record is preceded by the size of its body. Numbers
  // follow the stream: flower 2, its product 3, the product's count block 4, the flower's count
  // block 5.
  const Bytes flower = Bytes()
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .record(3)
                           .new_name(kBouquetProductClass)
                           .u32(static_cast<uint32_t>(product.size()))
                           .append(product)
                           .count_block(4, 0);
  const Bytes golden = Bytes()
                           .u32(1)
                           .u32(1)
                           .record(2)
                           .new_name(kBouquetFlowerClass)
                           .u32(static_cast<uint32_t>(flower.size()))
                           .append(flower)
                           .count_block(5, 3)
                           .u32(7)
                           .u32(8)
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .u8(0)
                           .u32(1)
                           .record(0)   // the empty placed flower
                           .record(0);  // and its count block
  EXPECT_EQ(bouquet_record(bouquet), golden.str());
}

TEST_F(BouquetTest, AVersionZeroRecordLoadsWithEverySlotEmpty) {
  // Three template flowers after the count escape; position, extent, price 99 and no placed list.
  Bytes record = Bytes().u32(0).u32(0xFFFFFFFEu).u32(3);
  const char* const kinds[] = {"daisy", "tulip", "iris"};
  // Names: 1 the flower class, 2 the product class, 3 "long"; each flower takes four keys.
  for (uint32_t i = 0; i < 3; ++i) {
    // Flower 0 takes keys 2 to 5, flower 1 takes 6 to 9 and flower 2 takes 10 to 13, in the order
    // flower, product, product's count block, flower's count block.
    const uint32_t key = 2 + 4 * i;
    const Bytes product = bouquet_product_body(kinds[i], 0, 0);
    Bytes flower = Bytes().u32(0).u32(0).u32(0).u32(0).record(key + 1);
    // A class name is spelled out at its first use only; later flowers give its number, 2 for the
    // product class and 1 for the flower class.
    if (i == 0)
      flower.new_name(kBouquetProductClass);
    else
      flower.u32(2);
    // The first count block passes 0 because "long" has no number yet; every later one, the first
    // flower's own included, refers to name 3.
    flower.u32(static_cast<uint32_t>(product.size())).append(product).count_block(key + 2, i == 0 ? 0 : 3);
    record.record(key);
    if (i == 0)
      record.new_name(kBouquetFlowerClass);
    else
      record.u32(1);
    record.u32(static_cast<uint32_t>(flower.size())).append(flower).count_block(key + 3, 3);
  }
  // The stored extent 5 x 6 and price 99 differ from what the skin yields, so finding 102 x 114
  // and 56 after the read shows that they were worked out anew.
  record.u32(250).u32(260).u32(5).u32(6).u32(99).u8(1);

  std::stringbuf source(record.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::Bouquet bouquet;
  bouquet.read(in);
  ASSERT_EQ(in.state(), 0);
  ASSERT_EQ(bouquet.size(), 3);
  EXPECT_EQ(bouquet.position(), SlotPoint(250, 260));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(bouquet.placed_item(i)) << i;
  EXPECT_FALSE(bouquet.is_complete());
  // Laid out again after reading.
  EXPECT_EQ(bouquet.price(), 56);
  EXPECT_EQ(bouquet.extent(), quern::math::Dimensions2<int>(102, 114));
  EXPECT_EQ(bouquet.slot_item(1)->position(), SlotPoint(70, 20));
  const auto* tulip = dynamic_cast<fh::ProductBouquetItem*>(bouquet.slot_item(1).get());
  ASSERT_TRUE(tulip && tulip->product());
  EXPECT_EQ(tulip->product()->name(), "tulip");
}

TEST_F(BouquetTest, AnotherItemWhereTheProductBelongsFailsTheFlowersRead) {
  // A quest item is an inventory item but no product, so it can be stored where the flower expects
  // its product.
  auto key = boost::make_shared<fh::QuestItem>();
  key->set_name("old_key");
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    const int32_t words[] = {0, 0, 5, 6};
    for (const int32_t& word : words) out.write_int32(&word);
    // Written through the base pointer, after four leading words like those of the flower records
    // above, so the stream is well formed and only the item's type is wrong.
    quern::io::write_shared_ptr(out, fh::InventoryItemPtr(key));
  }
  std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::ProductBouquetItem flower;
  flower.read(in);
  // Tests the fail bit alone, since other state bits may be set with it.
  EXPECT_TRUE(in.state() & quern::io::Stream::fail);
  EXPECT_FALSE(flower.product());
}

TEST_F(BouquetTest, TheSlotHintsDrawFaintlyOverTheBackground) {
  fh::Bouquet bouquet = bouquet_of({"daisy", "tulip", "iris"});
  bouquet.set_position(330, 340);
  bouquet.layout();
  const std::shared_ptr<Loom::Image> meadow = ql::skin().load_image("data/pictures/meadow");
  ASSERT_TRUE(meadow);
  {
    Loom::Graphics g(&harness_.frame());
    g.DrawImage(meadow, 0, 0);
    // The translation's fractions are dropped.
    g.TranslateFloat(20.75f, 10.5f);
    // Nothing has been placed, so the three slots show only their hints. The shift counts as (20,
    // 10), and the braces end the Graphics object before the frame's pixels are read.
    bouquet.draw(&g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_PROGRESS_GOLDENS, "bouquet_slot_hints",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
