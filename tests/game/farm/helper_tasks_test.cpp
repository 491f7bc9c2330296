// The helper's tasks and their chooser: planning, the work of each kind, the candidates, their
// order and draws, the wander, the whistle's pause and bar, and a frame of the helper at work;
// beside them, the player's own watering and pick-up, which refresh the storages as the helper's
// work does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "bug_pictures.h"
#include "field_planting.h"
#include "framework/media/graphics.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/water.h"
#include "game/farm/helper.h"
#include "game/farm/helper_tasks.h"
#include "game/farm/product.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/vegetation.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/screens/resource_manager.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/skin.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using Cell = fh::WayMap::NodeIndex;
using Log = std::vector<std::string>;

// Turns three of the game's events into short texts such as "hunger bud helper", so a test can
// compare the whole sequence at once. The events it does not override fall to the base listener,
// which does nothing.
class TaskEvents : public fh::GameEventsListener {
 public:
  explicit TaskEvents(Log& log) : log_(log) {}
  void on_product_harvest(fh::Vegetation* vegetation, fh::Product* product) override {
    // A harvest may come without a plant, which is noted as "nothing" instead of being read.
    log_.push_back("harvest " + product->name() + " from " + (vegetation ? vegetation->name() : "nothing"));
  }
  void on_bug_die(fh::Bug* bug) override { log_.push_back("die " + bug->type()); }
  void on_hunger_timer_started(fh::Vegetation* vegetation, bool by_player) override {
    log_.push_back("hunger " + vegetation->name() + (by_player ? " player" : " helper"));
  }

 private:
  Log& log_;
};

// The fixture location "storage_yard" (its first box of 5 installed) with ridges put where a test
// wants them and the game's helper on the field.
class HelperTasksTest : public ::testing::Test {
 protected:
  // The renderer is a parameter so that a derived fixture can run the same setup on another one;
  // the plain tests only need the recording kind.
  explicit HelperTasksTest(game_test::GameHarness::Renderer renderer = game_test::GameHarness::Renderer::recording)
      : harness_(3, renderer) {}

  void SetUp() override {
    fh::register_savable_game_classes();
    // The parameters are a global instance, so they are reset before the game is built and again
    // in TearDown; otherwise one test's values would reach the next.
    fh::CommonParam::reset_instance();
    quern::loom::skin().load_resources("farm_storages");
    bug_test::copy_bug_pictures();
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_location("storage_yard");
    farm_ = game_->current_farm();
    // Tests below rely on this number: five berries fill the storage, and one product shows as a
    // fill of 0.2.
    ASSERT_EQ(farm_->product_capacity(), 5);
    // The game keeps the listener's address, so TearDown has to remove it while both still exist.
    game_->game_events().add_listener(&events_);
    helper_ = boost::make_shared<fh::Helper>();
    game_->set_helper(helper_);
    // Past the boost of a new helper: it walks at its plain speed.
    harness_.advance_ms(5000);
  }
  // The order matters: the listener is detached while the game is alive, the fixture's own
  // references to helper and farm are dropped, and the game goes last. The global parameters and
  // the current ridge location are then cleared for the next test.
  void TearDown() override {
    game_->game_events().remove_listener(&events_);
    helper_.reset();
    farm_.reset();
    game_.reset();
    fh::CommonParam::reset_instance();
    fh::RidgeRectangleHolder::set_current_location("");
  }

  // The ridge belongs to the farm, and callers work with a reference to it.
  fh::Ridge& add_ridge(int left, int top) { return field_test::install_ridge(*farm_, "storage_yard", left, top); }

  struct LandedDaisy {
    boost::shared_ptr<fh::Vegetation> shooter;
    boost::shared_ptr<fh::Product> bloom;
    Point2<int> spot;  // where it lies, to the nearest pixel
  };
  // A daisy the shooter at (500, 100) sends off, once it lies on the ground.
  void land_daisy(LandedDaisy* out) {
    // The result comes back through the pointer because gtest's ASSERT macros need a function that
    // returns void. A failure leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    out->shooter = plant("shooter", add_ridge(500, 100));
    out->bloom = boost::make_shared<fh::Product>();
    out->bloom->set_type("daisy");
    out->shooter->spawn_product({525, 130}, out->bloom);
    ASSERT_EQ(farm_->flying_products().size(), 1u);
    fh::FlyingProduct& lying = farm_->flying_products().front();
    // Only the controllers are stepped, not the whole farm, so nothing else on the field moves on
    // meanwhile. A hundred steps of 0.05 allow five seconds for the landing.
    for (int i = 0; i < 100 && !lying.has_landed(); ++i) {
      farm_->controllers().update(0.05f);
      lying.sync_position();
    }
    ASSERT_TRUE(lying.has_landed());
    // Adding 0.5 before the cast rounds to the nearest pixel, since the cast cuts off the
    // fraction: 524.6 becomes 525. This holds for positions that are not negative, as on the
    // field.
    out->spot = Point2<int>(static_cast<int>(lying.position().x + 0.5f), static_cast<int>(lying.position().y + 0.5f));
  }

