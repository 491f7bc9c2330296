// The shop's product storage item on a farm with three box places (two installed, the third at
// 120 gold), a player in a session and a stand-in bouquets screen: the offer of the next box, the
// hover, the presses of the boxes and of both buttons, buying a box, and how it all looks; then
// its buttons' presses through the real farm shop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/change_capacity_object.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/product_storage.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/controls_holder.h"
#include "game/screens/product_storage_shop_item.h"
#include "game/screens/shop_popup_makers.h"
#include "game/screens/tutorial_screen.h"
#include "farm_shop_fixture.h"
#include "shop_fixture.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/named_sounds.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using Point = quern::math::Point2<int>;

// The crates are 48 by 40; the second overlaps the first by four columns.
const Point kCrateFirst(300, 380), kCrateSecond(344, 380), kCrateNext(410, 380);
// The first crate covers x 300 to 347 and the second 344 to 391, both y 380 to 419. So x 345 lies
// on both, while 310 is on the first alone and 420 is on the next crate, which starts at 410.
const Point kOnFirstCrate(310, 400), kOnOverlap(345, 400), kOnNextCrate(420, 400), kOffCrates(100, 100);
constexpr int kNextCratePrice = 120;

// Runs the item without the shop around it: the fixture plays the shop's part by attaching the
// item, passing presses on and noting when a purchase dialog would open.
class ProductStorageShopItemTest : public shop_test::ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    // The three crates share the same pictures under their own ids; the crate names are the ones
    // that lay_out gives to add_record.
    for (const char* crate : {"crate_1", "crate_2", "crate_3"}) {
      const std::string path = std::string("root/product_storage/") + crate;
      shelf().add_image(path + "/storage", picture("data/pictures/crate"));
      shelf().add_image(path + "/content", picture("data/pictures/crate_content"));
      shelf().add_image(path + "/mask", picture("data/pictures/crate_mask"));
    }
    // The location's water storage makes its pictures as the farm is set up.
    for (const char* part : {"barrel", "water", "mask"}) {
      const std::string name = part;
      // The id takes the bare part name, the file a suffix: "barrel" loads data/pictures/barrel
      // and "water" loads data/pictures/barrel_water. The name is a std::string, so == compares
      // text.
      shelf().add_image("root/water_storage/barrel_1/" + name,
                        picture("data/pictures/barrel" + (name == "barrel" ? std::string() : "_" + name)));
    }
    // Moves the game past its first day, on which the installed boxes do not react to the cursor
    // or to presses.
    game->next_day();
    farm = lay_out(*game);
    session = std::make_unique<fh::GameSession>(nullptr);
    session->set_user(std::make_shared<fh::User>("ann", "1"));
    // The game keeps a plain pointer to the session, so TearDown clears it before the session is
    // destroyed.
    game->set_session(session.get());
    fh::bouquets_screen_maker().install([this](fh::GameSession* of) {
      sessions_shown.push_back(of);
      return boost::make_shared<shop_test::HostScreen>();
    });
    ql::set_sound_play_observer([this](const std::string& name, bool, int) { sounds.push_back(name); });
  }

  void TearDown() override {
    // The observer and the maker hold a pointer to this fixture and have to go before it does.
    ql::set_sound_play_observer({});
    fh::bouquets_screen_maker().remove();
    // The item was built on the game and goes while the game, its farm and the session still
    // exist.
    item.reset();
    game->set_session(nullptr);
    session.reset();
    farm = nullptr;
    ShopTest::TearDown();
  }

  // The test farm with two of its three boxes installed.
  static fh::Farm* lay_out(fh::Game& of) {
    // Static and given its game, so that a test can lay out a second game in the same way.
    of.set_location("storage_yard");
    fh::Farm* yard = of.current_farm().get();
    fh::ProductStorage& storage = yard->product_storage();
    // Drops the storage records the location brings with it, so the three places below are the
    // complete set.
    storage.clear();
    storage.add_record("crate_1", kCrateFirst, 18, 5, 0);
    storage.add_record("crate_2", kCrateSecond, 18, 5, 90);
    storage.add_record("crate_3", kCrateNext, 18, 5, kNextCratePrice);
    // A box is installed without being named: places fill in the order of their records, so two
    // calls fill crate_1 and crate_2 and leave crate_3 as the next offer.
    storage.add_box();
    storage.add_box();
    return yard;
  }
  // Refreshed and attached as the shop does; a button press reaches the item as the shop passes
  // it on: the item's answer, then the purchase dialog when the item leaves the press to it.
  fh::ProductStorageShopItem& make_item() {
    // May be called again in a test: the new item replaces the old one and picks up marks set on
    // the game in between.
    item = boost::make_shared<fh::ProductStorageShopItem>(*game);
    item->refresh();
    item->attach(host.get());
    // A false from on_click means that the item leaves the press to the shop, which would open the
    // purchase dialog; the point is noted in its place.
    item->set_press_route([this](fh::ShopItem* pressed, const Point& at) {
      if (!pressed->on_click(nullptr)) dialogs_at.push_back(at);
    });
    return *item;
  }
  void own_product() {
    game->add_item(boost::make_shared<fh::Product>());
  }
  // The screen the item pushed, once the screen system has run the request.
  bool bouquets_screen_on_top() {
    // The push is carried out in a step, so looking at the stack straight after a press would
    // still find the screen below.
    step();
    return item->bouquets_screen() && screens().top() == item->bouquets_screen();
  }
  // A click at the button's centre.
  void press(const ql::StringButton& button) {
    // A real click in the window, which reaches the item through the button and the press route;
    // press_at below asks the item directly.
    const Point corner = button.absolute_position();
    click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
  }
  // The press of the shop on the item where the cursor is.
  bool press_at(const Point& at) {
    // on_click takes no position: it acts on what the last cursor move found, so the move has to
    // come first.
    item->on_cursor_move(at);
    return item->on_click(nullptr);
  }

  // Owned by the game; TearDown sets it to null before the base class takes the game down.
  fh::Farm* farm = nullptr;
  std::unique_ptr<fh::GameSession> session;
  boost::shared_ptr<fh::ProductStorageShopItem> item;
  std::vector<fh::GameSession*> sessions_shown;
  std::vector<Point> dialogs_at;
  std::vector<std::string> sounds;
};

