// The ridges on the shop's farm picture: the nodes of ridges and spots, the three boxes that
// follow the pointer, buying a ridge, choosing and buying a plant in the balloon, and selling a
// plant back, on the fixture location "orchard" (two dug ridges, two spots, three plants on sale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/character_skills.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/shop_item_set.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/controls_holder.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/shop_control.h"
#include "game/screens/tutorial_balloon.h"
#include "platform/window/events.h"
#include "shop_fixture.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_manager_selecter.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace scancode = platform::window::scancode;
using Point = quern::math::Point2<int>;

// The shop panel's part the ridges need: it runs and draws the item over the meadow.
class RidgesHost : public shop_test::ShopHost {
 public:
  // Not owned. It is null until open_shop() sets it, and frames may run before that, hence the
  // checks below.
  fh::ShopItem* item = nullptr;

 protected:
  void on_update(float seconds) override {
    ShopHost::on_update(seconds);
    if (item) item->update(seconds);
  }
  void on_draw(Loom::Graphics* g) override {
    // The host draws first so that the item lies over the meadow.
    ShopHost::on_draw(g);
    if (item) item->draw(g);
  }
};

// The fixture for the item alone, without the shop panel: SetUp() registers the plants, pictures
// and fonts, then puts a RidgesHost on the screen and the game in the orchard with 100 gold. Tests
// set marks and plants first and call open_shop() afterwards, since the item reads them when it is
// made or refreshed.
class RidgesShopTest : public shop_test::ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    // Registered before the location is set and before a test makes a plant. TearDown() registers
    // an empty path under the same name once the game is gone.
    ql::property_manager_selecter()->register_property_manager("vegetation", "xml/shop/vegetation.xml");
    shelf().add_image("root/obstacles/bed", picture("data/pictures/bed"));
    shelf().add_image("root/obstacles/ridge_00", picture("data/pictures/bed"));
    shelf().add_image("root/vegetations/daisy", picture("data/pictures/daisy"));
    shelf().add_image("root/vegetations/tulip", picture("data/pictures/tulip"));
    shelf().add_image("root/vegetations/iris", picture("data/pictures/iris"));
    shelf().add_image("root/vegetations/sunflower", picture("data/pictures/sprout"));
    shelf().add_image("root/buy_shop_item_screen/buy_veg_baloon", picture("data/shop/rubber_back"));
    shelf().add_font("root/font/buy_vegetation", text_font);
    shelf().add_font("root/shop_large/font", title_font);
    shelf().add_font("root/shop_medium/font", text_font);
    // The observer captures the fixture, so TearDown() must replace it before the fixture goes.
    ql::set_sound_play_observer([this](const std::string& name, bool, int) { sounds.push_back(name); });
    // Takes the place of the base fixture's host. open_shop() casts the host to RidgesHost and
    // relies on this.
    host.reset(new RidgesHost);
    host->set_dimensions({app().mWidth, app().mHeight});
    screen->control()->add_child(host.get());
    game->set_location("orchard");
    game->set_money(100);
  }

  void TearDown() override {
    // The item was attached to the host, so it goes first.
    item.reset();
    host.reset();
    // The plants' property holders go before their manager.
    game.reset();
    ql::property_manager_selecter()->register_property_manager("vegetation", "");
    ql::set_sound_play_observer({});
    ShopTest::TearDown();
  }

  fh::Farm& farm() { return *game->current_farm(); }
  // Counts from 1, and n must not exceed the number of ridges. A ridge just bought is the last
  // one.
  fh::Ridge& ridge(int n) { return **std::next(farm().ridges().begin(), n - 1); }
  // A plant of the kind standing on the ridge, as a bought one does.
  boost::shared_ptr<fh::Vegetation> plant(fh::Ridge& on, const std::string& kind) {
    boost::shared_ptr<fh::Vegetation> vegetation(new fh::Vegetation());
    vegetation->set_type(kind);
    // The link is set on both sides: the ridge holds the plant and the plant knows its ridge. No
    // money is taken.
    on.set_vegetation(vegetation);
    vegetation->set_ridge(&on);
    return vegetation;
  }

  // A fresh item of the game's set, shown by the host.
  void open_shop() {
    // Each call replaces the item before it, so nodes, boxes and dialogs fetched from the old one
    // must not be used afterwards.
    item = boost::dynamic_pointer_cast<fh::RidgesShopItem>(game->shop_items()->create("ridges"));
    ASSERT_NE(item, nullptr);
    item->attach(host.get());
    static_cast<RidgesHost&>(*host).item = item.get();
  }
  // Counts from 1, ridges before spots: in the orchard 1 and 2 are ridges, 3 and 4 are spots once
  // "shop_ridges" is set. A refresh rebuilds the nodes, so call this again after a purchase
  // instead of keeping the reference.
  const fh::ShopRidgeNode& node(int n) { return **std::next(item->nodes().begin(), n - 1); }
  // The pointer over the point as the shop panel moves it: true when a node is under it.
  bool point_at(const Point& p) {
    move(p.x, p.y);
    const bool hit = item->hit_test(p);
    // Hovering begins and ends only when the hit changes; moving on within a hit does not begin it
    // again.
    if (hit && !item->is_hovered()) item->begin_hover();
    if (!hit && item->is_hovered()) item->end_hover();
    return hit;
  }
  // A press on the node as the shop panel hands it to the item.
  void press_node(int n) {
    // The item acts on the node under the pointer, so the pointer has to be there before the
    // click.
    ASSERT_TRUE(point_at(node(n).position()));
    EXPECT_TRUE(item->on_click(nullptr));
  }
  // The dialog on the item's backdrop, once it has grown into its place.
  template <class Dialog>
  Dialog* dialog() {
    // Twenty frames let the dialog grow. The result is null when no popup is open or when it holds
    // another kind of dialog.
    step(20);
    if (!item->popup().is_open()) return nullptr;
    return dynamic_cast<Dialog*>(item->popup().backdrop()->content().get());
  }
  // The window point of the chooser's column of the kind.
  Point chooser_point(const std::string& kind) {
    for (const auto& entry : item->vegetation_chooser()->entries())
      if (entry.vegetation->name() == kind) {
        // Entries are placed relative to the chooser, so its place in the window is added, then
        // half the picture to reach the middle.
        const Point origin = item->vegetation_chooser()->absolute_position();
        return Point(origin.x + entry.x + entry.picture_width / 2, origin.y + entry.y + entry.picture_height / 2);
      }
    // The kind is not on sale. The point lies outside the window, so a click there hits no column.
    return Point(-1, -1);
  }
  // The price line of the sell dialog on the backdrop, as drawn.
  std::wstring price_line_of_open_dialog() {
    // Unlike dialog() this runs no frames. An empty text stands for no sell dialog.
    auto* sell = item->popup().is_open()
                     ? dynamic_cast<fh::SellShopVegetation*>(item->popup().backdrop()->content().get())
                     : nullptr;
    return sell ? sell->price_text() : L"";
  }
  // A click on the button as the player's press gives it, also for a button pressed before.
  static void press(ql::BasicButton& button) {
    // Without this, a button still selected from an earlier press would see no change and give no
    // click.
    button.deselect();
    button.set_selected(true);
  }
  const std::string& picture_path(fh::ShopButtonSet& set) {
    // Static because the function returns references to these strings.
    static const std::string buy = "data/shop/buy_box", cant = "data/shop/cant_buy_box", other = "?";
    const auto& image = set.holder()->image();
    // Compares picture objects and not paths, so it relies on picture() giving the same object for
    // the same path.
    if (image == picture(buy)) return buy;
    if (image == picture(cant)) return cant;
    return other;
  }

  boost::shared_ptr<fh::RidgesShopItem> item;
  // Names of the sounds played, oldest first; tests look at the last one.
  std::vector<std::string> sounds;
};