  static boost::shared_ptr<fh::Vegetation> plant(const std::string& kind, fh::Ridge& ridge) {
    return field_test::plant(kind, ridge);
  }

  static void make_hungry(fh::Vegetation& vegetation) {
    // The plant is updated once with no time passing, and then for 0.6 of its hunger time, which
    // is enough for it to ask for water. The assertion guards the tests that build on this.
    vegetation.update(0.0f);
    vegetation.update(vegetation.hunger_time() * 0.6f);
    ASSERT_TRUE(vegetation.needs_water());
  }

  // Ten levels: the kind's weight is 1.1 with the defaults, so it wins every draw it reaches.
  void master(const std::string& skill) {
    fh::CharacterSkills::LevelUpOption option;
    option.skill = skill;
    // The weight goes from 0.1 at level 0 to 1.1 after ten levels. A draw lies between 0 and 1 and
    // wins when it is below the weight, so even the highest draw cannot fail.
    for (int i = 0; i < 10; ++i) game_->skills().take_level(option);
  }

  // Puts the helper on the farm without an update, so it has chosen no task on the way and the
  // test decides when the first choice happens.
  void place_helper(float x, float y) {
    helper_->set_farm(farm_.get());
    helper_->set_position(Point2<float>(x, y));
  }

  fh::HelperTaskChooser& chooser() { return helper_->task_chooser(); }
  // Gives null both when there is no task and when the current one is of another kind, so a single
  // check covers both. The pointer is owned by the chooser and must not be used once that task is
  // replaced.
  template <typename T>
  T* task_as() {
    return dynamic_cast<T*>(chooser().task());
  }

  // The berries go in through the game, as gathered products would, so they count toward the
  // storage's capacity.
  void fill_storage(int count) {
    for (int i = 0; i < count; ++i) {
      auto berry = boost::make_shared<fh::Product>();
      berry->set_type("berry");
      game_->add_item(berry);
    }
  }

  int stored() {
    // The group is missing as long as no product was stored, which counts as 0.
    fh::InventoryManager::ItemGroup* products = farm_->inventory_manager().group("product");
    return products ? products->total_count() : 0;
  }

  // The pointers belong to the farm's controllers, so they are good only until a controller is
  // removed, for instance in a later update of the farm.
  std::vector<fh::GatherProductEffectController*> flights() {
    std::vector<fh::GatherProductEffectController*> found;
    for (const auto& controller : farm_->controllers().controllers())
      if (auto* flight = dynamic_cast<fh::GatherProductEffectController*>(controller.get())) found.push_back(flight);
    return found;
  }

  // Counts since the harness was built. A repeated check for 1 therefore proves that a sound was
  // not asked for again in between.
  int sounds(const std::string& name) {
    const auto& played = harness_.log().sounds;
    return static_cast<int>(std::count(played.begin(), played.end(), name));
  }

  // Members are built from top to bottom and destroyed in reverse: the resource file is in place
  // before the harness starts, and both outlast the game. The listener comes last because it
  // refers to log_.
  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_;
  boost::shared_ptr<fh::Farm> farm_;
  boost::shared_ptr<fh::Helper> helper_;
  Log log_;
  TaskEvents events_{log_};
};

TEST(HelperCandidateOrder, HigherWeightThenNearerThenLowerKind) {
  struct Row {
    const char* what;
    // The weights are indexed by kind, not by place in the candidate list, so shuffled or missing
    // kinds still find their own weight.
    float weights[3];
    std::vector<std::pair<int, float>> candidates;  // kind, distance, in kind order
    std::vector<int> expected;
  };
  // Each row settles one rule. In the barred row kind 2 is only 1 away, yet its weight of 0 puts
  // it behind kinds 0 and 1, which tie in weight and distance and so fall back to the kind number.
  const Row rows[] = {
      {"weight wins over distance", {0.1f, 0.3f, 0.2f}, {{0, 10.0f}, {1, 500.0f}, {2, 50.0f}}, {1, 2, 0}},
      {"equal weights: the nearer first", {0.2f, 0.2f, 0.2f}, {{0, 300.0f}, {1, 100.0f}, {2, 200.0f}}, {1, 2, 0}},
      {"equal both: the lower kind first", {0.5f, 0.5f, 0.5f}, {{0, 40.0f}, {1, 40.0f}, {2, 40.0f}}, {0, 1, 2}},
      {"a barred kind goes last", {1.1f, 1.1f, 0.0f}, {{0, 90.0f}, {2, 1.0f}, {1, 90.0f}}, {0, 1, 2}},
      {"two of three", {0.3f, 0.1f, 0.3f}, {{0, 70.0f}, {2, 20.0f}}, {2, 0}},
  };
  for (const Row& row : rows) {
    std::vector<fh::HelperCandidate> candidates;
    for (const auto& c : row.candidates) candidates.push_back({c.first, c.second, {}});
    fh::sort_helper_candidates(candidates, row.weights);
    std::vector<int> kinds;
    for (const auto& c : candidates) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, row.expected) << row.what;
  }
}

