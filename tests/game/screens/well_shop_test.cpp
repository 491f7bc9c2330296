// The shop's well on the well yard: the stone well (120 gold, 80 by 88 at (100, 200)) and its
// pail (48 by 44 at (168, 236)) offered with their buy box, hovered, hit on opaque pixels and
// bought, after which the farm has its well control.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "framework/media/image.h"
#include "game/farm/farm.h"
#include "game/farm/well_item.h"
#include "game/screens/controls_holder.h"
#include "game/screens/shop_item.h"
#include "game/screens/well_shop_item.h"
#include "shop_fixture.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/named_sounds.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using Point = quern::math::Point2<int>;

// Follows the shop's well from its first offer to its purchase and the next visit. The fixture
// supplies the pictures, moves the game to the well yard and records played sounds; a test then
// sets the mark, money or location it needs and builds the item with make_item. A purchase is
// checked in the item, the money, the inventory and the farm, and the looks are compared with kept
// frames. The constants are what the item must report, and the two corners also turn screen points
// into picture pixels in the hit test.
constexpr int kWellPrice = 120;  // xml/locations/items.xml
const Point kWellAt(100, 200), kPailAt(168, 236);

class WellShopItemTest : public shop_test::ShopTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the shelf, the game and the host used here come from it.
    ShopTest::SetUp();
    shelf().add_image("root/obstacles/stone", picture("data/shop/well"));
    // The pail itself has no suffix: "pail" reads data/pictures/pail, while "water" reads
    // data/pictures/pail_water.
    for (const char* part : {"pail", "water", "mask"}) {
      const std::string name = part;
      shelf().add_image("root/stone_pail/" + name,
                        picture("data/pictures/pail" + (name == "pail" ? std::string() : "_" + name)));
    }
    game->set_location("well_yard");
    // A plain pointer to the well yard's farm, so it must be taken after set_location. It does not
    // follow a later change of location.
    farm = game->current_farm().get();
    ql::set_sound_play_observer([this](const std::string& name, bool, int) { sounds.push_back(name); });
  }

  void TearDown() override {
    // The observer holds this and writes to sounds, so it is removed before the fixture goes. The
    // item was built on the game and attached to the host, so it is released before the base
    // fixture is torn down.
    ql::set_sound_play_observer({});
    item.reset();
    farm = nullptr;
    ShopTest::TearDown();
  }

  // Replaces the item of an earlier call, so calling it again stands for a new visit with the game
  // as it is now. A reference from the call before must not be used after that.
  fh::WellShopItem& make_item() {
    item = boost::make_shared<fh::WellShopItem>(*game);
    item->refresh();
    item->attach(host.get());
    return *item;
  }

  int wells_owned() {
    // This local well is only a key, used to find the manager and then to count in it, so the
    // result does not lean on what the shop item says of itself.
    fh::WellItem well;
    well.set_type("stone");
    return game->inventory_manager(well).count(well);
  }

  fh::Farm* farm = nullptr;
  boost::shared_ptr<fh::WellShopItem> item;
  std::vector<std::string> sounds;
};

TEST_F(WellShopItemTest, OfferedOnlyWithTheShopMarkAndTheFarmsLeaveAndQueuesItsTopic) {
  struct Case {
    bool mark, allowed, offered;
  };
  // The order matters: a mark set in one pass is still there in the next, so the case without it
  // comes first. The last case leaves an offered item for the checks after the loop.
  const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mark " << c.mark << ", allowed " << c.allowed);
    if (c.mark) game->set_mark("shop_well");
    farm->enable_buy_well(c.allowed);
    make_item();
    EXPECT_EQ(item->is_available(*game), c.offered);
  }
  EXPECT_FALSE(game->tutorial_trigger().add_topic("shop_well_yard", "well")) << "the offer queued the topic";
  EXPECT_EQ(item->title(), L"Stone well");
  EXPECT_EQ(item->description(), L"A pail of fresh water every morning.");
  EXPECT_EQ(item->price(), kWellPrice);
  EXPECT_EQ(item->well_position(), kWellAt);
  EXPECT_EQ(item->pail_position(), kPailAt);
  EXPECT_EQ(item->cursor_kind(), 7);
  EXPECT_FALSE(item->is_unavailable());
}