TEST_F(RidgesShopTest, RefreshListsTheRidgesThenTheSpotsWithPricesFromTheItemsFile) {
  plant(ridge(2), "tulip");
  open_shop();
  EXPECT_EQ(item->title(), L"Garden bed");
  EXPECT_EQ(item->description(), L"A fresh bed of dug soil for one more plant.");
  EXPECT_EQ(item->price(), 40);
  EXPECT_NE(item->picture(), nullptr);
  EXPECT_FALSE(item->is_unavailable());
  ASSERT_EQ(item->nodes().size(), 2u) << "no spots without the mark";
  EXPECT_EQ(node(1).price(), 40) << "an empty ridge: the ridge's price";
  EXPECT_EQ(node(2).price(), 25) << "a planted one: the plant's selling price";
  EXPECT_TRUE(node(1).installed() && node(2).installed());
  EXPECT_FALSE(item->buy_ridge_set().holder()->is_visible());
  EXPECT_TRUE(game->tutorial_trigger().add_topic("shop_orchard", "new_ridge")) << "not queued without the mark";

  game->set_mark("shop_ridges");
  open_shop();
  ASSERT_EQ(item->nodes().size(), 4u);
  EXPECT_FALSE(node(3).installed() || node(4).installed());
  EXPECT_EQ(node(3).price(), 40);
  EXPECT_FALSE(game->tutorial_trigger().add_topic("shop_orchard", "new_ridge")) << "queued by the refresh";
  const auto& obstacle = *ridge(1).obstacle();
  EXPECT_EQ(node(1).position(), Point(obstacle.position().x + obstacle.image_offset().x + 27,
                                      obstacle.position().y + obstacle.image_offset().y + 27))
      << "the centre of the 54-pixel bed";

  // A location without an entry in the items file gives the price 0 and not an error.
  game->set_location("meadow");
  open_shop();
  EXPECT_EQ(item->price(), 0) << "the items file has no price for the meadow";
}

TEST_F(RidgesShopTest, PricesFollowTheTradingSkillsAndOnlyTheSellDialogDropsTheSeparator) {
  pugi::xml_document limits;
  limits.load_string("<character><skill_limits buy_goods=\"0.5\" sell_goods=\"0.5\"/></character>");
  game->skills() = fh::CharacterSkills(limits);
  // One step of 0.1 makes buying cheaper and selling dearer by a tenth: the ridge goes from 40 to
  // 36, the daisy from 30 to 27, the iris from 1,500 to 1,350 and the sunflower's selling price
  // from 1250 to 1375.
  game->skills().improve("buy_goods", 0.1f);   // 0.9
  game->skills().improve("sell_goods", 0.1f);  // 1.1
  game->set_mark("shop_ridges");
  game->set_mark("shop_vegetation");
  game->set_money(5000);
  // A sunflower because its price passes a thousand, where the separator shows: the box writes
  // 1,375 and the dialog 1375.
  plant(ridge(2), "sunflower");
  open_shop();
  EXPECT_EQ(item->price(), 36) << "40 x 0.9";
  EXPECT_EQ(node(2).price(), 1375) << "1250 x 1.1";
  EXPECT_EQ(item->buy_ridge_set().price_label()->text_spot()->text(), L"36 gold");
  ASSERT_TRUE(point_at(node(2).position()));
  EXPECT_EQ(item->sell_set().price_label()->text_spot()->text(), L"1,375 gold");
  EXPECT_TRUE(item->on_click(nullptr));
  step(20);
  EXPECT_EQ(price_line_of_open_dialog(), L"You get 1375 gold");

  press_node(1);
  ASSERT_NE(item->vegetation_chooser(), nullptr);
  const auto& entries = item->vegetation_chooser()->entries();
  EXPECT_EQ(entries.front().label->text(), L"Daisy 27") << "30 x 0.9";
  EXPECT_EQ(entries.back().label->text(), L"Blue iris 1,350");
  const Point daisy = chooser_point("daisy");
  move(daisy.x, daisy.y);
  click(daisy.x, daisy.y);
  // The reduced price is the one charged, not just the one shown.
  EXPECT_EQ(game->money(), 5000 - 27);
}

