// The farm shop screen over the fixture farm: its controls and their order, leaving for the
// town, the start of the day with its three warnings and the player's answer, the town's action
// run once, the start-day balloon, the game menu and leaving the game, the shop's tutorial
// topics, and a reviewed frame of the shop with an open purchase dialog.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "farm_shop_fixture.h"
#include "framework/shell/widget_container.h"
#include "game/farm/item_stat_panel.h"
#include "game/farm/product.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/options.h"
#include "game/screens/town_popup_makers.h"
#include "game/screens/tutorial_screen.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/tooltip.h"

namespace {

using namespace farm_shop_test;

class ShopScreenFarmTest : public FarmShopTest {
 protected:
  void SetUp() override {
    FarmShopTest::SetUp();
    warnings_were_on_ = fh::game_warnings_option();
  }
  void TearDown() override {
    fh::set_game_warnings_option(warnings_were_on_);
    FarmShopTest::TearDown();
  }

  // n more ridges, each with a plant.
  void plant(int n) {
    for (int i = 0; i < n; ++i) {
      auto ridge = boost::make_shared<fh::Ridge>();
      ridge->set_vegetation(boost::shared_ptr<fh::Vegetation>(new fh::Vegetation()));
      farm_->ridges().push_back(ridge);
    }
  }
  void add_water(int n) {
    for (int i = 0; i < n; ++i) game_->add_item(boost::make_shared<fh::Water>());
  }
  void add_products(int n) {
    for (int i = 0; i < n; ++i) {
      auto product = boost::make_shared<fh::Product>();
      product->set_type("daisy");
      game_->add_item(product);
    }
  }
  // The shop, with the first plant bought.
  void open_ready_shop(bool with_action = true) {
    game_->set_mark("first_vegetation");
    open_shop(with_action);
  }

  // The shop whose frame steps the test runs without drawing, for the long waits.
  class SteppedShop : public fh::ShopScreenFarm {
   public:
    using ShopScreenFarm::ShopScreenFarm;
    void frames(int n) {
      for (int i = 0; i < n; ++i) on_calculate();
    }
  };
  void open_stepped_shop() {
    shop_ = boost::make_shared<SteppedShop>(session_.get(), [this] { ++day_starts; });
    screens().push(shop_);
    step(2);
  }
  SteppedShop& stepped() { return static_cast<SteppedShop&>(*shop_); }
  float step_seconds() const { return static_cast<float>(fh::app_instance->frame_time_ms()) / 1000.0f; }