TEST_F(HelperTasksTest, EveryKindShowsItsIconAndWalksAtItsSkillFactor) {
  // Only the pouring skill is raised, so 1.1 for the pour task and 1.0 for the others shows that
  // each kind reads its own factor.
  game_->skills().improve("helper_pour_speed", 0.1f);
  auto& ridge = add_ridge(300, 100);
  auto plant_here = plant("bud", ridge);
  farm_->init_bug("ant", {600, 200});
  auto product = boost::make_shared<fh::Product>();
  product->set_type("berry");
  const Cell from{2, 20};
  fh::ResourceManager& pictures = *fh::ResourceManager::instance();
  // The row owns its task; the make functions return plain pointers, which are wrapped at once.
  struct Row {
    const char* what;
    std::unique_ptr<fh::HelperTarget> task;
    const char* icon;
    float speed;
  };
  Row rows[] = {
      {"pour", std::unique_ptr<fh::HelperTarget>(fh::make_pour_task(farm_.get(), &from, &ridge)), "pour_icon", 1.1f},
      {"attack", std::unique_ptr<fh::HelperTarget>(fh::make_attack_task(farm_.get(), &from, farm_->bugs().back())),
       "attack_icon", 1.0f},
      {"plant", std::unique_ptr<fh::HelperTarget>(fh::make_gather_on_vegetation_task(&from, plant_here)),
       "product_icon", 1.0f},
      {"ground",
       std::unique_ptr<fh::HelperTarget>(
           fh::make_gather_product_task(farm_.get(), &from, Cell{20, 10}, product, plant_here, {500, 150})),
       "product_icon", 1.0f},
      {"wander", std::unique_ptr<fh::HelperTarget>(fh::make_walk_task(farm_.get(), &from)), nullptr, 1.0f},
  };
  for (Row& row : rows) {
    EXPECT_FLOAT_EQ(row.task->speed(), row.speed) << row.what;
    // A wander has no icon and no target, so the checks of picture and planned path below do not
    // apply to it.
    if (!row.icon) {
      EXPECT_EQ(row.task->icon(), nullptr) << row.what;
      continue;
    }
    ASSERT_NE(row.task->icon(), nullptr) << row.what;
    // The pointers are compared, so the task must show the very picture held by the resource
    // manager and not a copy.
    EXPECT_EQ(row.task->icon(), pictures.get_image("helper", std::string("data/bugs/helper/") + row.icon)) << row.what;
    // Planned from the helper's cell to a free cell beside the target.
    ASSERT_FALSE(row.task->path.empty()) << row.what;
    EXPECT_EQ(row.task->path.front(), from) << row.what;
    EXPECT_TRUE(farm_->way_map().is_free(row.task->path.back())) << row.what;
  }
  // The ridge covers cells (12..14, 7..10): its task ends on a free cell at most three rings off
  // its centre cell (13, 8).
  const Cell end = rows[0].task->path.back();
  EXPECT_LE(std::abs(end.x - 13), 3);
  EXPECT_LE(std::abs(end.y - 8), 3);
}

TEST_F(HelperTasksTest, WithOneHungryPlantThePourTaskWinsIsWalkedAndPoursAsTheHelper) {
  master("helper_pour");
  auto& ridge = add_ridge(450, 100);
  auto bud = plant("bud", ridge);
  make_hungry(*bud);
  place_helper(100.0f, 225.0f);
  // Events from the setup are dropped, so the log holds only what the helper's work causes.
  log_.clear();

  // The first frame already chooses: pour is the only candidate and its mastered weight wins any
  // draw.
  farm_->update(0.05f);
  auto* pour = task_as<fh::HelperTargetPourVegetation>();
  ASSERT_NE(pour, nullptr);
  EXPECT_EQ(pour->ridge(), &ridge);
  EXPECT_EQ(chooser().last_kind(), fh::HelperTaskChooser::kPourKind);
  EXPECT_EQ(sounds("data/sounds/helper_targets_pour"), 1);
  // While walking, the helper shows the movement picture that belongs to its direction.
  EXPECT_EQ(helper_->current_spot(), helper_->move_spots()[static_cast<size_t>(helper_->direction())].get());

  int frames = 1;
  // 200 frames of 0.05 make ten seconds. The walk of about 350 pixels takes some 70 frames, so the
  // limit is reached only when something is stuck, and the lower bound of 40 catches a plant
  // watered from afar.
  while (bud->needs_water() && frames < 200) {
    farm_->update(0.05f);
    ++frames;
  }
  ASSERT_FALSE(bud->needs_water()) << "poured within ten seconds";
  EXPECT_GT(frames, 40) << "about 350 pixels at 100 a second";
  EXPECT_FALSE(bud->poured_by_player());
  // The helper stands by the ridge.
  const float dx = helper_->position().x - static_cast<float>(ridge.position()->x);
  const float dy = helper_->position().y - static_cast<float>(ridge.position()->y);
  EXPECT_LT(std::sqrt(dx * dx + dy * dy), 100.0f);
  // The watering alone raises no event; the hunger timer starts with the farm's next update, and
  // only then is the log filled.
  EXPECT_TRUE(log_.empty()) << log_.front();

  farm_->update(0.05f);
  // The new hunger timer remembers who poured, so the event names the helper and not the player.
  EXPECT_EQ(log_, Log{"hunger bud helper"});
  EXPECT_EQ(sounds("data/sounds/helper_targets_pour"), 1);
}

