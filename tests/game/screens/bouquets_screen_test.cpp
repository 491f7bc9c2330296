// The bouquets screen on the real game application over the fixture root's xml/bouquets_screen
// files: three orders on each test farm ("location_1" asks for three tutorial flowers first,
// "bq_meadow" for daisy, tulip and iris), the basket (270, 290)-(550, 400), the sell panel of
// three slots on the left, the screen pushed as a popup over a plain screen standing for the
// farm shop. Flowers are dragged with the mouse as the player drags them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "framework/media/resource_manager.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_makers.h"
#include "game/screens/shop_popup_makers.h"
#include "game/screens/xml_data.h"
#include "game/support/game_skin_scope.h"
#include "game/support/screen_harness.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace pw = platform::window;
using BqPoint = quern::math::Point2<int>;

// The farm shop under the popup.
class BouquetsShopStandIn : public ql::BasicScreen {
 public:
  // Its control starts without a size; SetUp gives it the application's full size before pushing
  // the screen.
  BouquetsShopStandIn() : BasicScreen("", new ql::ScreenControl("", this)) {}
};

// The screen whose frame steps a test runs without drawing, for the long waits.
class SteppedBouquetsScreen : public fh::BouquetsScreen {
 public:
  using BouquetsScreen::BouquetsScreen;
  // Calls on_calculate directly, n times, so the harness neither draws nor handles queued input
  // between the calls. Time passes here only as the screen counts it by its own frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) on_calculate();
  }
};

// Each test gets a fresh user, session and game on the fixture files. A test first calls go_to,
// then own to fill the inventory, then opens the screen, and after that acts on it with mouse
// events. Most of what SetUp touches is global state, so whatever is added there needs its
// counterpart in TearDown.
class BouquetsScreenTest : public game_test::ScreenHarness {
 protected:
  void SetUp() override {
    game_test::ScreenHarness::SetUp();
    // Comes before the session, so that the user "ann" created below lands in a scratch profile
    // folder.
    ASSERT_TRUE(use_scratch_profiles("BouquetsScreenTest"));
    // These hold values shared by the whole process. They are dropped here so that nothing read by
    // an earlier test is taken for this fixture's data, and again in TearDown for the tests that
    // follow.
    fh::CommonParam::reset_instance();
    fh::ResourceManager::instance()->clear();
    fh::reset_xml_data();
    fh::Bouquet::reset_point_sets();
    resources_ = std::make_unique<Loom::ResourceManager>(&app());
    ASSERT_TRUE(resources_->ParseManifestFile("xml/bouquets_screen/resources.xml"));
    ASSERT_TRUE(resources_->LoadGroup("Common"));
    ql::PropertyManagerSelecter* selecter = ql::property_manager_selecter();
    // The same ids are registered again with an empty path in TearDown, so later tests do not read
    // these files.
    selecter->register_property_manager(ql::kCommonPropertyManagerId, "xml/bouquets_screen/common_properties.xml");
    selecter->register_property_manager("product", "xml/bouquets_screen/product.xml");
    // Built after the manifest and its "Common" group have loaded, since it is given the resource
    // manager; TearDown lets the two go in the opposite order.
    skins_ = std::make_unique<game_test::GameSkinScope>(
        "xml/bouquets_screen/skin.xml", "xml/bouquets_screen/texts.xml", "xml/bouquets_screen/skin.xml",
        "xml/bouquets_screen/lang_properties.xml", resources_.get());
    ql::set_screen_size(app().mWidth, app().mHeight);
    // The observer captures this fixture, so it must be taken off before the fixture is destroyed.
    // It adds one entry to each list per call, which keeps sounds[i] and handles[i] about the same
    // sound.
    ql::set_sound_play_observer([this](const std::string& name, bool, int handle) {
      sounds.push_back(name);
      handles.push_back(handle);
    });
    // A topic counts as seen without a screen of its own.
    fh::tutorial_screen_maker().remove();
    fh::remove_global_map_screen_maker();
    session_ = std::make_unique<fh::GameSession>(&app());
    user_ = session_->users().create_user("ann");
    session_->set_user(user_);
    // The game is fetched only after the start; everything below and every helper relies on it not
    // being null.
    session_->start("adventure", true);
    game_ = session_->game();
    ASSERT_NE(game_, nullptr);
    shop_ = boost::make_shared<BouquetsShopStandIn>();
    shop_->control()->set_dimensions({app().mWidth, app().mHeight});
    // The shop goes in first, so that the bouquets popup lies over it and leaving the popup has a
    // screen to return to.
    screens().push(shop_);
    step();
  }

