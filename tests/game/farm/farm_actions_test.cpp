// The player's pointer and clicks on the field, and the field changes of the shop, the quests and
// the bonuses: ridges, dynamic obstacles, the shop's vegetation list, the bulk plant actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "bug_pictures.h"
#include "framework/media/resource_manager.h"
#include "game/farm/bug.h"
#include "game/farm/control_makers.h"
#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/weapon.h"
#include "game/progress/bouquet.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/screens/xml_data.h"
#include "game/support/game_harness.h"
#include "platform/include/platform/crt.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using Log = std::vector<std::string>;

// Turns the game's events into short lines in one shared log, so a test can compare which events
// came and in what order.
class ActionLog : public fh::GameEventsListener {
 public:
  explicit ActionLog(Log& log) : log_(log) {}
  void on_bug_hit(fh::Bug* bug, float damage) override {
    // std::to_string gives six decimals, and the first four characters are kept: 1.5 becomes
    // "1.50". A damage of 10 or more would keep only one decimal.
    log_.push_back("hit " + bug->type() + " " + std::to_string(damage).substr(0, 4));
  }
  void on_bug_die(fh::Bug* bug) override { log_.push_back("die " + bug->type()); }
  void on_item_picked_up(fh::InventoryItem* item, fh::Game*) override { log_.push_back("picked " + item->name()); }
  void on_vegetation_damaged(fh::Vegetation*, float) override { log_.push_back("plant touched"); }

 private:
  Log& log_;
};

class FarmActionsTest : public ::testing::Test {
 protected:
  // The classes are registered and the data reset before the location is set, because the farm is
  // made from them. The listener is added after that, so the log holds nothing from the set-up.
  void SetUp() override {
    fh::register_savable_game_classes();
    bug_test::copy_bug_pictures();
    fh::reset_xml_data();
    game_.set_location("meadow");
    farm_ = game_.current_farm();
    game_.game_events().add_listener(&events_);
    // Seeded last, so the random numbers a test gets do not depend on how many the set-up used.
    platform::crt::srand(11);
  }
  // The listener leaves while the game still exists, and the farm is released before the game it
  // belongs to. After the owner is reset game_ refers to nothing, so the remaining steps touch
  // only shared state that would otherwise reach the next test.
  void TearDown() override {
    game_.game_events().remove_listener(&events_);
    farm_.reset();
    game_owner_.reset();
    fh::Weapon::reset_cache();
    fh::reset_xml_data();
    fh::CommonParam::reset_instance();
  }

  // Counts from 1 and does not check the range. The number is a place in the list of installed
  // ridges, so it can mean another ridge once that list is reordered.
  fh::Ridge& ridge(int n) { return **std::next(farm_->ridges().begin(), n - 1); }
  // Links both ways: the ridge holds the plant and the plant knows its ridge.
  boost::shared_ptr<fh::Vegetation> plant(fh::Ridge& on) {
    boost::shared_ptr<fh::Vegetation> vegetation(new fh::Vegetation());
    vegetation->set_type("bud");
    on.set_vegetation(vegetation);
    vegetation->set_ridge(&on);
    return vegetation;
  }
  boost::shared_ptr<fh::Bug> add_bug(const std::string& type, float x, float y) {
    farm_->init_bug(type, {static_cast<int>(x), static_cast<int>(y)});
    // Relies on the farm adding a new bug at the end of its list.
    return farm_->bugs().back();
  }
  // An item lying at the point, holding a mark as a dropped one does.
  boost::shared_ptr<fh::QuestItem> lay_item(const std::string& name, int x, int y) {
    auto item = boost::make_shared<fh::QuestItem>();
    item->set_name(name);
    item->set_position(x, y);
    // The key under which the item is stored is the one returned for its mark on the grid, so
    // picking the item up can free that mark as well.
    farm_->dropped_items()[farm_->way_map().occupy_around(x, y, item->pick_radius())] = item;
    return item;
  }
  void hold_weapon() {
    auto sword = boost::make_shared<fh::Weapon>();
    sword->set_type("simple_sword");
    game_.set_weapon(sword);
  }

  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  // Bound to the owner's object when the fixture is made, so it must stay declared after
  // game_owner_.
  fh::Game& game_ = *game_owner_;
  boost::shared_ptr<fh::Farm> farm_;
  Log log_;
  // Keeps a reference to log_ and is declared after it.
  ActionLog events_{log_};
};

