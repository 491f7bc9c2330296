// The field control's drawing and its hint layer over a farm of the fixture location
// "storage_yard" (first barrel of 4 units): the drawing order,
// the bonus levels and combos of gathering and watering, the economical pour, the first second
// of a day, the warnings' pace, the free water, the bug coin and bar kinds, bars that outlive
// their objects, the hints' motion, and a reviewed frame of the field with its feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/game_field_control.h"
#include "game/farm/hint_layer.h"
#include "game/farm/obstacle.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/common_param.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/heart_progress.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/support/game_harness.h"
#include "storage_yard_farm.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_spot.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;

// Path prefix of the starting ridges; the ridge number is appended, so 1 gives a path ending in
// "ridge_1".
constexpr char kRidges[] = "root/locations/meadow/farm/ridges/at_start/ridge_";

// Shared ground for the tests: a farm with font, picture and skin data, plus helpers that build
// ridges, plants and bugs. The tests fire game events or step a plant, then read the layer's
// hints, bars and counters. Three clocks move separately: farm_->update for the day, on_tick for
// the layer, harness_.advance_ms for the pace of warnings.
class HintLayerTest : public storage_yard::StorageYardFarm {
 protected:
  // Everything the hints look up by name must exist before the field control is made, so the
  // resources, the skin and the texts are all set up here.
  HintLayerTest() {
    declare_resources("hints",
                      "<Font id=\"root/float_points/font\" path=\"!sys:Arial\" size=\"14\" bold=\"1\"/>"
                      "<Font id=\"root/bonus_events_white/font\" path=\"!sys:Arial\" size=\"16\" bold=\"1\"/>"
                      "<Image id=\"root/vegetations/sprout\" path=\"data/pictures/sprout.png\"/>"
                      "<Image id=\"root/waterpot\" path=\"data/pictures/waterpot.png\"/>"
                      "<Image id=\"root/obstacles/bed\" path=\"data/pictures/bed.png\"/>"
                      "<Image id=\"root/quest_items/old_key\" path=\"data/pictures/daisy.png\"/>");
    // The water effect's data.
    ql::set_common_skin_file("xml/effects_skin.xml");
    // The skin file has to be named before this call, which builds the skin from it.
    ql::create_common_skin(&harness_.resources());
    // Each level gets a word of its own, so a test can tell from the text alone which reward was
    // chosen.
    for (const auto& [path, text] : std::map<std::string, std::wstring>{
             {"root/bonus_events/@fast_gather_best", L"Superb"},
             {"root/bonus_events/@fast_gather_good", L"Great"},
             {"root/bonus_events/@fast_gather", L"Fast"},
             {"root/bonus_events/@fast_pour_best", L"Splash"},
             {"root/bonus_events/@fast_pour_good", L"Quick"},
             {"root/bonus_events/@fast_pour", L"Wet"},
             {"root/bonus_events/@econom_pour", L"Thrifty"},
             {"root/events/@no_room", L"No room"},
             {"root/events/@no_water", L"No water"},
             {"root/events/@gather_quest_item", L"%current% of %total%, %left% left"}})
      ql::skin().set_value(path, text);
  }

  // The control goes first, while the skin, farm_ and root_ still exist. Left to the implicit
  // member destruction, field_ would die after this body and so after the skin was deleted.
  ~HintLayerTest() override {
    field_.reset();
    ql::delete_common_skin();
    ql::set_common_skin_file("");
  }

  // The field control makes the layer and adds its listener, as on the game screen.
  fh::HintLayer::Impl& layer() {
    // Made on first use and kept, so a test must call layer() before it fires an event the layer
    // should hear. After field_.reset() the next call makes a new layer, and references to the old
    // one are dead.
    if (!field_) field_ = std::make_unique<fh::GameFieldControl>(&root_, farm_);
    return *field_->hint_layer()->impl();
  }