  // Runs even when an ASSERT in SetUp failed, so each pointer here may still be null; resetting a
  // null pointer does nothing. The screens go before the session they were made with, and the
  // session before the skin and the resources.
  void TearDown() override {
    screens().clear();
    step();
    screen_.reset();
    shop_.reset();
    session_.reset();
    user_.reset();
    ql::set_sound_play_observer({});
    fh::HighScores::reset_tables();
    fh::CommonParam::reset_instance();
    fh::ResourceManager::instance()->clear();
    fh::reset_xml_data();
    fh::Bouquet::reset_point_sets();
    // The cached images are dropped while the skin scope and the resource manager still exist.
    ql::skin().clear_image_cache();
    ql::common_skin().clear_image_cache();
    ql::set_screen_size(0, 0);
    app().cursor_manager().set_enabled(false);
    skins_.reset();
    ql::property_manager_selecter()->register_property_manager(ql::kCommonPropertyManagerId, "");
    ql::property_manager_selecter()->register_property_manager("product", "");
    resources_.reset();
    clear_profiles();
    fh::set_publisher_folder("");
    game_test::ScreenHarness::TearDown();
  }

  // An ASSERT in a helper returns from the helper only: the test itself goes on after a failure
  // here. Three orders are required because the tests index them from 0 to 2.
  void go_to(const std::string& location) {
    game_->set_location(location);
    ASSERT_NE(game_->current_farm(), nullptr);
    ASSERT_EQ(farm().bouquet_count(), 3);
  }
  // Dereferences the current farm, so go_to has to come first.
  fh::Farm& farm() { return *game_->current_farm(); }
  // Adds a separate product object for each unit, since the screen shows one flower per unit.
  // Called before the screen is opened; a count of 0 adds nothing.
  void own(const std::string& kind, int count) {
    for (int i = 0; i < count; ++i) {
      auto product = boost::make_shared<fh::Product>();
      product->set_type(kind);
      game_->add_item(product);
    }
  }
  // The probe serves twice: its type picks the inventory manager, and it is also the product that
  // manager is asked to count.
  int owned(const std::string& kind) {
    fh::Product probe;
    probe.set_type(kind);
    return game_->inventory_manager(probe).count(probe);
  }
  // Through the maker the product storage uses.
  void open_screen() {
    // The cast gives null if the maker builds a screen of another class, which the assertion below
    // reports.
    screen_ = boost::dynamic_pointer_cast<fh::BouquetsScreen>(fh::bouquets_screen_maker().make(session_.get()));
    ASSERT_NE(screen_, nullptr);
    screens().push_popup(screen_);
    step(2);
  }
  // Makes the screen directly, because the maker is not known to build the test's subclass. A test
  // that needs frames() must open the screen this way.
  void open_stepped_screen() {
    screen_ = boost::make_shared<SteppedBouquetsScreen>(session_.get());
    screens().push_popup(screen_);
    step(2);
  }
  fh::BouquetItems& area() { return *screen_->area(); }

  // The first loose flower of the kind in the basket.
  fh::BouquetItemPtr loose(const std::string& kind) {
    // Compares the product's name, and skips flowers that are not product flowers. Without a match
    // the result is an empty pointer, which drag reports as a failure.
    for (const fh::BouquetItemPtr& flower : area().loose_items()) {
      const auto* product_flower = dynamic_cast<const fh::ProductBouquetItem*>(flower.get());
      if (product_flower && product_flower->product()->name() == kind) return flower;
    }
    return {};
  }
  int loose_count(const std::string& kind) {
    int n = 0;
    for (const fh::BouquetItemPtr& flower : area().loose_items()) {
      const auto* product_flower = dynamic_cast<const fh::ProductBouquetItem*>(flower.get());
      // The whole && expression is the condition of the ?:, so a flower of another class or kind
      // adds 0.
      n += product_flower && product_flower->product()->name() == kind ? 1 : 0;
    }
    return n;
  }

