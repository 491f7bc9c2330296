// The farm shop's panel over test kinds: when the items are built again, hover and presses going
// to the first item hit, the purchase dialog by money, an item's own dialog, the shop's balloons
// of selling and of water, and the button box's fading move.
#include <gtest/gtest.h>

#include <functional>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "farm_shop_fixture.h"
#include "framework/shell/widget_container.h"
#include "game/farm/come_up_control_from_point_controller.h"
#include "game/farm/product.h"
#include "game/farm/ridge.h"
#include "game/farm/water.h"
#include "game/farm/whether_time_controls.h"
#include "game/screens/app.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/options.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/shop_button_ctrl.h"
#include "game/screens/water_storage_shop_item.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/tooltip.h"

namespace {

using namespace farm_shop_test;

using ShopControlTest = FarmShopTest;

// Weak references tell a rebuilt item from the old one, where a freed item's address may be
// handed out again.
std::vector<boost::weak_ptr<fh::ShopItem>> item_refs(const fh::ShopControl& shop) {
  return {shop.items().begin(), shop.items().end()};
}

bool holds_the_same_items(const fh::ShopControl& shop, const std::vector<boost::weak_ptr<fh::ShopItem>>& refs) {
  if (shop.items().size() != refs.size()) return false;
  auto ref = refs.begin();
  for (const auto& item : shop.items())
    if ((ref++)->lock() != item) return false;
  return true;
}

// Takes every press over its rectangle, as a button of an item's box does.
class PressCatcher : public ql::Control {
 public:
  ql::EventFilterResult filter_event(const ql::events::Event& event) override {
    const auto* press = dynamic_cast<const ql::SelectPressEvent*>(&event);
    return ql::EventFilterResult(press && hit_test(*press->position()));
  }
  ql::EventHandleResult handle_event(const ql::events::Event&) override {
    ++presses;
    return ql::EventHandleResult(true);
  }
  int presses = 0;
};

// Acts on a press over its rectangle that no control before it took, as a sign's button does.
class SignButton : public PressCatcher {
 public:
  ql::EventHandleResult handle_event(const ql::events::Event& event) override {
    if (event.handled_by()) return ql::EventHandleResult(false);
    return PressCatcher::handle_event(event);
  }
};

int cursor_kind() { return fh::app_instance->cursor_manager().cursor_kind(); }

TEST_F(ShopControlTest, TheLocationsOfferIsBuiltInListOrderAndOnlyBothMoneyChangesBuildItAgain) {
  open_shop();
  fh::ShopControl& shop = shop_control();
  const auto first = item_refs(shop);
  ASSERT_EQ(first.size(), 3u) << "the fence is no kind of the set";
  EXPECT_EQ(first[0].lock()->title(), L"Stone well");
  EXPECT_EQ(first[1].lock()->title(), L"Barrel");
  EXPECT_EQ(first[2].lock()->title(), L"Crate");
  EXPECT_EQ(shop.dimensions(), Size(app().mWidth, app().mHeight));
  EXPECT_EQ(shop.position(), Point(0, 0));
  ASSERT_NE(shop.weather(), nullptr);
  EXPECT_EQ(shop.weather()->weather_kind(), farm_->weather_kind());

  // A purchase: the money drops, nothing was earned.
  game_->add_money(-10);
  shop.on_activated();
  EXPECT_TRUE(holds_the_same_items(shop, first));
  // A sale elsewhere: both change.
  game_->add_money(25);
  shop.on_activated();
  const auto second = item_refs(shop);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_TRUE(first[0].expired()) << "the items were not built again";
  // Earned and spent back to the same money: the money did not change.
  game_->add_money(30);
  game_->add_money(-30);
  shop.on_activated();
  EXPECT_TRUE(holds_the_same_items(shop, second));
}

TEST_F(ShopControlTest, ALocationWithoutAnOfferGivesAnEmptyShop) {
  game_->set_location("location_1");
  open_shop();
  EXPECT_TRUE(shop_control().items().empty());
  EXPECT_EQ(shop_control().first_vegetation_balloon(), nullptr);
  click(140, 240);
  step();
  EXPECT_FALSE(shop_control().popup().is_open());
}

TEST_F(ShopControlTest, HoverGoesToTheFirstItemHitAndTheCursorFollowsIt) {
  open_shop();
  // (170, 260) lies on the well and on the barrel; the well comes first.
  move(170, 260);
  fh::ShopControl& shop = shop_control();
  ASSERT_NE(shop.hovered_item(), nullptr);
  EXPECT_EQ(shop.hovered_item()->title(), L"Stone well");
  EXPECT_EQ(logs["well"].hover_starts, 1);
  EXPECT_EQ(logs["water_storage"].hover_starts, 0);
  EXPECT_EQ(logs["well"].moves.back(), Point(170, 260));
  EXPECT_EQ(cursor_kind(), 7);

  move(190, 290);
  EXPECT_EQ(shop.hovered_item()->title(), L"Barrel");
  EXPECT_EQ(logs["well"].hover_ends, 1);
  EXPECT_EQ(logs["water_storage"].hover_starts, 1);
  EXPECT_EQ(cursor_kind(), 8);

  move(500, 150);
  EXPECT_EQ(shop.hovered_item(), nullptr);
  EXPECT_EQ(logs["water_storage"].hover_ends, 1);
  EXPECT_EQ(cursor_kind(), 1);
}

TEST_F(ShopControlTest, APressOpensTheFirstItemsDialogCentredAndRisingFromThePressPoint) {
  game_->set_money(500);
  open_shop();
  click(170, 260);
  fh::ShopControl& shop = shop_control();
  EXPECT_EQ(logs["well"].clicks, 1);
  EXPECT_EQ(logs["water_storage"].clicks, 0);
  ASSERT_TRUE(shop.popup().is_open());
  const auto& backdrop = shop.popup().backdrop();
  auto* dialog = dynamic_cast<fh::BuyShopItemControl*>(backdrop->content().get());
  ASSERT_NE(dialog, nullptr);
  const Size size = backdrop->dimensions();
  EXPECT_EQ(backdrop->position(), Point((app().mWidth - size.width) / 2, (app().mHeight - size.height) / 2));
  EXPECT_EQ(shop.popup().press_point(), Point(170, 260));
  EXPECT_FALSE(backdrop->is_visible()) << "the snapshot rises first";
  EXPECT_EQ(logs["well"].cursor_at_click, 1) << "the press resets the cursor first";
  step(20);
  EXPECT_TRUE(backdrop->is_visible());

  // Whatever an item adds to the panel later, the dialog stays in front.
  PressCatcher late;
  shop.add_child(&late);
  step();
  const auto& children = shop.widget()->GetChildren();
  EXPECT_EQ(ql::Control::control_of(children.back()), backdrop.get());
}

TEST_F(ShopControlTest, TheBuyButtonIsOfferedWhileTheMoneyReachesThePriceAsTheDialogOpens) {
  for (int money : {100, 99}) {
    SCOPED_TRACE(money);
    game_->set_money(money);
    open_shop();
    fh::ShopControl& shop = shop_control();
    shop.open_purchase_dialog(shop.items().front().get(), Point(120, 220));
    auto* dialog = dynamic_cast<fh::BuyShopItemControl*>(shop.popup().backdrop()->content().get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->buy_button().is_visible(), money == 100);
    const int buys = logs["well"].buys;
    if (money == 100)
      dialog->buy_button().set_selected(true);
    else
      dialog->cancel_button().set_selected(true);
    EXPECT_EQ(logs["well"].buys, buys + (money == 100 ? 1 : 0));
    EXPECT_FALSE(shop.popup().is_open()) << "closed at once";
    ASSERT_FALSE(shop.controllers().controllers().empty());
    auto* shrinking =
        dynamic_cast<fh::ComeUpControlFromPointController*>(shop.controllers().controllers().back().get());
    ASSERT_NE(shrinking, nullptr);
    EXPECT_EQ(shrinking->elapsed(), 0.0f) << "the shrinking starts";
    screens().pop_top();
    step(2);
  }
}

// A double click on a dialog's button: the first click closes the dialog, the second must not act
// on the item or the sign beneath. After the double-click time presses reach them again.
TEST_F(ShopControlTest, APressWithinTheDoubleClickTimeOfADialogClosingReachesNothingBeneath) {
  game_->set_money(500);
  open_shop();
  fh::ShopControl& shop = shop_control();
  SignButton sign;
  sign.set_position({0, 0});
  sign.set_dimensions({800, 200});
  shop.add_child(&sign);
  click(170, 260);
  ASSERT_TRUE(shop.popup().is_open());
  step(20);
  auto* dialog = dynamic_cast<fh::BuyShopItemControl*>(shop.popup().backdrop()->content().get());
  ASSERT_NE(dialog, nullptr);
  const Point at = dialog->cancel_button().absolute_position();
  const Size size = dialog->cancel_button().dimensions();
  click(at.x + size.width / 2, at.y + size.height / 2);
  ASSERT_FALSE(shop.popup().is_open());
  EXPECT_TRUE(shop.dialog_open()) << "presses are still held back";

  click(170, 260);
  click(170, 100);
  EXPECT_EQ(logs["well"].clicks, 1);
  EXPECT_EQ(sign.presses, 0);
  EXPECT_FALSE(shop.popup().is_open());
  // 10 ms a step: the double-click time is half a second.
  step(50);
  EXPECT_FALSE(shop.dialog_open());
  click(170, 100);
  EXPECT_EQ(sign.presses, 1);
  click(170, 260);
  EXPECT_EQ(logs["well"].clicks, 2);
  EXPECT_TRUE(shop.popup().is_open());
}

TEST_F(ShopControlTest, WhatAnItemTakesItselfOrCannotSellOpensNothing) {
  struct Case {
    const char* what;
    bool handles_click;
    bool unavailable;
    const char* picture;
  };
  for (const Case& c : {Case{"the item dealt with the press", true, false, "data/shop/well"},
                        Case{"nothing to buy", false, true, "data/shop/well"},
                        Case{"no dialog and no picture", false, false, ""}}) {
    SCOPED_TRACE(c.what);
    looks["well"].handles_click = c.handles_click;
    looks["well"].unavailable = c.unavailable;
    looks["well"].picture = c.picture;
    open_shop();
    move(120, 220);
    ASSERT_EQ(cursor_kind(), 7);
    click(120, 220);
    EXPECT_FALSE(shop_control().popup().is_open());
    EXPECT_TRUE(shop_control().controllers().controllers().empty());
    EXPECT_EQ(logs["well"].cursor_at_click, 1) << "the press resets the cursor all the same";
    screens().pop_top();
    step(2);
  }
}

TEST_F(ShopControlTest, AnItemsOwnDialogIsShownAndClosesThroughTheShop) {
  looks["product_storage"].own_dialog = true;
  open_shop();
  click(320, 310);
  fh::ShopControl& shop = shop_control();
  ASSERT_TRUE(shop.popup().is_open());
  auto* own = dynamic_cast<OwnDialog*>(shop.popup().backdrop()->content().get());
  ASSERT_NE(own, nullptr);
  step(20);
  own->close();
  EXPECT_FALSE(shop.popup().is_open());
  EXPECT_EQ(shop.popup().press_point(), Point(320, 310));
}

TEST_F(ShopControlTest, APressAnotherControlHandledNeverReachesTheItems) {
  open_shop();
  PressCatcher button;
  button.set_position({100, 200});
  button.set_dimensions({60, 30});
  shop_control().add_child(&button);
  click(120, 210);
  EXPECT_EQ(button.presses, 1);
  EXPECT_EQ(logs["well"].clicks, 0);
  EXPECT_FALSE(shop_control().popup().is_open());
  click(120, 260);
  EXPECT_EQ(logs["well"].clicks, 1) << "beside the button the well takes it";
}

// The sell balloon waits for flowers in the first crate and shows once: seen, it raises its flag
// and goes as soon as the player turns away from it, to a dialog or to a screen over the shop,
// and the purchases after it, which build the items again, do not bring it back.
class ShopSellBalloonTest : public ShopControlTest {
 protected:
  void expect_shown_once(const std::function<void()>& turn_away, const std::function<void()>& come_back) {
    game_->set_money(500);
    open_shop();
    EXPECT_EQ(shop_control().sell_balloon(), nullptr) << "an empty crate";
    auto product = boost::make_shared<fh::Product>();
    product->set_type("daisy");
    game_->add_item(product);
    game_->add_money(5);
    game_->add_money(-1);
    shop_control().on_activated();
    ql::Tooltip* balloon = shop_control().sell_balloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->is_mirrored_vertically());
    EXPECT_EQ(balloon->parent(), &shop_control());
    EXPECT_FALSE(user_->has_flag("sell_prod"));
    step();
    EXPECT_TRUE(balloon->is_visible());
    EXPECT_TRUE(user_->has_flag("sell_prod")) << "seen";