  // Builds an installed ridge with its own obstacle and hands it to the farm. The farm's shared
  // pointer keeps the returned reference valid, even when more ridges are pushed later.
  fh::Ridge& add_ridge(int n, const std::string& picture = "") {
    auto obstacle = boost::make_shared<fh::Obstacle>(Point2<int>(0, 0), Dimensions2<int>(50, 50), picture,
                                                     Vector2<int>(0, 0));
    auto ridge = boost::make_shared<fh::Ridge>(Point2<int>(0, 0), Dimensions2<int>(50, 50), obstacle,
                                               kRidges + std::to_string(n));
    ridge->attach(farm_, farm_->way_map(), "meadow");
    ridge->set_installed(true);
    farm_->ridges().push_back(ridge);
    return *ridge;
  }
  // A bug of a fixture type at full life.
  std::unique_ptr<fh::Bug> bug(const std::string& type, Point2<float> at = {0.0f, 0.0f}) {
    // The test owns the bug and it is not put into the farm here, so the test decides when it dies
    // or is freed.
    auto made = std::make_unique<fh::Bug>(type, at, farm_);
    made->set_type(type);
    return made;
  }
  // Links both directions: the ridge receives the plant, and the plant receives a plain pointer
  // back to its ridge. The returned shared pointer is one more owner, which matters when a test
  // wants the plant really gone.
  boost::shared_ptr<fh::Vegetation> plant(fh::Ridge& ridge) {
    auto vegetation = boost::make_shared<fh::Vegetation>();
    vegetation->set_type("sprout");
    ridge.set_vegetation(vegetation);
    vegetation->set_ridge(&ridge);
    return vegetation;
  }
  // Past the first second of the day, so pours earn points.
  void into_the_day() { farm_->update(1.5f); }
  // A countdown drawn, then more than half of it gone: the bar and the fast-pour window open.
  static void make_hungry(fh::Vegetation& vegetation) {
    // A step of zero length draws the countdown without using any of it. Then 60% passes: of a 10
    // s countdown, 4 s would be left.
    vegetation.update(0.0f);
    vegetation.update(vegetation.hunger_time() * 0.6f);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(vegetation.needs_water());
  }
  // The player's watering and the new countdown the plant draws in its next step.
  static void water(fh::Vegetation& vegetation, bool by_player = true) {
    // The zero step after the pour draws the new countdown and spends none of it, so the bar can
    // be compared with the plant's full remaining time.
    vegetation.pour(by_player);
    vegetation.update(0.0f);
  }

  // Texts in the order the hints were added, oldest first; a reward adds its name and then its
  // points.
  std::vector<std::wstring> texts() {
    std::vector<std::wstring> out;
    for (const auto& hint : layer().hints()) out.push_back(hint.spot->text());
    return out;
  }
  int water_held() { return farm_->inventory_manager().count(fh::Water()); }

  // Null until layer() is first called; it owns the hint layer, so resetting it gives a test a
  // fresh one.
  std::unique_ptr<fh::GameFieldControl> field_;
};

TEST_F(HintLayerTest, AGatherWindowGivesItsLevelAndMultiplierByTimeLeft) {
  fh::Vegetation& sprout = *plant(add_ridge(1));
  struct Case {
    float waited;
    std::vector<std::wstring> texts;
    int exp;
  };
  // The windows open at 1.0 s; both limits are strict.
  for (const Case& c : {Case{0.4f, {L"Superb", L"+4"}, 4}, Case{0.5f, {L"Great", L"+3"}, 3},
                        Case{0.75f, {L"Fast", L"+2"}, 2}, Case{1.0f, {L"+1"}, 1}}) {
    SCOPED_TRACE(c.waited);
    // A new layer for each case drops the old hints and the combo, which would otherwise add an
    // "x2" to the texts. The game's experience carries over, so it is compared as a difference.
    field_.reset();
    layer();
    fh::Product product;
    product.set_position(200, 150);
    const int before = game_->experience();
    game_->game_events().product_appear(&sprout, &product);
    // This tick uses up part of the window between the product's appearing and its harvest.
    layer().on_tick(c.waited);
    game_->game_events().product_harvest(&sprout, &product);
    EXPECT_EQ(texts(), c.texts);
    EXPECT_EQ(game_->experience() - before, c.exp);
  }
}

