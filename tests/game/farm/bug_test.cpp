// Bugs on the farm: hits, deaths and the change into another type, eating, walking and
// replanning, wandering, the saved record and its placement, the farm's wiring, the picture
// caches, and a frame of one bug facing the eight directions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/bug.h"
#include "game/farm/bug_animation_selecter.h"
#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/vegetation.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "bug_pictures.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/named_sounds.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using stream_bytes::Bytes;

// The tests drive real bugs on the farm of a real game, while the harness supplies the data root,
// the frame to draw on and a log of sounds and message boxes. The fixture opens the "meadow"
// location, and its helpers make bugs, plant ridges and step time by hand. Bugs made by the helper
// are stepped by the tests themselves; the farm's own update runs where a test calls it. Hits and
// plant deaths come back through a listener on the game's events. A step is 0.05 s, so 10 steps
// are half a second and 1200 a minute.
constexpr float kBugStep = 0.05f;

// Keeps hits as text in the order they were raised, so one comparison checks the type, the damage
// and the number of events together.
class HitLog : public fh::GameEventsListener {
 public:
  void on_bug_hit(fh::Bug* bug, float damage) override {
    // std::to_string writes six decimals, so 2.5 gives "2.500000" and the cut leaves "2.5". This
    // suits damages below 10; 12.5 would be logged as "12.".
    hits.push_back(bug->type() + " " + std::to_string(damage).substr(0, 3));
  }
  // Counts events, not plants: a plant whose death was raised twice would show as 2.
  void on_vegetation_die(fh::Vegetation*) override { ++plant_deaths; }
  std::vector<std::string> hits;
  int plant_deaths = 0;
};

class BugTest : public ::testing::Test {
 protected:
  // The farm is fetched after the location is set, and the pictures are in place before a test
  // makes its first bug. Seeding comes last, so any random draw during the setup can't shift the
  // sequence a test sees.
  void SetUp() override {
    fh::register_savable_game_classes();
    game_.set_location("meadow");
    farm_ = game_.current_farm();
    game_.game_events().add_listener(&hits_);
    bug_test::copy_bug_pictures();
    platform::crt::srand(7);
  }
  // The listener is a member of the fixture and would be destroyed before the game, so it is taken
  // off while both still exist. The fixture's hold on the farm is dropped before the game goes.
  // The last two calls clear state that is shared beyond the fixture, so the next test doesn't
  // inherit it.
  void TearDown() override {
    game_.game_events().remove_listener(&hits_);
    farm_.reset();
    game_owner_.reset();
    fh::CommonParam::reset_instance();
    fh::RidgeRectangleHolder::set_current_location("");
  }

  // The bug knows the farm, but it isn't added to the farm's list: the caller owns it and must
  // step it. A test that wants the farm to handle the bug pushes it into bugs() itself.
  boost::shared_ptr<fh::Bug> make_bug(const std::string& type, float x, float y) {
    auto bug = boost::make_shared<fh::Bug>(type, Point2<float>(x, y), farm_.get());
    bug->init();
    return bug;
  }

  // The meadow's ridge n (the farm set up its three), holding a plant of the kind.
  fh::Ridge& planted_ridge(int n, const std::string& kind = "bud") {
    // n counts from 1 and must not exceed the number of ridges, since std::next does no bounds
    // check.
    fh::Ridge& ridge = **std::next(farm_->ridges().begin(), n - 1);
    // An empty kind leaves the ridge bare, for tests that plant later.
    if (!kind.empty()) plant(ridge, kind);
    return ridge;
  }

  // Links both ways: the ridge holds the plant and the plant points back at its ridge. The type is
  // set before the ridge receives the plant.
  static void plant(fh::Ridge& ridge, const std::string& kind) {
    boost::shared_ptr<fh::Vegetation> vegetation(new fh::Vegetation());
    vegetation->set_type(kind);
    ridge.set_vegetation(vegetation);
    vegetation->set_ridge(&ridge);
  }