TEST_F(RidgesShopTest, TheBalloonStandsAboveLeftOfTheRidgeAndFlipsOnlyAtTheWindowsLeftEdge) {
  for (const char* location : {"orchard", "west_orchard"}) {
    SCOPED_TRACE(location);
    game->set_location(location);
    open_shop();
    press_node(1);
    ASSERT_TRUE(item->is_balloon_open());
    const auto& balloon = *item->balloon();
    // The balloon's tip belongs to a point 3 pixels below the ridge's position.
    const Point p(ridge(1).position()->x, ridge(1).position()->y + 3);
    // Half of the right border, rounded to the nearest pixel by adding 0.5 before the cut.
    const int r = static_cast<int>(balloon.border_right() * 0.5f + 0.5f);
    const auto size = balloon.dimensions();
    const bool flips = std::string(location) == "west_orchard";
    // Asserted so that each location really gives its own case. With a width of 200 and r = 10, a
    // ridge at x = 190 puts the left edge at 0 and nothing flips, while x = 180 puts it at -10 and
    // the balloon is mirrored.
    ASSERT_EQ(p.x - size.width + r < 0, flips);
    EXPECT_EQ(balloon.is_mirrored_horizontally(), flips);
    // Unflipped, the right edge reaches r past the point; mirrored, the left edge starts r before
    // it. In both cases the lowest row of the balloon is p.y, hence the + 1.
    EXPECT_EQ(balloon.position(), Point(flips ? p.x - r : p.x - size.width + r, p.y - size.height + 1));
    // The catcher covers the whole window, so a press anywhere outside the balloon lands on it.
    EXPECT_EQ(item->balloon_catcher()->dimensions(), quern::math::Dimensions2<int>(app().mWidth, app().mHeight));
    key(scancode::Escape);
  }
}

TEST_F(RidgesShopTest, ANodeIsHitOnlyStrictlyInsideItsClickRadius) {
  open_shop();
  const Point centre = node(1).position();
  ASSERT_EQ(node(1).click_radius(), 20);
  struct Case {
    int dx, dy;
    bool hit;
  };
  // The distance is cut to a whole number and must be below 20. (12, 16) gives the root of 400,
  // exactly 20, and misses; (12, 15) gives the root of 369, about 19.2, and hits.
  const Case cases[] = {{20, 0, false}, {19, 0, true}, {0, -20, false}, {0, -19, true},
                        {12, 16, false},  // exactly 20
                        {12, 15, true},   // 19.2, truncated to 19
                        {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    EXPECT_EQ(node(1).contains(Point(centre.x + c.dx, centre.y + c.dy)), c.hit);
    // The item must agree with its node, both for hits and for misses.
    EXPECT_EQ(item->hit_test(Point(centre.x + c.dx, centre.y + c.dy)), c.hit);
  }
}

TEST_F(RidgesShopTest, TheCursorFollowsTheMarksThePlantAndTheListOfPlantsOnSale) {
  plant(ridge(2), "daisy");
  struct Case {
    bool vegetation_mark;
    bool on_sale;
    int spot, empty, planted;
  };
  // Kind 7 offers buying, 8 selling, and 1 is also what shows with nothing hovered. A spot gives 7
  // throughout as "shop_ridges" is set; an empty ridge needs both the mark and something on sale;
  // a planted one needs the mark alone.
  const Case cases[] = {{true, true, 7, 7, 8}, {false, true, 7, 1, 1}, {true, false, 7, 1, 8}, {false, false, 7, 1, 1}};
  // A copy, because the loop empties the farm's own list and has to fill it again.
  const std::list<std::string> on_sale = farm().buy_vegetation_set();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vegetation_mark << c.on_sale);
    game->set_mark("shop_ridges");
    if (c.vegetation_mark)
      game->set_mark("shop_vegetation");
    else
      game->reset_mark("shop_vegetation");
    farm().buy_vegetation_set() = c.on_sale ? on_sale : std::list<std::string>();
    // A fresh item for each case, so that nothing hovered or opened in the last one is carried
    // over.
    open_shop();
    EXPECT_EQ(item->cursor_kind(), 1) << "nothing hovered";
    ASSERT_TRUE(point_at(node(3).position()));
    EXPECT_EQ(item->cursor_kind(), c.spot);
    ASSERT_TRUE(point_at(node(1).position()));
    EXPECT_EQ(item->cursor_kind(), c.empty);
    ASSERT_TRUE(point_at(node(2).position()));
    EXPECT_EQ(item->cursor_kind(), c.planted);
    // A planted ridge opens its dialog only where the cursor offers selling; an empty one opens
    // the balloon whenever something is on sale.
    for (int n : {1, 2}) {
      // For the empty ridge the mark plays no part: in the second case its cursor is 1 and the
      // balloon opens all the same.
      press_node(n);
      const bool opens = n == 1 ? c.on_sale : c.planted == 8;
      // Selling opens a popup and buying a plant opens the balloon, so either one counts as
      // opened.
      EXPECT_EQ(item->popup().is_open() || item->is_balloon_open(), opens) << n;
      if (item->is_balloon_open()) key(scancode::Escape);
    }
    item->end_hover();
  }
}

