// The flower table of the bouquets screen over the fixture products daisy and tulip (pick radius
// 25) and iris (40), in the default box (330, 290)-(580, 475) unless a test moves it. Bouquets
// are laid by hand (template points chosen here) into the current farm of a game at
// "location_1"; the drag is driven as the screen drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/resource_manager.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/weapon.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using TablePoint = fh::BouquetItems::Point;

const char kFlowerGetSound[] = "data/sounds/flower_get";
const char kFlowerPutSound[] = "data/sounds/flower_put";

class BouquetItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::register_savable_game_classes();
    fh::CommonParam::reset_instance();
    fh::Weapon::reset_cache();
    ASSERT_TRUE(harness_.load_flower_pictures());
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_location("location_1");
    ASSERT_TRUE(game_->current_farm());
    ASSERT_NE(game_->current_farm_inventory(), nullptr);
    // Only the bouquets a test lays, kept in place as it adds more.
    game_->current_farm()->bouquets().clear();
    game_->current_farm()->bouquets().reserve(4);
    items_ = std::make_unique<fh::BouquetItems>(game_.get());
    sounds_before_ = harness_.log().sounds.size();
  }
  void TearDown() override {
    items_.reset();
    game_.reset();
    fh::Weapon::reset_cache();
    fh::CommonParam::reset_instance();
  }

  static boost::shared_ptr<fh::Product> product(const std::string& kind, TablePoint at = TablePoint(0, 0)) {
    auto made = boost::make_shared<fh::Product>();
    made->set_type(kind);
    made->set_bouquet_position(at.x, at.y);
    return made;
  }
  static fh::BouquetItemPtr flower_at(const std::string& kind, TablePoint at) {
    return fh::BouquetItemPtr(new fh::ProductBouquetItem(product(kind, at)));
  }
  static const boost::shared_ptr<fh::Product>& product_of(const fh::BouquetItemPtr& flower) {
    return dynamic_cast<fh::ProductBouquetItem&>(*flower).product();
  }
  // An owned product's flower, lying on the table.
  fh::BouquetItemPtr owned_flower(const std::string& kind, TablePoint at) {
    fh::BouquetItemPtr flower = flower_at(kind, at);
    game_->add_item(product_of(flower));
    items_->add_flower(flower);
    return flower;
  }
  // A bouquet of the farm at `origin` with one slot per kind, at the given points from it.
  fh::Bouquet& add_bouquet(TablePoint origin, const std::vector<std::pair<std::string, TablePoint>>& slots) {
    fh::Bouquet bouquet;
    bouquet.set_position(origin);
    for (const auto& slot : slots) bouquet.add_slot(flower_at(slot.first, slot.second));
    std::vector<fh::Bouquet>& orders = game_->current_farm()->bouquets();
    orders.push_back(bouquet);
    return orders.back();
  }
  // What the table played, setting up the game aside.
  std::vector<std::string> sounds() {
    const std::vector<std::string>& all = harness_.log().sounds;
    return std::vector<std::string>(all.begin() + static_cast<long>(sounds_before_), all.end());
  }
  int all_owned() {
    int total = 0;
    for (const auto& group : game_->current_farm_inventory()->groups()) total += group.second.total_count();
    return total;
  }
  int owned(const std::string& kind) { return game_->current_farm_inventory()->count(*product(kind)); }

  // The screen: move, then aim at the nearest slot that wants the flower and snap below 30.
  void drag_to(TablePoint point) {
    items_->move_to(point);
    const fh::BouquetItemPtr dragged = items_->dragged_flower();
    if (!dragged) return;
    fh::Bouquet* nearest = nullptr;
    int slot = -1, best = 0;
    for (fh::Bouquet& bouquet : game_->current_farm()->bouquets()) {
      for (int i = 0; i < bouquet.size(); ++i) {
        const fh::BouquetItemPtr placed = bouquet.placed_item(i);
        if (!bouquet.slot_item(i)->same_kind(*dragged) || (placed && placed != dragged)) continue;
        const TablePoint at = bouquet.slot_position(i);
        const int dx = at.x - dragged->position().x, dy = at.y - dragged->position().y;
        const int d = static_cast<int>(std::sqrt(double(dx * dx + dy * dy)));
        if (!nearest || d < best) nearest = &bouquet, slot = i, best = d;
      }
    }
    if (!nearest) return;
    items_->set_target(nearest->slot_item(slot).get(), nearest->slot_position(slot));
    if (best < 30 && !items_->is_snapped()) items_->snap(nearest, slot);
  }

  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_;
  std::unique_ptr<fh::BouquetItems> items_;
  size_t sounds_before_ = 0;
};