  bool warnings_were_on_ = true;
};

TEST_F(ShopScreenFarmTest, TheShopLiesUnderItsButtonsAndThePanelOnTopOverTheFarmPicture) {
  open_shop();
  ASSERT_EQ(top<fh::ShopScreenFarm>(), shop_);
  EXPECT_EQ(shop_->location(), "shop_meadow");
  EXPECT_EQ(shop_->to_town_button().text(), L"To town");
  EXPECT_EQ(shop_->start_day_button().text(), L"Start day");
  std::vector<ql::Control*> children;
  for (Loom::Widget* child : shop_->control()->widget()->GetChildren()) children.push_back(ql::Control::control_of(child));
  ASSERT_EQ(children.size(), 5u);
  EXPECT_EQ(children[0], shop_->shop_control().get());
  EXPECT_NE(dynamic_cast<fh::ShopScreenFarm::InputHandler*>(children[1]), nullptr);
  EXPECT_EQ(children[2], &shop_->to_town_button());
  EXPECT_EQ(children[3], &shop_->start_day_button());
  EXPECT_EQ(children[4], shop_->shop_control()->item_stat_control().get());
  EXPECT_NE(shop_->control()->background_image(), nullptr) << "the farm picture";
  EXPECT_TRUE(fh::RidgeRectangleHolder::shop_screen_active());
}

TEST_F(ShopScreenFarmTest, TheToTownButtonAndEscapeLeaveForTheTown) {
  for (bool by_key : {false, true}) {
    SCOPED_TRACE(by_key);
    open_shop();
    EXPECT_FALSE(shop_->returned_to_town());
    if (by_key)
      key(platform::window::scancode::Escape);
    else
      click_button(shop_->to_town_button());
    step(2);
    EXPECT_TRUE(shop_->returned_to_town());
    EXPECT_EQ(top<TownStandIn>(), town_);
    EXPECT_FALSE(fh::RidgeRectangleHolder::shop_screen_active());
    EXPECT_EQ(day_starts, 0);
  }
}

TEST_F(ShopScreenFarmTest, TheTownGetsThisShopFromTheGameApplication) {
  fh::set_game_warnings_option(false);
  game_->set_mark("first_vegetation");
  for (bool leave : {true, false}) {
    SCOPED_TRACE(leave);
    fh::FarmShopScreen made = fh::farm_shop_screen_maker().make(*session_, [this] { ++day_starts; });
    ASSERT_NE(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(made.screen), nullptr);
    screens().push(made.screen);
    step(2);
    EXPECT_FALSE(made.returned_to_town());
    if (leave)
      key(platform::window::scancode::Escape);
    else
      click_button(boost::dynamic_pointer_cast<fh::ShopScreenFarm>(made.screen)->start_day_button());
    step(2);
    EXPECT_EQ(made.returned_to_town(), leave);
    EXPECT_EQ(day_starts, leave ? 0 : 1);
    EXPECT_EQ(top<TownStandIn>(), town_);
  }
}

TEST_F(ShopScreenFarmTest, TheDayCannotStartBeforeTheFirstPlantIsBought) {
  fh::set_game_warnings_option(false);
  open_shop();
  click_button(shop_->start_day_button());
  step(2);
  EXPECT_EQ(top<fh::ShopScreenFarm>(), shop_);
  EXPECT_EQ(day_starts, 0);
  game_->set_mark("first_vegetation");
  click_button(shop_->start_day_button());
  step(2);
  EXPECT_EQ(day_starts, 1);
  EXPECT_EQ(top<TownStandIn>(), town_) << "the shop popped itself";
  EXPECT_FALSE(shop_->returned_to_town());
}

// Water is on sale from the first plant on, whether or not the flower shop was ever opened; its
// balloon follows the first plant's.
TEST_F(ShopScreenFarmTest, WaterGoesOnSaleOnceTheFirstPlantIsBought) {
  ASSERT_FALSE(user_->has_flag("can_buy_water"));
  open_shop();
  step(2);
  EXPECT_FALSE(user_->has_flag("can_buy_water"));
  EXPECT_EQ(shop_->shop_control()->buy_water_balloon(), nullptr);
  game_->set_mark("first_vegetation");
  step(2);
  EXPECT_TRUE(user_->has_flag("can_buy_water"));
  EXPECT_EQ(shop_->shop_control()->first_vegetation_balloon(), nullptr);
  EXPECT_NE(shop_->shop_control()->buy_water_balloon(), nullptr);
}

TEST_F(ShopScreenFarmTest, TheWarningsComeInOrderOfLowWaterFullStorageAndLowRoom) {
  struct Case {
    const char* what;
    int planted, water, products;
    bool warnings_on;
    const wchar_t* warning;  // null: the day starts at once
  };
  const Case cases[] = {
      {"nothing to warn of", 2, 3, 0, true, nullptr},
      {"water below the plants", 2, 1, 0, true, L"Little water for your plants. Start the day?"},
      {"water below the plants, warnings off", 2, 1, 0, false, nullptr},
      {"no plant needs water", 0, 0, 0, true, nullptr},
      {"full storage, no ridge planted", 0, 0, 5, true, L"The storage is full. Start the day?"},
      {"full storage and low water", 3, 1, 5, true, L"Little water for your plants. Start the day?"},
      {"little room: 5 - 4 < 2 x 2, a fifth free", 2, 4, 4, true, L"Little room in the storage. Start the day?"},
      {"room enough: 5 - 1 = 2 x 2", 2, 4, 1, true, nullptr},
      {"room below the beds' share, but three fifths free", 2, 4, 2, true, nullptr},
      {"full and little room", 1, 4, 5, true, L"The storage is full. Start the day?"},
      {"full storage, warnings off", 0, 0, 5, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    farm_->ridges().clear();
    farm_->inventory_manager().reset_group("water");
    farm_->inventory_manager().reset_group("product");
    plant(c.planted);
    add_water(c.water);
    add_products(c.products);
    fh::set_game_warnings_option(c.warnings_on);
    day_starts = 0;
    open_ready_shop();
    click_button(shop_->start_day_button());
    step(2);
    if (!c.warning) {
      EXPECT_EQ(day_starts, 1);
      EXPECT_EQ(top<TownStandIn>(), town_);
      continue;
    }
    EXPECT_EQ(day_starts, 0);
    auto warning = top<fh::MessageScreen>();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning, shop_->warning_screen());
    EXPECT_EQ(warning->text(), c.warning);
    EXPECT_EQ(warning->button_set(), fh::MessageScreen::yes_no);
    warning->answer(fh::MessageScreen::no);
    step(2);
    ASSERT_EQ(top<fh::ShopScreenFarm>(), shop_);
    shop_->go_to_town();
    step(2);
  }
}

// Nearly full is asked only of boxes that are mostly filled and could not take two flowers a bed.
TEST(BoxesNearlyFull, AsksOnlyOfBoxesMostlyFilled) {
  struct Case {
    int held, capacity, planted;
    bool nearly_full;
  };
  const Case cases[] = {
      {2, 10, 5, false},   // a second flower in the first box, five beds
      {2, 10, 12, false},  // ... and every bed of the farm planted
      {6, 10, 5, false},   // four free of ten
      {7, 10, 5, true},    // three free of ten
      {9, 10, 5, true},
      {7, 10, 1, false},  // one bed: three free take its two flowers
      {9, 10, 1, true},
      {0, 10, 5, false},   // an empty box is never nearly full
      {10, 10, 5, false},  // a full one is the full warning's
      {14, 22, 6, false},  // two boxes, eight free
      {15, 22, 6, true},   // seven free of twenty-two
      {35, 54, 12, false},  // nineteen free
      {36, 54, 12, true},   // a third free
      {3, 5, 2, false},  // the shop fixture's crate of five
      {4, 5, 2, true},
      {1, 0, 2, false},  // no box at all: nothing to be nearly full
  };
  for (const Case& c : cases)
    EXPECT_EQ(fh::boxes_nearly_full(c.held, c.capacity, c.planted), c.nearly_full)
        << c.held << " of " << c.capacity << " with " << c.planted << " beds planted";
}

TEST_F(ShopScreenFarmTest, NoKeepsThePlayerInTheShopAndYesStartsTheDayOnTheShopsReturn) {
  fh::set_game_warnings_option(true);
  plant(2);
  add_water(1);
  open_ready_shop();
  click_button(shop_->start_day_button());
  step(2);
  auto warning = top<fh::MessageScreen>();
  ASSERT_NE(warning, nullptr);
  step(30);
  click_button(warning->no_button());
  step(3);
  EXPECT_EQ(top<fh::ShopScreenFarm>(), shop_);
  EXPECT_EQ(shop_->warning_screen(), nullptr) << "released when the shop is back";
  EXPECT_EQ(day_starts, 0);

  click_button(shop_->start_day_button());
  step(2);
  warning = top<fh::MessageScreen>();
  ASSERT_NE(warning, nullptr);
  step(30);
  click_button(warning->yes_button());
  step(3);
  EXPECT_EQ(day_starts, 1);
  EXPECT_EQ(top<TownStandIn>(), town_);
  step(5);
  EXPECT_EQ(day_starts, 1) << "once";
}

TEST_F(ShopScreenFarmTest, AnEmptyStartDayActionNeitherPopsNorCallsAnything) {
  fh::set_game_warnings_option(false);
  open_ready_shop(false);
  click_button(shop_->start_day_button());
  step(2);
  EXPECT_EQ(top<fh::ShopScreenFarm>(), shop_);
  shop_->begin_day();
  step(2);
  EXPECT_EQ(top<fh::ShopScreenFarm>(), shop_);
}

TEST_F(ShopScreenFarmTest, TheStartDayBalloonComesAfterTenSecondsWithoutAPress) {
  // The water balloon, which the first plant brings too, was seen before.
  user_->set_flag("buy_water");
  open_stepped_shop();
  const int second = static_cast<int>(1.0f / step_seconds() + 0.5f);
  stepped().frames(11 * second);
  EXPECT_EQ(shop_->start_day_balloon(), nullptr) << "not before the first plant";
  game_->set_mark("first_vegetation");
  stepped().frames(10 * second - 1);
  EXPECT_EQ(shop_->start_day_balloon(), nullptr);
  click(600, 200);
  // The click's own step counted one frame off the new wait.
  EXPECT_NEAR(shop_->balloon_countdown(), fh::ShopScreenFarm::kBalloonDelay - step_seconds(), 1e-4f)
      << "a press starts the wait again";
  stepped().frames(10 * second - 2);
  EXPECT_EQ(shop_->start_day_balloon(), nullptr);
  stepped().frames(1);
  ql::Tooltip* balloon = shop_->start_day_balloon();
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(balloon->is_mirrored_vertically());
  EXPECT_EQ(balloon->parent(), shop_->control());
  EXPECT_EQ(balloon->position(), Point(470, 396)) << "at the holder's position";
  auto* text = dynamic_cast<ql::StaticText*>(balloon->content().get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), L"Ready? Start the day!");
  step();
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_start_day_balloon"));

