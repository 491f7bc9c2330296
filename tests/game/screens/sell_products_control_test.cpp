// The sell panel over the fixture products daisy (10), tulip (12) and iris (15) in the farm
// inventory of a game at "location_1", with the fixture's two slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "framework/media/graphics.h"
#include "framework/media/sys_font.h"
#include "game/farm/product.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/registrations.h"
#include "game/screens/sell_products_control.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

// Sells products through the panel and checks money, remaining units, sold callbacks, sounds and
// drawing. Each test first puts units into the game's farm inventory, then builds the panel, whose
// slots take the kinds in name order. In most tests a change listener on the inventory refills the
// slots, as the owning screen would. The game, the skins and the common parameters are set up
// afresh for each test and torn down in dependency order, since skins and parameters are shared by
// the whole process.
class SellProductsControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::register_savable_game_classes();
    fh::CommonParam::reset_instance();
    ASSERT_TRUE(harness_.load_flower_pictures());
    use_shop_skins_();
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_location("location_1");
    ASSERT_NE(game_->current_farm_inventory(), nullptr);
    // Starts from an empty product group, so the counts below come from own() alone.
    game_->current_farm_inventory()->reset_group("product");
    // Sounds logged during setup are skipped by remembering where the test's own begin.
    sounds_before_ = harness_.log().sounds.size();
  }
  void TearDown() override {
    // The panel holds a raw pointer to the game, so it goes first.
    panel_.reset();
    game_.reset();
    fh::CommonParam::reset_instance();
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_common_skin_file(saved_common_skin_.c_str());
    ql::set_language_file("");
  }

  // The panel's buttons need the common skin and readable fonts: both skins over a shelf with
  // the fixture flowers, the shop's texts and system fonts.
  void use_shop_skins_() {
    // The pictures are fetched from the skin that load_flower_pictures() left current, so this
    // must run before delete_skin() below.
    for (const char* kind : {"daisy", "tulip", "iris"}) {
      const std::string id = std::string("root/products/") + kind;
      shelf_.add_image(id, ql::skin().image(id));
    }
    font_ = std::make_shared<Loom::SysFont>(&harness_.app(), "Arial", 14, 0, true, false, false);
    for (const char* id : {"root/font/default", "root/time/font"}) shelf_.add_font(id, font_);
    ql::delete_skin();
    ql::set_language_file("xml/shop/texts.xml");
    ql::create_skin(&shelf_);
    // Saved before it is replaced, so that TearDown can put the former path back for later tests.
    saved_common_skin_ = ql::common_skin_file();
    ql::set_common_skin_file("xml/shop/common_skin.xml");
    ql::create_common_skin(&shelf_);
  }

  // Adds one separate object per unit, because units are marked as sold one by one.
  void own(const std::string& kind, int count) {
    for (int i = 0; i < count; ++i) {
      auto product = boost::make_shared<fh::Product>();
      product->set_type(kind);
      game_->add_item(product);
    }
  }
  // The listener goes through the fixture to panel_ on each call, so it must not fire while no
  // panel exists.
  void make_panel() {
    panel_ = std::make_unique<fh::SellProductsControl>(
        game_.get(), [this](const fh::InventoryItemPtr& unit) { sold_.push_back(unit->name()); });
    // The screen that holds the panel refills it whenever the products change.
    listener_ = game_->current_farm_inventory()->add_change_listener(
        [this](const fh::InventoryManager&) { panel_->update_slots(); });
  }
  // Writes the price into the kind's properties rather than into a unit, so it holds for the whole
  // kind.
  static void set_product_price(const std::string& kind, int price) {
    ql::LoomPropertyHolder holder("root/products/" + kind, "product");
    holder.find_or_add_property("price", "0", nullptr)->set_value(std::to_string(price));
  }
  // at() throws for an index past the last slot instead of reading beyond it.
  fh::SellProductsControl::Slot& slot(int i) { return *panel_->slots().at(static_cast<size_t>(i)); }
  std::vector<std::string> sounds() {
    const auto& all = harness_.log().sounds;
    return std::vector<std::string>(all.begin() + static_cast<long>(sounds_before_), all.end());
  }
  // Counts only units not marked as removed, since a sold unit stays in the group until the game
  // drops it. An absent group or kind counts as 0.
  int owned(const std::string& kind) {
    fh::Product probe;
    probe.set_type(kind);
    int n = 0;
    if (fh::InventoryManager::ItemGroup* group = game_->current_farm_inventory()->group("product")) {
      auto it = group->items.find(kind);
      if (it != group->items.end())
        for (const auto& unit : it->second) n += unit->is_removed() ? 0 : 1;
    }
    return n;
  }

  // Members are destroyed in reverse order, so the harness, declared first, outlasts the shelf,
  // the font, the game and the panel.
  game_test::GameHarness harness_;
  test_support::ResourceShelf shelf_;
  std::shared_ptr<Loom::Font> font_;
  std::string saved_common_skin_;
  std::unique_ptr<fh::Game> game_;
  std::unique_ptr<fh::SellProductsControl> panel_;
  std::vector<std::string> sold_;
  int listener_ = -1;
  size_t sounds_before_ = 0;
};