TEST_F(BouquetItemsTest, TheNearestTableFlowerIsPickedUnlessAnEarlierOneLiesWithinHalfItsRadius) {
  struct Case {
    const char* what;
    std::vector<TablePoint> offsets;  // of each flower from the press, in table order
    int picked;
  };
  const Case cases[] = {
      {"nearest of those covering the press", {{30, 0}, {20, 0}, {0, 14}, {13, 0}}, 3},
      {"search stops inside half the radius", {{20, 0}, {0, 11}, {5, 0}}, 1},
      {"a tie keeps the earlier", {{0, 15}, {15, 0}, {-9, -12}}, 0},
      {"exactly on the radius still covers", {{25, 0}}, 0},
  };
  const TablePoint press(450, 380);
  for (const Case& c : cases) {
    fh::BouquetItems items(game_.get());
    std::vector<fh::BouquetItemPtr> flowers;
    for (const TablePoint& offset : c.offsets) {
      flowers.push_back(flower_at("daisy", TablePoint(press.x + offset.x, press.y + offset.y)));
      items.add_flower(flowers.back());
    }
    ASSERT_TRUE(items.pick(press)) << c.what;
    const fh::BouquetItemPtr picked = flowers[static_cast<size_t>(c.picked)];
    EXPECT_EQ(items.dragged_flower(), picked) << c.what;
    EXPECT_EQ(items.loose_items().back(), picked) << c.what;
    EXPECT_EQ(items.loose_items().size(), flowers.size()) << c.what;
    EXPECT_EQ(picked->scale(), 1.25f) << c.what;
  }
  EXPECT_EQ(sounds(), std::vector<std::string>(4, kFlowerGetSound));
}

TEST_F(BouquetItemsTest, OnlyTheChosenFlowerCanBePickedAndAnEmptyPressIsSilent) {
  fh::Bouquet& bouquet = add_bouquet(TablePoint(40, 40), {{"daisy", TablePoint(20, 30)}});
  const fh::BouquetItemPtr in_slot = flower_at("daisy", TablePoint(60, 70));
  bouquet.put_item(0, in_slot);
  const fh::BouquetItemPtr near = owned_flower("daisy", TablePoint(400, 400));
  const fh::BouquetItemPtr far = owned_flower("iris", TablePoint(430, 400));

  EXPECT_FALSE(items_->pick(TablePoint(500, 300)));
  EXPECT_FALSE(items_->dragged_flower());
  EXPECT_EQ(items_->drop(), nullptr);
  EXPECT_TRUE(sounds().empty());

  items_->set_only_item(far.get());
  EXPECT_EQ(items_->only_item(), far.get());
  EXPECT_FALSE(items_->pick(TablePoint(380, 400)));  // the daisy lies under it, the iris too far
  EXPECT_FALSE(items_->pick(TablePoint(60, 70)));    // nor the slot's flower
  ASSERT_TRUE(items_->pick(TablePoint(405, 400)));
  EXPECT_EQ(items_->dragged_flower(), far);
  items_->drop();

  items_->set_only_item(in_slot.get());
  EXPECT_FALSE(items_->pick(TablePoint(400, 400)));
  ASSERT_TRUE(items_->pick(TablePoint(62, 75)));
  EXPECT_EQ(items_->dragged_flower(), in_slot);
  // It stays in its slot while dragged.
  EXPECT_EQ(bouquet.placed_item(0), in_slot);

  items_->set_only_item(nullptr);
  items_->drop();
  ASSERT_TRUE(items_->pick(TablePoint(401, 400)));
  EXPECT_EQ(items_->dragged_flower(), near);
}