  fh::set_game_warnings_option(false);
  click_button(shop_->start_day_button());
  EXPECT_EQ(shop_->start_day_balloon(), nullptr) << "gone when the day starts";
}

// The balloon is drawn above the shop's panel: it hides while a dialog is up (and its click's
// double-click time after) and while one of the shop's own balloons shows.
TEST_F(ShopScreenFarmTest, TheStartDayBalloonGivesWayToADialogAndToTheShopsOwnBalloons) {
  // The water balloon, which the first plant brings too, was seen before.
  user_->set_flag("buy_water");
  open_stepped_shop();
  game_->set_mark("first_vegetation");
  const int second = static_cast<int>(1.0f / step_seconds() + 0.5f);
  stepped().frames(10 * second);
  ql::Tooltip* balloon = shop_->start_day_balloon();
  ASSERT_NE(balloon, nullptr);
  step();
  EXPECT_TRUE(balloon->is_visible());

  click(140, 240);
  ASSERT_TRUE(shop_->shop_control()->popup().is_open());
  EXPECT_FALSE(balloon->is_visible()) << "never over a dialog";
  step(30);
  EXPECT_FALSE(balloon->is_visible());
  shop_->shop_control()->close_dialog();
  step(60);
  ASSERT_EQ(shop_->start_day_balloon(), balloon);
  EXPECT_TRUE(balloon->is_visible()) << "back once the dialog is gone";

  add_products(1);
  game_->add_money(5);
  game_->add_money(-1);
  shop_->shop_control()->on_activated();
  ASSERT_NE(shop_->shop_control()->sell_balloon(), nullptr);
  step();
  EXPECT_TRUE(shop_->shop_control()->sell_balloon()->is_visible());
  EXPECT_FALSE(balloon->is_visible()) << "one balloon at a time";
}

