// The shop's water: the purchase dialog over a farm whose one barrel holds 8 units at 3 gold each
// (the unit price after the buying skill, the buttons by money and room, buying one and buying
// all, closing once the barrels are full, safely inside the purchase), and the water storage item.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "game/farm/farm.h"
#include "game/farm/water.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/controls_holder.h"
#include "game/screens/water_storage_shop_item.h"
#include "game/screens/xml_data.h"
#include "game/screens/shop_item.h"
#include "shop_fixture.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/named_sounds.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using Point = quern::math::Point2<int>;

// Room of the single barrel the fixture sets up. The literal texts such as "Water: 0 of 8" repeat
// this number, so they change together with it.
constexpr int kCapacity = 8;
// Must agree with the items file. The test that edits that file also searches for this price as
// literal text.
constexpr int kWaterPrice = 3;  // xml/locations/items.xml

// Owns the dialog and the counters its reactions write to. Tests reach the dialog through the
// member, which becomes null as soon as the dialog closes itself.
class BuyWaterControlTest : public shop_test::ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    // The location's storages make their pictures as the farm is set up.
    const std::pair<const char*, const char*> pictures[] = {
        {"water_storage/barrel_1/barrel", "barrel"},         {"water_storage/barrel_1/water", "barrel_water"},
        {"water_storage/barrel_1/mask", "barrel_mask"},      {"product_storage/crate_1/storage", "crate"},
        {"product_storage/crate_1/content", "crate_content"}, {"product_storage/crate_1/mask", "crate_mask"}};
    for (const auto& [id, file] : pictures)
      shelf().add_image(std::string("root/") + id, picture(std::string("data/pictures/") + file));
    // Comes after the pictures are on the shelf, since setting the location is what builds the
    // farm and its storages.
    game->set_location("storage_yard");
    farm = game->current_farm().get();
    fh::WaterStorage& storage = farm->water_storage();
    // Drops the barrel places the location brings, so that capacity and prices depend only on the
    // records added here.
    storage.clear();
    storage.add_record("barrel_1", Point(300, 320), 40, kCapacity, 0);
    // A record only describes a place for a barrel; adding the barrel is what gives capacity. The
    // derived fixture relies on this: its second record gets no barrel and stays on offer.
    storage.add_barrel();
    ASSERT_EQ(farm->water_capacity(), kCapacity);
    // The observer captures the fixture, so TearDown has to take it off again before the fixture
    // is gone.
    ql::set_sound_play_observer([this](const std::string& name, bool, int) { sounds.push_back(name); });
  }

  void TearDown() override {
    ql::set_sound_play_observer({});
    // The dialog was made from the game pointer, so it goes before the base class takes the game
    // down.
    dialog.reset();
    farm = nullptr;
    ShopTest::TearDown();
  }

  // Adds to whatever water is already held and does not look at the capacity. A test that needs an
  // exact amount must start from none.
  void fill(int units) {
    for (int i = 0; i < units; ++i) game->add_item(boost::make_shared<fh::Water>());
  }
  // The local unit serves only as a key: it selects the inventory that keeps water, then the kind
  // to count there.
  int water() {
    const fh::Water unit;
    return game->inventory_manager(unit).count(unit);
  }
  // A dialog whose close and purchase reactions are counted; the close destroys it, as the
  // shop's popup does.
  void open() {
    // The reaction runs inside the purchase call. Noting whether the dialog still exists lets a
    // test tell if the purchase was reported before or after the close.
    dialog = std::make_unique<fh::BuyWaterControl>(game.get(), [this] {
      ++purchases;
      purchase_saw_dialog = dialog != nullptr;
    });
    // Destroys the dialog while one of its own methods may still be running, so a purchase must
    // not touch the dialog after calling this. The reset stays last here for the same reason.
    dialog->set_on_close([this] {
      ++closes;
      dialog.reset();
    });
  }

  // Borrowed from the game and cleared in TearDown before the game goes.
  fh::Farm* farm = nullptr;
  std::unique_ptr<fh::BuyWaterControl> dialog;
  std::vector<std::string> sounds;
  // Neither counter is cleared by open(), so a test that opens several dialogs has to zero them
  // itself.
  int purchases = 0;
  int closes = 0;
  bool purchase_saw_dialog = false;
};