// No time passes between appearing and harvest, so each gather gets the best level and just the
// combo suffix changes. The first bonus of a row shows no multiplier.
TEST_F(HintLayerTest, FastGathersInARowCarryTheComboUntilAWindowRunsOut) {
  fh::Vegetation& sprout = *plant(add_ridge(1));
  fh::HintLayer::Impl& hints = layer();
  fh::Product a, b, c, late, next;
  auto gather = [&](fh::Product& product) {
    game_->game_events().product_appear(&sprout, &product);
    game_->game_events().product_harvest(&sprout, &product);
    // The last text is the points and the one before it the bonus name, so the name is second from
    // the end.
    return texts()[texts().size() - 2];
  };
  EXPECT_EQ(gather(a), L"Superb");
  EXPECT_EQ(gather(b), L"Superb x2");
  EXPECT_EQ(gather(c), L"Superb x3");

  // Any window that runs out starts the count again.
  game_->game_events().product_appear(&sprout, &late);
  // The full second runs out the window of the unharvested product, and that alone breaks the row,
  // though no gather was late.
  hints.on_tick(1.0f);
  EXPECT_EQ(hints.gather_combo(), 1);
  EXPECT_EQ(gather(next), L"Superb");

  // A day end leaves the counters at 2: the next day's first bonus already says x2.
  game_->game_events().day_end();
  EXPECT_TRUE(hints.hints().empty());
  EXPECT_EQ(hints.gather_combo(), 2);
  EXPECT_EQ(hints.pour_combo(), 2);
  fh::Product morning;
  EXPECT_EQ(gather(morning), L"Superb x2");
}

// Follows one plant through three countdowns. The first earns plain points when it is drawn, the
// second comes from a fast pour by the player, the third from a late pour by a helper.
TEST_F(HintLayerTest, PourRewardsFollowTheHungerBarAndTheFastWindow) {
  fh::HintLayer::Impl& hints = layer();
  into_the_day();
  fh::Vegetation& sprout = *plant(add_ridge(1));

  // Hungry with more than 3 s left, watered inside the window: the fast reward, the water
  // effect, and the bar finished as the new countdown is not hungry.
  make_hungry(sprout);
  // Getting hungry opens two records keyed by the plant: the bar that shows the time left and the
  // window for a fast pour.
  ASSERT_EQ(hints.hunger_bars().count(&sprout), 1u);
  ASSERT_EQ(hints.pour_windows().count(&sprout), 1u);
  hints.on_tick(0.3f);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"+2"})) << "the first countdown's plain points";
  int exp = game_->experience();
  // 0.3 s of the window are used, which still earns the best level: 4 times the 2 points of a
  // pour, hence "+8". The older "+2" is only 0.3 s old and stays in the list.
  water(sprout);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"+2", L"Splash", L"+8"}));
  EXPECT_EQ(game_->experience() - exp, 4 * sprout.exp_for_pour());
  EXPECT_EQ(farm_->effects().size(), 1u);
  EXPECT_TRUE(hints.hunger_bars().at(&sprout).finished);
  // The finished bar already carries the new countdown, not the time that was left at the pour.
  EXPECT_EQ(hints.hunger_bars().at(&sprout).value, sprout.hunger_time_left());

  // Hungry again, watered after its window: plain points; a helper's pour shows no water.
  hints.on_tick(1.0f);
  // Emptied so that the check at the end sees only what the second pour adds.
  farm_->effects().clear();
  make_hungry(sprout);
  // A full second closes the fast window opened by make_hungry, so neither the level nor its
  // multiplier applies.
  hints.on_tick(1.0f);
  exp = game_->experience();
  water(sprout, false);
  EXPECT_EQ(texts().back(), L"+2");
  EXPECT_EQ(game_->experience() - exp, sprout.exp_for_pour());
  EXPECT_TRUE(farm_->effects().empty());
}