TEST_F(BouquetItemsTest, FlowersSnapFillSlotsMoveBetweenBouquetsAndComeBackToTheTable) {
  fh::Bouquet& first = add_bouquet(TablePoint(40, 40), {{"daisy", TablePoint(20, 30)}, {"tulip", TablePoint(70, 20)}});
  fh::Bouquet& second = add_bouquet(TablePoint(200, 40), {{"daisy", TablePoint(20, 30)}});
  const TablePoint first_daisy_slot(60, 70), tulip_slot(110, 60), second_daisy_slot(220, 70);
  const fh::BouquetItemPtr daisy = owned_flower("daisy", TablePoint(400, 330));
  const fh::BouquetItemPtr tulip = owned_flower("tulip", TablePoint(450, 330));
  ASSERT_EQ(owned("daisy"), 1);

  // Over the slot it snaps; beyond 30 it comes loose; back near it snaps again.
  ASSERT_TRUE(items_->pick(TablePoint(400, 330)));
  drag_to(TablePoint(80, 80));
  EXPECT_TRUE(items_->is_snapped());
  EXPECT_EQ(daisy->position(), first_daisy_slot);
  EXPECT_EQ(daisy->scale(), 1.0f);
  drag_to(TablePoint(75, 90));  // 25 from the slot: held
  EXPECT_EQ(daisy->position(), first_daisy_slot);
  drag_to(TablePoint(60, 101));  // 31 away: loose
  EXPECT_FALSE(items_->is_snapped());
  EXPECT_EQ(daisy->position(), TablePoint(60, 101));
  drag_to(TablePoint(62, 90));
  ASSERT_TRUE(items_->is_snapped());
  EXPECT_EQ(items_->drop(), nullptr);
  EXPECT_EQ(first.placed_item(0), daisy);
  EXPECT_EQ(owned("daisy"), 0);
  EXPECT_EQ(items_->loose_items().size(), 1u);

  // The tulip completes the first bouquet: returned by that drop only.
  ASSERT_TRUE(items_->pick(TablePoint(450, 330)));
  drag_to(TablePoint(120, 70));
  EXPECT_EQ(items_->drop(), &first);
  EXPECT_EQ(owned("tulip"), 0);
  EXPECT_TRUE(items_->loose_items().empty());

  // Slot to slot: the product comes back and leaves again.
  // Let go unsnapped outside the box it stays in its slot, and nothing is completed again.
  ASSERT_TRUE(items_->pick(first_daisy_slot));
  EXPECT_EQ(items_->drop(), nullptr);
  EXPECT_EQ(first.placed_item(0), daisy);
  EXPECT_EQ(owned("daisy"), 0);
  const int total_owned = all_owned();
  ASSERT_TRUE(items_->pick(first_daisy_slot));
  drag_to(TablePoint(215, 75));
  ASSERT_TRUE(items_->is_snapped());
  EXPECT_EQ(items_->drop(), &second);
  EXPECT_FALSE(first.placed_item(0));
  EXPECT_EQ(second.placed_item(0), daisy);
  EXPECT_EQ(owned("daisy"), 0);
  EXPECT_EQ(all_owned(), total_owned);

  // A slot's flower let go inside the box lies loose where dropped, its product owned again.
  ASSERT_TRUE(items_->pick(second_daisy_slot));
  drag_to(TablePoint(500, 450));
  EXPECT_FALSE(items_->is_snapped());
  EXPECT_EQ(items_->drop(), nullptr);
  EXPECT_FALSE(second.placed_item(0));
  EXPECT_EQ(owned("daisy"), 1);
  EXPECT_EQ(items_->loose_items().back(), daisy);
  EXPECT_EQ(product_of(daisy)->bouquet_position(), TablePoint(500, 450));
  EXPECT_EQ(daisy->scale(), 1.0f);

  // Let go outside the box, away from any slot: back where it was picked up.
  ASSERT_TRUE(items_->pick(TablePoint(500, 450)));
  drag_to(TablePoint(300, 200));
  EXPECT_EQ(items_->drop(), nullptr);
  EXPECT_EQ(daisy->position(), TablePoint(500, 450));
  EXPECT_EQ(items_->loose_items().size(), 1u);
  EXPECT_EQ(owned("daisy"), 1);
  EXPECT_EQ(owned("tulip"), 0);
  EXPECT_EQ(tulip.use_count(), 2);  // ours and the first bouquet's

  const std::vector<std::string> expected = {kFlowerGetSound, kFlowerPutSound, kFlowerGetSound, kFlowerPutSound, kFlowerGetSound, kFlowerPutSound,
                                             kFlowerGetSound, kFlowerPutSound, kFlowerGetSound, kFlowerPutSound, kFlowerGetSound, kFlowerPutSound};
  EXPECT_EQ(sounds(), expected);
}