TEST_F(ProductStorageShopItemTest, TheNextBoxIsOfferedOnlyWithTheShopMarkAndQueuesItsTopic) {
  make_item();
  EXPECT_EQ(item->box_pictures().size(), 2u);
  EXPECT_EQ(item->next_box(), nullptr);
  EXPECT_EQ(item->picture(), nullptr);
  EXPECT_EQ(item->buy_box_set(), nullptr);
  EXPECT_FALSE(item->hit_test(kOnNextCrate));
  EXPECT_TRUE(press_at(kOffCrates)) << "a press beside the boxes with nothing to buy does nothing";
  EXPECT_TRUE(dialogs_at.empty());
  EXPECT_TRUE(sessions_shown.empty());

  // The mark alone does not change an item already made; a new one is built and refreshed to take
  // it in.
  game->set_mark("shop_box");
  make_item();
  ASSERT_NE(item->next_box(), nullptr);
  EXPECT_EQ(item->next_box()->position(), kCrateNext);
  // The resting look of a box on offer: empty and at three quarters of full strength. Hovering
  // moves both values to 1.
  EXPECT_FLOAT_EQ(item->next_box()->fill(), 0.0f);
  EXPECT_FLOAT_EQ(item->next_box_opacity(), 0.75f);
  EXPECT_EQ(item->price(), kNextCratePrice);
  EXPECT_EQ(item->title(), L"Flower box");
  EXPECT_EQ(item->description(), L"Room for five more flowers.");
  ASSERT_NE(item->picture(), nullptr);
  EXPECT_EQ(item->picture()->GetWidth(), 48);
  EXPECT_TRUE(item->hit_test(kOnNextCrate));
  ASSERT_NE(item->buy_box_set(), nullptr);
  EXPECT_TRUE(item->buy_box_set()->holder()->is_visible());
  // The price box stands 20 pixels left of the crate and 62 above it, here at (390, 318).
  EXPECT_EQ(item->buy_box_set()->holder()->position(), Point(kCrateNext.x - 20, kCrateNext.y - 62));
  EXPECT_EQ(item->buy_box_set()->price_label()->text_spot()->text(), L"120 gold");
  // add_topic refuses a topic that is already queued, so false proves that the refresh had queued
  // it.
  EXPECT_FALSE(game->tutorial_trigger().add_topic("shop_storage_yard", "box")) << "the refresh queued the topic";
}