// A pour with little hunger time left counts as economical and takes precedence over the fast
// reward, although the fast window is still open here.
TEST_F(HintLayerTest, AnEconomicalPourEarnsDoubleAndTheWaterEffectAndNothingElse) {
  fh::HintLayer::Impl& hints = layer();
  into_the_day();
  fh::Vegetation& sprout = *plant(add_ridge(1));
  make_hungry(sprout);
  // Brings the countdown to exactly 2.5 s, below the 3 s that the fast reward needs.
  sprout.update(sprout.hunger_time_left() - 2.5f);
  // A tick of zero length copies the plant's time into the bar without ageing the hints or the
  // fast window.
  hints.on_tick(0.0f);
  ASSERT_FLOAT_EQ(hints.hunger_bars().at(&sprout).value, 2.5f);
  farm_->effects().clear();
  const int exp = game_->experience();
  // A helper's watering still shows the water when it was economical.
  water(sprout, false);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"+2", L"Thrifty", L"+4"}));
  // Double the plain pour: 2 points become 4, matching the "+4" shown.
  EXPECT_EQ(game_->experience() - exp, 2 * sprout.exp_for_pour());
  EXPECT_EQ(farm_->effects().size(), 1u);
  EXPECT_EQ(hints.pour_windows().count(&sprout), 1u) << "the fast window is left alone";
}

// Drawing a plant's first countdown normally earns plain points, as the pour tests show. With only
// 0.5 s of the day gone, the same step must leave hints, experience and effects untouched.
TEST_F(HintLayerTest, NothingIsEarnedForAPourInTheFirstSecondOfADay) {
  fh::Vegetation& sprout = *plant(add_ridge(1));
  layer();
  farm_->update(0.5f);
  const int exp = game_->experience();
  sprout.update(0.0f);
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(game_->experience(), exp);
  EXPECT_TRUE(farm_->effects().empty());
}

// The pace follows the harness clock, not on_tick. Since the layer is never ticked here, no hint
// expires and the count can only grow.
TEST_F(HintLayerTest, WarningsComeAtMostEveryThreeSecondsAndNotInTheFirstThree) {
  fh::Vegetation& sprout = *plant(add_ridge(1));
  fh::HintLayer::Impl& hints = layer();
  fh::Product product;
  auto count = [&] { return static_cast<int>(hints.hints().size()); };
  game_->game_events().no_water(&sprout);
  game_->game_events().no_room(&sprout, &product);
  EXPECT_EQ(count(), 0);
  // Exactly 3000 ms is enough. Both warnings appear at the same moment, so one kind does not hold
  // back the other.
  harness_.advance_ms(3000);
  game_->game_events().no_water(&sprout);
  game_->game_events().no_room(&sprout, &product);
  ASSERT_EQ(count(), 2);
  const auto& water = *hints.hints().front().spot;
  const auto& room = *hints.hints().back().spot;
  EXPECT_EQ(water.text(), L"No water");
  EXPECT_EQ(water.color().ToInt(), Loom::Color(155, 55, 255).ToInt());
  EXPECT_EQ(room.color().ToInt(), Loom::Color(255, 55, 59).ToInt());
  EXPECT_EQ(room.rectangle().top, water.rectangle().top - 80) << "the no-room warning stands higher";
  // One millisecond short of the pause still suppresses the warning; the next millisecond lets it
  // through.
  harness_.advance_ms(2999);
  game_->game_events().no_water(&sprout);
  EXPECT_EQ(count(), 2);
  harness_.advance_ms(1);
  game_->game_events().no_water(&sprout);
  EXPECT_EQ(count(), 3);
}