TEST_F(HelperTasksTest, EquallyNearHungryPlantsGiveTheEarlierRidgeOfTheList) {
  master("helper_pour");
  // Mirror images about x = 400.
  auto& right = add_ridge(550, 100);
  auto& left = add_ridge(200, 100);
  // The right ridge was added first and stands earlier in the farm's list. With equal weight,
  // distance and kind, that order is all that is left to decide between the two plants.
  make_hungry(*plant("bud", right));
  make_hungry(*plant("bud", left));
  place_helper(400.0f, 300.0f);
  chooser().choose();
  auto* pour = task_as<fh::HelperTargetPourVegetation>();
  ASSERT_NE(pour, nullptr);
  EXPECT_EQ(pour->ridge(), &right);
}

// The test predicts each choice from the random generator itself. This fixes how many draws the
// chooser takes and in which order: an additional draw anywhere in choose() would shift the values
// and break the prediction.
TEST_F(HelperTasksTest, EachCandidateGetsOneDrawInOrderAndTheFirstBelowItsWeightWins) {
  // Pour nearer than attack, both at level 0: weight 0.1 each.
  make_hungry(*plant("bud", add_ridge(450, 250)));
  farm_->init_bug("ant", {700, 500});
  int won[3] = {0, 0, 0};
  // Scattered seeds: the generator's first value grows slowly with the seed.
  for (unsigned k = 1; k <= 60; ++k) {
    // The unsigned product wraps around, which is well defined, and spreads the sixty seeds over
    // the whole range.
    const unsigned seed = k * 2654435761u;
    platform::crt::srand(seed);
    const float first = static_cast<float>(platform::crt::rand() / 32767.0);
    const float second = static_cast<float>(platform::crt::rand() / 32767.0);
    // The first draw belongs to pour, the nearer candidate, and the second to attack. Draws of
    // 0.05 and 0.7 give pour; 0.5 and 0.05 give attack; 0.5 and 0.7 leave the helper wandering.
    // The results 1 and 2 are also the kinds' numbers, which the check of last_kind() uses.
    const int expected = 0.1f > first ? 1 : 0.1f > second ? 2 : 0;
    chooser().drop_task();
    place_helper(400.0f, 300.0f);
    // The generator is seeded again because the prediction has used up its first values; choose()
    // must start from the same ones.
    platform::crt::srand(seed);
    chooser().choose();
    const int chosen = task_as<fh::HelperTargetPourVegetation>() ? 1 : task_as<fh::HelperTargetAttackBug>() ? 2 : 0;
    EXPECT_EQ(chosen, expected) << "seed " << seed;
    EXPECT_EQ(chooser().last_kind(), expected == 0 ? fh::HelperTaskChooser::kNoKind : expected) << "seed " << seed;
    ++won[expected];
  }
  // The seeds reach all three outcomes.
  EXPECT_GT(won[0], 0);
  EXPECT_GT(won[1], 0);
  EXPECT_GT(won[2], 0);
}

TEST_F(HelperTasksTest, WithNothingToDoTheHelperWandersAndTheChooserLooksEverySecond) {
  place_helper(400.0f, 300.0f);
  // An update with no time passing makes the choice and leaves the wander its full second.
  helper_->update(0.0f);
  auto* wander = task_as<fh::HelperTargetWalk>();
  ASSERT_NE(wander, nullptr);
  ASSERT_FALSE(wander->path.empty());
  EXPECT_EQ(chooser().last_kind(), fh::HelperTaskChooser::kNoKind);
  EXPECT_FLOAT_EQ(wander->time_left(), 1.0f);
  const Cell goal = wander->path.back();

  // Not walked to its end after its second: it goes on with a new second.
  chooser().update(0.6f);
  // Only the chooser is updated here, so the time runs while the helper stays where it is: 1.0 -
  // 0.6 = 0.4.
  EXPECT_FLOAT_EQ(wander->time_left(), 0.4f);
  chooser().update(0.5f);
  ASSERT_EQ(chooser().task(), wander);
  // The 0.5 goes past the remaining 0.4, and the excess is not carried over: the new second starts
  // at 1.0 and not at 0.9.
  EXPECT_FLOAT_EQ(wander->time_left(), 1.0f);
  EXPECT_EQ(wander->path.back(), goal);

  // Walked to its end, it is replaced by a wander toward another cell.
  int frames = 0;
  while (chooser().task() == wander && !wander->path.empty() && frames++ < 400) helper_->update(0.05f);
  ASSERT_TRUE(wander->path.empty()) << "arrived";
  // The helper must stop exactly on the goal cell's own position, not merely somewhere inside the
  // cell.
  const Point2<int> arrived = farm_->way_map().cell_position(goal.x, goal.y);
  EXPECT_FLOAT_EQ(helper_->position().x, static_cast<float>(arrived.x));
  EXPECT_FLOAT_EQ(helper_->position().y, static_cast<float>(arrived.y));
  // An emptied path ends the wander at once, so a new one is chosen even though no time passes.
  chooser().update(0.0f);
  auto* next = task_as<fh::HelperTargetWalk>();
  ASSERT_NE(next, nullptr);
  ASSERT_FALSE(next->path.empty());
  EXPECT_NE(next->path.back(), goal);
  EXPECT_EQ(next->path.front(), goal) << "from where it stands";
}