TEST_F(ProductStorageShopItemTest, TheLaterBoxIsUnderTheCursorWhereBoxesOverlapAndNoneOnTheFirstDay) {
  game->set_mark("shop_box");
  make_item();
  struct Case {
    Point at;
    int box;  // -1: none
    int cursor;
  };
  // Left and top edges belong to a crate, right and bottom edges do not: 344 + 48 = 392 and 380 +
  // 40 = 420 are the first positions outside. The next box changes the cursor like an installed
  // one but does not count as the box under it, hence -1 with cursor 7.
  const Case cases[] = {
      {kOnFirstCrate, 0, 7},
      {kOnOverlap, 1, 7},
      {Point(kCrateFirst.x, kCrateFirst.y), 0, 7},            // left and top edges in
      {Point(kCrateSecond.x + 48, kCrateSecond.y), -1, 1},    // right edge out
      {Point(kCrateFirst.x + 10, kCrateFirst.y + 40), -1, 1},  // bottom edge out
      {kOnNextCrate, -1, 7},
      {kOffCrates, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    item->on_cursor_move(c.at);
    // The index is used only when a box is expected; -1 stands for none and must not reach the
    // vector.
    const fh::ChangeCapacityObject* expected = c.box < 0 ? nullptr : item->box_pictures()[c.box].get();
    EXPECT_EQ(item->box_under_cursor(), expected);
    EXPECT_EQ(item->cursor_kind(), c.cursor);
  }

  // A second game on which next_day is not called, so it is still on its first day. It carries the
  // shop mark, so the next box is on offer.
  fh::Game first_day;
  first_day.set_mark("shop_box");
  lay_out(first_day);
  fh::ProductStorageShopItem day_zero(first_day);
  day_zero.refresh();
  ASSERT_EQ(day_zero.box_pictures().size(), 2u);
  day_zero.on_cursor_move(kOnFirstCrate);
  EXPECT_EQ(day_zero.box_under_cursor(), nullptr);
  EXPECT_FALSE(day_zero.hit_test(kOnFirstCrate));
  EXPECT_EQ(day_zero.cursor_kind(), 1);
  EXPECT_FALSE(day_zero.on_click(nullptr)) << "the press is the next box's: the purchase dialog, not the bouquets";
  EXPECT_TRUE(day_zero.hit_test(kOnNextCrate)) << "the next box is offered on the first day too";
}

}  // namespace

