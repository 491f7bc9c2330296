// What every shop item has in common: prices after the player's skills, the game's set of
// prototypes and the items of a visit, hovering, the generic purchase dialog offered by money,
// and the dialog's rise out of the pressed point and its fall back into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "game/farm/come_up_control_from_point_controller.h"
#include "game/progress/shop_item_set.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/shop_item.h"
#include "shop_fixture.h"
#include "src/quern/loom/gui/tooltip.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using Point = quern::math::Point2<int>;
using ShopItemTest = shop_test::ShopTest;

// Counts what the shop does with it; every clone shares the counters.
struct Counters {
  // Raised in the item's constructor, so a clone counts as well as an item fresh from its maker.
  int made = 0;
  int refreshed = 0;
  // Names in the order of the attach calls; a name attached twice stands here twice.
  std::vector<std::string> attached;
  int hover_starts = 0;
  int hover_ends = 0;
};

// A shop item with fixed answers that reports each call to a Counters it holds by reference. The
// Counters must outlive the item and its clones, so the tests declare it before whatever holds
// them.
class CountingKind : public fh::ShopItem {
 public:
  CountingKind(std::string name, Counters& counters, bool available = true, std::shared_ptr<Loom::Image> picture = {})
      : name_(std::move(name)), counters_(counters), available_(available), picture_(std::move(picture)) {
    ++counters_.made;
  }
  void refresh() override {
    // Counted twice: here for this one item, and in the shared counters for all clones together.
    ++refreshes;
    ++counters_.refreshed;
  }
  // Only notes the name and leaves the host untouched, so a visit can be checked without any
  // control being built.
  void attach(ql::Control*) override { counters_.attached.push_back(name_); }
  bool is_available(fh::Game&) override { return available_; }
  void on_hover_start() override { ++counters_.hover_starts; }
  void on_hover_end() override { ++counters_.hover_ends; }
  const std::wstring& title() const override { return title_; }
  int price() const override { return price_value; }
  std::shared_ptr<Loom::Image> picture() const override { return picture_; }
  const std::wstring& description() const override { return description_; }
  bool is_unavailable() const override { return false; }
  boost::shared_ptr<fh::ShopItem> clone() const override {
    // Going through the constructor raises the shared made count. The price is no constructor
    // argument and has to be carried over by hand, while refreshes starts again at 0, so a clone's
    // count is its own.
    auto copy = boost::make_shared<CountingKind>(name_, counters_, available_, picture_);
    copy->price_value = price_value;
    return copy;
  }
  int cursor_kind() const override { return 7; }

  int refreshes = 0;
  // Public so that a test can set a price near the money it gives the game.
  int price_value = 1250;

 private:
  std::string name_;
  Counters& counters_;
  bool available_;
  std::shared_ptr<Loom::Image> picture_;
  std::wstring title_ = L"Stone well";
  std::wstring description_ = L"Gives twenty pails of water a day, all season long.";
};

class ShopItemSetTest : public ShopItemTest {
 protected:
  // The tests' own kinds alone, not those the application registers.
  void SetUp() override {
    ShopItemTest::SetUp();
    // Cleared after the base SetUp, which has already built the fixture's game. A test that wants
    // a set of its own kinds must therefore register them first and then build a new Game or
    // ShopItemSet.
    fh::shop_item_kinds().clear();
  }
  void TearDown() override {
    // The makers registered by a test hold references to counters local to its body, which are
    // gone by now, so they must leave the map before anything could call them.
    fh::shop_item_kinds().clear();
    ShopItemTest::TearDown();
  }
};