    turn_away();
    step();
    EXPECT_EQ(shop_control().sell_balloon(), nullptr) << "gone once the player turned away";
    come_back();
    step(60);
    EXPECT_EQ(shop_control().sell_balloon(), nullptr);
    game_->add_money(5);
    game_->add_money(-1);
    shop_control().on_activated();
    step();
    EXPECT_EQ(shop_control().sell_balloon(), nullptr) << "not back after a purchase";
  }
};

TEST_F(ShopSellBalloonTest, ADialogTakesTheSeenBalloonAwayForGood) {
  expect_shown_once([this] { click(170, 260); }, [this] { shop_control().close_dialog(); });
}

TEST_F(ShopSellBalloonTest, AScreenOverTheShopTakesTheSeenBalloonAwayForGood) {
  expect_shown_once([this] { screens().push_popup(boost::make_shared<TownStandIn>()); },
                    [this] { screens().pop_top(); });
}

TEST_F(ShopControlTest, TheBuyWaterBalloonShowsOnceWaterCanBeBoughtUntilThePlayerBoughtSome) {
  struct Case {
    bool can_buy, bought, shown;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.can_buy << c.bought);
    if (c.can_buy) user_->set_flag("can_buy_water");
    if (c.bought) user_->set_flag("buy_water");
    open_shop();
    ql::Tooltip* balloon = shop_control().buy_water_balloon();
    EXPECT_EQ(balloon != nullptr, c.shown);
    if (balloon) {
      EXPECT_FALSE(balloon->is_mirrored_vertically());
      EXPECT_EQ(balloon->parent(), &shop_control());
    }
    screens().pop_top();
    step(2);
  }
}