namespace {

TEST_F(ProductStorageShopItemTest, HoveringTheNextBoxLightsAndFillsItInATenthAndLeavingTakesHalfASecond) {
  game->set_mark("shop_box");
  make_item();
  item->on_cursor_move(kOnNextCrate);
  // Ten steps of 0.01 make up the full tenth of a second: opacity goes from 0.75 to 1 and the fill
  // from 0 to 1.
  for (int i = 0; i < 10; ++i) item->update(0.01f);
  EXPECT_NEAR(item->next_box_opacity(), 1.0f, 1e-4);
  EXPECT_NEAR(item->next_box()->fill(), 1.0f, 1e-3);
  // One more step takes up any rounding left from the ten, so the step checked next really starts
  // at rest.
  item->update(0.01f);
  EXPECT_FALSE(item->update(0.01f)) << "at rest the step changes nothing";
  item->on_cursor_move(kOffCrates);
  // A quarter of a second is half of the way down: opacity 0.875 and fill 0.5. The second 25 steps
  // finish it.
  for (int i = 0; i < 25; ++i) item->update(0.01f);
  EXPECT_NEAR(item->next_box_opacity(), 0.875f, 1e-3);
  EXPECT_NEAR(item->next_box()->fill(), 0.5f, 1e-2);
  for (int i = 0; i < 25; ++i) item->update(0.01f);
  EXPECT_NEAR(item->next_box_opacity(), 0.75f, 1e-4);
  EXPECT_NEAR(item->next_box()->fill(), 0.0f, 1e-3);
}

TEST_F(ProductStorageShopItemTest, LeavingHalfWayUpSinksFromWhereTheBoxIsAtThePaceOfAFullFade) {
  game->set_mark("shop_box");
  make_item();
  item->on_cursor_move(kOnNextCrate);
  // Half of the tenth of a second, so opacity has climbed half of its 0.25, from 0.75 to 0.875.
  for (int i = 0; i < 5; ++i) item->update(0.01f);
  ASSERT_NEAR(item->next_box_opacity(), 0.875f, 1e-3);
  item->on_hover_end();
  EXPECT_NEAR(item->next_box_opacity(), 0.875f, 1e-3) << "no jump to full strength";
  EXPECT_EQ(item->cursor_kind(), 1);
  // A full fade loses 0.25 in half a second, so 0.125 seconds cost 0.0625: from 0.875 to 0.8125,
  // and then to 0.75. A fade restarted over its whole length would still be higher after the
  // second step.
  item->update(0.125f);
  EXPECT_NEAR(item->next_box_opacity(), 0.8125f, 1e-3);
  item->update(0.125f);
  EXPECT_NEAR(item->next_box_opacity(), 0.75f, 1e-4);
}

TEST_F(ProductStorageShopItemTest, InstalledBoxesAndTheSellButtonOpenTheBouquetsScreenAndTheNextBoxItsDialog) {
  game->set_mark("shop_box");
  make_item();
  ASSERT_NE(item->sell_products_set(), nullptr);
  EXPECT_FALSE(item->sell_products_set()->holder()->is_visible()) << "no product stored";
  own_product();
  // The sell button's visibility is worked out in update, so a product stored since the refresh
  // shows after a step.
  item->update(0.01f);
  ASSERT_TRUE(item->sell_products_set()->holder()->is_visible());
  EXPECT_EQ(item->sell_products_set()->holder()->position(), Point(520, 400));

  EXPECT_FALSE(press_at(kOnNextCrate)) << "the shop opens the purchase dialog";
  EXPECT_FALSE(bouquets_screen_on_top());
  EXPECT_TRUE(press_at(kOnOverlap));
  EXPECT_TRUE(bouquets_screen_on_top());
  EXPECT_EQ(sessions_shown, std::vector<fh::GameSession*>{session.get()});
  // Puts the host back on top, so that the button clicks below reach it and not the bouquets
  // screen.
  screens().pop_top();
  step();

  // The buy button opens the dialog even with the cursor left on a box, rising from the button.
  item->on_cursor_move(kOnFirstCrate);
  press(*item->buy_box_set()->button());
  // The sums give (438, 334): the price box's corner at (390, 318) and from there 48 and 16 pixels
  // to the button's centre.
  EXPECT_EQ(dialogs_at, std::vector<Point>{Point(kCrateNext.x - 20 + 8 + 40, kCrateNext.y - 62 + 5 + 11)});
  // The count stays at 1 although the cursor was last set on an installed box: the button's press
  // takes precedence over the box.
  EXPECT_EQ(sessions_shown.size(), 1u);

  item->on_cursor_move(kOffCrates);
  press(*item->sell_products_set()->button());
  EXPECT_EQ(sessions_shown.size(), 2u);
  EXPECT_TRUE(bouquets_screen_on_top());
  EXPECT_EQ(dialogs_at.size(), 1u);
}

TEST_F(ProductStorageShopItemTest, WithoutABouquetsScreenMakerAPressOnABoxOpensNothing) {
  fh::bouquets_screen_maker().remove();
  make_item();
  // The press still counts as handled by the item, so no purchase dialog would follow.
  EXPECT_TRUE(press_at(kOnFirstCrate));
  EXPECT_EQ(item->bouquets_screen(), nullptr);
  // The top is remembered before the step, because a screen pushed by the press would appear only
  // during it.
  const auto below = screens().top();
  step();
  EXPECT_EQ(screens().top(), below);
}

TEST_F(ProductStorageShopItemTest, BuyingTheLastBoxInstallsItOnTheNextStepAndLeavesNothingToOffer) {
  game->set_mark("shop_box");
  game->set_money(kNextCratePrice);
  make_item();
  // The picture for enough money is kept and compared by pointer. With exactly the price it must
  // show, with 119 it must change, and at 120 it must come back.
  const auto can_buy = item->buy_box_set()->holder()->image();
  game->set_money(kNextCratePrice - 1);
  item->update(0.01f);
  EXPECT_NE(item->buy_box_set()->holder()->image(), can_buy) << "the box picture follows the money";
  game->set_money(kNextCratePrice);
  item->update(0.01f);
  EXPECT_EQ(item->buy_box_set()->holder()->image(), can_buy);

  // Buying works in two stages. The sound, the money and the storage's box count change at once,
  // while the item's own pictures and its offer follow in the next update.
  item->on_buy();
  EXPECT_EQ(sounds, std::vector<std::string>{"data/sounds/box_buy"});
  EXPECT_EQ(game->money(), 0);
  EXPECT_EQ(farm->product_storage().box_count(), 3);
  EXPECT_NE(item->next_box(), nullptr) << "until the next step";
  item->update(0.01f);
  EXPECT_EQ(item->box_pictures().size(), 3u);
  EXPECT_EQ(item->next_box(), nullptr);
  EXPECT_FALSE(item->buy_box_set()->holder()->is_visible());
  // With nothing left to offer, the item has no area of its own beside the installed boxes.
  EXPECT_FALSE(item->hit_test(kOffCrates));
  EXPECT_TRUE(press_at(kOffCrates)) << "nothing to buy: the press ends in the item";
  EXPECT_TRUE(press_at(kOnNextCrate)) << "the box bought is an installed box now";
  EXPECT_TRUE(bouquets_screen_on_top());
  EXPECT_TRUE(dialogs_at.empty());
}

TEST_F(ProductStorageShopItemTest, TheBoxesWithTheNextBoxHoveredLookRight) {
  game->set_mark("shop_box");
  // More than the price of 120, so the frame has the price box in its look for a box that can be
  // bought; the stored products make the sell box visible.
  game->set_money(500);
  for (int i = 0; i < 3; ++i) own_product();
  make_item();
  item->on_cursor_move(kOnNextCrate);
  host->controllers.clear();
  shop_test::ItemLayer layer(*host, *item);
  // The buy and sell boxes over the boxes, as the shop shows them.
  host->add_child(item->buy_box_set()->holder().get());
  host->add_child(item->sell_products_set()->holder().get());
  // Twelve steps of 0.01 go past the tenth of a second that the hover takes, so the frame is drawn
  // with the box at rest, full and at full strength.
  for (int i = 0; i < 12; ++i) item->update(0.01f);
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_product_storage_next_box_hovered"));
}

}  // namespace