  // The move is queued ahead of the button, so the pointer is already at the point when the press
  // is handled, both within one step.
  void press(BqPoint at) {
    const HWND window = app().GetMainWindow();
    pw::headless::push({pw::mouse_move(window, at.x, at.y), pw::mouse_button(window, pw::kButtonLeft, true, at.x, at.y)});
    step();
  }
  // Sends no move of its own; the caller has moved the mouse to the same point before, as drag
  // does.
  void release(BqPoint at) {
    pw::headless::push(pw::mouse_button(app().GetMainWindow(), pw::kButtonLeft, false, at.x, at.y));
    step();
  }
  // Picks the flower up, moves it to the point and lets it go there.
  void drag(const fh::BouquetItemPtr& flower, BqPoint to) {
    // Checks that the press took this very flower: where two flowers overlap, another one could
    // have been picked up. The release must come after the move, since the drop is judged where
    // the flower was carried to.
    ASSERT_TRUE(flower);
    press(flower->position());
    ASSERT_EQ(area().dragged_flower(), flower);
    move(to.x, to.y);
    release(to);
  }
  // A loose flower of the kind into the slot of the order.
  void fill(const std::string& kind, int order, int slot) {
    // The slot must ask for this kind. Not for the flower that completes an order sold at once:
    // the new order is then in its place, its slot is empty and the check below would fail.
    drag(loose(kind), farm().bouquet(order).slot_position(slot));
    ASSERT_TRUE(farm().bouquet(order).placed_item(slot)) << kind << " into " << order << "/" << slot;
  }
  void set_selling_factor(float factor) {
    pugi::xml_document skills;
    ASSERT_TRUE(skills.load_string("<character><skill_limits sell_goods=\"1\"/></character>"));
    // Replaces all skills of the game with a set that knows only this limit. The improvement is
    // the part above 1, so a factor of 1.1 improves by about 0.1, within the limit of 1. The tests
    // read the resulting factor back instead of assuming 1.1.
    game_->skills() = fh::CharacterSkills(skills);
    game_->skills().improve("sell_goods", factor - 1.0f);
  }
  void click_button(ql::StringButton& button) {
    // The absolute position is needed because the button may sit inside other controls, while a
    // click takes window coordinates. Half the size added to the corner aims at the middle.
    const BqPoint corner = button.absolute_position();
    click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
  }
  std::wstring price_label(int order) {
    // The label is looked up by the order's address. "(none)" keeps a missing label apart from one
    // with an empty text.
    const ql::StringSpot* spot = screen_->price_spot(&farm().bouquet(order));
    return spot ? spot->text() : L"(none)";
  }
  int count_sounds(const std::string& name) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), name)); }

  // Filled side by side by the observer; a test that clears one has to clear the other.
  std::vector<std::string> sounds;
  std::vector<int> handles;  // 0 for a sound that did not play
  // Declared ahead of skins_, so that it would outlive it even if the members were destroyed
  // without TearDown.
  std::unique_ptr<Loom::ResourceManager> resources_;
  std::unique_ptr<game_test::GameSkinScope> skins_;
  std::unique_ptr<fh::GameSession> session_;
  std::shared_ptr<fh::User> user_;
  // A plain pointer into the session, to be used only while session_ is alive.
  fh::Game* game_ = nullptr;
  boost::shared_ptr<BouquetsShopStandIn> shop_;
  // Keeps the screen alive after it has been popped, so a test that opens several screens resets
  // it between the visits.
  boost::shared_ptr<fh::BouquetsScreen> screen_;
};