// The user's first lack of water starts the tutorial and a gift of free water in place of a
// warning. The gift arrives over several ticks and stops at the barrel's capacity.
TEST_F(HintLayerTest, TheFirstNoWaterQueuesItsTopicAndFillsTheFirstBarrelUpToCapacity) {
  fh::Vegetation& sprout = *plant(add_ridge(1));
  fh::HintLayer::Impl& hints = layer();
  fh::GameSession session(nullptr);
  std::shared_ptr<fh::User> user = session.users().create_user("ann");
  // The session gets its user before the game gets the session, so the game never sees a session
  // without one.
  session.set_user(user);
  game_->set_session(&session);
  // The amounts below depend on this capacity, so the test stops here if the fixture's barrel
  // changes.
  ASSERT_EQ(farm_->water_storage().barrel_capacity(0), 4);
  // One unit held: three of the four free units fit.
  game_->add_item(boost::make_shared<fh::Water>());
  // Well past the 3 s pause, so a missing warning below is due to the tutorial and not to the
  // pace.
  harness_.advance_ms(5000);

  game_->game_events().no_water(&sprout);
  EXPECT_TRUE(hints.hints().empty()) << "the tutorial takes over";
  EXPECT_EQ(game_->tutorial_trigger().queue().at("farm_location_1").size(), 1u);
  EXPECT_EQ(hints.free_water_left(), 4);
  EXPECT_EQ(hints.free_water_rate(), 8.0f);
  // At 8 units a second, 0.125 s brings one unit: 1 held becomes 2.
  hints.on_tick(0.125f);
  EXPECT_EQ(water_held(), 2) << "one unit at a time";
  // 0.375 s brings the other three, but only two fit below the capacity of 4. The spare unit is
  // used up too, which is why none is left to come.
  hints.on_tick(0.375f);
  EXPECT_EQ(water_held(), 4) << "within half a second, never beyond the capacity";
  EXPECT_EQ(hints.free_water_left(), 0);

  // Still queued: the warning comes instead.
  game_->game_events().no_water(&sprout);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"No water"}));
  // The session lives on this test's stack while game_ belongs to the fixture, so the pointer must
  // be cleared before the test returns.
  game_->set_session(nullptr);
}

// The bar kind is seen through its number of hearts. A full life of 8 is under the limit and gives
// 5 hearts; a life of 10 equals the limit and already counts as strong, with 3.
TEST_F(HintLayerTest, BugsGiveACoinOnABareFarmAndTheirBarKindByStrongHeart) {
  fh::HintLayer::Impl& hints = layer();
  // Full lives 8 and 10 against the default "strong_heart" of 10.
  auto weak = bug("butterfly"), strong = bug("stag", {120.4f, 80.6f}), other = bug("butterfly");
  game_->game_events().bug_hit(weak.get(), 1.0f);
  game_->game_events().bug_hit(strong.get(), 1.0f);
  EXPECT_EQ(hints.bug_bars().at(weak.get()).bar->max_hearts(), 5) << "attack_bug";
  EXPECT_EQ(hints.bug_bars().at(strong.get()).bar->max_hearts(), 3) << "attack_bug_strong";
  // The bar's position is the bug's, rounded to whole pixels: 120.4 becomes 120 and 80.6 becomes
  // 81.
  EXPECT_EQ(hints.bug_bars().at(strong.get()).position, Point2<int>(120, 81));

  const int money = game_->money();
  const int exp = game_->experience();
  game_->game_events().bug_die(strong.get());
  // This bug was never hit, so its death has to cope with there being no bar yet.
  game_->game_events().bug_die(other.get());
  EXPECT_EQ(game_->money() - money, 2) << "one coin per bug";
  EXPECT_EQ(game_->experience(), exp) << "the farm grants the bug's experience";
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"+9", L"+7"}));
  EXPECT_TRUE(hints.bug_bars().at(other.get()).dead);
  EXPECT_FALSE(hints.bug_bars().at(other.get()).bar) << "an unhit bug leaves an empty record";
  // Any following tick clears the dead record, however short it is.
  hints.on_tick(0.01f);
  EXPECT_EQ(hints.bug_bars().count(other.get()), 0u);

  // With a plant on the farm, no coin.
  plant(add_ridge(1));
  // Money stays at the 2 coins from before: one plant is enough to end the help for a bare farm.
  game_->game_events().bug_die(weak.get());
  EXPECT_EQ(game_->money() - money, 2);
}