TEST_F(RidgesShopTest, BuyingARidgeAPlantAndSellingItChangeTheFarmAndTheMoney) {
  // The first mark brings the spots, the second the offers to buy and sell plants.
  game->set_mark("shop_ridges");
  game->set_mark("shop_vegetation");
  open_shop();
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "ridges_shop_offered"));
  EXPECT_TRUE(item->buy_vegetation_set().holder()->is_visible());
  EXPECT_FALSE(item->sell_set().holder()->is_visible()) << "nothing planted yet";
  EXPECT_TRUE(item->buy_ridge_set().holder()->is_visible());

  // A ridge for the first spot.
  fh::Ridge* spot = node(3).ridge();
  press_node(3);
  auto* buy = dialog<fh::BuyShopItemControl>();
  ASSERT_NE(buy, nullptr);
  ASSERT_TRUE(buy->buy_button().is_visible());
  buy->buy_button().set_selected(true);
  ASSERT_EQ(farm().ridges().size(), 3u);
  EXPECT_EQ(farm().ridges().back().get(), spot);
  EXPECT_TRUE(spot->installed());
  // The ridge cost 40 of the 100. Below, the daisy takes 30 and leaves 30, and selling it brings
  // 12 back for 42.
  EXPECT_EQ(game->money(), 60);
  EXPECT_EQ(sounds.back(), "data/sounds/ridge_install");
  EXPECT_FALSE(item->popup().is_open());
  // Still four nodes: one spot has become a ridge, so node 3 is now a ridge and node 4 the last
  // spot.
  ASSERT_EQ(item->nodes().size(), 4u);
  EXPECT_EQ(item->buy_ridge_ridge(), node(4).ridge()) << "the box moved on to the last spot";
  step(20);

  // A daisy for the first ridge, chosen in the balloon.
  press_node(1);
  ASSERT_TRUE(item->is_balloon_open());
  Point target;
  EXPECT_FALSE(item->vegetation_target(target)) << "no first-vegetation balloon while the chooser shows";
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "ridges_shop_vegetation_chooser"));
  // This reference may be kept over purchases, since the ridge belongs to the farm and not to the
  // nodes.
  fh::Ridge& first = ridge(1);
  const Point daisy = chooser_point("daisy");
  move(daisy.x, daisy.y);
  click(daisy.x, daisy.y);
  ASSERT_NE(first.vegetation(), nullptr);
  EXPECT_EQ(first.vegetation()->name(), "daisy");
  EXPECT_EQ(first.vegetation()->ridge(), &first);
  EXPECT_EQ(game->money(), 30);
  EXPECT_TRUE(game->has_mark("first_vegetation"));
  // add_topic() returns false for a topic that is already waiting, so it serves here as a
  // question.
  EXPECT_FALSE(game->tutorial_trigger().add_topic("shop_location_1", "start_day")) << "queued by the purchase";
  EXPECT_EQ(game->current_farm_inventory()->count(*first.vegetation()), 1);
  EXPECT_EQ(sounds.back(), "data/sounds/vegetation_buy");
  step();
  EXPECT_FALSE(item->is_balloon_open());
  EXPECT_TRUE(item->sell_set().holder()->is_visible()) << "the sell box stands at the new plant";
  EXPECT_EQ(item->sell_ridge(), &first);
  // The first ridge is taken, so the plant box has moved to the next empty one.
  EXPECT_EQ(item->buy_vegetation_ridge(), &ridge(2));

  // And sold back for the price the dialog shows.
  press_node(1);
  auto* sell = dialog<fh::SellShopVegetation>();
  ASSERT_NE(sell, nullptr);
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "ridges_shop_sell_dialog"));
  sell->sell_button().set_selected(true);
  EXPECT_EQ(game->money(), 42);
  EXPECT_EQ(first.vegetation(), nullptr);
  EXPECT_EQ(sounds.back(), "data/sounds/vegetation_sell");
  EXPECT_FALSE(item->popup().is_open());
  EXPECT_FALSE(item->sell_set().holder()->is_visible()) << "nothing left to sell";
  // The first ridge is empty again, but a box that already stands at a valid ridge does not jump
  // back to an earlier one.
  EXPECT_EQ(item->buy_vegetation_ridge(), &ridge(2)) << "a shown box stays where it stands";
  // Back to the ridge's own price, as the plant's selling price went with the plant.
  EXPECT_EQ(item->nodes().front()->price(), 40) << "the emptied ridge is offered for a plant again";
}

TEST_F(RidgesShopTest, APlantSellingForNothingStillEmptiesTheRidgeAndTellsTheInventory) {
  game->set_mark("shop_vegetation");
  plant(ridge(1), "iris");
  open_shop();
  int told = 0;
  // The listener holds a reference to the local counter, so it is removed at the end of the test,
  // before the counter goes.
  const int listener = game->current_farm_inventory()->add_change_listener([&](const auto&) { ++told; });
  press_node(1);
  auto* sell = dialog<fh::SellShopVegetation>();
  ASSERT_NE(sell, nullptr);
  EXPECT_EQ(sell->price_text(), L"You get 0 gold");
  sell->sell_button().set_selected(true);
  EXPECT_EQ(game->money(), 100);
  EXPECT_EQ(ridge(1).vegetation(), nullptr);
  // At least once, as the number of messages per sale is not fixed here. The point is that a sale
  // for 0 gold is still reported.
  EXPECT_GE(told, 1);
  game->current_farm_inventory()->remove_change_listener(listener);
}