TEST_F(WellShopItemTest, AFarmWithoutTheWellsPlaceOrWithoutAWellDoesNotOfferIt) {
  // With the mark set, a refusal below comes from the farm and not from a missing mark.
  game->set_mark("shop_well");
  // The dry yard names its well but has no place for it; the beds name none.
  for (const char* location : {"dry_yard", "shop_beds"}) {
    SCOPED_TRACE(location);
    game->set_location(location);
    make_item();
    EXPECT_FALSE(item->is_available(*game));
    EXPECT_EQ(item->buy_box(), nullptr);
    // The same point lies on the opaque roof in the hit test below, so the miss here is due to the
    // well not being offered.
    EXPECT_FALSE(item->hit_test(Point(140, 220)));
    item->update(0.01f);
  }
  host->controllers.clear();
  step();
}

TEST_F(WellShopItemTest, MoneyEqualToThePriceBuysTheWellAndTheFarmGetsItsWellControl) {
  game->set_mark("shop_well");
  // One gold short, 119 against 120: the refused purchase must leave money, inventory and sounds
  // as they were.
  game->set_money(kWellPrice - 1);
  make_item();
  ASSERT_NE(item->buy_box(), nullptr);
  const auto cant_buy = item->buy_box()->holder()->image();
  EXPECT_EQ(item->buy_box()->price_label()->text_spot()->text(), L"120 gold");
  EXPECT_EQ(item->buy_box()->button()->text(), L"Buy");
  item->on_buy();
  EXPECT_FALSE(item->bought());
  EXPECT_EQ(game->money(), kWellPrice - 1);
  EXPECT_EQ(wells_owned(), 0);
  EXPECT_TRUE(sounds.empty());

  game->set_money(kWellPrice);
  // The box is compared after an update with the money now exactly at the price; the purchase then
  // takes 120 from 120 and leaves 0.
  item->update(0.01f);
  EXPECT_NE(item->buy_box()->holder()->image(), cant_buy) << "the box follows the money";
  item->on_buy();
  EXPECT_TRUE(item->bought());
  EXPECT_EQ(game->money(), 0);
  EXPECT_EQ(wells_owned(), 1);
  EXPECT_NE(farm->well_control(), nullptr);
  EXPECT_EQ(sounds, std::vector<std::string>{"data/sounds/well_buy"});
  EXPECT_FLOAT_EQ(item->strength(), 1.0f);
  EXPECT_FALSE(item->buy_box()->holder()->is_visible());
  EXPECT_TRUE(item->is_unavailable());
  EXPECT_EQ(item->cursor_kind(), 1);

  // Enough for eight more wells, so lack of money cannot be what stops this second purchase.
  game->set_money(1000);
  item->on_buy();
  EXPECT_EQ(game->money(), 1000) << "a second purchase does nothing";
  EXPECT_EQ(wells_owned(), 1);

  // The next visit finds the well already owned: full strength, no box.
  make_item();
  EXPECT_TRUE(item->bought());
  EXPECT_FLOAT_EQ(item->strength(), 1.0f);
  EXPECT_EQ(item->buy_box(), nullptr);
}

TEST_F(WellShopItemTest, HoveringBrightensAndFillsAndLeavingReturnsFromWhereItWas) {
  make_item();
  EXPECT_FLOAT_EQ(item->strength(), 0.5f);
  EXPECT_FLOAT_EQ(item->pail_fill(), 0.0f);
  item->begin_hover();
  // Five updates make 0.05 seconds: strength climbs from 0.5 to 0.75, five a second, and the fill
  // from 0 to 0.5, ten a second. The true result tells that the item is still changing.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(item->update(0.01f));
  EXPECT_NEAR(item->strength(), 0.75f, 1e-4);
  EXPECT_NEAR(item->pail_fill(), 0.5f, 1e-4);
  item->end_hover();
  // Strength falls more slowly than it rose, one a second: 0.15 seconds take 0.75 to 0.60, and the
  // next 0.10 bring it back to 0.5.
  for (int i = 0; i < 15; ++i) item->update(0.01f);
  EXPECT_NEAR(item->strength(), 0.60f, 1e-4);
  for (int i = 0; i < 10; ++i) item->update(0.01f);
  EXPECT_NEAR(item->strength(), 0.5f, 1e-4);
  EXPECT_NEAR(item->pail_fill(), 0.0f, 1e-4) << "the half-full pail empties in a quarter second";
  // Back at rest, with nothing left to change, update returns false.
  EXPECT_FALSE(item->update(0.01f));
}