// The layer keys its bars by object address, and those objects can be freed without an event. The
// tick must find out that they are gone without touching them, and drawing afterwards must not
// touch them either.
TEST_F(HintLayerTest, BarsOfABugAndAPlantThatWentAreDroppedUnread) {
  fh::HintLayer::Impl& hints = layer();
  fh::Ridge& ridge = add_ridge(1);
  boost::shared_ptr<fh::Vegetation> sprout = plant(ridge);
  make_hungry(*sprout);
  // Damage opens a bar separate from the hunger bar, so the one plant now has a record in two
  // maps.
  sprout->take_damage(1.0f);
  auto beetle = bug("butterfly");
  game_->game_events().bug_hit(beetle.get(), 1.0f);
  ASSERT_EQ(hints.bug_bars().size(), 1u);
  ASSERT_EQ(hints.damage_bars().size(), 1u);
  ASSERT_EQ(hints.hunger_bars().size(), 1u);

  // Freed without a word to the layer: the next tick must not read them.
  beetle.reset();
  ridge.remove_vegetation();
  // The removed plant is still held by several owners. The game lets go of its marked items here,
  // and the test's own pointer has to go as well; otherwise the plant would stay alive and the
  // tick would prove nothing.
  game_->remove_marked_items();
  sprout.reset();
  hints.on_tick(0.01f);
  EXPECT_TRUE(hints.bug_bars().empty());
  EXPECT_TRUE(hints.damage_bars().empty());
  EXPECT_TRUE(hints.hunger_bars().empty());
  Loom::Graphics g(&harness_.frame());
  field_->draw_at(&g, 0, 0);
}

// Checks position and lifetime of a single hint over four ticks. There was no product_appear,
// hence no window, and the harvest gives just the plain points.
TEST_F(HintLayerTest, HintsRiseFiftyPixelsASecondStayOnScreenAndVanishAfterOneSecond) {
  fh::Vegetation& sprout = *plant(add_ridge(1));
  fh::HintLayer::Impl& hints = layer();
  fh::Product edge;
  edge.set_position(795, 300);
  game_->game_events().product_harvest(&sprout, &edge);
  const ql::StringSpot& spot = *hints.hints().front().spot;
  const int top = spot.rectangle().top;
  EXPECT_LT(800, spot.rectangle().left + spot.dimensions().width) << "placed past the edge";
  // The first tick also pushes the text back inside: its right edge ends exactly on the 800 pixel
  // border.
  hints.on_tick(0.1f);
  EXPECT_EQ(spot.rectangle().left + spot.dimensions().width, 800);
  EXPECT_EQ(spot.rectangle().top, top - 4) << "5 pixels of rise, the last one not yet over 1";
  // 25 more pixels of rise join the 1 held back. 25 of these 26 are applied and 1 is held back
  // again, so the total is 4 + 25 = 29.
  hints.on_tick(0.5f);
  EXPECT_EQ(spot.rectangle().top, top - 29);
  // The age is now 0.9 s, so the hint is still there; the 0.2 s after it make 1.1 s and remove it.
  // The spot reference must not be used after that.
  hints.on_tick(0.3f);
  EXPECT_EQ(hints.hints().size(), 1u);
  hints.on_tick(0.2f);
  EXPECT_TRUE(hints.hints().empty());
}