// Two daisies and one iris must give exactly three loose flowers, each lying inside the basket
// from the start.
TEST_F(BouquetsScreenTest, EveryStoredUnitIsAFlowerAndTheOrdersStandOnTheirPoints) {
  go_to("bq_meadow");
  own("daisy", 2);
  own("iris", 1);
  open_screen();
  EXPECT_EQ(top<fh::BouquetsScreen>(), screen_);
  EXPECT_EQ(area().loose_items().size(), 3u);
  EXPECT_EQ(loose_count("daisy"), 2);
  for (const fh::BouquetItemPtr& flower : area().loose_items()) EXPECT_TRUE(area().inside_box(flower->position()));
  EXPECT_EQ(farm().bouquet(0).position(), BqPoint(250, 70));
  EXPECT_EQ(farm().bouquet(2).position(), BqPoint(506, 70));
  EXPECT_FALSE(screen_->control()->modal_fade()) << "the shop below stays undimmed";
  EXPECT_EQ(screen_->exit_button().text(), L"Back");
  // Every visit lets the shop's water and selling hints go.
  EXPECT_TRUE(user_->has_flag("can_buy_water"));
  EXPECT_TRUE(user_->has_flag("sell_prod"));
  EXPECT_TRUE(user_->has_flag("bouquets")) << "no tutorial away from the first farm";
}

TEST_F(BouquetsScreenTest, TheFirstFarmTopsTheTutorialFlowersUpToFourOnlyOnItsFirstVisit) {
  // In this order: the meadow ends the tutorial for good.
  struct Case {
    const char* location;
    // Starting with 1 flower on the first farm, three are added to make 4; with 4 or 6 held
    // nothing is added and nothing is taken away. The last row repeats the first after the meadow
    // visit, and the 1 stays 1.
    int held, after;
  } cases[] = {{"location_1", 1, 4}, {"location_1", 4, 4}, {"location_1", 6, 6}, {"bq_meadow", 1, 1}, {"location_1", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " " + std::to_string(c.held));
    go_to(c.location);
    // Empties what the previous case left behind, so that the count held is exactly the one in the
    // table.
    game_->current_farm_inventory()->reset_group("product");
    own("p_romashka_1", c.held);
    open_screen();
    EXPECT_EQ(owned("p_romashka_1"), c.after);
    EXPECT_EQ(loose_count("p_romashka_1"), c.after);
    // Closes the screen without placing a flower, so the tutorial is still unfinished for the next
    // case on the first farm.
    screens().pop_top();
    step(2);
    screen_.reset();
  }
}

// The offsets lie around the limit of 30 pixels. At (21, 21) the distance is 29.70 and still
// snaps, so it must not be rounded to 30 before it is compared; at exactly 30 there is no snap.
TEST_F(BouquetsScreenTest, AHeldFlowerSnapsOnlyNearerThanThirtyWholePixels) {
  struct Case {
    BqPoint offset;
    bool snaps;
  } cases[] = {{{29, 0}, true}, {{21, 21}, true} /* 29.70 */, {{18, 24}, false} /* 30.0 */, {{0, 30}, false}};
  go_to("bq_meadow");
  own("tulip", 1);
  open_screen();
  const BqPoint slot = farm().bouquet(0).slot_position(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
    // Found anew for each case: after a miss the flower has to be back among the loose ones, or
    // the next case has nothing to take.
    const fh::BouquetItemPtr tulip = loose("tulip");
    press(tulip->position());
    move(slot.x + c.offset.x, slot.y + c.offset.y);
    EXPECT_EQ(area().is_snapped(), c.snaps);
    // No offset is (0, 0), so a flower that merely follows the mouse is never exactly on the slot;
    // equal positions prove the snap.
    EXPECT_EQ(tulip->position() == slot, c.snaps);
    release({slot.x + c.offset.x, slot.y + c.offset.y});
    EXPECT_EQ(farm().bouquet(0).placed_item(1) == tulip, c.snaps);
    if (c.snaps) {
      // Back into the basket for the next case.
      drag(tulip, {400, 340});
      ASSERT_FALSE(farm().bouquet(0).placed_item(1));
    }
  }
  // Only a slot of the flower's kind is aimed at: the daisy slot beside it takes no tulip.
  const fh::BouquetItemPtr tulip = loose("tulip");
  press(tulip->position());
  // The mouse goes to the very centre of the aim, at distance 0, so only the kind can refuse the
  // snap. The tulip slot must be at least 30 pixels away for this to hold.
  const BqPoint daisy_slot = farm().bouquet(0).slot_position(0);
  move(daisy_slot.x, daisy_slot.y);
  EXPECT_FALSE(area().is_snapped());
  release(daisy_slot);
  EXPECT_FALSE(farm().bouquet(0).placed_item(0));
}