TEST_F(BuyWaterControlTest, AUnitCostsThePriceAfterTheBuyingSkillButNeverNothing) {
  pugi::xml_document limits;
  // The limit is as high as the largest improvement tried below, so it does not cut any of the
  // cases short.
  limits.load_string("<character><skill_limits buy_goods=\"0.9\"/></character>");
  struct Case {
    float improvement;
    int price;
  };
  const Case cases[] = {{0.0f, kWaterPrice}, {0.5f, 2}, {0.9f, 1}};  // 3, 1.5 rounds up, 0.3 is 0: 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.improvement);
    // Fresh skills for each case, so that no improvement carries over from the one before.
    game->skills() = fh::CharacterSkills(limits);
    if (c.improvement > 0) game->skills().improve("buy_goods", c.improvement);
    open();
    EXPECT_EQ(dialog->unit_price(), c.price);
    EXPECT_EQ(dialog->price_label().text_spot()->text(), L"One pail: " + std::to_wstring(c.price) + L" gold");
  }
  // The last case's skill of 0.9 is still in force, so the price is 1 and this money is exactly
  // enough for one unit.
  game->set_money(1);
  open();
  dialog->buy_one();
  EXPECT_EQ(game->money(), 0) << "a unit of price 0 is paid with 1";
  EXPECT_EQ(water(), 1);
}

TEST_F(BuyWaterControlTest, ThePriceIsThePlainNumberAndEditsOfTheSizeAndLookApplyAtOnce) {
  // A pail dearer than a thousand, in the scratch copy of the items file.
  struct PriceCache {
    // A destructor rather than a last statement, because a failed ASSERT returns early and the
    // price of 1203 would otherwise stay cached for later tests.
    ~PriceCache() { fh::Water::reset_price_cache(); }
  } forget_price;
  const char* const items = "xml/locations/items.xml";
  std::stringstream text;
  // The temporary input stream closes at the end of this statement, before the same file is opened
  // for writing below.
  text << std::ifstream(items).rdbuf();
  std::string file = text.str();
  const std::string shipped = "<water price=\"3\"/>";
  const size_t at = file.find(shipped);
  // Stops here if the shipped text has changed, since replacing at npos would throw.
  ASSERT_NE(at, std::string::npos);
  std::ofstream(items, std::ios::trunc) << file.replace(at, shipped.size(), "<water price=\"1203\"/>");
  // The parsed file and the unit price are cached separately. Both are dropped before the dialog
  // opens, so that its price comes from the edited file.
  fh::reset_xml_data();
  fh::Water::reset_price_cache();
  open();
  ASSERT_EQ(dialog->unit_price(), 1203);
  EXPECT_EQ(dialog->price_label().text_spot()->text(), L"One pail: 1203 gold");
  EXPECT_FALSE(ql::skin().exist("common")) << "the label writes no language text of its own";

  // The dialog is already open and no step runs between this write and the checks, so the new size
  // has to reach it through the property itself.
  ql::LoomPropertyHolder("root/controls/buy_water", ql::kLangPropertyManagerId)
      .find_or_add_property("dimensions", "", nullptr)
      ->set_value("320; 200");
  EXPECT_EQ(dialog->dimensions().width, 320);
  EXPECT_EQ(dialog->dimensions().height, 200);
  ql::LoomPropertyHolder("root/controls/buy_water/water", ql::kLangPropertyManagerId)
      .find_or_add_property("color", "", nullptr)
      ->set_value("10, 20, 30");
  EXPECT_EQ(dialog->water_spot().color().ToInt(), Loom::Color(10, 20, 30).ToInt());
}