namespace {

// The item in the real farm shop: the meadow's crate installed, a second crate place for sale,
// one product stored.
class ProductStorageInTheShopTest : public farm_shop_test::FarmShopTest {
 protected:
  void SetUp() override {
    FarmShopTest::SetUp();
    // A game's shop-item set is made with the game: a new game takes the real kind.
    fh::register_product_storage_shop_item();
    session_->start("adventure", true);
    game_ = session_->game();
    game_->set_location(kLocation);
    farm_ = game_->current_farm().get();
    game_->set_mark("shop_box");
    game_->set_money(500);
    // Adds a place without installing a box in it, so it becomes the one for sale. Its price of 50
    // is covered by the 500 set above.
    farm_->product_storage().add_record("crate_1", Point(140, 330), 18, 5, 50);
    game_->add_item(boost::make_shared<fh::Product>());
    // Keeps the screen it hands out, so a null bouquets later means that the maker was not asked.
    fh::bouquets_screen_maker().install([this](fh::GameSession*) {
      bouquets = boost::make_shared<shop_test::HostScreen>();
      return bouquets;
    });
    open_shop();
    // The box on offer shows its tutorial over the shop first.
    ASSERT_NE(dynamic_cast<fh::TutorialScreen*>(screens().top().get()), nullptr);
    screens().pop_top();
    step(2);
    // The shop owns its items, so a plain pointer is kept. It stays null if the item is not among
    // them, which the test checks first.
    for (const auto& shown : shop_control().items())
      if (auto* storage = dynamic_cast<fh::ProductStorageShopItem*>(shown.get())) item = storage;
  }
  void TearDown() override {
    fh::bouquets_screen_maker().remove();
    // Lets go of the fixture's reference before the base class takes the shop and the screens
    // down.
    bouquets.reset();
    FarmShopTest::TearDown();
  }

  fh::ProductStorageShopItem* item = nullptr;
  boost::shared_ptr<quern::screens::Screen> bouquets;
};

TEST_F(ProductStorageInTheShopTest, TheBuyButtonRaisesThePurchaseDialogFromItselfAndTheSellButtonTheBouquets) {
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->buy_box_set(), nullptr);
  click_button(*item->buy_box_set()->button());
  step(2);
  ASSERT_TRUE(shop_control().popup().is_open());
  // The dialog rises from the button's centre, not from the crate, just as a press on a shop sign
  // gives its own point.
  EXPECT_EQ(shop_control().popup().press_point(), item->buy_box_set()->button_centre());
  EXPECT_EQ(bouquets, nullptr);
  shop_control().close_dialog();
  // Past the double-click time, when presses reach the signs again.
  step(60);

  ASSERT_TRUE(item->sell_products_set()->holder()->is_visible());
  click_button(*item->sell_products_set()->button());
  step(2);
  // The assertion comes first because a null pointer would make the comparison with the top screen
  // meaningless.
  ASSERT_NE(bouquets, nullptr);
  EXPECT_EQ(screens().top(), bouquets);
  EXPECT_FALSE(shop_control().popup().is_open());
}

}  // namespace