TEST_F(FarmActionsTest, WithoutManualWorkAClickStillPicksUpAnItemAndTouchesNothingElse) {
  hold_weapon();
  game_.enable_bug_item("acorn", 2);
  auto plant_here = plant(ridge(1));
  auto ant = add_bug("ant", 600, 500);
  auto acorn = lay_item("acorn", 300, 450);
  farm_->set_manual_work_enabled(false);

  EXPECT_EQ(farm_->cursor_kind({600, 500}), 0) << "no attack without manual work";
  // The distance is the root of 10² + 10², about 14.1, and the reach ends just before 20.
  EXPECT_EQ(farm_->cursor_kind({310, 460}), 2) << "14 pixels from the item";
  EXPECT_EQ(farm_->cursor_kind({300, 470}), 0) << "exactly 20 is out of reach";

  farm_->click({600, 500});
  EXPECT_EQ(ant->life(), 3.0f);
  farm_->click({310, 460});
  EXPECT_TRUE(farm_->dropped_items().empty());
  // The item and the bug each held a mark, and picking up the item has freed its own.
  EXPECT_EQ(farm_->way_map().mark_count(), 1u) << "only the bug's mark is left";
  EXPECT_EQ(log_, (Log{"picked acorn"}));
  EXPECT_EQ(game_.bug_items_left("acorn"), 1) << "the game took the item";
  EXPECT_EQ(plant_here->current_life(), plant_here->life());
}

// An ant has 3 life and the sword takes 1.5, so the second click kills both. The first click is 5
// and about 7 pixels away from the two near ants, while the third stands 195 pixels off and keeps
// its life.
TEST_F(FarmActionsTest, OneClickHitsEveryBugInReachAndAKillDropsThenDiesAndPays) {
  hold_weapon();
  game_.enable_bug_item("acorn", 5);
  auto first = add_bug("ant", 400, 300);
  auto second = add_bug("ant", 410, 305);
  auto far = add_bug("ant", 600, 300);
  const int exp_before = game_.experience();

  EXPECT_EQ(farm_->cursor_kind({405, 300}), 6);
  farm_->click({405, 300});
  EXPECT_EQ(first->life(), 1.5f);
  EXPECT_EQ(second->life(), 1.5f);
  EXPECT_EQ(far->life(), 3.0f);
  EXPECT_EQ(log_, (Log{"hit ant 1.50", "hit ant 1.50"}));

  log_.clear();
  farm_->click({401, 300});
  // The bugs are dealt with one after the other: the first is hit and dies before the second is
  // hit at all.
  EXPECT_EQ(log_, (Log{"hit ant 1.50", "die ant", "hit ant 1.50", "die ant"}));
  EXPECT_EQ(farm_->dropped_items().size(), 2u) << "each dropped its acorn before the hit was told";
  // The two kills bring 10 experience together.
  EXPECT_EQ(game_.experience(), exp_before + 10);
  EXPECT_EQ(game_.skill_events().counters().count("attack_specific_ant"), 1u);
}

TEST_F(FarmActionsTest, ThePointerOnABugQueuesItsTopicOnlyTheFirstTime) {
  auto ant = add_bug("ant", 400, 300);
  EXPECT_FALSE(farm_->bug_topic_queued());
  EXPECT_EQ(farm_->cursor_kind({400, 310}), 6);
  EXPECT_TRUE(farm_->bug_topic_queued());
  ASSERT_TRUE(game_.tutorial_trigger().queue().count("farm_meadow"));
  Point2<int> target;
  EXPECT_TRUE(game_.tutorial_trigger().topic_target("farm_meadow", "bug", target));
  // The topic points at the bug's own position and not at the pointer, which was 10 pixels lower.
  EXPECT_EQ(target, (Point2<int>(400, 300)));
  const size_t queued = game_.tutorial_trigger().queue().at("farm_meadow").size();
  // The ant is moved so that a second pointing would give another target. The cursor still shows
  // the attack, but neither the queue nor the stored target changes.
  ant->motion().set_position(Point2<float>(200, 200));
  EXPECT_EQ(farm_->cursor_kind({200, 200}), 6);
  EXPECT_EQ(game_.tutorial_trigger().queue().at("farm_meadow").size(), queued);
  EXPECT_TRUE(game_.tutorial_trigger().topic_target("farm_meadow", "bug", target));
  EXPECT_EQ(target, (Point2<int>(400, 300))) << "not pointed anew";
}