// The meadow's barrel (560, 330) is the game's own water storage item, and the player may buy
// water.
class ShopWaterTest : public ShopControlTest {
 protected:
  ShopWaterTest() { own_kinds = {"water_storage"}; }
  void SetUp() override {
    ShopControlTest::SetUp();
    user_->set_flag("can_buy_water");
    game_->set_money(100);
  }

  fh::BuyWaterControl* water_dialog() {
    if (!shop_control().popup().is_open()) return nullptr;
    return dynamic_cast<fh::BuyWaterControl*>(shop_control().popup().backdrop()->content().get());
  }
};

TEST_F(ShopWaterTest, OpeningTheWaterDialogMarksThePlayerAndTakesTheBalloonAway) {
  open_shop();
  ASSERT_NE(shop_control().buy_water_balloon(), nullptr);
  click(570, 350);
  ASSERT_NE(water_dialog(), nullptr);
  EXPECT_TRUE(user_->has_flag("buy_water"));
  EXPECT_EQ(shop_control().buy_water_balloon(), nullptr);
  step(20);
  water_dialog()->close();
  game_->add_money(5);
  game_->add_money(-1);
  shop_control().on_activated();
  EXPECT_EQ(shop_control().buy_water_balloon(), nullptr) << "the player has bought water once";
}