  // The farm's order: a plant that died is off its ridge before the bugs step.
  void step_field(const std::vector<boost::shared_ptr<fh::Bug>>& bugs) {
    for (const auto& ridge : farm_->ridges())
      if (ridge->vegetation() && ridge->vegetation()->is_withered()) ridge->remove_vegetation();
    // Bugs step in the order given, so when an earlier one kills the plant, a later one meets it
    // withered but still on its ridge. It is removed at the start of the next round.
    for (const auto& bug : bugs) bug->advance(kBugStep);
  }

  // Steps the bug until it eats, at most a minute of play.
  static bool walk_until_eating(fh::Bug& bug) {
    // A bug that is already eating isn't stepped at all. A false result means the minute ran out,
    // so callers assert on it.
    for (int i = 0; i < 1200 && !bug.motion().eating(); ++i) bug.advance(kBugStep);
    return bug.motion().eating();
  }

  // Matches the whole logged name. A looping sound is logged with " looping" after its path, so it
  // has to be asked for with that suffix.
  int sounds(const std::string& name) {
    int count = 0;
    for (const std::string& sound : harness_.log().sounds) count += sound == name;
    return count;
  }

  // Returns the raw bytes the bug writes, which may contain zeros, so they are compared as a whole
  // string and not as C text.
  static std::string record_of(const fh::Bug& bug) {
    std::stringbuf sink(std::ios::out | std::ios::binary);
    quern::io::OStream out(&sink);
    bug.write(out);
    return sink.str();
  }

  // Declaration order matters here: the harness is built before the game and destroyed after it,
  // and game_ can only be bound once game_owner_ holds the game. After TearDown resets the owner,
  // game_ must not be used.
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
  boost::shared_ptr<fh::Farm> farm_;
  HitLog hits_;
};

TEST_F(BugTest, ATypeIsReadFromItsDataAndAnUnknownOneHasTheDefaults) {
  auto ant = make_bug("ant", 400, 300);
  EXPECT_EQ(ant->speed(), 100);
  EXPECT_EQ(ant->attack(), 2);
  EXPECT_EQ(ant->full_life(), 3.0f);
  EXPECT_EQ(ant->life(), 3.0f);
  EXPECT_EQ(ant->exp(), 5);
  EXPECT_EQ(ant->obst_radius(), 10);
  EXPECT_EQ(ant->click_radius(), 20);
  EXPECT_EQ(ant->items(), (std::vector<std::string>{"acorn", "feather"}));
  EXPECT_TRUE(ant->reincorn_set().empty());
  EXPECT_EQ(ant->tutorial_delay(), 3.0f);

  // No node: every default, and the pictures of the folder named after the type.
  fh::Bug plain(farm_.get());
  plain.set_type("butterfly");
  EXPECT_EQ(plain.speed(), 80);
  // The same bug goes from a known type to an unknown one, so speed falling from 80 to 50 shows
  // that the defaults replace the earlier type's values.
  plain.set_type("no_such_bug");
  EXPECT_EQ(plain.speed(), 50);
  EXPECT_EQ(plain.attack(), 1);
  EXPECT_EQ(plain.full_life(), 5.0f);
  EXPECT_EQ(plain.exp(), 5);
  EXPECT_EQ(plain.obst_radius(), 25);
  EXPECT_EQ(plain.click_radius(), 25);
  EXPECT_TRUE(plain.items().empty());
  EXPECT_TRUE(plain.reincorn().empty());
}