TEST_F(FarmActionsTest, SetRidgesInstallsPlantedRidgesFirstAndPutsTheRestAside) {
  // The meadow's three ridges and one more the shop may install.
  auto spare = boost::make_shared<fh::Ridge>(Point2<int>(700, 500), quern::math::Dimensions2<int>(50, 50),
                                             boost::make_shared<fh::Obstacle>(), "spare");
  farm_->not_installed_ridges().push_back(spare);
  // Plain pointers are taken before the call, because the numbers that ridge() uses change with
  // the order of the list.
  fh::Ridge* r1 = &ridge(1);
  fh::Ridge* r2 = &ridge(2);
  fh::Ridge* r3 = &ridge(3);
  auto kept = plant(*r3);

  // Four to install and one to offer make five, and there are only four ridges, so the call leaves
  // everything as it was.
  farm_->set_ridges(4, 1);
  EXPECT_EQ(farm_->installed_ridge_count(), 3) << "too few ridges: nothing changes";

  // The planted ridge 3 goes to the front, giving the order 3, 1, 2, spare. The first two are
  // installed, the next one is offered by the shop and the last is hidden.
  farm_->set_ridges(2, 1);
  ASSERT_EQ(farm_->ridges().size(), 2u);
  EXPECT_EQ(farm_->ridges().front().get(), r3) << "the planted one first";
  EXPECT_EQ(farm_->ridges().back().get(), r1);
  ASSERT_EQ(farm_->not_installed_ridges().size(), 1u);
  EXPECT_EQ(farm_->not_installed_ridges().front().get(), r2);
  ASSERT_EQ(farm_->hidden_ridges().size(), 1u);
  EXPECT_EQ(farm_->hidden_ridges().front(), spare);
  EXPECT_EQ(r3->vegetation(), kept);
  // Only the installed ones occupy the grid.
  const Point2<int>& centre = *r2->position();
  // The same cell is checked twice: free while the ridge is set aside, taken again once the shop
  // has installed it.
  const fh::WayMap::NodeIndex cell = farm_->way_map().cell_at(centre.x, centre.y);
  EXPECT_TRUE(farm_->way_map().is_free(cell));
  const Point2<int>& planted = *r3->position();
  EXPECT_FALSE(farm_->way_map().is_free(farm_->way_map().cell_at(planted.x, planted.y)));

  // The shop installs the one offered.
  farm_->install_ridge(spare.get());
  EXPECT_EQ(farm_->installed_ridge_count(), 2) << "a hidden ridge is not offered";
  farm_->install_ridge(r2);
  EXPECT_EQ(farm_->installed_ridge_count(), 3);
  EXPECT_TRUE(r2->installed());
  EXPECT_FALSE(farm_->way_map().is_free(cell));
  EXPECT_EQ(harness_.log().sounds.back(), "data/sounds/ridge_install");
}

TEST_F(FarmActionsTest, DynamicObstaclesShowOnceAndTheShopsVegetationListReorders) {
  std::filesystem::create_directories("xml/locations");
  // The file has to be there before the farm is made, since the farm takes its shop list and
  // obstacles from it by location name.
  std::ofstream("xml/locations/yard.xml") << R"(<farm>
      <buy_vegetation_set vegetations="daisy; tulip; rose"/>
      <dynamic_obstacle name="well" position="200; 200" dimensions="40; 30"/>
    </farm>)";
  fh::Farm yard(&game_, "yard");
  yard.show_dynamic_obstacle("well");
  yard.show_dynamic_obstacle("well");
  EXPECT_EQ(yard.obstacles().size(), 1u);
  // Cells count how often they are occupied. If the second call had counted again, one hide would
  // leave the cell blocked, and the check for 0 below would fail.
  EXPECT_EQ(yard.way_map().counter(8, 14), 1) << "occupied once";
  EXPECT_EQ(yard.dynamic_obstacle_name(yard.dynamic_obstacle("well")), "well");
  EXPECT_EQ(yard.dynamic_obstacle("pail"), nullptr);
  EXPECT_EQ(yard.dynamic_obstacle_name(nullptr), "");
  EXPECT_TRUE(yard.hide_dynamic_obstacle("well"));
  EXPECT_FALSE(yard.hide_dynamic_obstacle("well"));
  EXPECT_TRUE(yard.obstacles().empty());
  EXPECT_EQ(yard.way_map().counter(8, 14), 0);

  // Enabling a listed plant moves it to the end: daisy, tulip, rose becomes tulip, rose, daisy.
  // Lily is new and is added after them, tulip is taken out, and orchid was not in the list, so
  // nothing happens.
  yard.enable_buy_vegetation("daisy");
  yard.enable_buy_vegetation("lily");
  yard.disable_buy_vegetation("tulip");
  yard.disable_buy_vegetation("orchid");
  EXPECT_EQ(yard.buy_vegetation_set(), (std::list<std::string>{"rose", "daisy", "lily"}));
}