TEST_F(BouquetItemsTest, ADraggedFlowerShrinksAsItNearsItsTarget) {
  const fh::BouquetItemPtr daisy = owned_flower("daisy", TablePoint(400, 330));
  fh::Bouquet& bouquet = add_bouquet(TablePoint(100, 100), {{"daisy", TablePoint(0, 0)}});
  struct Case {
    int distance;
    float scale;
  };
  const Case cases[] = {{100, 1.25f}, {30, 1.25f}, {15, 1.125f}, {6, 1.05f}, {0, 1.0f}};
  ASSERT_TRUE(items_->pick(TablePoint(400, 330)));
  items_->move_to(TablePoint(120, 100));
  EXPECT_EQ(daisy->scale(), 1.25f) << "no target yet";
  items_->set_target(bouquet.slot_item(0).get(), TablePoint(100, 100));
  for (const Case& c : cases) {
    items_->move_to(TablePoint(100 + c.distance, 100));
    EXPECT_FLOAT_EQ(daisy->scale(), c.scale) << c.distance;
  }
  items_->move_to(TablePoint(100, 80));
  items_->snap(&bouquet, 0);
  items_->move_to(TablePoint(100, 110));
  EXPECT_EQ(daisy->scale(), 1.0f);
  EXPECT_EQ(daisy->position(), TablePoint(100, 100));
}

TEST_F(BouquetItemsTest, NewFlowersLandOnFreeRandomPointsOfTheBox) {
  const fh::BouquetItemPtr first = flower_at("daisy", TablePoint(0, 0));
  const fh::BouquetItemPtr second = flower_at("tulip", TablePoint(10, 10));  // outside the box
  const fh::BouquetItemPtr placed = flower_at("iris", TablePoint(579, 474));
  platform::crt::srand(7);
  items_->add_flower(first);
  // An empty table takes the first of the twenty tries.
  EXPECT_EQ(first->position(), TablePoint(384, 376));
  EXPECT_EQ(product_of(first)->bouquet_position(), TablePoint(384, 376));
  // Two tries lie 208 from the daisy; the earlier wins. It lies on the bottom edge.
  items_->add_flower(second);
  EXPECT_EQ(second->position(), TablePoint(568, 475));
  EXPECT_EQ(product_of(second)->bouquet_position(), TablePoint(568, 475));
  // Inside the box: kept.
  items_->add_flower(placed);
  EXPECT_EQ(placed->position(), TablePoint(579, 474));
  // Once each.
  items_->add_flower(first);
  const std::vector<fh::BouquetItemPtr> order(items_->loose_items().begin(), items_->loose_items().end());
  EXPECT_EQ(order, (std::vector<fh::BouquetItemPtr>{second, placed, first}));
  // Two numbers for each of 21 points per placed flower, none for the others.
  const int next = platform::crt::rand();
  platform::crt::srand(7);
  for (int i = 0; i < 84; ++i) platform::crt::rand();
  EXPECT_EQ(platform::crt::rand(), next);

  items_->remove_product(product("tulip"));  // same kind, another product
  EXPECT_EQ(items_->loose_items().size(), 3u);
  items_->remove_product(product_of(placed));
  EXPECT_EQ(items_->loose_items().size(), 2u);
  EXPECT_EQ(items_->loose_items().back(), first);
}