TEST_F(BouquetsScreenTest, ACompletedBouquetIsSoldForItsLabelAndTheNewOrderGetsItsOwnLabel) {
  go_to("bq_meadow");
  // With the topic already seen, the completed bouquet is sold at once instead of waiting as the
  // pending one.
  user_->set_flag("full_bouquet");
  set_selling_factor(1.1f);
  own("daisy", 1);
  own("tulip", 1);
  own("iris", 1);
  open_screen();
  const int price = farm().bouquet(0).price();
  ASSERT_GT(price, 0);
  // Rounds to the nearest whole coin by adding 0.5 and cutting: a price of 48 at 1.1 is 52.8, plus
  // 0.5 is 53.3, paid as 53. The price is read now because the order is replaced when it is sold.
  const int paid = static_cast<int>(static_cast<float>(price) * game_->skills().factor("sell_goods") + 0.5f);
  EXPECT_EQ(price_label(0), std::to_wstring(paid) + L" gold");
  const int money = game_->money();
  fill("daisy", 0, 0);
  fill("tulip", 0, 1);
  // Two of three slots filled must not pay anything yet.
  EXPECT_EQ(game_->money(), money);
  // Uses drag instead of fill, because this flower completes the order and the slot looked at
  // afterwards belongs to the next one.
  drag(loose("iris"), farm().bouquet(0).slot_position(2));
  EXPECT_EQ(game_->money(), money + paid);
  EXPECT_EQ(count_sounds("data/sounds/bouquet_submited"), 1);
  EXPECT_EQ(count_sounds("data/sounds/flower_put"), 3);
  EXPECT_EQ(owned("daisy") + owned("tulip") + owned("iris"), 0) << "the flowers went into the bouquet";
  // The next order of the set took the place, empty, with its own price on its label.
  const fh::Bouquet& fresh = farm().bouquet(0);
  EXPECT_EQ(fresh.position(), BqPoint(250, 70));
  EXPECT_FALSE(fresh.placed_item(0));
  // The same rounding on the new order's price; a label left over from the sold order shows up
  // here when the two prices differ.
  const int fresh_paid = static_cast<int>(static_cast<float>(fresh.price()) * game_->skills().factor("sell_goods") + 0.5f);
  EXPECT_EQ(price_label(0), std::to_wstring(fresh_paid) + L" gold");
  // The sum paid, in a balloon hung below the order's label, until the next press.
  ql::Tooltip* balloon = screen_->paid_balloon();
  ASSERT_NE(balloon, nullptr);
  auto* text = dynamic_cast<ql::StaticText*>(balloon->content().get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), L"Sold: +" + std::to_wstring(paid) + L" gold");
  EXPECT_EQ(balloon->parent(), screen_->control());
  ASSERT_NE(screen_->price_spot(&fresh), nullptr);
  EXPECT_EQ(balloon->position().y, screen_->price_spot(&fresh)->rectangle().bottom);
  press({300, 400});
  release({300, 400});
  EXPECT_EQ(screen_->paid_balloon(), nullptr);
}