// The ant has 3 life: the first hit leaves 2, and the second would leave -0.5 but is held at 0.
// Only that second hit finishes the bug and drops items.
TEST_F(BugTest, AKillingHitLeavesExactlyZeroDropsTheItemsAndAFurtherHitDoesNothing) {
  game_.enable_bug_item("acorn", 3);
  auto ant = make_bug("ant", 400.4f, 300.6f);
  // The farm needs the bug in its list for the last step of this test, where update takes it off
  // the field.
  farm_->bugs().push_back(ant);

  ant->take_hit(1.0f);
  EXPECT_EQ(ant->life(), 2.0f);
  EXPECT_TRUE(ant->hit_pending());
  EXPECT_FALSE(ant->is_finished());
  EXPECT_TRUE(farm_->dropped_items().empty());

  ant->take_hit(2.5f);
  EXPECT_EQ(ant->life(), 0.0f) << "never below 0";
  EXPECT_FALSE(ant->hit());
  EXPECT_TRUE(ant->is_finished());
  // "feather" is no item bugs may drop: only the acorn falls, near the rounded point (400, 301).
  ASSERT_EQ(farm_->dropped_items().size(), 1u);
  EXPECT_EQ(farm_->dropped_items().begin()->second->name(), "acorn");
  ASSERT_EQ(farm_->controllers().controllers().size(), 1u);

  ant->take_hit(1.0f);
  EXPECT_EQ(ant->life(), 0.0f);
  // The log shows the damage dealt, 2.5, although only 2 life was left. The hit on the dead bug
  // adds neither an event nor a sound.
  EXPECT_EQ(hits_.hits, (std::vector<std::string>{"ant 1.0", "ant 2.5"}));
  EXPECT_EQ(sounds("data/sounds/bug_hit"), 2);
  EXPECT_EQ(farm_->dropped_items().size(), 1u);

  // The caller raises the death; the game's skill events count it for the type.
  game_.game_events().bug_die(ant.get());
  EXPECT_EQ(game_.skill_events().counters().count("attack_specific_ant"), 1u);

  // The farm takes a finished bug off the field in its next step without stepping it.
  farm_->update(kBugStep);
  EXPECT_TRUE(farm_->bugs().empty());
}

// The caterpillar has a type to change into, so losing its last life starts a sequence instead of
// finishing it: a pending hit, the hit animation, the change animation, then the new type.
TEST_F(BugTest, AReincarnatingBugShowsItsHitThenItsChangeAndGoesOnAsTheNewType) {
  game_.enable_bug_item("silk", 3);
  auto caterpillar = make_bug("caterpillar", 400, 300);
  caterpillar->take_hit(5.0f);
  EXPECT_EQ(caterpillar->life(), 0.0f);
  EXPECT_FALSE(caterpillar->is_finished()) << "its change is still to come";
  EXPECT_TRUE(farm_->dropped_items().empty());
  EXPECT_EQ(hits_.hits.size(), 1u);

  // take_hit only leaves the hit pending; the next advance turns it into the running hit
  // animation.
  caterpillar->advance(kBugStep);
  EXPECT_TRUE(caterpillar->hit());
  // The hit runs its 0.2 s, then the change its 0.5 s.
  int steps = 0;
  // 0.2 s is four steps of 0.05 s, and the advance above may already count as one, hence the lower
  // bound of 3. The cap of 100 ends the loop if the hit never does.
  while (caterpillar->hit() && steps < 100) {
    caterpillar->advance(kBugStep);
    ++steps;
  }
  EXPECT_GE(steps, 3);
  EXPECT_EQ(&caterpillar->current_animations(), &caterpillar->reincorn_set());
  EXPECT_EQ(sounds("data/sounds/bug_changing"), 0);
  // The count runs on from the hit loop, so 200 caps both together. Finished is checked before
  // each step because the farm removes a finished bug, and this one stands at 0 life until it has
  // changed.
  while (caterpillar->type() == "caterpillar" && steps < 200) {
    EXPECT_FALSE(caterpillar->is_finished());
    caterpillar->advance(kBugStep);
    ++steps;
  }
  EXPECT_EQ(caterpillar->type(), "butterfly");
  EXPECT_EQ(sounds("data/sounds/bug_changing"), 1);
  // Life and speed are the butterfly's own, while experience adds up over both types.
  EXPECT_EQ(caterpillar->life(), 8.0f);
  EXPECT_EQ(caterpillar->speed(), 80);
  EXPECT_EQ(caterpillar->exp(), 12) << "5 + 7";
  EXPECT_EQ(caterpillar->items(), (std::vector<std::string>{"silk"}));
  EXPECT_TRUE(caterpillar->reincorn_set().empty());
  EXPECT_FALSE(caterpillar->is_finished());
  // "silk" was enabled as a bug item at the start, so the empty list shows that a change drops
  // nothing, not that nothing could drop.
  EXPECT_TRUE(farm_->dropped_items().empty());
}