TEST_F(ShopWaterTest, ASaleElsewhereWithTheWaterDialogOpenClosesItAsTheItemsAreBuiltAgain) {
  open_shop();
  click(570, 350);
  ASSERT_NE(water_dialog(), nullptr);
  step(20);
  const Point buy_all = water_dialog()->buy_all_button().absolute_position();
  // Flowers sold on the bouquets screen over the shop: both money figures change.
  game_->add_money(25);
  shop_control().on_activated();
  EXPECT_FALSE(shop_control().popup().is_open());
  // The dialog's purchase would have told an item that is gone.
  step(20);
  const int money = game_->money();
  click(buy_all.x + 10, buy_all.y + 10);
  EXPECT_EQ(game_->money(), money);
}

// The shop's balloons show one at a time, each only while what it points at shows: the water
// balloon waits while full barrels hide the Water sign, and no balloon comes up under the water
// dialog (the selling one used to, as the dialog took the water balloon away).
TEST_F(ShopWaterTest, EachBalloonShowsOnlyWithItsSignAndNoneUnderTheWaterDialog) {
  auto product = boost::make_shared<fh::Product>();
  product->set_type("daisy");
  game_->add_item(product);
  // Full barrels hide the Water sign: its balloon waits and the next one shows.
  const fh::Water unit;
  fh::InventoryManager& water_held = game_->inventory_manager(unit);
  int added = 0;
  for (; !unit.limit_reached(*game_); ++added) game_->add_item(boost::make_shared<fh::Water>());
  open_shop();
  step(2);
  ql::Tooltip* sell = shop_control().sell_balloon();
  ASSERT_NE(sell, nullptr);
  ASSERT_NE(shop_control().buy_water_balloon(), nullptr);
  EXPECT_FALSE(shop_control().buy_water_balloon()->is_visible()) << "its sign is hidden";
  EXPECT_TRUE(sell->is_visible());

  // With room in the barrels the sign and its balloon show, the selling one waits.
  water_held.remove(unit, added);
  water_held.remove_marked();
  step(2);
  ASSERT_NE(shop_control().buy_water_balloon(), nullptr);
  EXPECT_TRUE(shop_control().buy_water_balloon()->is_visible());
  EXPECT_FALSE(sell->is_visible()) << "one at a time";

  click(570, 350);
  ASSERT_NE(water_dialog(), nullptr);
  for (int frame = 0; frame < 20; ++frame) {
    step(1);
    EXPECT_TRUE(!shop_control().sell_balloon() || !shop_control().sell_balloon()->is_visible())
        << "under the dialog, frame " << frame;
  }
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_water_dialog_with_no_balloon_beneath"));
  water_dialog()->close();
  // Past the double-click time after a dialog, while presses on the shop still reach nothing.
  step(100);
  EXPECT_EQ(shop_control().sell_balloon(), nullptr) << "seen before the water balloon's turn, it does not come back";
}