// The field is closed around the helper in mid-wander. It must neither move into a taken cell nor
// keep the old path, and must find a new goal once the field is open again.
TEST_F(HelperTasksTest, ABlockedWanderEmptiesItsPathAndTheChooserDecidesAgain) {
  place_helper(400.0f, 300.0f);
  helper_->update(0.0f);
  auto* wander = task_as<fh::HelperTargetWalk>();
  ASSERT_NE(wander, nullptr);
  ASSERT_GE(wander->path.size(), 2u);
  const Cell goal = wander->path.back();
  // Everything but the helper's own cell is taken.
  fh::WayMap& grid = farm_->way_map();
  // The helper's own mark goes first; otherwise its cell would still count as taken after the
  // release two lines below.
  helper_->release_mark();
  grid.occupy_rect(0, 0, 800, 600);
  grid.release_rect(400, 300, 0, 0);
  helper_->update(0.05f);
  EXPECT_TRUE(wander->path.empty());
  EXPECT_FLOAT_EQ(helper_->position().x, 400.0f);
  // The field clears; the next frame chooses again.
  grid.occupy_rect(400, 300, 0, 0);
  // The line above takes the helper's cell once more, so that each cell is held once before the
  // whole field is released. Without it that one cell would be released once too often.
  grid.release_rect(0, 0, 800, 600);
  helper_->update(0.05f);
  auto* next = task_as<fh::HelperTargetWalk>();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->path.empty());
  EXPECT_NE(next->path.back(), goal);
}

TEST_F(HelperTasksTest, APlantOfBonusProductsIsNoCandidateButAChosenPlantIsEmptiedWhole) {
  master("helper_product");
  // This plant carries products, but none of them plain, and the helper is placed nearer to it
  // than to the other plant. A chooser that looked only at whether there are products would pick
  // it.
  auto dewy = plant("dewy", add_ridge(350, 250));
  dewy->products().grow();
  auto& far_ridge = add_ridge(600, 100);
  auto triple = plant("triple", far_ridge);
  for (int i = 0; i < 3; ++i) triple->products().grow();
  Log expected;
  // The expected events are taken from the plant before the work starts, since gathering removes
  // the products. The order is that of the plant's own list.
  for (const auto& product : triple->products().products()) expected.push_back("harvest " + product->name() + " from triple");
  ASSERT_EQ(expected.size(), 3u);
  // The mixture must contain a bonus product, or the test would not show that a chosen plant is
  // emptied of those too.
  ASSERT_NE(std::find(expected.begin(), expected.end(), "harvest dew from triple"), expected.end());
  ASSERT_TRUE(dewy->has_products());
  ASSERT_FALSE(dewy->has_plain_product());
  place_helper(400.0f, 330.0f);
  const int32_t exp_before = game_->experience();

  chooser().choose();
  auto* gather = task_as<fh::HelperTargetGatherProductOnVegetation>();
  ASSERT_NE(gather, nullptr);
  EXPECT_EQ(gather->vegetation(), triple) << "the nearer plant grows only bonus products";
  EXPECT_EQ(sounds("data/sounds/helper_targets_product"), 1);

  int frames = 0;
  while (triple->has_products() && frames++ < 200) helper_->update(0.05f);
  ASSERT_FALSE(triple->has_products());
  EXPECT_EQ(log_, expected);
  // Bonus and plain products pay alike, so three products give 3 points even though only two of
  // them reach the storage.
  EXPECT_EQ(game_->experience() - exp_before, 3) << "one for each product";
  EXPECT_EQ(flights().size(), 3u) << "a flight from each node";
  EXPECT_TRUE(dewy->has_products());
  EXPECT_EQ(stored(), 2) << "the dew is used at once, not stored";
}

TEST_F(HelperTasksTest, AFullStorageRemovesTheProductCandidateAndEndsGathering) {
  master("helper_product");
  auto berries = plant("triple", add_ridge(600, 100));
  for (int i = 0; i < 3; ++i) berries->products().grow();
  place_helper(100.0f, 250.0f);
  chooser().choose();
  ASSERT_NE(task_as<fh::HelperTargetGatherProductOnVegetation>(), nullptr);

  fill_storage(5);
  // The five berries fill the storage of 5, and the task ends by itself, without the helper having
  // arrived.
  EXPECT_TRUE(chooser().task()->is_finished());
  helper_->update(0.05f);
  EXPECT_NE(task_as<fh::HelperTargetWalk>(), nullptr);
  chooser().choose();
  EXPECT_NE(task_as<fh::HelperTargetWalk>(), nullptr) << "no product candidate";
  // Still the one sound from the first choice: gathering was not chosen again while the storage
  // was full.
  EXPECT_EQ(sounds("data/sounds/helper_targets_product"), 1);
  EXPECT_EQ(berries->products().products().size(), 3u);
}