TEST_F(BugTest, AHitStopsTheBugUntilItsHitAnimationEndsAndALoopingOneNeverEnds) {
  planted_ridge(1);
  auto ant = make_bug("ant", 400, 300);
  ant->advance(kBugStep);
  ASSERT_FALSE(ant->path().empty());
  ant->take_hit(0.5f);
  ant->advance(kBugStep);
  // The position is taken after the step that starts the hit, not right after take_hit, so the
  // comparison covers only time spent inside the animation.
  const Point2<float> stopped = ant->position();
  ant->advance(kBugStep);
  EXPECT_EQ(ant->position().x, stopped.x);
  EXPECT_EQ(ant->position().y, stopped.y);
  // Ten steps are 0.5 s, enough to outlast the hit and leave time to walk on.
  for (int i = 0; i < 10; ++i) ant->advance(kBugStep);
  EXPECT_FALSE(ant->hit());
  EXPECT_NE(ant->position().x, stopped.x);

  // The data trap: "hit" left looping keeps the bug hit for good.
  auto sticky = make_bug("sticky", 600, 500);
  sticky->take_hit(1.0f);
  // 200 steps are 10 s. A plant is still there to walk to, so only the endless hit holds the bug
  // at x = 600.
  for (int i = 0; i < 200; ++i) sticky->advance(kBugStep);
  EXPECT_TRUE(sticky->hit());
  EXPECT_EQ(sticky->position().x, 600.0f);
}

TEST_F(BugTest, AnAttackOfTwoEatsOneLifeInHalfASecondAndTheSoundLoopsWhileEating) {
  fh::Ridge& ridge = planted_ridge(1);
  auto ant = make_bug("ant", 400, 300);
  ASSERT_TRUE(walk_until_eating(*ant));
  EXPECT_EQ(ant->motion().target(), &ridge);
  EXPECT_TRUE(ant->path().empty());
  // It stands next to the ridge, facing its centre.
  const Point2<int> at(static_cast<int>(ant->position().x), static_cast<int>(ant->position().y));
  const Point2<int>& centre = *ridge.position();
  EXPECT_LE(std::abs(at.x - centre.x), 50);
  EXPECT_LE(std::abs(at.y - centre.y), 40);

  // Ten steps make 0.5 s, and an attack of 2 takes 2 life a second, so 2 * 0.5 = 1 is eaten. The
  // tolerance absorbs the rounding of ten small subtractions.
  const float before = ridge.vegetation()->current_life();
  for (int i = 0; i < 10; ++i) ant->advance(kBugStep);
  EXPECT_NEAR(before - ridge.vegetation()->current_life(), 1.0f, 1e-4f);
  EXPECT_EQ(harness_.log().sounds.back(), "data/sounds/bug_attack looping");
  // One entry after ten more steps means the loop was started once and not again with each bite.
  EXPECT_EQ(sounds("data/sounds/bug_attack looping"), 1);
}