TEST_F(ShopWaterTest, TheWaterBoxsButtonOpensTheWaterDialogRisingFromTheButton) {
  open_shop();
  fh::WaterStorageShopItem* water = nullptr;
  for (const auto& item : shop_control().items())
    if (auto* own = dynamic_cast<fh::WaterStorageShopItem*>(item.get())) water = own;
  ASSERT_NE(water, nullptr);
  ASSERT_NE(water->water_box(), nullptr);
  click_button(*water->water_box()->button());
  ASSERT_NE(water_dialog(), nullptr);
  EXPECT_EQ(shop_control().popup().press_point(), Point(440 + 8 + 40, 340 + 5 + 11));
}

TEST_F(ShopControlTest, AGamePastItsFirstDayHasItsFirstPlantBought) {
  open_shop();
  EXPECT_FALSE(shop_control().first_vegetation_done());
  screens().pop_top();
  step(2);
  game_->next_day();
  ASSERT_GT(game_->day(), 0);
  open_shop();
  EXPECT_TRUE(shop_control().first_vegetation_done());
}

// --- the first plant -------------------------------------------------------------------------

// The location's one dug bed is offered for the first plant.
class FirstVegetationTest : public ShopControlTest {
 protected:
  void SetUp() override {
    ShopControlTest::SetUp();
    game_->set_location("shop_beds");
    farm_ = game_->current_farm().get();
  }
};