TEST_F(WellShopItemTest, OnlyOpaquePixelsOfTheWellOrOfThePailHit) {
  make_item();
  const auto well = picture("data/shop/well");
  const auto pail = picture("data/pictures/pail");
  const auto alpha = [](const std::shared_ptr<Loom::Image>& image, Point at, Point corner) {
    return image->GetPixel(at.x - corner.x, at.y - corner.y).mAlpha;
  };
  struct Case {
    const char* what;
    Point at;
    // The well's alpha is read in every case without a guard, so each point must lie inside the
    // well's picture; only the pail may have -1.
    int well_alpha;  // -1: outside the picture
    int pail_alpha;
    bool hits;
  };
  // Alphas of 150 and 155 miss and 255 hits, so a pixel that is merely not clear is not enough.
  // Where the well is clear, the pail can still take the hit.
  const Case cases[] = {
      {"the well's roof", Point(140, 220), 255, -1, true},
      {"a clear well pixel over the pail", Point(176, 250), 0, 255, true},
      {"a half-clear edge of the well", Point(106, 259), 150, -1, false},
      {"a half-clear edge of the pail", Point(174, 248), 0, 155, false},
      {"the clear corner above the roof", Point(102, 202), 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's pictures are as the case says.
    ASSERT_EQ(c.well_alpha, alpha(well, c.at, kWellAt));
    if (c.pail_alpha >= 0) { ASSERT_EQ(c.pail_alpha, alpha(pail, c.at, kPailAt)); }
    EXPECT_EQ(item->hit_test(c.at), c.hits);
  }
}

TEST_F(WellShopItemTest, ThePurchaseDialogShowsTheFullPailAwayFromTheFirstFarm) {
  game->set_money(500);
  make_item();
  // The size is the pail's, 48 by 44, not the well's 80 by 88. Asking for this full pail must not
  // alter the item on show, hence the fill and strength checks after it.
  const auto shown = item->picture();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetWidth(), 48);
  EXPECT_EQ(shown->GetHeight(), 44);
  EXPECT_FLOAT_EQ(item->pail_fill(), 0.0f) << "the shop's pail stays empty";
  EXPECT_FLOAT_EQ(item->strength(), 0.5f);
  fh::PurchasePopup popup;
  popup.open(host.get(), fh::make_purchase_dialog(*item, *game, [] {}, [] {}), Point(140, 240), host->controllers);
  step(30);
  ASSERT_TRUE(popup.backdrop()->is_visible());
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_well_purchase_dialog"));
}

TEST_F(WellShopItemTest, TheBuyButtonPressesTheWellAtTheButtonsCentre) {
  game->set_mark("shop_well");
  make_item();
  std::vector<std::pair<fh::ShopItem*, Point>> presses;
  // The route writes into a local of this test while the item lives until TearDown, so no press
  // may be sent once the test body has ended.
  item->set_press_route([&](fh::ShopItem* pressed, const Point& at) { presses.emplace_back(pressed, at); });
  host->controllers.clear();
  step(3);
  ql::StringButton& button = *item->buy_box()->button();
  const Point corner = button.absolute_position();
  click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].first, item.get());
  // The sums give (140, 316), and 140 is also the middle of the well: 100 + 80 / 2.
  EXPECT_EQ(presses[0].second, Point(92 + 8 + 40, 300 + 5 + 11));
}

TEST_F(WellShopItemTest, TheOfferedWellLooksRight) {
  game->set_mark("shop_well");
  // 500 covers the price of 120, which matters to the frame because the box's picture depends on
  // the money.
  game->set_money(500);
  make_item();
  host->controllers.clear();
  shop_test::ItemLayer layer(*host, *item);
  // The box stays above the well as the shop keeps it.
  host->add_child(item->buy_box()->holder().get());
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_well_offered"));
}

}  // namespace