TEST_F(ShopItemTest, PricesAreRoundedHalfUpAfterTheSkillFactor) {
  pugi::xml_document limits;
  // Both limits lie well above the largest change in the table, 0.1, so they don't cut any row
  // short.
  limits.load_string("<character><skill_limits buy_goods=\"0.5\" sell_goods=\"0.5\"/></character>");
  struct Case {
    const char* skill;
    float change;
    int base, price;
  };
  // The factor is 1 minus the change for buying and 1 plus it for selling: 15 * 0.9 = 13.5 gives
  // 14, 7 * 1.1 = 7.7 gives 8. The row at 14.25 rules out always rounding up, and the one at 16.5
  // rules out rounding halves to the even number.
  const Case cases[] = {
      {"", 0, 15, 15},                  // no skill: factor 1
      {"buy_goods", 0.1f, 15, 14},      // 13.5 rounds up
      {"buy_goods", 0.05f, 15, 14},     // 14.25
      {"sell_goods", 0.1f, 7, 8},       // 7.7
      {"sell_goods", 0.1f, 15, 17},     // 16.5 rounds up
      {"buy_goods", 0.1f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skill << " " << c.change << " " << c.base);
    // Fresh skills for each row, or changes would pile up: 0.1 left over before the 0.05 row would
    // make 12.75 out of 15, not 14.25.
    game->skills() = fh::CharacterSkills(limits);
    if (*c.skill) game->skills().improve(c.skill, c.change);
    const bool selling = std::string(c.skill) == "sell_goods";
    EXPECT_EQ(selling ? fh::sell_price(c.base, *game) : fh::buy_price(c.base, *game), c.price);
    // The function for the other trade must return the base unchanged. In the row without a skill,
    // base and price are both 15.
    EXPECT_EQ(selling ? fh::buy_price(c.base, *game) : fh::sell_price(c.base, *game),
              *c.skill ? c.base : c.price)
        << "the other skill leaves its price alone";
  }
}

TEST_F(ShopItemTest, HoveredExactlyBetweenBeginAndEndEachRunningTheKindsHook) {
  Counters counters;
  CountingKind item("well", counters);
  EXPECT_FALSE(item.is_hovered());
  item.begin_hover();
  EXPECT_TRUE(item.is_hovered());
  EXPECT_EQ(counters.hover_starts, 1);
  item.end_hover();
  EXPECT_FALSE(item.is_hovered());
  EXPECT_EQ(counters.hover_ends, 1);
}

TEST_F(ShopItemSetTest, TheGameMakesItsSetFromTheRegisteredKindsAndEachCreateGivesANewRefreshedItem) {
  Counters counters;
  fh::shop_item_kinds()["ridges"] = [&](fh::Game&) { return boost::make_shared<CountingKind>("ridges", counters); };
  fh::shop_item_kinds()["bench"] = [&](fh::Game&) { return boost::make_shared<CountingKind>("bench", counters); };
  // Built after the kinds are registered, because the set is made along with the game.
  fh::Game fresh;
  ASSERT_NE(fresh.shop_items(), nullptr) << "the application installs the maker";
  const fh::ShopItemSet& set = *fresh.shop_items();
  ASSERT_EQ(set.prototypes().size(), 1u) << "only the set's own names";
  // Both come from ridges; the maker of bench, a name outside the set, is not run at all.
  EXPECT_EQ(counters.made, 2) << "a temporary item and its clone";
  EXPECT_EQ(counters.refreshed, 0) << "prototypes are never refreshed";

  const auto first = set.create("ridges");
  const auto second = set.create("ridges");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_NE(first, set.prototypes().at("ridges"));
  // The clone starts at 0, so 1 means that create refreshed it exactly once. The cast holds
  // because only CountingKind makers are registered here.
  EXPECT_EQ(static_cast<CountingKind&>(*first).refreshes, 1);
  EXPECT_EQ(static_cast<CountingKind&>(*second).refreshes, 1);

  EXPECT_EQ(set.create("bench"), nullptr) << "a name outside the set";
  EXPECT_EQ(set.create("well"), nullptr) << "a kind not registered";
  EXPECT_TRUE(counters.attached.empty());
}