TEST_F(ShopScreenFarmTest, ThePanelsMenuButtonOpensTheGameMenuAndLeavingTheGameClosesTheShop) {
  open_shop();
  auto* panel = dynamic_cast<fh::ItemStatPanel*>(shop_->shop_control()->item_stat_control().get());
  ASSERT_NE(panel, nullptr);
  click_button(panel->menu_button());
  step(2);
  auto menu = top<fh::GameMenuScreen>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(shop_->game_menu_screen(), menu);
  EXPECT_FALSE(shop_->shop_control()->menu_requested());
  step(30);
  click_button(menu->exit_button());
  step(4);
  EXPECT_TRUE(session_->leave_game_requested());
  EXPECT_EQ(top<TownStandIn>(), town_);
  EXPECT_FALSE(shop_->returned_to_town());
  EXPECT_EQ(day_starts, 0);
}

TEST_F(ShopScreenFarmTest, TheShopShowsTheTutorialTopicsOfItsLocation) {
  game_->tutorial_trigger().add_topic("shop_shop_meadow", "shop_intro");
  open_shop();
  step(2);
  EXPECT_NE(top<fh::TutorialScreen>(), nullptr);
  EXPECT_EQ(game_->tutorial_trigger().queue().count("shop_shop_meadow"), 0u);
}

TEST_F(ShopScreenFarmTest, ThePurchaseDialogOverTheFarm) {
  game_->set_money(1250);
  looks["well"].price = 1250;
  open_shop();
  click(140, 240);
  step(30);
  ASSERT_TRUE(shop_->shop_control()->popup().is_open());
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "farm_shop_purchase_dialog"));
}

}  // namespace