// Follows one bouquet from the guided flowers through its topic to the delayed sale. Each stage
// depends on the step before it, so the steps and the checks between them cannot change places.
TEST_F(BouquetsScreenTest, TheFirstFarmGuidesOneSlotAtATimeAndSellsThePendingBouquetAtTheNextActivation) {
  go_to("location_1");
  open_screen();
  ASSERT_FALSE(user_->has_flag("bouquets"));
  EXPECT_EQ(screen_->tutorial_bouquet(), 0);
  // Selling is off while the guide runs, so that the flowers it needs cannot be sold from under
  // it.
  EXPECT_FALSE(screen_->sell_control().is_enabled());
  // The queued topics are shown one a step, then the balloon points at the flower to take.
  step(4);
  for (const char* topic : {"bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4"}) EXPECT_TRUE(user_->has_flag(topic));
  ASSERT_NE(screen_->tutorial_balloon(), nullptr);
  const int money = game_->money();
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    // The guide moves to the next slot as soon as the last one is filled, with no extra step
    // between the rounds.
    EXPECT_EQ(screen_->tutorial_slot(), slot);
    ASSERT_NE(area().only_item(), nullptr) << "the one flower that may be taken";
    fh::BouquetItemPtr guided;
    // only_item() gives a plain pointer, while drag needs the shared one, so the flower is
    // searched for by address.
    for (const fh::BouquetItemPtr& flower : area().loose_items())
      if (flower.get() == area().only_item()) guided = flower;
    drag(guided, farm().bouquet(0).slot_position(slot));
    EXPECT_EQ(farm().bouquet(0).placed_item(slot), guided);
  }
  EXPECT_TRUE(user_->has_flag("bouquets"));
  // -1 stands for no guided slot, and no single flower is singled out any more.
  EXPECT_EQ(screen_->tutorial_slot(), -1);
  EXPECT_EQ(area().only_item(), nullptr);
  EXPECT_TRUE(screen_->sell_control().is_enabled());
  // The first bouquet waits for its topic; the sale comes when the screen is back on top.
  ASSERT_NE(screen_->pending_bouquet(), nullptr);
  EXPECT_EQ(game_->money(), money);
  // This step shows the topic and sets its flag, yet the money stays: seeing the topic does not
  // sell the bouquet by itself.
  step();
  EXPECT_TRUE(user_->has_flag("full_bouquet"));
  EXPECT_EQ(game_->money(), money);
  // Worked out while the pending bouquet still stands at index 0; after the sale another order is
  // there with its own price.
  const int paid =
      static_cast<int>(static_cast<float>(farm().bouquet(0).price()) * game_->skills().factor("sell_goods") + 0.5f);
  // Covering the screen with a second popup and taking it off again makes the bouquets screen
  // active once more, and that activation carries out the sale.
  auto over = boost::make_shared<BouquetsShopStandIn>();
  screens().push_popup(over);
  step();
  screens().pop_top();
  step();
  EXPECT_EQ(game_->money(), money + paid);
  EXPECT_EQ(screen_->pending_bouquet(), nullptr);
  // The sell balloon came with the topic, once; the sum paid shows alone for three seconds, the
  // sell balloon hidden behind it until it has gone.
  EXPECT_TRUE(user_->has_flag("bouquet_sell_showed"));
  ASSERT_NE(screen_->sell_balloon(), nullptr);
  EXPECT_NE(screen_->paid_balloon(), nullptr);
  const float step_seconds = static_cast<float>(app().frame_time_ms()) / 1000.0f;
  ASSERT_GT(step_seconds, 0.0f);
  int steps = 0;
  // Counts the frames until the balloon goes. The limit only keeps a balloon that never closes
  // from hanging the test: with frames of 10 ms, three seconds take about 300 steps.
  for (; screen_->paid_balloon() && steps < 1000; ++steps) {
    EXPECT_FALSE(screen_->sell_balloon()->is_visible());
    step_undrawn(1);
  }
  EXPECT_EQ(screen_->paid_balloon(), nullptr);
  // The tolerance of 0.05 s allows for the frame in which the balloon appeared and for rounding to
  // whole frames.
  EXPECT_NEAR(steps * step_seconds, 3.0f, 0.05f);
  ASSERT_NE(screen_->sell_balloon(), nullptr);
  EXPECT_TRUE(screen_->sell_balloon()->is_visible());
}