TEST_F(FarmActionsTest, BulkActionsAndQueriesCoverEveryInstalledPlant) {
  EXPECT_FALSE(farm_->has_products_to_gather());
  EXPECT_FALSE(farm_->has_hungry_vegetation());
  EXPECT_TRUE(farm_->has_empty_ridge());
  auto first = plant(ridge(1));
  auto second = plant(ridge(2));
  auto third = plant(ridge(3));
  EXPECT_FALSE(farm_->has_empty_ridge());
  second->mark_removed();
  // This query also changes the field: it takes a plant marked as removed off its ridge, which is
  // why the ridge is found empty on the next line.
  EXPECT_TRUE(farm_->has_empty_ridge());
  EXPECT_EQ(ridge(2).vegetation(), nullptr) << "taken off on the way";

  // Hungry plants drink; the others ignore the water.
  first->update(0.0f);
  // Six tenths of the hunger time already make the plant ask for water. The third plant is not
  // updated and stays out of the query.
  first->update(first->hunger_time() * 0.6f);
  ASSERT_TRUE(first->needs_water());
  EXPECT_TRUE(farm_->has_hungry_vegetation());
  farm_->pour_all();
  EXPECT_FALSE(first->needs_water());
  EXPECT_FALSE(farm_->has_hungry_vegetation());
}

}  // namespace

namespace {

// The bouquet orders of the "market" location: five definitions, the second of two flowers.
class FarmBouquetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::register_savable_game_classes();
    fh::Bouquet::reset_point_sets();
    // A fatal failure here skips the test body but not TearDown, where resetting the farm that was
    // not made does no harm.
    ASSERT_TRUE(harness_.load_flower_pictures());
    farm_ = std::make_unique<fh::Farm>(&game_, "market");
  }
  void TearDown() override {
    // The farm was given a plain pointer to the game, so it has to go first.
    farm_.reset();
    game_owner_.reset();
    fh::CommonParam::reset_instance();
    fh::Bouquet::reset_point_sets();
  }

  // The definition (from 1) the slot took.
  int refill(int slot) {
    farm_->refill_bouquet(slot);
    // next_bouquet() counts from 0 and already points past the definition just taken, which makes
    // it the number of that definition counted from 1.
    return farm_->next_bouquet();
  }

  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
  std::unique_ptr<fh::Farm> farm_;
};

TEST_F(FarmBouquetsTest, TheDefinitionsAreOfferedInTurnThenFromTheMiddleOfTheSet) {
  ASSERT_EQ(farm_->bouquet_set().size(), 5u);
  EXPECT_EQ(farm_->bouquet_set()[1]->names, (std::vector<std::string>{"daisy", "tulip"}));
  ASSERT_EQ(farm_->bouquet_count(), 4) << "one slot per definition, four at most";
  EXPECT_EQ(farm_->bouquet(0).size(), 3);
  EXPECT_EQ(farm_->bouquet(1).size(), 0) << "a two-flower definition leaves its slot empty";
  EXPECT_EQ(farm_->bouquet(2).size(), 3);
  EXPECT_EQ(farm_->next_bouquet(), 4);

  std::vector<int> offered{1, 2, 3, 4};
  // The first four numbers are what the four slots took at the start. The refills go on with 5,
  // and after the end of the set the walk resumes at index 5 / 2 = 2, which is definition 3.
  // Definitions 1 and 2 do not come round again.
  for (int i = 0; i < 5; ++i) offered.push_back(refill(0));
  EXPECT_EQ(offered, (std::vector<int>{1, 2, 3, 4, 5, 3, 4, 5, 3}));

  // A two-flower definition moves the walk on and keeps the slot's bouquet.
  farm_->reset_bouquets();
  EXPECT_EQ(farm_->next_bouquet(), 4);
  EXPECT_EQ(farm_->bouquet(1).size(), 0);
  // A copy and not a reference, so it keeps its size whatever the refill does.
  const fh::Bouquet before = farm_->bouquet(2);
  EXPECT_EQ(refill(0), 5);
  EXPECT_EQ(farm_->bouquet(2).size(), before.size());

  // Written out instead of using EXPECT_THROW because the text of the error is checked too. Slot 4
  // is the first index past the four slots.
  try {
    farm_->bouquet(4);
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "invalid vector<T> subscript");
  }
  EXPECT_THROW(farm_->refill_bouquet(7), std::out_of_range);
}