TEST_F(HelperTasksTest, APlantTakenOffItsRidgeOnTheWayEndsTheTaskWithoutTouchingWhatIsGone) {
  master("helper_product");
  auto& ridge = add_ridge(600, 100);
  {
    // The test's own reference ends with this block, so from then on it no longer keeps the plant
    // alive. A reference kept outside would hide a task that still reaches for a removed plant.
    auto berries = plant("triple", ridge);
    for (int i = 0; i < 3; ++i) berries->products().grow();
    game_->add_item(berries);
  }
  place_helper(100.0f, 250.0f);
  chooser().choose();
  ASSERT_NE(task_as<fh::HelperTargetGatherProductOnVegetation>(), nullptr);
  // Sold from under the helper: off the ridge and out of the farm's inventory.
  ridge.remove_vegetation();
  game_->remove_marked_items();
  // The task has to notice by itself that its plant is gone; nobody has told the chooser.
  EXPECT_TRUE(chooser().task()->is_finished());
  helper_->update(0.05f);
  EXPECT_NE(task_as<fh::HelperTargetWalk>(), nullptr);
  // No harvest was announced for the plant that was removed.
  EXPECT_TRUE(log_.empty());
}

TEST_F(HelperTasksTest, AProductOnTheGroundIsGatheredWithoutExperienceAndFliesFromWhereItLay) {
  LandedDaisy landed;
  ASSERT_NO_FATAL_FAILURE(land_daisy(&landed));
  const auto& [shooter, bloom, spot] = landed;
  master("helper_product");
  place_helper(100.0f, 250.0f);
  const int32_t exp_before = game_->experience();

  chooser().choose();
  auto* gather = task_as<fh::HelperTargetGatherProduct>();
  ASSERT_NE(gather, nullptr);
  // The task refers to the very product that lies on the field, while its plant is a separate
  // clone that only stands for where the product came from.
  EXPECT_EQ(gather->product(), bloom);
  EXPECT_EQ(gather->start(), spot);
  ASSERT_NE(gather->vegetation(), nullptr);
  EXPECT_NE(gather->vegetation(), shooter) << "a clone of the plant it came from";
  EXPECT_EQ(gather->vegetation()->name(), "shooter");

  int frames = 0;
  while (!bloom->gathered() && frames++ < 200) helper_->update(0.05f);
  ASSERT_TRUE(bloom->gathered());
  EXPECT_EQ(log_, Log{"harvest daisy from shooter"});
  // Unlike a harvest from a plant, picking up from the ground pays nothing, though the harvest
  // event is still raised.
  EXPECT_EQ(game_->experience(), exp_before);
  EXPECT_EQ(stored(), 1);
  ASSERT_EQ(flights().size(), 1u);
  EXPECT_EQ(flights().front()->start(), spot);
  // The farm takes it off the field at its next step.
  farm_->update(0.05f);
  // Gathering marks the product and stores it; the entry on the field goes with the farm's update
  // and not before it.
  EXPECT_TRUE(farm_->flying_products().empty());
}

TEST_F(HelperTasksTest, ThePlayersPourLeavesTheBarrelsShowingTheWaterLeft) {
  ASSERT_EQ(farm_->water_capacity(), 4);
  for (int i = 0; i < 4; ++i) game_->add_item(boost::make_shared<fh::Water>());
  // The storage picture is brought up to date by hand once, so the starting fill of 1.0 is certain
  // and a later change can come only from the pour.
  farm_->water_storage().refresh_fill();
  ASSERT_EQ(farm_->water_storage().fill(), 1.0f);
  auto& ridge = add_ridge(450, 100);
  auto bud = plant("bud", ridge);
  make_hungry(*bud);

  farm_->click(*ridge.position());
  ASSERT_FALSE(bud->needs_water());
  // One pour uses one of the four waters. The fill must then be 3 / 4 = 0.75, a value that is
  // exact in binary and can be compared directly.
  EXPECT_EQ(farm_->inventory_manager().count(fh::Water()), 3);
  // Read without a refresh of its own: the pour made it.
  EXPECT_EQ(farm_->water_storage().fill(), 0.75f);
  EXPECT_EQ(farm_->water_storage().picture(0).fill(), 0.75f);
}