TEST_F(BouquetsScreenTest, TheTutorialIsGivenUpAtOnceWhenTheFirstOrderAsksForOtherFlowers) {
  go_to("location_1");
  // Copies the second order over the first, so index 0 no longer asks for the tutorial flowers. It
  // must happen before the screen opens, since the flags are checked right after opening.
  farm().bouquet(0) = farm().bouquet(1);
  open_screen();
  // Giving up marks the later hints as seen too, not just the guide itself.
  for (const char* flag : {"bouquets", "bouquet_sell_showed", "full_bouquet"}) EXPECT_TRUE(user_->has_flag(flag)) << flag;
  EXPECT_EQ(screen_->tutorial_slot(), -1);
  EXPECT_EQ(area().only_item(), nullptr);
  EXPECT_TRUE(screen_->sell_control().is_enabled());
  EXPECT_EQ(screen_->tutorial_balloon(), nullptr);
}

TEST_F(BouquetsScreenTest, AFlowerSoldOnThePanelLeavesTheBasket) {
  go_to("bq_meadow");
  own("daisy", 2);
  own("tulip", 1);
  open_screen();
  fh::SellProductsControl& panel = screen_->sell_control();
  ASSERT_EQ(panel.slots().size(), 3u);
  // The first slot groups both daisies, so selling one leaves one for the sell-all button.
  ASSERT_EQ(panel.slots()[0]->goods().size(), 2u);
  const int money = game_->money();
  click_button(panel.slots()[0]->sell_button());
  EXPECT_EQ(game_->money(), money + 10);
  EXPECT_EQ(loose_count("daisy"), 1);
  EXPECT_EQ(loose_count("tulip"), 1);
  EXPECT_EQ(screen_->paid_balloon(), nullptr) << "one flower sold shows no sum";
  // Measured before the click, because the sale empties the slot the button belongs to.
  const ql::StringButton& sell_all = panel.slots()[0]->sell_all_button();
  const int button_right = sell_all.absolute_position().x + sell_all.dimensions().width;
  const int button_middle = sell_all.absolute_position().y + sell_all.dimensions().height / 2;
  click_button(panel.slots()[0]->sell_all_button());
  EXPECT_EQ(loose_count("daisy"), 0);
  // One daisy brings 10, so the two clicks make 20 together; the balloon below names only the 10
  // of the second click.
  EXPECT_EQ(game_->money(), money + 20);
  // What the sell-all paid, as a sold bouquet shows it, hung out to the right of the button.
  ql::Tooltip* balloon = screen_->paid_balloon();
  ASSERT_NE(balloon, nullptr);
  auto* text = dynamic_cast<ql::StaticText*>(balloon->content().get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), L"All sold: +10 gold");
  // The x is checked loosely, with 20 pixels of overlap allowed, while the y must be exactly the
  // middle of the button.
  EXPECT_GE(balloon->position().x, button_right - 20);
  EXPECT_EQ(balloon->position().y, button_middle);
  // A flower put into an order leaves the panel too.
  step();
  fill("tulip", 0, 1);
  step();
  // The daisies were sold and the tulip is in the order, so no slot may hold anything. The step
  // before gives the panel time to follow.
  for (const auto& slot : panel.slots()) EXPECT_TRUE(slot->goods().empty());
}

TEST_F(BouquetsScreenTest, ASellSoundThatFailedToLoadBeforeIsTriedAgain) {
  go_to("bq_meadow");
  // Three, so that after sell_one there are still two left for sell_all.
  own("daisy", 3);
  open_screen();
  fh::SellProductsControl& panel = screen_->sell_control();
  ASSERT_FALSE(panel.slots().empty());
  // Missing here: each load fails and is remembered as failed; a forced one plays a silent
  // stand-in.
  for (const char* name : {"data/sounds/sell_one", "data/sounds/sell_all"}) ASSERT_EQ(ql::load_sound(name, false), -1);
  // Drops what opening the screen recorded, so that the comparison below sees the sounds of the
  // two sales alone.
  sounds.clear();
  handles.clear();
  panel.slots()[0]->sell_one();
  panel.slots()[0]->sell_all();
  EXPECT_EQ(sounds, (std::vector<std::string>{"data/sounds/sell_one", "data/sounds/sell_all"}));
  ASSERT_EQ(handles.size(), 2u);
  // A handle of 0 would mean that the earlier failure was simply remembered and nothing was
  // played.
  EXPECT_NE(handles[0], 0);
  EXPECT_NE(handles[1], 0);
}