TEST_F(FarmBouquetsTest, ASubmittedBouquetIsPaidAndItsSlotRefilled) {
  fh::Bouquet& order = farm_->bouquet(0);
  // Read before submitting, because order refers to the farm's own slot, which holds a new bouquet
  // afterwards.
  const int32_t price = order.price();
  // Daisy, tulip and iris: 10 + 12 + 15 = 37, times the fixture's 1.5 is 55.5, rounded half up.
  ASSERT_EQ(price, 56);
  const int32_t money = game_.money();
  farm_->submit_bouquet(&order);
  EXPECT_EQ(game_.money(), money + price);
  EXPECT_EQ(farm_->next_bouquet(), 5);
  EXPECT_EQ(harness_.log().sounds.back(), "data/sounds/bouquet_submited");

  // The farm pays only for a bouquet that is one of its own slots. This one is not, so neither the
  // money nor the walk through the definitions moves.
  fh::Bouquet stranger;
  farm_->submit_bouquet(&stranger);
  EXPECT_EQ(game_.money(), money + price);
  EXPECT_EQ(farm_->next_bouquet(), 5);
}

}  // namespace

namespace {

// A well that only tells what it was made with.
class RecordedWell : public fh::WellControl {
 public:
  // Keeps a copy of the parameters, so the test can look at them after the maker's call has
  // returned.
  explicit RecordedWell(const fh::WellParameters& made) : made_(made) {}
  void update(float) override {}
  void refill() override {}
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
  int draw_order() const override { return 0; }
  const std::string& pail_name() const override { return made_.pail_name; }
  const fh::WellParameters& made() const { return made_; }

 private:
  fh::WellParameters made_;
};

TEST_F(FarmActionsTest, AQuestGivesAndTakesTheLocationsWellWithItsObstacles) {
  std::filesystem::create_directories("xml/locations");
  std::ofstream("xml/locations/yard.xml") << R"(<farm>
      <well_object well="stone" pail="stone_pail"/>
      <dynamic_obstacle name="stone" position="200; 200" dimensions="40; 30"/>
      <dynamic_obstacle name="stone_pail" position="260; 210" dimensions="10; 10"/>
    </farm>)";
  // The maker stands outside the farm and the fixture, so it is installed before the well is added
  // and removed at the end. Left in place, it would hand recorded wells to later tests.
  fh::well_control_maker().install([](fh::Farm&, const fh::WellParameters& parameters) {
    return std::unique_ptr<fh::WellControl>(new RecordedWell(parameters));
  });
  // The location is set only after its file is written, since the current farm is made from that
  // file.
  game_.set_location("yard");
  boost::shared_ptr<fh::Farm> yard = game_.current_farm();

  EXPECT_TRUE(yard->add_well());
  auto* well = dynamic_cast<RecordedWell*>(yard->well_control());
  ASSERT_NE(well, nullptr);
  EXPECT_EQ(well->made().pail_name, "stone_pail");
  // The node names only the well and its pail, so these four numbers do not come from the file
  // above.
  EXPECT_EQ(well->made().delay, 4);
  EXPECT_EQ(well->made().fill_time, 6);
  EXPECT_EQ(well->made().water_capacity, 3);
  EXPECT_EQ(well->made().pail_height, 22);
  // The names in the well's node are also the names of the two dynamic obstacles, and adding the
  // well shows both.
  EXPECT_EQ(yard->obstacles().size(), 2u) << "the well and its pail stand on the field";
  EXPECT_FALSE(yard->add_well()) << "one well at a time";

  // Turning the offer off also takes away the standing well and both obstacles, and frees their
  // cells. The plain pointer taken above is not used after this.
  yard->enable_buy_well(false);
  EXPECT_FALSE(yard->buy_well_enabled());
  EXPECT_EQ(yard->well_control(), nullptr);
  EXPECT_TRUE(yard->obstacles().empty());
  EXPECT_EQ(yard->way_map().counter(8, 14), 0);
  fh::well_control_maker().remove();
}

}  // namespace