// The boundary case for money: 3 gold at a price of 3 is enough. Afterwards there is still room
// for 7 units, so it is the lack of money that turns the buttons off.
TEST_F(BuyWaterControlTest, MoneyEqualToThePriceBuysOneUnitAndThenTheButtonsAreOff) {
  game->set_money(kWaterPrice);
  open();
  EXPECT_TRUE(dialog->buy_button().is_enabled());
  EXPECT_TRUE(dialog->buy_all_button().is_enabled());
  EXPECT_EQ(dialog->water_spot().text(), L"Water: 0 of 8");
  dialog->buy_one();
  EXPECT_EQ(game->money(), 0);
  EXPECT_EQ(water(), 1);
  EXPECT_EQ(purchases, 1);
  EXPECT_EQ(closes, 0);
  // A close would have reset the pointer, and the lines below go through it.
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->buy_button().is_enabled());
  EXPECT_FALSE(dialog->buy_all_button().is_enabled());
  EXPECT_EQ(dialog->water_spot().text(), L"Water: 1 of 8");
  EXPECT_EQ(dialog->money_spot().text(), L"Your money: 0 gold");
  EXPECT_EQ(sounds, std::vector<std::string>{"data/sounds/buy_water"});
}

TEST_F(BuyWaterControlTest, BuyAllTakesWhatFitsAndCanBePaidAndClosesOnceTheBarrelsAreFull) {
  struct Case {
    int held, money;
    int bought;
    bool closed;
  };
  // The number bought is the smaller of the room and the money divided by the price, rounded down.
  // In the last case 11 gold buys 3 units for 9 and leaves 2.
  const Case cases[] = {
      {3, 3 * kWaterPrice, 3, false},   // room 5, money for 3
      {3, 10 * kWaterPrice, 5, true},   // room 5, money for 10
      {3, 3 * kWaterPrice + 2, 3, false},  // what is left does not buy a fourth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, money " << c.money);
    const fh::Water unit;
    // The cases share one game, so the water left by the previous case is removed before the new
    // amount is filled in.
    game->inventory_manager(unit).remove(unit, water());
    fill(c.held);
    game->set_money(c.money);
    purchases = closes = 0;
    sounds.clear();
    open();
    dialog->buy_all();
    EXPECT_EQ(water(), c.held + c.bought);
    EXPECT_EQ(game->money(), c.money - c.bought * kWaterPrice);
    // One report for the whole purchase, not one per unit; the same goes for the sound below.
    EXPECT_EQ(purchases, 1);
    EXPECT_EQ(closes, c.closed ? 1 : 0);
    // Only the pointer is compared, because in the closing case the dialog no longer exists.
    EXPECT_EQ(dialog == nullptr, c.closed);
    EXPECT_EQ(sounds, std::vector<std::string>{"data/sounds/buy_water_all"});
  }
}

TEST_F(BuyWaterControlTest, TheUnitThatFillsTheBarrelsClosesTheDialogAfterThePurchaseIsTold) {
  // Leaves room for exactly one unit, with money to spare, so this single purchase fills the
  // barrel.
  fill(kCapacity - 1);
  game->set_money(100);
  open();
  // The dialog is destroyed during this call. From here on only the fixture's own members and the
  // game are read.
  dialog->buy_one();
  EXPECT_EQ(water(), kCapacity);
  EXPECT_EQ(purchases, 1);
  EXPECT_TRUE(purchase_saw_dialog) << "the creator is told before the dialog goes";
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(dialog, nullptr);
}

TEST_F(BuyWaterControlTest, FullBarrelsOffTheButtonsAndCloseNothingWhileTheShopHasGivenNoClose) {
  fill(kCapacity);
  // Money is plentiful, so only the full barrel can be what turns the buy buttons off.
  game->set_money(100);
  // Built directly rather than through open(), which would set a close reaction.
  fh::BuyWaterControl full(game.get(), [] {});
  EXPECT_FALSE(full.buy_button().is_enabled());
  EXPECT_FALSE(full.buy_all_button().is_enabled());
  EXPECT_TRUE(full.exit_button().is_enabled());
}