// The tulips are added first yet get no slot: daisy and iris come before tulip by name, and there
// are two slots.
TEST_F(SellProductsControlTest, TwoSlotsOfferTheFirstTwoKindsByNameWithCountAndPrice) {
  own("tulip", 2);
  own("iris", 1);
  own("daisy", 3);
  make_panel();
  ASSERT_EQ(panel_->slots().size(), 2u);
  EXPECT_EQ(slot(0).goods().front()->name(), "daisy");
  EXPECT_EQ(slot(0).count_spot().text(), L"3");
  EXPECT_EQ(slot(1).goods().front()->name(), "iris");
  EXPECT_EQ(slot(1).goods().size(), 1u);
  EXPECT_TRUE(slot(0).sell_button().is_visible());
}

// The skill factor 1.1 makes the price 7 * 1.1 = 7.7, rounded to 8 per unit. Selling one pays 8
// and selling the other two pays 16, 24 in all; rounding the sum of those two instead (15.4) would
// give 15 and a total of 23.
TEST_F(SellProductsControlTest, UnitPriceIsRoundedHalfUpAfterTheSkillAndSellAllPaysEachUnit) {
  set_product_price("daisy", 7);
  pugi::xml_document skills;
  ASSERT_TRUE(skills.load_string("<character><skill_limits sell_goods=\"0.5\"/></character>"));
  game_->skills() = fh::CharacterSkills(skills);
  game_->skills().improve("sell_goods", 0.1f);
  ASSERT_FLOAT_EQ(game_->skills().factor("sell_goods"), 1.1f);
  own("daisy", 3);
  make_panel();
  const int money = game_->money();
  slot(0).sell_one();
  EXPECT_EQ(game_->money(), money + 8);
  EXPECT_EQ(owned("daisy"), 2);
  slot(0).sell_all();
  EXPECT_EQ(game_->money(), money + 24);
  EXPECT_EQ(owned("daisy"), 0);
  EXPECT_EQ(sold_, std::vector<std::string>({"daisy", "daisy", "daisy"}));
  // One sound per sale, not per unit: three units sold make two sounds.
  EXPECT_EQ(sounds(), std::vector<std::string>({"data/sounds/sell_one", "data/sounds/sell_all"}));
}

// A unit sold stays in the inventory, marked, until the game drops it: it is never offered or
// paid again.
TEST_F(SellProductsControlTest, AUnitIsNeverSoldTwice) {
  own("daisy", 1);
  own("tulip", 1);
  make_panel();
  fh::SellProductsControl::Slot& first = slot(0);
  const int money = game_->money();
  first.sell_one();
  first.sell_one();
  // With one daisy at 10, the second and third calls find only a marked unit, so the money rises
  // by 10 once.
  first.sell_all();
  EXPECT_EQ(game_->money(), money + 10);
  EXPECT_EQ(sold_.size(), 1u);
  panel_->update_slots();
  // The kind still holds its slot while its only unit is marked, but with no goods and no button.
  EXPECT_TRUE(slot(0).goods().empty());
  EXPECT_FALSE(slot(0).sell_button().is_visible());
  // Once the game has dropped the sold unit, the kind takes no slot.
  game_->remove_marked_items();
  panel_->update_slots();
  ASSERT_FALSE(slot(0).goods().empty());
  EXPECT_EQ(slot(0).goods().front()->name(), "tulip");
  EXPECT_TRUE(slot(1).goods().empty());
}