TEST_F(HelperTasksTest, AProductThePlayerPicksOffTheGroundFliesIntoTheBoxWhichShowsIt) {
  LandedDaisy landed;
  ASSERT_NO_FATAL_FAILURE(land_daisy(&landed));
  const auto& [shooter, bloom, spot] = landed;
  ASSERT_EQ(farm_->product_storage().picture(0).fill(), 0.0f);

  farm_->click(spot);
  // A click takes the product off the field immediately, where the helper's pick-up leaves that to
  // the next farm update.
  EXPECT_TRUE(farm_->flying_products().empty());
  EXPECT_EQ(stored(), 1);
  ASSERT_EQ(flights().size(), 1u);
  fh::GatherProductEffectController* flight = flights().front();
  EXPECT_EQ(flight->start(), spot);
  // It lands in the middle of the first box, which then shows one of its five places taken.
  const auto& box = farm_->product_storage().picture(0);
  const Point2<int>& corner = farm_->product_storage().box_position(0);
  // Box positions are corners, so half the picture's size is added to reach the middle; integer
  // division drops an odd pixel.
  EXPECT_EQ(flight->end(), Point2<int>(corner.x + box.size().width / 2, corner.y + box.size().height / 2));
  // The flight is stepped alone, without the farm, and its end is what refreshes the box. One
  // product in five places gives 0.2.
  for (int i = 0; i < 1000 && !flight->is_finished(); ++i) flight->update(0.01f);
  ASSERT_TRUE(flight->is_finished());
  EXPECT_EQ(farm_->product_storage().fill(), 0.2f);
  EXPECT_EQ(farm_->product_storage().picture(0).fill(), 0.2f);
}

TEST_F(HelperTasksTest, AWhistleDuringAnAttackPausesThenTakesTheBestOtherAndBarsAttackForTenSeconds) {
  master("helper_attack");
  farm_->init_bug("ant", {700, 450});
  place_helper(400.0f, 300.0f);
  chooser().choose();
  ASSERT_NE(task_as<fh::HelperTargetAttackBug>(), nullptr);
  ASSERT_EQ(chooser().last_kind(), fh::HelperTaskChooser::kAttackKind);

  // A hungry plant and, nearer, a plant with a product; both kinds at level 0.
  make_hungry(*plant("bud", add_ridge(100, 100)));
  auto berries = plant("triple", add_ridge(450, 100));
  for (int i = 0; i < 3; ++i) berries->products().grow();
  // The whistle drops the current task and bars the kind that was last chosen, here attack. The
  // ten seconds count from this moment on the harness clock.
  helper_->whistle();
  EXPECT_EQ(chooser().task(), nullptr);
  EXPECT_EQ(chooser().excluded_kind(), fh::HelperTaskChooser::kAttackKind);
  // Fourteen rounds bring the clock to 700 ms, and the chooser must stay without a task through
  // each update. The clock moves after the update, so the last one runs at 650 ms.
  for (int i = 0; i < 14; ++i) {
    helper_->update(0.05f);
    harness_.advance_ms(50);
    ASSERT_EQ(chooser().task(), nullptr) << (i + 1) * 50 << " ms";
  }
  // This is the cell of (400, 300), where the helper stands. A mark left there would make a
  // waiting helper an obstacle.
  EXPECT_EQ(farm_->way_map().counter(16, 20), 0) << "no mark while it waits";
  // Here the clock moves before the update, so the helper sees 750 ms and the pause is over.
  harness_.advance_ms(50);
  helper_->update(0.05f);
  EXPECT_NE(task_as<fh::HelperTargetGatherProductOnVegetation>(), nullptr) << "the nearer of equal weights";
  EXPECT_FALSE(chooser().whistled());

  // Attack outweighs both now, but stays barred until ten seconds after the whistle.
  harness_.advance_ms(9249);
  // 750 + 9249 makes 9999 ms since the whistle, one short of the end of the bar. The current task
  // is dropped so that the choice starts fresh.
  chooser().drop_task();
  chooser().choose();
  EXPECT_EQ(task_as<fh::HelperTargetAttackBug>(), nullptr) << "9999 ms";
  harness_.advance_ms(1);
  chooser().choose();
  // At 10000 ms attack is a candidate again, and its mastered weight of 1.1 wins the first draw.
  EXPECT_NE(task_as<fh::HelperTargetAttackBug>(), nullptr);
}

TEST_F(HelperTasksTest, ABugThatWalksOffIsFollowedFromTheNextCellOnThePath) {
  farm_->init_bug("ant", {700, 300});
  const boost::shared_ptr<fh::Bug> ant = farm_->bugs().back();
  place_helper(100.0f, 300.0f);
  const Cell from = farm_->way_map().cell_at(100, 300);
  // The task is built directly instead of by the chooser, so nothing else can replace it or walk
  // its path between the steps.
  fh::HelperTargetAttackBug task(farm_.get(), from, ant);
  ASSERT_FALSE(task.failed());
  ASSERT_GE(task.path.size(), 3u);
  // Taking the first cell off stands for a helper already on its way. The new plan must then start
  // from the next cell, so that the walk goes on without a jump back.
  task.path.pop_front();
  const Cell next = task.path.front();
  const Cell goal = task.path.back();

  // Thirty pixels is not far enough.
  ant->motion().set_position(Point2<float>(700.0f, 330.0f));
  task.update(0.05f);
  EXPECT_EQ(task.path.back(), goal);
  // The planned position stays at the old place, so small moves add up against it and cannot
  // escape notice one by one.
  EXPECT_EQ(task.planned_at().y, 300.0f);

  ant->motion().set_position(Point2<float>(700.0f, 390.0f));
  task.update(0.05f);
  EXPECT_EQ(task.path.front(), next);
  EXPECT_NE(task.path.back(), goal);
  // A new plan records where the bug was at that time, and further moves are measured from there.
  EXPECT_EQ(task.planned_at().y, 390.0f);
  const Cell bug_cell = farm_->way_map().cell_at(700, 390);
  // The path ends near the bug and not on it, because the bug's own cell counts as taken.
  EXPECT_LE(std::abs(task.path.back().x - bug_cell.x), 3);
  EXPECT_LE(std::abs(task.path.back().y - bug_cell.y), 3);
  EXPECT_FALSE(farm_->way_map().is_free(bug_cell)) << "the bug marked itself again";
}