TEST_F(FirstVegetationTest, TheBalloonPointsAtTheRidgeOfferedForTheFirstPlantInAGameNotYetStarted) {
  open_shop();
  fh::ShopControl& shop = shop_control();
  ASSERT_NE(shop.ridges_item(), nullptr);
  Point target;
  ASSERT_TRUE(shop.ridges_item()->vegetation_target(target));
  EXPECT_EQ(target, *farm_->ridges().front()->position());
  ql::Tooltip* balloon = shop.first_vegetation_balloon();
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->parent(), &shop);
  EXPECT_TRUE(balloon->is_visible());
  step();
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_first_vegetation_balloon"));

  game_->set_mark("first_vegetation");
  game_->add_money(5);
  game_->add_money(-1);
  shop.on_activated();
  EXPECT_EQ(shop.first_vegetation_balloon(), nullptr) << "the first plant is bought";
  screens().pop_top();
  step(2);

  game_->reset_mark("first_vegetation");
  game_->next_day();
  open_shop();
  EXPECT_TRUE(shop_control().first_vegetation_done()) << "a started game has its first plant";
  EXPECT_EQ(shop_control().first_vegetation_balloon(), nullptr) << "not even from the build before the mark";
}

TEST_F(FirstVegetationTest, StartingTheDayTooEarlyBlinksTheBalloonFiveTimesAndLeavesItShown) {
  fh::set_game_warnings_option(false);
  open_shop();
  fh::ShopControl& shop = shop_control();
  ql::Tooltip* balloon = shop.first_vegetation_balloon();
  ASSERT_NE(balloon, nullptr);
  shop_->start_day();
  EXPECT_FALSE(balloon->is_visible()) << "hidden first";
  EXPECT_EQ(shop.blink_count(), 5);
  std::vector<bool> shown;
  for (int i = 0; i < 7; ++i) {
    shop.update(0.1f);
    shown.push_back(balloon->is_visible());
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, true, true}));
  EXPECT_EQ(shop.first_vegetation_balloon(), balloon) << "the same balloon throughout";
  EXPECT_EQ(day_starts, 0) << "no day before the first plant";
  EXPECT_EQ(top<fh::ShopScreenFarm>(), shop_);
}

// --- the button box -------------------------------------------------------------------------

TEST_F(ShopControlTest, TheButtonBoxFadesOutJumpsAndFadesInOnAMove) {
  open_shop();
  fh::ShopButtonCtrl box;
  shop_control().add_child(&box);
  box.set_image(fh::ResourceManager::instance()->get_image("shop", "data/shop/buy_box"));
  box.fit_to_image();
  box.set_position({10, 10});
  auto button = boost::make_shared<ql::StringButton>(&box, "root/locations/location_1/shop_control/click_obj_buttons/ridges/buy_veg",
                                                     "root/button_styles/shop", nullptr);
  button->set_text(L"Plant");
  box.add_button(button);
  box.move_to({0, 0});
  EXPECT_FALSE(box.fading()) << "already the target";

  box.move_to({200, 50});
  EXPECT_LT(box.fade_speed(), 0.0f);
  box.update(0.05f);
  EXPECT_FALSE(button->is_visible()) << "the picture stands in for the buttons";
  EXPECT_NEAR(box.alpha(), 0.6f, 1e-5f);
  EXPECT_EQ(box.position(), Point(10, 10));
  box.set_position({330, 180});
  step();
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_button_box_fading"));
  box.set_position({10, 10});
  box.update(0.1f);
  EXPECT_EQ(box.alpha(), 0.0f);
  EXPECT_EQ(box.position(), Point(200, 50)) << "the jump at alpha 0";
  EXPECT_GT(box.fade_speed(), 0.0f);

  box.update(0.05f);
  EXPECT_NEAR(box.alpha(), 0.4f, 1e-5f);
  // A new target while fading in turns it round from where it is.
  box.move_to({300, 60});
  box.update(0.025f);
  EXPECT_NEAR(box.alpha(), 0.2f, 1e-5f);
  box.update(0.05f);
  EXPECT_EQ(box.position(), Point(300, 60));
  for (int i = 0; i < 10; ++i) box.update(0.025f);
  EXPECT_EQ(box.alpha(), 1.0f);
  EXPECT_FALSE(box.fading());
  EXPECT_TRUE(button->is_visible());
}

}  // namespace