TEST_F(BuyWaterControlTest, AnEmptyPurchaseReactionRaisesAfterTheUnitIsBought) {
  game->set_money(100);
  fh::BuyWaterControl bare(game.get(), {});
  // The exception comes after the unit and the money have changed hands, and nothing is rolled
  // back: 1 unit is held and 97 gold is left.
  EXPECT_ANY_THROW(bare.buy_one());
  EXPECT_EQ(water(), 1);
  EXPECT_EQ(game->money(), 100 - kWaterPrice);
}

TEST_F(BuyWaterControlTest, TheOpenDialogShowsWaterMoneyInDigitGroupsAndThePrice) {
  fill(3);
  game->set_money(12345);
  boost::shared_ptr<fh::BuyWaterControl> shown(new fh::BuyWaterControl(game.get(), [] {}));
  // Money is shown in digit groups, unlike the unit price, which stays a plain number even above a
  // thousand.
  EXPECT_EQ(shown->money_spot().text(), L"Your money: 12,345 gold");
  fh::PurchasePopup popup;
  popup.open(host.get(), shown, Point(310, 340), host->controllers);
  step(30);
  ASSERT_TRUE(popup.backdrop()->is_visible());
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_buy_water_dialog"));
}

}  // namespace

namespace {

// The water storage item on the same farm with a second barrel place (6 units, 80 gold) and a
// player in a session, whose flags decide whether water may be bought.
class WaterStorageShopItemTest : public BuyWaterControlTest {
 protected:
  void SetUp() override {
    BuyWaterControlTest::SetUp();
    for (const char* part : {"barrel", "water", "mask"}) {
      const std::string name = part;
      // The second barrel reuses the first one's pictures: "barrel" has no suffix, while the other
      // parts give "barrel_water" and "barrel_mask".
      shelf().add_image("root/water_storage/barrel_2/" + name,
                        picture("data/pictures/barrel" + (name == "barrel" ? std::string() : "_" + name)));
    }
    // No barrel is added for this record, so the capacity stays at 8 until a test buys it.
    farm->water_storage().add_record("barrel_2", Point(400, 320), 40, 6, 80);
    session = std::make_unique<fh::GameSession>(nullptr);
    ann = std::make_shared<fh::User>("ann", "1");
    session->set_user(ann);
    game->set_session(session.get());
  }
  // Undoes SetUp from the outside in: the item goes before the game it was made from, and the game
  // lets go of the session before the session is destroyed.
  void TearDown() override {
    item.reset();
    game->set_session(nullptr);
    session->set_user(nullptr);
    session.reset();
    BuyWaterControlTest::TearDown();
  }

  // Replaces any earlier item. The offer is worked out in the refresh, so a test sets the shop
  // mark before calling this.
  fh::WaterStorageShopItem& make_item() {
    item = boost::make_shared<fh::WaterStorageShopItem>(*game);
    item->refresh();
    item->attach(host.get());
    return *item;
  }