TEST_F(HelperTasksTest, InRangeTheHelperFacesHitsOnCooldownAndAKillPays) {
  farm_->init_bug("ant", {300, 300});
  const boost::shared_ptr<fh::Bug> ant = farm_->bugs().back();
  place_helper(350.0f, 315.0f);
  // The starting direction differs from the one expected after the hit, so the turn is really
  // observed.
  ASSERT_EQ(helper_->direction(), 1);
  fh::HelperTargetAttackBug task(farm_.get(), farm_->way_map().cell_at(350, 315), ant);
  // With no path left the task acts as if the helper had arrived, and update() goes straight to
  // the attack.
  task.path.clear();
  const int32_t exp_before = game_->experience();

  task.update(0.0f);
  EXPECT_EQ(helper_->direction(), 4) << "up and to the left";
  // An ant starts with 3 and a hit takes 1. The third hit, after two cooldowns, brings it to 0 and
  // finishes the task as well.
  EXPECT_FLOAT_EQ(ant->life(), 2.0f);
  EXPECT_FALSE(helper_->can_attack());
  task.update(0.0f);
  EXPECT_FLOAT_EQ(ant->life(), 2.0f) << "cooling down";
  helper_->update(0.5f);
  // Updating the helper runs down the cooldown but also lets its chooser pick a task, possibly an
  // attack on this same ant. Dropping that task keeps the hits down to the ones made here.
  helper_->task_chooser().drop_task();
  task.update(0.0f);
  helper_->update(0.5f);
  helper_->task_chooser().drop_task();
  task.update(0.0f);
  EXPECT_TRUE(ant->is_finished());
  EXPECT_TRUE(task.is_finished());
  EXPECT_EQ(log_, Log{"die ant"});
  EXPECT_EQ(game_->experience() - exp_before, 5);

  // Out of range nothing happens.
  farm_->init_bug("ant", {600, 300});
  fh::HelperTargetAttackBug far(farm_.get(), farm_->way_map().cell_at(350, 315), farm_->bugs().back());
  far.path.clear();
  // The cooldown has run out before the attempt, so the distance of about 250 pixels is the only
  // thing that keeps the ant at its full 3.
  helper_->update(0.5f);
  far.update(0.0f);
  EXPECT_FLOAT_EQ(farm_->bugs().back()->life(), 3.0f);
}

// Through the stand-in runtime, as the game draws the field: the walking helper stands between
// lattice points, so its picture is drawn with a transform.
class HelperOnScreenTest : public HelperTasksTest {
 protected:
  // Everything else comes from the base fixture; only the renderer changes, since these tests
  // compare drawn pixels and not a record of calls.
  HelperOnScreenTest() : HelperTasksTest(game_test::GameHarness::Renderer::direct3d) {}
};

TEST_F(HelperOnScreenTest, TheHelperWalkingLeftToAThirstyPlantShowsThePourIcon) {
  master("helper_pour");
  make_hungry(*plant("bud", add_ridge(100, 260)));
  place_helper(500.0f, 315.0f);
  helper_->update(0.0f);
  ASSERT_NE(task_as<fh::HelperTargetPourVegetation>(), nullptr);
  // The path zigzags round the ridge; its last step, to the cell below it, runs straight left.
  const std::list<Cell>& path = chooser().task()->path;
  for (int i = 0; i < 400 && path.size() > 1; ++i) helper_->update(0.05f);
  // One more frame carries the helper into the last step, so it stands between two lattice points
  // while the path still holds its final cell.
  helper_->update(0.05f);
  ASSERT_EQ(helper_->direction(), 0);
  ASSERT_FALSE(chooser().task()->path.empty());
  Loom::D3dScreenImage* screen = harness_.open_screen();
  ASSERT_NE(screen, nullptr);
  {
    Loom::Graphics g(screen);
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    helper_->draw(&g);
  }
  // Direction 0 has no picture drawn for it alone: the spot is shown mirrored, and the reference
  // picture includes that.
  EXPECT_TRUE(helper_->current_spot()->is_mirrored());
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "helper_walking_left_pour", harness_.screen_pixels(), false));
}

}  // namespace