TEST_F(BugTest, TwoBugsOnOnePlantBothPlanAnewWhenItDies) {
  fh::Ridge& first = planted_ridge(1);
  auto ant = make_bug("ant", 400, 300);
  auto other = make_bug("ant", 420, 330);
  const std::vector<boost::shared_ptr<fh::Bug>> both{ant, other};
  // The loop waits until both eat at the same moment, within a shared limit of a minute.
  for (int i = 0; i < 1200 && !(ant->motion().eating() && other->motion().eating()); ++i) step_field(both);
  ASSERT_TRUE(ant->motion().eating() && other->motion().eating());
  ASSERT_EQ(other->motion().target(), &first);
  // The two share a target, but each has its own place beside it.
  EXPECT_FALSE(ant->position().x == other->position().x && ant->position().y == other->position().y);

  // A second plant grows; the first dies under the two bugs.
  fh::Ridge& second = planted_ridge(3);
  // The loop stops in the round in which the plant dies. It is still on the ridge then, because
  // step_field removes withered plants before the bugs step, so vegetation() can still be read
  // below.
  for (int i = 0; i < 200 && !first.vegetation()->is_withered(); ++i) step_field(both);
  ASSERT_TRUE(first.vegetation()->is_withered());
  // This one round removes the dead plant and lets both bugs find the second, which was planted
  // after they had settled on the first.
  step_field(both);
  ASSERT_FALSE(first.vegetation());
  EXPECT_EQ(hits_.plant_deaths, 1) << "a plant dead under one bug is not bitten by the other";
  EXPECT_EQ(ant->motion().target(), &second);
  EXPECT_EQ(other->motion().target(), &second);
  EXPECT_FALSE(ant->motion().eating());
  EXPECT_FALSE(ant->path().empty());
  EXPECT_FALSE(other->path().empty());
}

TEST_F(BugTest, ABugWhoseNextCellIsTakenStopsThereAndPlansAgain) {
  planted_ridge(1);
  auto ant = make_bug("ant", 600, 450);
  ant->advance(kBugStep);
  // The second and third cells of the path are used below, and the bug needs somewhere to go
  // beyond them.
  ASSERT_GE(ant->path().size(), 4u);
  // Another object takes the cell after the next one.
  const fh::WayMap::NodeIndex reached = *std::next(ant->path().begin());
  // Both cells are copied, since the path shrinks while the bug walks.
  const fh::WayMap::NodeIndex taken = *std::next(ant->path().begin(), 2);
  const Point2<int> taken_point = farm_->way_map().cell_position(taken.x, taken.y);
  // The mark is never given back in this test, so the cell stays taken while the bug plans again.
  const int mark = farm_->way_map().occupy_around(taken_point.x, taken_point.y, 1);
  ASSERT_NE(mark, -1);
  for (int i = 0; i < 100 && !ant->path().empty(); ++i) ant->advance(kBugStep);
  ASSERT_TRUE(ant->path().empty());
  // Stopping clears the target along with the path, which is what makes the next advance plan from
  // scratch.
  EXPECT_EQ(ant->motion().target(), nullptr);
  const Point2<int> reached_point = farm_->way_map().cell_position(reached.x, reached.y);
  // Exact equality is meant: the bug halts on the cell's own point, not somewhere between two
  // cells.
  EXPECT_EQ(ant->position().x, static_cast<float>(reached_point.x));
  EXPECT_EQ(ant->position().y, static_cast<float>(reached_point.y));
  EXPECT_FALSE(farm_->way_map().is_free(farm_->way_map().cell_at(reached_point.x, reached_point.y)))
      << "it marks where it stands";

  ant->advance(kBugStep);
  EXPECT_NE(ant->motion().target(), nullptr);
  ASSERT_FALSE(ant->path().empty());
  for (const auto& cell : ant->path()) EXPECT_NE(cell, taken);
}

TEST_F(BugTest, WithoutPlantsBugsWanderRightOfTheFirstEightColumnsAndHeadForAPlantOnceOneGrows) {
  fh::Ridge& ridge = planted_ridge(2, "");
  auto ant = make_bug("ant", 400, 300);
  // Each seed starts its own random sequence, and the ant is not advanced in between, so the 60
  // goals are all chosen from the same spot. Columns count from 0: the first eight are 0 to 7, and
  // a goal must lie at 8 or beyond.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    platform::crt::srand(seed);
    ant->motion().wander();
    ASSERT_FALSE(ant->path().empty()) << seed;
    EXPECT_GE(ant->path().back().x, 8) << seed;
  }
  ant->advance(kBugStep);
  // A path without a target is what tells wandering from walking to a plant.
  EXPECT_EQ(ant->motion().target(), nullptr);
  EXPECT_FALSE(ant->path().empty()) << "wandering";

  plant(ridge, "bud");
  // One step is enough to switch: the bug doesn't finish its wandering path first.
  ant->advance(kBugStep);
  EXPECT_EQ(ant->motion().target(), &ridge);
  ASSERT_TRUE(walk_until_eating(*ant));
}