TEST_F(ShopItemSetTest, AVisitAttachesTheAvailableItemsInListOrderAndSkipsUnknownNames) {
  Counters counters;
  // Registered but not available, so it is left out for another reason than fence, which has no
  // maker.
  fh::shop_item_kinds()["well"] = [&](fh::Game&) { return boost::make_shared<CountingKind>("well", counters, false); };
  fh::shop_item_kinds()["ridges"] = [&](fh::Game&) { return boost::make_shared<CountingKind>("ridges", counters); };
  fh::shop_item_kinds()["product_storage"] = [&](fh::Game&) {
    return boost::make_shared<CountingKind>("product_storage", counters);
  };
  const fh::ShopItemSet set(*game);
  // Of the five names, well and fence drop out. The repeated ridges is not merged, which leaves
  // three items.
  const auto items =
      fh::attach_shop_items(set, *game, {"ridges", "well", "fence", "product_storage", "ridges"}, host.get());
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(counters.attached, (std::vector<std::string>{"ridges", "product_storage", "ridges"}));
}

TEST_F(ShopItemTest, TheGenericDialogOffersBuyingOnlyWhenTheMoneyReachesThePrice) {
  Counters counters;
  CountingKind item("well", counters, true, picture("data/shop/well"));
  item.price_value = 90;
  // The price exactly and one below it, the two sides of the limit.
  for (int money : {90, 89}) {
    SCOPED_TRACE(money);
    game->set_money(money);
    int buys = 0, cancels = 0;
    const auto control = fh::make_purchase_dialog(item, *game, [&] { ++buys; }, [&] { ++cancels; });
    auto* dialog = dynamic_cast<fh::BuyShopItemControl*>(control.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->buy_button().is_visible(), money >= 90);
    // Selecting a button from code runs its callback, so no mouse input is needed.
    dialog->cancel_button().set_selected(true);
    EXPECT_EQ(cancels, 1);
    if (money >= 90) {
      dialog->buy_button().set_selected(true);
      EXPECT_EQ(buys, 1);
    }
  }
  // The picture is left at its empty default.
  CountingKind nothing("well", counters);
  EXPECT_EQ(fh::make_purchase_dialog(nothing, *game, {}, {}), nullptr) << "no picture, no dialog";
}

TEST_F(ShopItemTest, TheDialogRisesCentredFromThePressPointAndFallsBackIntoIt) {
  Counters counters;
  CountingKind item("well", counters, true, picture("data/shop/well"));
  // Above the item's default price of 1250, so the buy button is part of the compared frame.
  game->set_money(5000);
  fh::PurchasePopup popup;
  popup.open(host.get(), fh::make_purchase_dialog(item, *game, {}, {}), Point(150, 400), host->controllers);
  // Used again after the popup closes, so the control must still exist once it is off the host.
  const auto& backdrop = popup.backdrop();
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->parent(), host.get());
  const auto size = backdrop->dimensions();
  // The resting place is the middle of the host; the press point only sets where the growth
  // begins.
  EXPECT_EQ(backdrop->position(), Point((host->dimensions().width - size.width) / 2,
                                        (host->dimensions().height - size.height) / 2));
  EXPECT_EQ(popup.press_point(), Point(150, 400));
  EXPECT_FALSE(backdrop->is_visible()) << "the snapshot grows first";
  ASSERT_EQ(host->controllers.controllers().size(), 1u);
  // The host's update runs the controllers, so time passes only through steps. The rise ends
  // somewhere between the 10th and the 20th.
  step(10);
  EXPECT_FALSE(backdrop->is_visible());
  step(10);
  EXPECT_TRUE(backdrop->is_visible());
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_purchase_dialog"));

  popup.close(host->controllers);
  EXPECT_EQ(backdrop->parent(), nullptr) << "the backdrop leaves at once";
  EXPECT_FALSE(popup.is_open());
  // The shrinking, and the timer of the shield that holds presses back for the double-click time.
  ASSERT_EQ(host->controllers.controllers().size(), 2u);
  EXPECT_TRUE(popup.shielding());
  // Enough for the shrinking but not for the shield, whose timer is the one controller left.
  step(20);
  EXPECT_EQ(host->controllers.controllers().size(), 1u) << "shrunk";
  step(40);
  EXPECT_FALSE(popup.shielding());
  EXPECT_TRUE(host->controllers.controllers().empty());
}

}  // namespace