// An empty callback must not be called. No change listener is added either, so the slot sells what
// the constructor filled in: 2 * 10 = 20.
TEST_F(SellProductsControlTest, WithoutAListenerSalesOnlyChangeMoneyAndInventory) {
  own("daisy", 2);
  panel_ = std::make_unique<fh::SellProductsControl>(game_.get(), fh::SellProductsControl::OnSold());
  const int money = game_->money();
  slot(0).sell_all();
  EXPECT_EQ(game_->money(), money + 20);
  EXPECT_EQ(owned("daisy"), 0);
}

// The third kind by name, tulip, has no slot until the count is raised to 3. The size is checked
// before update_slots(), so the change of the property alone must have rebuilt the slots.
TEST_F(SellProductsControlTest, EditingTheSlotCountRebuildsTheSlotsAtOnce) {
  own("daisy", 1);
  own("tulip", 1);
  own("iris", 1);
  make_panel();
  ql::LoomPropertyHolder holder("root/shop_screen_farm/sell_products", ql::kLangPropertyManagerId);
  holder.find_or_add_property("slots_count", "0", nullptr)->set_value("3");
  ASSERT_EQ(panel_->slots().size(), 3u);
  panel_->update_slots();
  EXPECT_EQ(slot(2).goods().front()->name(), "tulip");
}

// The scale is the smaller of the two side ratios, at most 1, and the result is centred in the
// box. For 100x40 in 50x50 it is 0.5, giving 50x20 at y = (50 - 20) / 2 = 15; 30x30 keeps its size
// and sits at (10, 10).
TEST(SellProductsPicture, APictureIsSqueezedKeepingItsProportionsAndNeverEnlarged) {
  struct Case {
    int w, h, x, y, fw, fh;
  } cases[] = {{100, 40, 0, 15, 50, 20}, {30, 30, 10, 10, 30, 30}, {40, 100, 15, 0, 20, 50}, {50, 50, 0, 0, 50, 50}};
  for (const Case& c : cases) {
    const fh::FittedPicture fitted = fh::fit_picture(c.w, c.h, {0, 0}, {50, 50});
    EXPECT_EQ(fitted.position.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(fitted.position.y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(fitted.size.width, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(fitted.size.height, c.fh) << c.w << "x" << c.h;
  }
  // The box's own corner is added to the centring offset: y = 20 + 15 = 35.
  const fh::FittedPicture moved = fh::fit_picture(100, 40, {10, 20}, {50, 50});
  EXPECT_EQ(moved.position.x, 10);
  EXPECT_EQ(moved.position.y, 35);
}

TEST_F(SellProductsControlTest, AKindWithoutAPictureIsOfferedAndSoldAndDrawnWithoutOne) {
  own("sunflower", 2);
  make_panel();
  fh::Product probe;
  probe.set_type("sunflower");
  // Shows that the lookup really throws for this kind, so the panel has to cope with that both
  // when filling the slot and when drawing.
  EXPECT_ANY_THROW(probe.image("sunflower")) << "the skin has no picture of the kind";
  ASSERT_FALSE(panel_->slots().empty());
  EXPECT_EQ(slot(0).goods().front()->name(), "sunflower");
  EXPECT_EQ(slot(0).count_spot().text(), L"2");
  {
    Loom::Graphics g(&harness_.frame());
    EXPECT_NO_THROW(panel_->draw_at(&g, 100, 400));
  }
  slot(0).sell_one();
  EXPECT_EQ(owned("sunflower"), 1);
}

TEST_F(SellProductsControlTest, ThePanelDrawsEachKindsPictureCountAndPrice) {
  own("daisy", 3);
  own("iris", 1);
  make_panel();
  panel_->set_position({100, 400});
  {
    // The inner scope ends the Graphics before the frame's pixels are read for the comparison.
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(96, 140, 70));
    // Filling the whole frame first keeps pixels left by earlier drawing out of the golden
    // picture.
    g.FillRect(0, 0, 800, 600);
    panel_->draw_at(&g, 100, 400);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_SCREENS_GOLDENS, "sell_products_panel",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