TEST_F(BugTest, AFieldNoWiderThanEightColumnsLeavesAWanderingBugWhereItIs) {
  farm_->way_map().reset(175, 100, 25, 15);  // 8 columns
  auto ant = make_bug("ant", 50, 45);
  platform::crt::srand(7);
  // Takes the first number of seed 7 and then seeds again. If wander draws nothing, the next
  // rand() must give that same number; a single draw would have moved the sequence on.
  const int first_draw = platform::crt::rand();
  platform::crt::srand(7);
  ant->motion().wander();
  EXPECT_TRUE(ant->path().empty());
  EXPECT_EQ(ant->motion().mark(), -1);
  EXPECT_EQ(platform::crt::rand(), first_draw) << "no attempt drew a number";
  ant->advance(kBugStep);
  EXPECT_EQ(ant->position().x, 50.0f);
}

TEST_F(BugTest, TheRecordIsTypeLifeAndMotionAndAReadBugStartsWithoutAMark) {
  auto ant = make_bug("ant", 412.5f, 300.25f);
  ant->take_hit(0.5f);
  // The life is 3 - 0.5 = 2.5. The mark is signed in the bug but written as 32 unsigned bits, so
  // the cast keeps its bit pattern, even for -1.
  const Bytes record = Bytes()
                           .u32(0)
                           .str("ant")
                           .f32(2.5f)
                           .u32(0)
                           .f32(412.5f)
                           .f32(300.25f)
                           .u32(static_cast<uint32_t>(ant->motion().mark()));
  EXPECT_EQ(record_of(*ant), record.str());

  // A hand-made record naming mark 7 of the grid it was saved with.
  const Bytes saved = Bytes().u32(0).str("ant").f32(1.5f).u32(0).f32(200.0f).f32(150.0f).u32(7);
  // The saved life of 1.5 differs from the ant's full 3, so a reader that refilled life while
  // loading the type would be noticed.
  std::stringbuf source(saved.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::Bug read(farm_.get());
  read.read(in);
  EXPECT_EQ(read.type(), "ant");
  EXPECT_EQ(read.life(), 1.5f) << "the life as saved";
  EXPECT_EQ(read.full_life(), 3.0f);
  EXPECT_EQ(read.speed(), 100);
  // The saved number 7 is read but not kept, since it means nothing in the present grid. The bug
  // stays without a mark and asks to be placed until its first step.
  EXPECT_EQ(read.motion().mark(), -1);
  EXPECT_TRUE(read.motion().needs_placement());
  // The direction isn't part of the record; a bug that was read starts with 2.
  EXPECT_EQ(read.motion().direction(), 2);
  EXPECT_EQ(read.tutorial_delay(), 3.0f);
  EXPECT_EQ(read.position().x, 200.0f);
}

TEST_F(BugTest, AReadBugOnAnOccupiedCellMovesNearAnArrivalPointAndOnAFreeCellStays) {
  // Saves a bug and reads it back as a new one. The original is released before the reading,
  // because its mark would otherwise still occupy the very cell the new bug wants.
  auto read_bug = [&](float x, float y) {
    auto bug = make_bug("ant", x, y);
    const std::string record = record_of(*bug);
    bug.reset();
    std::stringbuf source(record, std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    auto read = boost::make_shared<fh::Bug>(farm_.get());
    read->read(in);
    return read;
  };
  auto free_one = read_bug(400, 300);
  // A step of zero seconds settles the placement without any walking, so a changed position can
  // only come from the placement.
  free_one->advance(0.0f);
  EXPECT_FALSE(free_one->motion().needs_placement());
  EXPECT_EQ(free_one->position().x, 400.0f);
  EXPECT_EQ(free_one->position().y, 300.0f);

  // The 20 by 20 rectangle is centred on (600, 450), so the cell is taken before the bug is made
  // there.
  farm_->way_map().occupy_rect(590, 440, 20, 20);
  auto blocked = read_bug(600, 450);
  blocked->advance(0.0f);
  EXPECT_FALSE(blocked->motion().needs_placement());
  // The arrival points are (0, 0) without data: the first free cell found round it.
  EXPECT_LT(blocked->position().x, 100.0f);
  EXPECT_LT(blocked->position().y, 100.0f);
}

TEST_F(BugTest, AnUnknownTypeIsReportedAndPlayGoesOnWithoutIt) {
  // Unlike make_bug, this goes through the farm, which keeps the bug in its own list.
  farm_->init_bug("ant", {400, 300});
  ASSERT_EQ(farm_->bugs().size(), 1u);
  EXPECT_EQ(farm_->bugs().front()->position().x, 400.0f);
  EXPECT_EQ(farm_->way_map().mark_count(), 1u);

  farm_->init_bug("nobody", {200, 300});
  EXPECT_EQ(farm_->bugs().size(), 1u);
  EXPECT_EQ(harness_.log().boxes, (std::vector<std::string>{"Error|Can't init bug: nobody|40"}));
  EXPECT_EQ(farm_->way_map().mark_count(), 1u) << "the dropped bug gave its mark back";

  // The farm draws its bugs and clears them with the day.
  size_t drawn = 0;
  // Items are matched by draw order only, and something else may share the bug's value, so the
  // test asks for at least one match.
  for (const auto& item : farm_->drawing_list()) drawn += item.order == farm_->bugs().front()->draw_order();
  EXPECT_GE(drawn, 1u);
  farm_->new_day();
  EXPECT_FALSE(farm_->has_bugs());
  // The day's end must also free the cells: a mark left behind would block the grid for later
  // bugs.
  EXPECT_EQ(farm_->way_map().mark_count(), 0u);
}

TEST_F(BugTest, ALoaderBugHoldsNoMarkPlaysNothingAndFillsTheCachesUntilTheLocationChanges) {
  EXPECT_FALSE(fh::Bug::type_images_loaded(farm_.get(), "ant"));
  {
    // The inner scope destroys the loader before the checks, so what they find belongs to the
    // game's caches and not to a living bug.
    fh::Bug loader(farm_.get());
    loader.set_type("ant");
    loader.load_animations();
  }
  EXPECT_EQ(farm_->way_map().mark_count(), 0u);
  EXPECT_TRUE(harness_.log().sounds.empty());
  EXPECT_TRUE(fh::Bug::type_images_loaded(farm_.get(), "ant"));

  // A left-facing direction shows its right-facing twin's file.
  fh::BugAnimationSelecter& stand = game_.bug_animation_cache("stand");
  const auto& pictures = stand.images("ant", "elsewhere");
  ASSERT_EQ(pictures.size(), 8u);
  EXPECT_EQ(stand.image_path("ant", "elsewhere", 0), "data/bugs/ant/stand/left") << "the first folder wins";
  // Five picture files serve eight directions. The pairs 0 and 1, 4 and 5, 6 and 7 each share one
  // file, while 2 and 3, up and down, have their own.
  EXPECT_EQ(pictures[0]->mPath, pictures[1]->mPath);
  EXPECT_EQ(pictures[4]->mPath, pictures[5]->mPath);
  EXPECT_EQ(pictures[6]->mPath, pictures[7]->mPath);
  EXPECT_NE(pictures[2]->mPath, pictures[3]->mPath);

  // Setting the same location again keeps the caches; only a different one empties them. The
  // fixture still holds the meadow's farm, so its pointer stays valid for the last check.
  game_.set_location("meadow");
  EXPECT_TRUE(fh::Bug::type_images_loaded(farm_.get(), "ant"));
  game_.set_location("hills");
  EXPECT_EQ(game_.bug_animation_cache_size(), 0u);
  EXPECT_FALSE(fh::Bug::type_images_loaded(farm_.get(), "ant"));
}

TEST_F(BugTest, OneBugInTheEightDirectionsMatchesItsGolden) {
  {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
  }
  std::vector<boost::shared_ptr<fh::Bug>> bugs;
  // Two rows of four, 80 pixels apart. Dividing d by 4 as integers picks the row: d = 5 stands at
  // (180, 180).
  for (int d = 0; d < 8; ++d) {
    auto bug = boost::make_shared<fh::Bug>(farm_.get());
    bug->motion().set_position(Point2<float>(100.0f + 80.0f * static_cast<float>(d % 4), 100.0f + 80.0f * (d / 4)));
    bug->set_type("arrow");
    bug->load_animations();
    bug->motion().set_direction(d);
    // Frame d % 4 of the 2x2 grid: 0.1 s a frame.
    bug->current_spot()->update(0.1f * static_cast<float>(d % 4) + 0.01f);
    bugs.push_back(bug);
  }
  EXPECT_EQ(bugs[0]->current_spot()->frame_dimensions().width, 40);
  EXPECT_EQ(bugs[0]->current_spot()->frame_count(), 4);
  EXPECT_EQ(bugs[0]->draw_order(), 120) << "y plus half the frame height";
  {
    Loom::Graphics g(&harness_.frame());
    for (const auto& bug : bugs) bug->draw(&g);
  }
  // Direction 0 has no file of its own and is drawn as the mirror image of direction 1.
  EXPECT_TRUE(bugs[0]->current_spot()->is_mirrored());
  EXPECT_FALSE(bugs[1]->current_spot()->is_mirrored());
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "bug_eight_directions",
                                          test_support::pixels_of(harness_.frame()), false));
}