TEST_F(RidgesShopTest, TheBalloonClosesOnAPressOutsideItButStaysForAPlantTheMoneyDoesNotCover) {
  game->set_mark("shop_vegetation");
  open_shop();
  press_node(1);
  ASSERT_TRUE(item->is_balloon_open());
  ASSERT_NE(item->vegetation_chooser(), nullptr);

  // The iris costs 1,500 and the player has 100, so the press can only make the price blink.
  const Point iris = chooser_point("iris");
  move(iris.x, iris.y);
  click(iris.x, iris.y);
  step();
  EXPECT_TRUE(item->is_balloon_open()) << "a press inside the balloon does not close it";
  EXPECT_TRUE(item->vegetation_chooser()->is_blinking());
  EXPECT_EQ(ridge(1).vegetation(), nullptr);
  EXPECT_EQ(game->money(), 100);

  // Near the window's lower left corner, away from the balloon, so the press falls on the catcher.
  click(20, app().mHeight - 20);
  step();
  EXPECT_FALSE(item->is_balloon_open());
  // The catcher has to go with the balloon. Left behind, it would go on taking presses meant for
  // the farm.
  EXPECT_EQ(item->balloon_catcher(), nullptr);

  press_node(1);
  ASSERT_TRUE(item->is_balloon_open());
  key(scancode::Escape);
  EXPECT_FALSE(item->is_balloon_open()) << "Escape closes it too";
}

TEST_F(RidgesShopTest, TheBoxesShowWhetherTheMoneyCoversAPlantAndARidge) {
  game->set_mark("shop_ridges");
  struct Case {
    int money;
    std::string plant_box, ridge_box;
  };
  // The limits are the cheapest plant on sale at 30 and the ridge at 40. Having exactly the price
  // is enough, so 29 covers neither, 30 the plant alone and 40 both.
  const Case cases[] = {{29, "data/shop/cant_buy_box", "data/shop/cant_buy_box"},
                        {30, "data/shop/buy_box", "data/shop/cant_buy_box"},
                        {40, "data/shop/buy_box", "data/shop/buy_box"}};
  game->set_money(0);
  open_shop();
  EXPECT_EQ(picture_path(item->buy_vegetation_set()), "data/shop/cant_buy_box");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    game->set_money(c.money);
    // The boxes learn of the new sum in update(); setting the money alone is not what is tested.
    item->update(0.01f);
    EXPECT_EQ(picture_path(item->buy_vegetation_set()), c.plant_box);
    EXPECT_EQ(picture_path(item->buy_ridge_set()), c.ridge_box);
  }
  // Too little money: the dialog has no buy button, and confirming anyway buys nothing.
  game->set_money(39);
  press_node(3);
  auto* buy = dialog<fh::BuyShopItemControl>();
  ASSERT_NE(buy, nullptr);
  EXPECT_FALSE(buy->buy_button().is_visible());
  // Calls the confirmation directly, past the hidden button, so on_buy() has to check the money by
  // itself.
  item->on_buy();
  EXPECT_EQ(farm().ridges().size(), 2u);
  EXPECT_EQ(game->money(), 39);
}

TEST_F(RidgesShopTest, TheBoxesFollowThePointerAndActOnLiveNodesAfterPurchases) {
  game->set_mark("shop_ridges");
  game->set_mark("shop_vegetation");
  // Enough for the two ridges at 40 each, so that money decides nothing in this test.
  game->set_money(1000);
  plant(ridge(2), "tulip");
  open_shop();
  // Without the pointer the ridge box would stand at the first spot; hovering the second spot
  // brings it there.
  ASSERT_TRUE(point_at(node(4).position()));
  EXPECT_TRUE(node(4).highlighted());
  EXPECT_EQ(item->ridge_spot_node(), &node(4));
  EXPECT_EQ(item->buy_ridge_ridge(), node(4).ridge());
  ASSERT_TRUE(point_at(node(2).position()));
  EXPECT_FALSE(node(4).highlighted());
  EXPECT_EQ(item->sell_set().price_label()->text_spot()->text(), L"25 gold");
  step(30);
  const auto& box = *item->sell_set().holder();
  // Centred under the node: the box starts half its width to the left of the node and 30 pixels
  // below it.
  EXPECT_EQ(box.position(), Point(node(2).position().x - box.dimensions().width / 2, node(2).position().y + 30))
      << "under the node, by the skin's offset, once the fade is over";

  // A click bound before a refresh finds its node gone and does nothing.
  const boost::weak_ptr<fh::ShopRidgeNode> old = item->nodes().front();
  item->refresh();
  item->on_sell_pressed(old);
  item->on_buy_vegetation_pressed(old);
  item->on_buy_ridge_pressed(old);
  EXPECT_FALSE(item->popup().is_open());
  EXPECT_FALSE(item->is_balloon_open());

  // The balloon closed without a purchase, then a refresh: the plant box still opens it.
  item->end_hover();
  press(*item->buy_vegetation_set().button());
  ASSERT_TRUE(item->is_balloon_open());
  key(scancode::Escape);
  step();
  Point target;
  EXPECT_TRUE(item->vegetation_target(target)) << "the box's ridge again";
  // The refresh binds the boxes to new nodes. A box still bound to an old one would ignore the
  // next press.
  item->refresh();
  press(*item->buy_vegetation_set().button());
  EXPECT_TRUE(item->is_balloon_open());
  key(scancode::Escape);

  // After a purchase the rebuilt boxes press live nodes: two ridges bought through the box.
  for (size_t bought = 1; bought <= 2; ++bought) {
    SCOPED_TRACE(bought);
    // Each purchase rebuilds nodes and boxes, so the second round succeeds only if the button was
    // bound to the new spot. The farm grows from 2 ridges to 3 and then 4.
    press(*item->buy_ridge_set().button());
    auto* buy = dialog<fh::BuyShopItemControl>();
    ASSERT_NE(buy, nullptr);
    buy->buy_button().set_selected(true);
    EXPECT_EQ(farm().ridges().size(), 2u + bought);
    step(30);
  }
  EXPECT_FALSE(item->buy_ridge_set().holder()->is_visible()) << "no spot left";
  press(*item->buy_vegetation_set().button());
  EXPECT_TRUE(item->is_balloon_open());
  key(scancode::Escape);
  // The sell box has to lead to the tulip on ridge 2 still, after two purchases rebuilt it.
  press(*item->sell_set().button());
  auto* sell = dialog<fh::SellShopVegetation>();
  ASSERT_NE(sell, nullptr);
  sell->sell_button().set_selected(true);
  EXPECT_EQ(ridge(2).vegetation(), nullptr);
}