TEST_F(BouquetsScreenTest, TheBackHintComesAfterTenSecondsAndAPressTakesItAway) {
  go_to("bq_meadow");
  // Both hints count as seen, so no topic or sell balloon comes between the screen and its back
  // hint.
  user_->set_flag("full_bouquet");
  user_->set_flag("bouquet_sell_showed");
  open_stepped_screen();
  // Valid only because open_stepped_screen made the object as this class; after open_screen the
  // cast would be wrong.
  auto& stepped = static_cast<SteppedBouquetsScreen&>(*screen_);
  const float step_seconds = static_cast<float>(app().frame_time_ms()) / 1000.0f;
  ASSERT_GT(step_seconds, 0.0f);
  // Stops at 9.5 s, then goes on to about 10.5 s, so the limit of ten seconds lies well inside the
  // second stretch. With frames of 20 ms that is about 475 and then 50 frames.
  stepped.frames(static_cast<int>(9.5f / step_seconds));
  EXPECT_EQ(screen_->back_balloon(), nullptr);
  stepped.frames(static_cast<int>(1.0f / step_seconds));
  ASSERT_NE(screen_->back_balloon(), nullptr);
  const ql::Tooltip& balloon = *screen_->back_balloon();
  EXPECT_LT(balloon.position().y, screen_->exit_button().position().y) << "above the back button";
  press({300, 200});
  release({300, 200});
  EXPECT_EQ(screen_->back_balloon(), nullptr);
  EXPECT_EQ(screen_->sell_balloon(), nullptr) << "shown once, before this visit";
}

TEST_F(BouquetsScreenTest, TheBackButtonAndEscapeLeaveForTheShop) {
  go_to("bq_meadow");
  // Each way out gets a screen of its own; the old one is reset at the end of the round.
  for (bool by_key : {false, true}) {
    SCOPED_TRACE(by_key);
    open_screen();
    if (by_key)
      key(pw::scancode::Escape);
    else
      click_button(screen_->exit_button());
    step(2);
    EXPECT_EQ(top<BouquetsShopStandIn>(), shop_);
    screen_.reset();
  }
}

// A half-filled order over the basket, a kind without a picture among the loose flowers (no
// picture drawn, nothing thrown) and the panel with its prices.
TEST_F(BouquetsScreenTest, TheScreenWithAHalfFilledBouquet) {
  go_to("bq_meadow");
  user_->set_flag("full_bouquet");
  user_->set_flag("bouquet_sell_showed");
  own("daisy", 2);
  own("tulip", 2);
  own("iris", 1);
  own("bare", 1);
  open_screen();
  fill("daisy", 0, 0);
  fill("tulip", 0, 1);
  // Moves the pointer to the right of the basket, which ends at 550, so that it rests on no loose
  // flower in the picture.
  move(600, 250);
  step(2);
  ASSERT_TRUE(loose("bare"));
  EXPECT_FALSE(loose("bare")->picture());
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "bouquets_screen_half_filled"));
}

// The first farm's guide: the balloon at the one flower to take, then at the slot it goes to.
TEST_F(BouquetsScreenTest, TheTutorialBalloons) {
  go_to("location_1");
  open_screen();
  step(4);
  ASSERT_NE(area().only_item(), nullptr);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "bouquets_screen_take_flower"));
  // The button is not released: the second picture needs the flower in the hand, and the test ends
  // that way.
  press(area().only_item()->position());
  ASSERT_TRUE(area().dragged_flower());
  move(420, 200);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "bouquets_screen_drag_to_target"));
}

}  // namespace