// The event arrives before the game has counted the item, so the layer adds the current one
// itself: with none counted and 3 wanted it says 1 of 3, 2 left. The colour is red while items are
// missing and green when the last one is found.
TEST_F(HintLayerTest, QuestItemProgressCountsBeforeTheGameDoes) {
  fh::HintLayer::Impl& hints = layer();
  game_->enable_bug_item("old_key", 3);
  fh::QuestItem key;
  key.set_name("old_key");
  key.set_position(300, 200);
  game_->game_events().item_picked_up(&key, game_.get());
  ASSERT_EQ(hints.hints().size(), 1u);
  EXPECT_EQ(hints.hints().back().spot->text(), L"1 of 3, 2 left");
  EXPECT_EQ(hints.hints().back().spot->color().ToInt(), Loom::Color(255, 55, 59).ToInt());
  // Reset and enabled again with a goal of 1, so the same pick-up now completes the set.
  game_->reset_bug_item("old_key");
  game_->enable_bug_item("old_key", 1);
  game_->game_events().item_picked_up(&key, game_.get());
  EXPECT_EQ(hints.hints().back().spot->text(), L"1 of 1, 0 left");
  EXPECT_EQ(hints.hints().back().spot->color().ToInt(), Loom::Color(55, 255, 59).ToInt());
  game_->reset_bug_item("old_key");
  game_->game_events().item_picked_up(&key, game_.get());
  EXPECT_EQ(hints.hints().size(), 2u) << "only for items bugs may drop";
}

// Draws as a solid square and notes its turn.
template <class Base>
class Recorded : public Base {
 public:
  // Base is built by its default constructor. The log is held by reference, so it must exist
  // whenever the object is drawn.
  Recorded(std::vector<std::string>& log, std::string name, int order) : log_(log), name_(std::move(name)), order_(order) {}
  int draw_order() override { return order_; }
  void draw(Loom::Graphics* g) override {
    log_.push_back(name_);
    g->SetColor(Loom::Color(90, 60, 30));
    // Covers x 380 to 419 and y 280 to 319, which includes the point (400, 300) where the test
    // puts the key.
    g->FillRect(380, 280, 40, 40);
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  int order_;
};
using RecordedPlant = Recorded<fh::Vegetation>;

// The log gives the order of the drawn objects, and one pixel shows that the key was drawn before
// them.
TEST_F(HintLayerTest, TheFieldDrawsQuestItemsFirstThenItsObjectsInAStableDepthOrder) {
  layer();
  std::vector<std::string> drawn;
  auto obstacle = [&](const std::string& name, int order) {
    return boost::shared_ptr<fh::Obstacle>(new Recorded<fh::Obstacle>(drawn, name, order));
  };
  // The fence is added first but has the higher order, so the stone must overtake it: 50 is drawn
  // before 100.
  farm_->obstacles().push_back(obstacle("fence", 100));
  farm_->obstacles().push_back(obstacle("stone", 50));
  // Everything here shares order 100 with the fence, so only the stable sort decides. Ties keep
  // the order of collection: obstacles first, then each ridge directly followed by its plant.
  for (int n = 1; n <= 2; ++n) {
    const std::string ridge_name = "ridge " + std::to_string(n);
    // The ridge is drawn through its obstacle, so the recorder is passed in as the obstacle and
    // logs the ridge's name.
    auto ridge = boost::make_shared<fh::Ridge>(Point2<int>(0, 0), Dimensions2<int>(50, 50), obstacle(ridge_name, 100),
                                               kRidges + std::to_string(n));
    ridge->attach(farm_, farm_->way_map(), "meadow");
    boost::shared_ptr<fh::Vegetation> vegetation(new RecordedPlant(drawn, "plant " + std::to_string(n), 100));
    ridge->set_vegetation(vegetation);
    vegetation->set_ridge(ridge.get());
    farm_->ridges().push_back(ridge);
  }
  auto key = boost::make_shared<fh::QuestItem>();
  key->set_name("old_key");
  key->set_position(400, 300);
  farm_->dropped_items()[farm_->way_map().occupy_around(400, 300, 20)] = key;
  {
    Loom::Graphics g(&harness_.frame());
    field_->draw_at(&g, 0, 0);
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"stone", "fence", "ridge 1", "plant 1", "ridge 2", "plant 2"}));
  // The squares' brown at the key's own position means they were painted over it.
  EXPECT_EQ(harness_.frame().GetPixel(400, 300).ToInt(), Loom::Color(90, 60, 30).ToInt())
      << "the key lies under the objects";
}