TEST_F(RidgesShopTest, AFarmWithoutRidgesOrSpotsGetsNoBoxes) {
  game->set_location("bare_yard");
  ASSERT_TRUE(farm().ridges().empty());
  // Counted before the item is attached, so that a single box added to the host would show.
  const size_t children = host->widget()->GetChildren().size();
  open_shop();
  EXPECT_TRUE(item->nodes().empty());
  EXPECT_EQ(host->widget()->GetChildren().size(), children);
  EXPECT_FALSE(item->hit_test(Point(200, 300)));
  // The click is answered with true even with no node under the pointer; it just opens nothing.
  EXPECT_TRUE(item->on_click(nullptr));
  EXPECT_FALSE(item->popup().is_open());
  // Confirming with no spot chosen has to do nothing, and above all must not reach for a node.
  item->on_buy();
}

// The shop panel over the orchard, offering the ridges alone, run by the host's frame step.
class RidgesShopControlTest : public RidgesShopTest {
 protected:
  class PanelHost : public shop_test::ShopHost {
   public:
    // Not owned. It is set only after the panel is built and cleared before the panel goes, since
    // frames may run on either side.
    fh::ShopControl* shop = nullptr;

   protected:
    void on_update(float seconds) override {
      if (shop) shop->update(seconds);
    }
  };

  void SetUp() override {
    RidgesShopTest::SetUp();
    // Grey squares for pictures the panel asks for; the tests here do not look at them.
    for (const char* name : {"back", "fore", "small_back", "small_fore", "pointer", "normal", "sun", "rain"})
      shelf().add_image(std::string("root/whether_time_ctrl/") + name, shop_test::solid(8, 8, 0xFF808080u));
    // Replaces the RidgesHost of the base fixture. open_shop() casts the host to that type, so
    // tests on this fixture must not call it and use ridges() instead.
    host.reset(new PanelHost);
    host->set_dimensions({app().mWidth, app().mHeight});
    screen->control()->add_child(host.get());
    // Set before the panel is built, so that its ridges offer plants from the first frame.
    game->set_mark("shop_vegetation");
    shop = std::make_unique<fh::ShopControl>(host.get(), &farm());
    static_cast<PanelHost&>(*host).shop = shop.get();
    step();
  }
  void TearDown() override {
    // Cleared first, so that no later frame runs a panel that is gone. The panel itself goes
    // before the base fixture drops the host and the farm it was given.
    static_cast<PanelHost&>(*host).shop = nullptr;
    shop.reset();
    // The cursors' holders live in the common manager that goes with the fixture.
    app().cursor_manager().set_enabled(false);
    RidgesShopTest::TearDown();
  }

  fh::RidgesShopItem& ridges() { return *shop->ridges_item(); }
  // Counts from 1 like node(), but reads the nodes of the panel's own item.
  Point node_at(int n) { return (*std::next(ridges().nodes().begin(), n - 1))->position(); }
  // Where the first-vegetation balloon goes for the point.
  Point balloon_place(const Point& target) {
    // Builds a second balloon of the same kind and lets the game place it, so the tests compare
    // positions without fixed pixel numbers.
    auto probe = fh::make_tutorial_balloon("root/tutorial/@first_vegetation");
    fh::place_tooltip(probe.get(), target.x, target.y, 20);
    return probe->position();
  }

  std::unique_ptr<fh::ShopControl> shop;
};

TEST_F(RidgesShopControlTest, TheFirstVegetationBalloonMakesWayForTheChooserAndComesBackAfterIt) {
  ASSERT_NE(shop->ridges_item(), nullptr);
  ASSERT_NE(shop->first_vegetation_balloon(), nullptr);
  Point target;
  ASSERT_TRUE(ridges().vegetation_target(target));
  EXPECT_EQ(target, *ridge(1).position()) << "the first empty ridge";
  EXPECT_EQ(shop->first_vegetation_balloon()->position(), balloon_place(target));

  // The player presses the empty ridge through the panel.
  const Point first = node_at(1);
  // The press goes in through the window's pointer, not through the item's methods, so the panel's
  // own handling is tested too.
  move(first.x, first.y);
  click(first.x, first.y);
  ASSERT_TRUE(ridges().is_balloon_open());
  EXPECT_EQ(shop->first_vegetation_balloon(), nullptr) << "the chooser replaces it";
  // Hovering another empty ridge gives the panel a new target, which must not bring the balloon
  // back over the chooser.
  const Point second = node_at(2);
  move(second.x, second.y);
  step(5);
  EXPECT_EQ(shop->first_vegetation_balloon(), nullptr) << "it stays away while the chooser shows";
  EXPECT_TRUE(ridges().is_balloon_open());

  click(20, app().mHeight - 20);
  step(2);
  EXPECT_FALSE(ridges().is_balloon_open());
  ASSERT_NE(shop->first_vegetation_balloon(), nullptr) << "back once the chooser closed";
  // Asked anew, since the target may be another ridge after the pointer has moved.
  ASSERT_TRUE(ridges().vegetation_target(target));
  EXPECT_EQ(shop->first_vegetation_balloon()->position(), balloon_place(target));
}