TEST_F(BouquetItemsTest, TheBoxComesFromTheCommonProperties) {
  const TablePoint corner_default(330, 290);
  EXPECT_TRUE(items_->inside_box(corner_default));
  EXPECT_TRUE(items_->inside_box(TablePoint(579, 474)));
  EXPECT_FALSE(items_->inside_box(TablePoint(580, 400)));
  EXPECT_FALSE(items_->inside_box(TablePoint(400, 475)));
  EXPECT_FALSE(items_->inside_box(TablePoint(329, 400)));

  ql::LoomPropertyHolder editor("root/bouquets_screen/box", ql::kCommonPropertyManagerId);
  editor.find_or_add_property("position", "0; 0", nullptr)->set_value("10; 20");
  editor.find_or_add_property("dimensions", "0; 0", nullptr)->set_value("30; 40");
  fh::BouquetItems moved(game_.get());
  EXPECT_TRUE(moved.inside_box(TablePoint(10, 20)));
  EXPECT_TRUE(moved.inside_box(TablePoint(39, 59)));
  EXPECT_FALSE(moved.inside_box(TablePoint(40, 30)));
  EXPECT_FALSE(moved.inside_box(TablePoint(20, 60)));
  // A flower let go outside the moved box goes back.
  moved.add_flower(flower_at("daisy", TablePoint(20, 30)));
  ASSERT_TRUE(moved.pick(TablePoint(20, 30)));
  moved.move_to(TablePoint(400, 400));
  moved.drop();
  EXPECT_EQ(moved.loose_items().front()->position(), TablePoint(20, 30));
}

// Placed flowers first, then the table, the dragged one last and enlarged.
TEST_F(BouquetItemsTest, TheTableDrawsWithTheDraggedFlowerOnTop) {
  fh::Bouquet& bouquet = add_bouquet(TablePoint(330, 200), {{"daisy", TablePoint(20, 30)}, {"daisy", TablePoint(70, 20)}});
  const fh::BouquetItemPtr placed = owned_flower("daisy", TablePoint(420, 380));
  const fh::BouquetItemPtr dragged = owned_flower("daisy", TablePoint(450, 400));
  owned_flower("tulip", TablePoint(520, 360));
  ASSERT_TRUE(items_->pick(TablePoint(420, 380)));
  drag_to(TablePoint(355, 225));
  ASSERT_TRUE(items_->is_snapped());
  items_->drop();
  ASSERT_EQ(bouquet.placed_item(0), placed);
  ASSERT_TRUE(items_->pick(TablePoint(450, 400)));
  drag_to(TablePoint(430, 250));
  ASSERT_EQ(dragged->scale(), 1.25f);

  const std::shared_ptr<Loom::Image> meadow = ql::skin().load_image("data/pictures/meadow");
  ASSERT_TRUE(meadow);
  {
    Loom::Graphics g(&harness_.frame());
    g.DrawImage(meadow, 0, 0);
    bouquet.draw(&g);
    items_->draw(&g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_PROGRESS_GOLDENS, "bouquet_table_drag",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