TEST_F(BugTest, ABugBetweenPixelsIsDrawnAsFullyAsOneOnAPixel) {
  {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
  }
  // The ground colour packed with full alpha. The pixels read back get the same alpha before the
  // comparison, so only colour decides whether something was drawn.
  const uint32_t ground_pixel = 0xFF000000u | 142u << 16 | 190u << 8 | 96u;
  // Walking right, unmirrored: at a whole pixel, and half and a quarter past one.
  const Point2<float> places[] = {{100.0f, 100.0f}, {300.5f, 100.25f}};
  for (const Point2<float>& place : places) {
    auto bug = boost::make_shared<fh::Bug>(farm_.get());
    bug->motion().set_position(place);
    bug->set_type("arrow");
    bug->load_animations();
    bug->motion().set_direction(1);
    bug->current_spot()->update(0.01f);
    Loom::Graphics g(&harness_.frame());
    bug->draw(&g);
  }
  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(harness_.frame());
  // Counts pixels that differ from the ground in an 80 by 80 window. The two places are about 200
  // pixels apart, so neither window sees the other bug.
  auto drawn_around = [&](const Point2<float>& place) {
    int count = 0;
    for (int y = int(place.y) - 40; y < int(place.y) + 40; ++y)
      for (int x = int(place.x) - 40; x < int(place.x) + 40; ++x) count += (pixels.at(x, y) | 0xFF000000u) != ground_pixel;
    return count;
  };
  const int whole = drawn_around(places[0]), between = drawn_around(places[1]);
  // Without this an empty picture would pass the comparisons below, with 0 against 0.
  ASSERT_GT(whole, 200);
  // The filter spreads the edges over one more row and column, never fewer.
  EXPECT_GE(between, whole);
  // One more row and one more column can add at most the window's width and height, 80 + 80 = 160
  // pixels.
  EXPECT_LE(between, whole + 2 * 40 + 2 * 40);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "bug_between_pixels", pixels, false));
}

}  // namespace