TEST_F(RidgesShopControlTest, BuyingThePlantThroughThePanelEndsTheFirstVegetationBalloon) {
  const Point first = node_at(1);
  move(first.x, first.y);
  click(first.x, first.y);
  ASSERT_TRUE(ridges().is_balloon_open());
  const auto& entries = ridges().vegetation_chooser()->entries();
  const Point origin = ridges().vegetation_chooser()->absolute_position();
  // Five pixels into the first column's picture. The entries are placed relative to the chooser,
  // so its origin is added.
  const Point daisy(origin.x + entries.front().x + 5, origin.y + entries.front().y + 5);
  move(daisy.x, daisy.y);
  click(daisy.x, daisy.y);
  step(2);
  EXPECT_EQ(ridge(1).vegetation()->name(), "daisy");
  // 100 less the daisy's 30.
  EXPECT_EQ(game->money(), 70);
  EXPECT_TRUE(shop->first_vegetation_done());
  EXPECT_FALSE(ridges().is_balloon_open());
  EXPECT_EQ(shop->first_vegetation_balloon(), nullptr) << "the first plant is bought";
  EXPECT_FALSE(ridges().popup().is_open()) << "the press on the plant reached no ridge below the balloon";
}

class BuyVegetationControlTest : public RidgesShopTest {};

TEST_F(BuyVegetationControlTest, ColumnsAreAsWideAsTheWiderOfPictureAndLabelOnACommonBottomLine) {
  // Exactly the tulip's price, to test the limit itself.
  game->set_money(55);
  std::vector<boost::shared_ptr<fh::Vegetation>> bought;
  int closes = 0;
  fh::BuyVegetationControl chooser(
      farm(), [&](boost::shared_ptr<fh::Vegetation> v) { bought.push_back(v); }, [&] { ++closes; });
  ASSERT_EQ(chooser.entries().size(), 3u);
  int x = 0, tallest_picture = 0, tallest_label = 0;
  for (const auto& entry : chooser.entries()) {
    // A first pass for the tallest picture and label, because every column is placed by them: a
    // picture of 40 beside one of 60 starts at y = 20, so that both end on the same line.
    tallest_picture = std::max(tallest_picture, entry.picture_height);
    tallest_label = std::max(tallest_label, entry.label->dimensions().height);
  }
  const struct {
    const char* kind;
    const wchar_t* text;
    bool affordable;
  } expected[] = {{"daisy", L"Daisy 30", true}, {"tulip", L"Tulip 55", true}, {"iris", L"Blue iris 1,500", false}};
  auto entry = chooser.entries().begin();
  for (const auto& e : expected) {
    SCOPED_TRACE(e.kind);
    EXPECT_EQ(entry->vegetation->name(), e.kind);
    EXPECT_EQ(entry->label->text(), e.text);
    EXPECT_EQ(entry->affordable, e.affordable) << "money equal to the price is enough";
    EXPECT_EQ(entry->label->color(), e.affordable ? Loom::Color(255, 255, 255) : Loom::Color(160, 160, 160));
    EXPECT_EQ(entry->x, x);
    EXPECT_EQ(entry->y, tallest_picture - entry->picture_height);
    EXPECT_EQ(entry->label->dimensions().height, tallest_label);
    EXPECT_LE(entry->label->line_count(), 3);
    // A column takes the wider of its picture and label plus a gap of 5: with 40 and 60 the next
    // one starts 65 further right.
    x += std::max(entry->picture_width, entry->label->dimensions().width) + 5;
    ++entry;
  }
  EXPECT_GT(chooser.entries().back().label->line_count(), 1) << "the long label wraps at its spaces";
  // The last column has no gap after it, so the 5 added last is taken off again.
  EXPECT_EQ(chooser.dimensions(), quern::math::Dimensions2<int>(x - 5, tallest_label + tallest_picture));
}

TEST_F(BuyVegetationControlTest, AnUnaffordablePlantBlinksItsPriceAndIsNeverBought) {
  // Enough for the daisy at 30 and too little for the tulip at 55.
  game->set_money(30);
  std::vector<std::string> bought;
  int closes = 0;
  boost::shared_ptr<fh::BuyVegetationControl> chooser(new fh::BuyVegetationControl(
      farm(), [&](boost::shared_ptr<fh::Vegetation> v) { bought.push_back(v->name()); }, [&] { ++closes; }));
  host->add_child(chooser.get());
  // Counts from 0, unlike node(). The point is in the lowest row of the picture, which still has
  // to count as the column.
  const auto at = [&](int n) {
    const auto& e = *std::next(chooser->entries().begin(), n);
    return Point(e.x + e.picture_width / 2, e.y + e.picture_height - 1);
  };
  const Point tulip = at(1);
  move(tulip.x, tulip.y);
  ASSERT_NE(chooser->hovered(), nullptr);
  click(tulip.x, tulip.y);
  EXPECT_TRUE(bought.empty());
  ASSERT_TRUE(chooser->is_blinking());
  // Red, normal, red, normal, then still.
  std::vector<int> phases{chooser->blinks_left()};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(chooser->update(0.075f));
    phases.push_back(chooser->blinks_left());
    if (i == 0) {
      click(tulip.x, tulip.y);
      EXPECT_EQ(chooser->blinks_left(), 2) << "a second press does not restart the blink";
    }
  }
  EXPECT_EQ(phases, (std::vector<int>{3, 2, 1, 0, -1}));
  EXPECT_FALSE(chooser->is_blinking());
  // The update that ends the blink still returns true; only the one after it returns false.
  EXPECT_FALSE(chooser->update(0.075f));

  const Point daisy = at(0);
  move(daisy.x, daisy.y);
  click(daisy.x, daisy.y);
  EXPECT_EQ(bought, std::vector<std::string>{"daisy"}) << "money equal to the price buys";
  // 50 pixels past the right edge, so the pointer leaves the columns and the hover has to end.
  move(chooser->dimensions().width + 50, 5);
  EXPECT_EQ(chooser->hovered(), nullptr);
  key(scancode::Escape);
  // Just the Escape counts: neither the refused press nor the purchase called the close function.
  EXPECT_EQ(closes, 1);
}