  std::unique_ptr<fh::GameSession> session;
  std::shared_ptr<fh::User> ann;
  boost::shared_ptr<fh::WaterStorageShopItem> item;
};

// Barrel 1 stands at (300, 320), barrel 2 is offered at (400, 320).
const Point kOnFirst(310, 340), kOnOffer(410, 340), kAside(100, 100);

TEST_F(WaterStorageShopItemTest, TheNextBarrelIsOfferedOnlyWithTheShopMarkAndQueuesItsTopic) {
  make_item();
  EXPECT_EQ(item->offered_barrel(), nullptr);
  EXPECT_EQ(item->picture(), nullptr);
  EXPECT_EQ(item->barrels().size(), 1u);
  EXPECT_EQ(item->barrel_box(), nullptr);
  EXPECT_FALSE(item->hit_test(kOnOffer));

  game->set_mark("shop_barrel");
  make_item();
  ASSERT_NE(item->offered_barrel(), nullptr);
  EXPECT_EQ(item->offered_barrel()->position(), Point(400, 320));
  EXPECT_NE(item->picture(), nullptr);
  EXPECT_EQ(item->price(), 80);
  // The strength of an offer at rest; hovering raises it to 1.
  EXPECT_FLOAT_EQ(item->offer_strength(), 0.5f);
  EXPECT_TRUE(item->hit_test(kOnOffer));
  ASSERT_NE(item->barrel_box(), nullptr);
  EXPECT_TRUE(item->barrel_box()->holder()->is_visible());
  // Adding the topic again returns false when it is already there, which is how the test sees that
  // the refresh queued it.
  EXPECT_FALSE(game->tutorial_trigger().add_topic("shop_storage_yard", "barrel"))
      << "the topic was queued by the refresh";
}

TEST_F(WaterStorageShopItemTest, TheBuyCursorAndTheWaterDialogNeedThePlayersFlag) {
  game->set_mark("shop_barrel");
  make_item();
  item->on_cursor_move(kOnFirst);
  // Hovering does not depend on the flag; only the cursor and the dialog do.
  EXPECT_NE(item->hovered_barrel(), nullptr);
  EXPECT_EQ(item->cursor_kind(), 1);
  EXPECT_EQ(item->create_buy_control(), nullptr);
  item->on_cursor_move(kOnOffer);
  EXPECT_EQ(item->cursor_kind(), 1);

  // The item is neither remade nor refreshed after this. The cursor changes with the pointer still
  // on the offer, so the flag is looked up when the cursor is asked for.
  ann->set_flag("can_buy_water");
  EXPECT_EQ(item->cursor_kind(), 7);
  item->on_cursor_move(kOnFirst);
  EXPECT_EQ(item->cursor_kind(), 7);
  EXPECT_NE(boost::dynamic_pointer_cast<fh::BuyWaterControl>(item->create_buy_control()), nullptr);
  item->on_cursor_move(kOnOffer);
  EXPECT_EQ(item->create_buy_control(), nullptr) << "the offered barrel is bought through the generic dialog";
  item->on_cursor_move(kAside);
  EXPECT_EQ(item->cursor_kind(), 1);
}

TEST_F(WaterStorageShopItemTest, AFullBarrelIsNeverHoveredAndFullBarrelsHideTheWaterBox) {
  // With the flag set, the full barrel is the only reason left for refusing the hover.
  ann->set_flag("can_buy_water");
  fill(kCapacity);
  make_item();
  item->update(0.01f);
  item->on_cursor_move(kOnFirst);
  EXPECT_EQ(item->hovered_barrel(), nullptr);
  EXPECT_FALSE(item->hit_test(kOnFirst));
  EXPECT_EQ(item->cursor_kind(), 1);
  ASSERT_NE(item->water_box(), nullptr);
  EXPECT_FALSE(item->water_box()->holder()->is_visible());
}

TEST_F(WaterStorageShopItemTest, TheWaterBoxsEditableRectangleTakesTheSizeOfItsPicture) {
  ann->set_flag("can_buy_water");
  make_item();
  ASSERT_NE(item->water_box(), nullptr);
  ASSERT_NE(item->water_box_props(), nullptr);
  const auto box = item->water_box()->holder()->dimensions();
  // Without this, two empty rectangles would pass as equal.
  ASSERT_GT(box.width, 0);
  const auto stored = item->water_box_props()->dimensions();
  EXPECT_EQ(stored.width, box.width);
  EXPECT_EQ(stored.height, box.height);
}

TEST_F(WaterStorageShopItemTest, HoveringTheOfferBringsItUpInATenthAndLeavingTakesHalfASecond) {
  game->set_mark("shop_barrel");
  make_item();
  item->on_cursor_move(kOnOffer);
  // Ten updates of 0.01 s raise the strength from 0.5 to 1, which is 5 per second. The barrel's
  // fill runs from 0 to 1 over the same stretch.
  for (int i = 0; i < 10; ++i) item->update(0.01f);
  EXPECT_NEAR(item->offer_strength(), 1.0f, 1e-4);
  EXPECT_NEAR(item->offered_barrel()->fill(), 1.0f, 1e-3);
  item->on_cursor_move(kAside);
  // The way down is slower, at 1 per second: 0.25 s takes the strength from 1 to 0.75, and another
  // 0.25 s brings it back to 0.5.
  for (int i = 0; i < 25; ++i) item->update(0.01f);
  EXPECT_NEAR(item->offer_strength(), 0.75f, 1e-3);
  for (int i = 0; i < 25; ++i) item->update(0.01f);
  EXPECT_NEAR(item->offer_strength(), 0.5f, 1e-4);
  EXPECT_NEAR(item->offered_barrel()->fill(), 0.0f, 1e-3);
}

TEST_F(WaterStorageShopItemTest, LeavingTheOfferHalfWayUpGoesBackFromWhereItWas) {
  game->set_mark("shop_barrel");
  make_item();
  item->on_cursor_move(kOnOffer);
  // Half of the rise: 0.05 s at 5 per second adds 0.25 to the resting 0.5.
  for (int i = 0; i < 5; ++i) item->update(0.01f);
  EXPECT_NEAR(item->offer_strength(), 0.75f, 1e-4);
  item->on_cursor_move(kAside);
  EXPECT_NEAR(item->offer_strength(), 0.75f, 1e-4) << "no jump to full strength";
  // The fall keeps its usual speed and starts from 0.75, so 0.15 s gives 0.6 and 0.1 s more
  // reaches the resting 0.5. A shorter way back takes less time.
  for (int i = 0; i < 15; ++i) item->update(0.01f);
  EXPECT_NEAR(item->offer_strength(), 0.6f, 1e-4);
  for (int i = 0; i < 10; ++i) item->update(0.01f);
  EXPECT_NEAR(item->offer_strength(), 0.5f, 1e-4);
}

TEST_F(WaterStorageShopItemTest, ABoughtBarrelIsShownAndTheBoxFollowsTheMoney) {
  game->set_mark("shop_barrel");
  // Exactly the price of the offered barrel, so one gold less is enough to switch the box picture.
  game->set_money(80);
  make_item();
  item->update(0.01f);
  ASSERT_NE(item->barrel_box(), nullptr);
  const auto can_buy = item->barrel_box()->holder()->image();
  game->set_money(79);
  item->update(0.01f);
  EXPECT_NE(item->barrel_box()->holder()->image(), can_buy) << "the box picture follows the money";
  game->set_money(80);
  item->update(0.01f);
  EXPECT_EQ(item->barrel_box()->holder()->image(), can_buy);

  item->on_buy();
  EXPECT_EQ(game->money(), 0);
  EXPECT_EQ(farm->water_capacity(), kCapacity + 6);
  EXPECT_EQ(sounds.back(), "data/sounds/bochka_buy");
  // The barrel list and the box are checked only after an update has followed the purchase.
  item->update(0.01f);
  EXPECT_EQ(item->barrels().size(), 2u);
  EXPECT_EQ(item->offered_barrel(), nullptr) << "every place has its barrel";
  EXPECT_FALSE(item->barrel_box()->holder()->is_visible());
}

TEST_F(WaterStorageShopItemTest, AHalfFullBarrelAndTheOfferHoveredLookRight) {
  ann->set_flag("can_buy_water");
  game->set_mark("shop_barrel");
  game->set_money(500);
  // Four of eight units: the barrel is drawn half full and still has room, so it can be hovered.
  fill(kCapacity / 2);
  make_item();
  item->on_cursor_move(kOnFirst);
  host->controllers.clear();
  // A local, so it is gone before TearDown resets the item it was given.
  shop_test::ItemLayer layer(*host, *item);
  item->update(0.01f);
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_water_storage_half_full_barrel_hovered"));
}

}  // namespace