TEST_F(HintLayerTest, WithCheatsTheWaveOverlayNamesTheWaveAndGroupAtTheTopCentre) {
  layer();
  fh::game_config_values();
  ql::app_config().set_bool("debug/@cheats_enabled", true);
  ql::app_config().apply_defaults();
  ql::Input input;
  // The key press needs the cheats on, but the overlay stays shown after they are switched off
  // just below. Restoring the setting keeps it from leaking into other tests.
  field_->handle_event(ql::KeyPressEvent(input, fh::GameFieldControl::kShowWaveKey));
  ql::app_config().set_bool("debug/@cheats_enabled", false);
  ql::app_config().apply_defaults();
  ASSERT_TRUE(field_->shows_wave());
  EXPECT_EQ(field_->debug_font(), field_->debug_font()) << "made once";
  {
    Loom::Graphics g(&harness_.frame());
    // A dark ground with red at only 40, so the scan below can pick out the white letters by their
    // red value.
    g.SetColor(Loom::Color(40, 60, 30));
    g.FillRect(0, 0, 800, 600);
    field_->draw_at(&g, 0, 0);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "wave_overlay",
                                          test_support::pixels_of(harness_.frame()), false));
  // Two centred lines of white text.
  int left = 800, right = 0, bottom = 0;
  // Finds the extent of the bright pixels in the top 60 rows. The limits start reversed, with left
  // at 800 and right at 0, so a frame without text fails the checks instead of passing them.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 800; ++x)
      if (harness_.frame().GetPixel(x, y).mRed > 200) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  EXPECT_LT(left, 370);
  EXPECT_GT(right, 430);
  // The middle of the text may be 6 pixels off the screen's centre at 400, which leaves room for
  // uneven letter shapes.
  EXPECT_NEAR((left + right) / 2, 400, 6);
  EXPECT_GT(bottom, 16) << "the second line below the first";
}

// Two beds, a hungry sprout with its hunger bar, a hit bug's bar, a fast-pour bonus rising and a
// dropped key under everything.
TEST_F(HintLayerTest, AFrameOfTheFieldWithAHintABugBarAndAHungerBar) {
  fh::HintLayer::Impl& hints = layer();
  // Must come before the plant's first step; within the first second of the day its countdown
  // would earn no points.
  into_the_day();
  add_ridge(1, "bed");
  boost::shared_ptr<fh::Vegetation> sprout = plant(add_ridge(2, "bed"));
  make_hungry(*sprout);
  // The first countdown's points are gone by now.
  hints.on_tick(1.0f);
  auto key = boost::make_shared<fh::QuestItem>();
  key->set_name("old_key");
  key->set_position(420, 330);
  farm_->dropped_items()[farm_->way_map().occupy_around(420, 330, 20)] = key;
  // Hit down to 5 of its 8.
  auto butterfly = bug("butterfly", {560.0f, 260.0f});
  butterfly->take_hit(3.0f);
  fh::Product product;
  product.set_position(200, 420);
  game_->game_events().product_appear(sprout.get(), &product);
  // Harvested in the same instant it appeared, so the bonus in the picture is a gather bonus of
  // the best level.
  game_->game_events().product_harvest(sprout.get(), &product);
  // 0.2 s lift the new hints by about 10 pixels and leave them well inside their one second of
  // life.
  hints.on_tick(0.2f);
  {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    // Draws from the root, so the field control is painted as its child, the way a screen would do
    // it.
    root_.draw_at(&g, 0, 0);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "field_with_hints_and_bars",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