TEST_F(BuyVegetationControlTest, NothingOnSaleMakesAnEmptyChooserAndNoBalloon) {
  farm().buy_vegetation_set().clear();
  // Both functions may be empty here, as there is no column to press and no key is sent.
  fh::BuyVegetationControl chooser(farm(), {}, {});
  EXPECT_TRUE(chooser.entries().empty());
  // The width must be 0 and not -5, which taking off the last column's gap would give with no
  // columns.
  EXPECT_EQ(chooser.dimensions(), quern::math::Dimensions2<int>(0, 0));
  // The player has 100 gold, but without a plant on sale there is none to afford.
  EXPECT_FALSE(fh::RidgesShopItem::can_afford_any_vegetation(*game));
}

class SellShopVegetationTest : public RidgesShopTest {};

TEST_F(SellShopVegetationTest, TheTextColumnSetsTheWidthAndTheButtonsStandBelowPriceAndPicture) {
  for (const std::wstring& price : {std::wstring(L"You get 12 gold"), std::wstring(L"You get 12 gold, and a handshake too")}) {
    SCOPED_TRACE(std::string(price.begin(), price.end()));
    fh::SellShopVegetation dialog(picture("data/pictures/daisy"), L"Daisy", price);
    // A margin of 8, the picture's 96 and a gap of 20: the text column starts at 124.
    const int text_left = 8 + 96 + 20;
    // The second price line is longer than the name, so each line gets a chance to set the width.
    // A column of 100 gives a width of 224 and a text centre at 124 + 50 = 174.
    const int width = text_left + std::max(title_font->StringWidth(L"Daisy"), text_font->StringWidth(price));
    EXPECT_EQ(dialog.dimensions().width, width) << "the longer line";
    EXPECT_EQ(dialog.name_position().x, text_left + (width - text_left) / 2);
    EXPECT_EQ(dialog.price_position().x, dialog.name_position().x);
    // The fixture's picture rectangle (8 to 104) reaches below the price line: the buttons stand
    // 10 below the picture, not on it.
    ASSERT_LT(30 + text_font->GetHeight(), 104);
    const int below = 104 + 10;
    // The buttons are centred on a quarter and three quarters of the width: for 224 that is 56 and
    // 168.
    EXPECT_EQ(dialog.sell_button().position(), Point(width / 4 - dialog.sell_button().dimensions().width / 2, below));
    EXPECT_EQ(dialog.cancel_button().position(),
              Point(width / 4 * 3 - dialog.cancel_button().dimensions().width / 2, below));
    EXPECT_EQ(dialog.dimensions().height,
              below + std::max(dialog.sell_button().dimensions().height, dialog.cancel_button().dimensions().height));
  }
}

TEST_F(SellShopVegetationTest, APictureIsSqueezedIntoItsRectangleOnEachAxisAlone) {
  // Wider than the rectangle's 96 but not as high, so one axis has to shrink while the other must
  // stay.
  fh::SellShopVegetation dialog(shop_test::solid(200, 50, 0xFFFF0000u), L"Daisy", L"You get 12 gold");
  auto canvas = shop_test::solid(320, 200, 0xFF000000u);
  {
    Loom::Graphics g(canvas.get());
    dialog.draw_at(&g, 0, 0);
  }
  // Scaling may lose a step of a channel.
  const auto is_red = [&](int x, int y) {
    const uint32_t p = canvas->GetBits()[y * canvas->GetWidth() + x];
    return ((p >> 16) & 0xFF) > 240 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16;
  };
  // The bounds start inside out, so the first red pixel replaces them all; with no red pixel the
  // checks below fail.
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  for (int y = 0; y < canvas->GetHeight(); ++y)
    for (int x = 0; x < canvas->GetWidth(); ++x)
      if (is_red(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_EQ(left, 8) << "200 wide squeezed to the rectangle's 96";
  EXPECT_EQ(right, 8 + 95);
  // 8 + 23 = 31 is the first row, and with the height of 50 kept the last one is 80.
  EXPECT_EQ(top, 8 + (96 - 50) / 2) << "50 high kept and centred";
  EXPECT_EQ(bottom, 8 + (96 - 50) / 2 + 49);
}

TEST_F(SellShopVegetationTest, EnterSellsOnlyWhileTheSellButtonIsEnabledAndEscapeCancels) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    fh::SellShopVegetation dialog(picture("data/pictures/daisy"), L"Daisy", L"You get 12 gold");
    host->add_child(&dialog);
    int sells = 0, cancels = 0;
    dialog.set_on_sell([&] { ++sells; });
    dialog.set_on_cancel([&] { ++cancels; });
    // Disabling the button has to stop the Enter key too, not just the pointer.
    dialog.sell_button().set_enabled(enabled);
    key(scancode::Return);
    EXPECT_EQ(sells, enabled ? 1 : 0);
    key(scancode::Escape);
    EXPECT_EQ(cancels, 1);
    dialog.cancel_button().set_selected(true);
    // The cancel button calls the same function as Escape, which stays open whether or not selling
    // is enabled.
    EXPECT_EQ(cancels, 2);
  }
}

}  // namespace
