// A plant on a ridge of the farm: its two countdowns and their draws, hunger and the tutorial's
// guard against the first withering, watering by click with the water items, upgrades in place,
// damage, the farm's steps that drive plants, planting, the saved ridge that carries a plant, and
// a frame of three plants drying.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "field_planting.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/registrations.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/paths.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using Log = std::vector<std::string>;


// Grows a product whenever its countdown runs out, as a kind with nodes does.
class NodedVegetation : public fh::Vegetation {
 public:
  int grown = 0;

 protected:
  bool has_free_node_() const override { return true; }
  void grow_product_() override { ++grown; }
};

class EventLog : public fh::GameEventsListener {
 public:
  explicit EventLog(Log& log) : log_(log) {}
  void on_vegetation_damaged(fh::Vegetation*, float damage) override {
    log_.push_back("damaged " + std::to_string(damage).substr(0, 3));
  }
  void on_vegetation_die(fh::Vegetation*) override { log_.push_back("die"); }
  void on_vegetation_withered(fh::Vegetation*) override { log_.push_back("withered"); }
  void on_vegetation_hunger(fh::Vegetation*) override { log_.push_back("hunger"); }
  void on_hunger_timer_started(fh::Vegetation*, bool by_player) override {
    log_.push_back(by_player ? "timer by player" : "timer by helper");
  }
  void on_no_water(fh::Vegetation*) override { log_.push_back("no_water"); }

 private:
  Log& log_;
};

class HintField : public fh::FieldControl {
 public:
  explicit HintField(std::vector<fh::Vegetation*>& marked) : marked_(marked) {}
  void show_hunger_bar(fh::Vegetation* vegetation) override { marked_.push_back(vegetation); }
  void on_draw(Loom::Graphics*) override {}

 private:
  std::vector<fh::Vegetation*>& marked_;
};

class VegetationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::register_savable_game_classes();
    game_.set_location("meadow");
    farm_ = game_.current_farm();
    game_.game_events().add_listener(&events_);
    platform::crt::srand(5);
  }
  void TearDown() override {
    game_.game_events().remove_listener(&events_);
    fh::field_control_maker().remove();
    // The farm reaches its game as it goes.
    farm_.reset();
    game_owner_.reset();
    fh::CommonParam::reset_instance();
    fh::RidgeRectangleHolder::set_current_location("");
  }

  // The players' profiles in a folder of this program's own, emptied.
  static void use_scratch_profiles() {
    fh::set_publisher_folder("VegetationTest");
    fh::reset_game_paths();
    clear_profiles();
  }
  static void clear_profiles() {
    std::error_code ec;
    std::filesystem::remove_all(fh::profiles_folder(), ec);
    std::filesystem::remove_all(fh::legacy_profiles_folder(), ec);
  }

  // The meadow's ridge n (1 to 3): the farm set it up, attached and installed, from the data.
  fh::Ridge& add_ridge(int n) { return **std::next(farm_->ridges().begin(), n - 1); }

  template <class Kind = fh::Vegetation>
  boost::shared_ptr<Kind> plant(const std::string& kind, fh::Ridge& ridge) {
    return field_test::plant<Kind>(kind, ridge);
  }

  // Draws a hunger countdown, then lets more than half of it pass.
  static void make_hungry(fh::Vegetation& vegetation) {
    vegetation.update(0.0f);
    vegetation.update(vegetation.hunger_time() * 0.6f);
    ASSERT_TRUE(vegetation.needs_water());
  }

  int sounds(const std::string& name) {
    int count = 0;
    for (const std::string& sound : harness_.log().sounds) count += sound == name;
    return count;
  }

  int water_held() { return farm_->inventory_manager().count(fh::Water()); }

  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
  boost::shared_ptr<fh::Farm> farm_;
  Log log_;
  EventLog events_{log_};
};

TEST_F(VegetationTest, AFreshKindTakesItsDataOrTheDefaultsAndKeepsItsPlaceWhenItChanges) {
  fh::Vegetation fresh;
  EXPECT_TRUE(fresh.early_first_product());
  EXPECT_EQ(fresh.exp_for_pour(), 1);
  EXPECT_EQ(fresh.upgrade_left(), -1.0f);
  EXPECT_EQ(fresh.image(), nullptr);
  EXPECT_EQ(fresh.game(), nullptr);

  fh::Ridge& ridge = add_ridge(1);
  auto bud = plant("bud", ridge);
  EXPECT_EQ(bud->game(), &game_);
  EXPECT_EQ(bud->name(), "bud");
  EXPECT_EQ(bud->type_name(), "vegetation");
  EXPECT_EQ(bud->upgrade(), 3);
  EXPECT_EQ(bud->upgrade_left(), 3.0f);
  EXPECT_EQ(bud->upgrade_to_vegetation(), "sprout");
  EXPECT_EQ(bud->image_offset().x, -24);
  EXPECT_EQ(bud->image_offset().y, -40);
  EXPECT_EQ(bud->life(), 4.0f);
  EXPECT_EQ(bud->current_life(), 4.0f);
  EXPECT_EQ(bud->min_product_delay(), 5);
  EXPECT_EQ(bud->max_product_delay(), 25);
  EXPECT_EQ(bud->hunger_min(), 25);
  EXPECT_EQ(bud->hunger_max(), 70);
  EXPECT_EQ(bud->exp_for_pour(), 2);
  EXPECT_EQ(bud->price(), 10);
  EXPECT_EQ(bud->sell_price(), 5);
  EXPECT_FALSE(bud->early_first_product());
  EXPECT_EQ(bud->draw_order(), ridge.position()->y);

  // A clone is a fresh plant of the kind; nothing of the state goes with it.
  make_hungry(*bud);
  auto copy = boost::dynamic_pointer_cast<fh::Vegetation>(bud->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "bud");
  EXPECT_FALSE(copy->needs_water());
  EXPECT_EQ(copy->ridge(), nullptr);

  // Another kind in place: the ridge and the removed mark stay, the countdowns start afresh.
  bud->mark_removed();
  bud->set_type("sprout");
  EXPECT_EQ(bud->ridge(), &ridge);
  EXPECT_TRUE(bud->is_removed());
  EXPECT_FALSE(bud->needs_water());
  EXPECT_EQ(bud->hunger_time(), 0.0f);
  EXPECT_EQ(bud->upgrade(), -1);
  EXPECT_EQ(bud->upgrade_left(), -1.0f);
  EXPECT_EQ(bud->current_life(), 10.0f);
}

TEST_F(VegetationTest, CountdownsAreDrawnBetweenTheirRoundedBoundsFromOneRandomFractionEach) {
  fh::Ridge& ridge = add_ridge(1);
  auto sprout = plant<NodedVegetation>("sprout", ridge);

  // The exact draws: the product countdown first, then the hunger countdown.
  platform::crt::srand(9);
  const float r1 = static_cast<float>(platform::crt::rand() / 32767.0);
  const float r2 = static_cast<float>(platform::crt::rand() / 32767.0);
  platform::crt::srand(9);
  sprout->new_day();
  sprout->update(0.0f);
  EXPECT_EQ(sprout->product_timer(), r1 * 25.0f) << "the first of a day from 0";
  EXPECT_EQ(sprout->hunger_time(), r2 * 45.0f + 25.0f);
  EXPECT_EQ(sprout->hunger_time_left(), sprout->hunger_time());
  EXPECT_EQ(log_, (Log{"timer by helper"}));

  float lowest_first = 25.0f;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    sprout->new_day();
    sprout->update(0.0f);
    lowest_first = std::min(lowest_first, sprout->product_timer());
    EXPECT_GE(sprout->product_timer(), 0.0f);
    EXPECT_LE(sprout->product_timer(), 25.0f);
    EXPECT_GE(sprout->hunger_time(), 25.0f);
    EXPECT_LE(sprout->hunger_time(), 70.0f);

    // The countdown runs out: a product grows, and the next one is drawn from 5.
    const int grown = sprout->grown;
    sprout->update(sprout->product_timer());
    EXPECT_EQ(sprout->grown, grown + 1);
    EXPECT_EQ(sprout->product_timer(), 0.0f);
    sprout->update(0.0f);
    EXPECT_GE(sprout->product_timer(), 5.0f);
    EXPECT_LE(sprout->product_timer(), 25.0f);

    sprout->set_type("sprout");
    sprout->update(0.0f);
    EXPECT_GE(sprout->product_timer(), 5.0f);
    EXPECT_LE(sprout->product_timer(), 25.0f);
  }
  EXPECT_LT(lowest_first, 5.0f) << "the day's first countdown reaches below the kind's lower bound";

  // The skills and the day's weather scale both bounds before they are rounded.
  pugi::xml_document skills;
  skills.load_string("<character><skill_limits new_product=\"0.9\" hungry=\"2\"/></character>");
  game_.skills() = fh::CharacterSkills(skills);
  game_.skills().improve("new_product", 0.5f);  // 0.5
  game_.skills().improve("hungry", 1.0f);       // 2.0
  platform::crt::srand(9);
  sprout->set_type("sprout");
  sprout->update(0.0f);
  EXPECT_EQ(sprout->product_timer(), r1 * 10.0f + 3.0f) << "round(2.5) = 3, round(12.5) = 13";
  EXPECT_EQ(sprout->hunger_time(), r2 * 90.0f + 50.0f);
}

TEST_F(VegetationTest, AHungerCountdownAsksForWaterOnceAtHalfAndWithersAtItsEnd) {
  fh::Ridge& ridge = add_ridge(2);
  auto sprout = plant("sprout", ridge);
  sprout->update(0.0f);
  const float full = sprout->hunger_time();
  int hungry_at = -1;
  for (int step = 1; step < 1000 && !sprout->is_withered(); ++step) {
    sprout->update(0.25f);
    if (sprout->needs_water() && hungry_at < 0) {
      hungry_at = step;
      EXPECT_LT(sprout->hunger_time_left(), full * 0.5f);
      EXPECT_GE(sprout->hunger_time_left() + 0.25f, full * 0.5f);
    }
  }
  EXPECT_GT(hungry_at, 0);
  EXPECT_TRUE(sprout->is_withered());
  EXPECT_EQ(log_, (Log{"timer by helper", "hunger", "withered"}));
  EXPECT_EQ(sounds("data/sounds/vegetation_hunger"), 1);
  EXPECT_EQ(sounds("data/sounds/vegetation_die"), 1);

  // The water topic of the farm's group points at the ridge, and the balloon at this plant.
  Point2<int> target(-1, -1);
  EXPECT_TRUE(game_.tutorial_trigger().topic_target("farm_meadow", "water", target));
  EXPECT_EQ(target, *ridge.position());
  EXPECT_EQ(game_.tutorial_vegetation(), sprout.get());

  // A withered plant does nothing more.
  const float left = sprout->hunger_time_left();
  sprout->update(1.0f);
  EXPECT_EQ(sprout->hunger_time_left(), left);

  // A second plant finds the topic queued already: the balloon stays with the first.
  fh::Ridge& other = add_ridge(3);
  auto second = plant("sprout", other);
  make_hungry(*second);
  EXPECT_EQ(game_.tutorial_vegetation(), sprout.get());
}

// The plant's own frames carry its products' pop-up: a product grown in one frame is at full
// size two frames of 0.1 s later.
TEST_F(VegetationTest, ThePlantsFramesPopItsNewProductUp) {
  ASSERT_TRUE(harness_.load_flower_pictures());
  auto iris_plant = plant("kind_listed", add_ridge(2));
  iris_plant->update(0.0f);
  iris_plant->set_product_timer(0.05f);
  iris_plant->update(0.1f);
  ASSERT_EQ(iris_plant->products().products().size(), 1u);
  const fh::Product* fresh = iris_plant->products().products().front().get();
  EXPECT_FLOAT_EQ(iris_plant->products().growth(fresh), 0.7f) << "grown at 0.2, then the frame's pop-up step";
  iris_plant->update(0.1f);
  EXPECT_EQ(iris_plant->products().growth(fresh), 1.0f);
}

// Until the user has seen the first plant wither explained, no plant withers of thirst; a game
// without a session or user (headless use) lets it wither.
TEST_F(VegetationTest, ThePlantAboutToWitherWaitsForTheUsersFirstExplanation) {
  use_scratch_profiles();
  struct Case {
    const char* name;
    bool session;
    bool flag;
    bool withers;
  };
  for (const Case& c : {Case{"no session", false, false, true}, Case{"user with flag", true, true, true},
                        Case{"user without flag", true, false, false}}) {
    SCOPED_TRACE(c.name);
    fh::GameSession session(nullptr);
    if (c.session) {
      std::shared_ptr<fh::User> user = session.users().create_user("ann");
      if (c.flag) user->set_flag("first_vegetation_dead");
      session.set_user(user);
      game_.set_session(&session);
    }
    fh::Ridge& ridge = add_ridge(1);
    ridge.remove_vegetation();
    auto sprout = plant("sprout", ridge);
    sprout->update(0.0f);
    log_.clear();
    sprout->update(sprout->hunger_time() - 0.1f);
    if (c.withers) {
      EXPECT_FALSE(sprout->is_withered()) << "hungry first";
      EXPECT_TRUE(sprout->needs_water());
      farm_->update(0.2f);
      EXPECT_TRUE(sprout->is_withered());
      EXPECT_EQ(ridge.vegetation(), nullptr) << "taken off in the same frame";
      EXPECT_TRUE(sprout->is_removed());
      EXPECT_EQ(log_, (Log{"hunger", "withered"}));
      EXPECT_FALSE(game_.tutorial_trigger().queue().count("farm_location_1"));
    } else {
      EXPECT_EQ(sprout->hunger_time_left(), 0.0f);
      Point2<int> target(-1, -1);
      EXPECT_TRUE(game_.tutorial_trigger().topic_target("farm_location_1", "first_vegetation_dead", target));
      EXPECT_EQ(target, *ridge.position());
      farm_->update(0.2f);
      EXPECT_FALSE(sprout->is_withered());
      EXPECT_EQ(ridge.vegetation(), sprout);
      EXPECT_EQ(log_, (Log{"timer by helper"})) << "a new countdown, not yet hungry";
      EXPECT_GT(sprout->hunger_time_left(), 20.0f);
    }
    game_.set_session(nullptr);
    session.set_user(nullptr);
  }
  clear_profiles();
}

// The first plant to run dry is spared and explained; after that one lost to thirst vanishes from
// its bed, and the farm counts it for the day's end to tell. A plant the pests ate is not counted
// (the player saw them at it), and a new day counts afresh.
TEST_F(VegetationTest, APlantLostToThirstAfterTheFirstWitheringIsCountedForTheDaysEnd) {
  use_scratch_profiles();
  fh::GameSession session(nullptr);
  std::shared_ptr<fh::User> user = session.users().create_user("ann");
  session.set_user(user);
  game_.set_session(&session);
  fh::Ridge& dry = add_ridge(1);
  fh::Ridge& eaten = add_ridge(2);
  dry.remove_vegetation();
  eaten.remove_vegetation();
  auto sprout = plant("sprout", dry);
  auto bud = plant("bud", eaten);
  auto run_dry = [&] {
    sprout->update(0.0f);
    sprout->update(sprout->hunger_time() - 0.1f);
    farm_->update(0.2f);
  };

  run_dry();
  EXPECT_EQ(dry.vegetation(), sprout) << "spared";
  EXPECT_EQ(farm_->lost_to_thirst(), 0);
  ASSERT_TRUE(game_.tutorial_trigger().show_pending(session, "farm_location_1"));
  ASSERT_TRUE(user->has_flag("first_vegetation_dead"));

  run_dry();
  EXPECT_EQ(dry.vegetation(), nullptr);
  EXPECT_EQ(farm_->lost_to_thirst(), 1);
  bud->take_damage(bud->current_life());
  farm_->update(0.05f);
  EXPECT_EQ(eaten.vegetation(), nullptr);
  EXPECT_EQ(farm_->lost_to_thirst(), 1) << "the pests' plant is not thirst's";

  // The day's end reads the count after the farm prepared the next day; starting it clears it.
  farm_->new_day();
  EXPECT_EQ(farm_->lost_to_thirst(), 1);
  game_.set_session(nullptr);
  session.set_user(nullptr);
  farm_->start_day();
  EXPECT_EQ(farm_->lost_to_thirst(), 0);
  clear_profiles();
}

// Frames differ in length. Whichever frame a countdown runs out in, longer than the one before
// or not, the first plant to run dry waits for its explanation, which the farm's next frame shows;
// after it plants wither of thirst.
TEST_F(VegetationTest, TheFirstWitheringWaitsForItsExplanationWhateverTheFramesLength) {
  use_scratch_profiles();
  struct Steps {
    std::string name;
    std::function<int(int)> ms;  // of frame i
  };
  std::vector<Steps> patterns = {{"rising", [](int i) { return 10 + 10 * (i % 5); }},
                                 {"falling", [](int i) { return 50 - 10 * (i % 5); }},
                                 {"short then long", [](int i) { return i % 2 ? 50 : 10; }}};
  for (unsigned seed = 1; seed <= 10; ++seed) {
    auto engine = std::make_shared<std::minstd_rand>(seed);
    patterns.push_back({"random " + std::to_string(seed), [engine](int) {
                          return std::uniform_int_distribution<int>(10, 50)(*engine);
                        }});
  }
  for (const Steps& steps : patterns) {
    SCOPED_TRACE(steps.name);
    fh::GameSession session(nullptr);
    std::shared_ptr<fh::User> user = session.users().create_user("ann");
    session.set_user(user);
    game_.set_session(&session);
    std::vector<boost::shared_ptr<fh::Vegetation>> plants;
    for (int n = 1; n <= 3; ++n) {
      fh::Ridge& ridge = add_ridge(n);
      ridge.remove_vegetation();
      plants.push_back(plant("sprout", ridge));
    }
    bool explained = false;
    int withered_after = 0;
    // Two of the longest countdowns, never watered.
    for (int frame = 0, ms = 0; ms < 150000; ++frame) {
      const int step = steps.ms(frame);
      ms += step;
      for (auto& vegetation : plants)
        if (!vegetation->is_withered()) vegetation->update(static_cast<float>(step) / 1000.0f);
      const int withered = static_cast<int>(
          std::count_if(plants.begin(), plants.end(), [](const auto& p) { return p->is_withered(); }));
      if (explained) {
        withered_after = withered;
        continue;
      }
      ASSERT_EQ(withered, 0) << "withered unexplained at " << ms << " ms";
      // What the game screen of the first farm does every frame.
      explained = game_.tutorial_trigger().show_pending(session, "farm_location_1");
    }
    EXPECT_TRUE(explained);
    EXPECT_TRUE(user->has_flag("first_vegetation_dead"));
    EXPECT_GT(withered_after, 0) << "once explained, thirst withers";
    game_.set_session(nullptr);
    session.set_user(nullptr);
  }
  clear_profiles();
}

TEST_F(VegetationTest, WateringsBringTheUpgradeAndTheFarmTurnsThePlantInPlace) {
  struct Case {
    const char* kind;
    float grow_up;
    int upgrade_on;  // 0: never
  };
  pugi::xml_document skills;
  skills.load_string("<character><skill_limits grow_up=\"1\"/></character>");
  fh::Ridge& ridge = add_ridge(1);
  for (const Case& c : {Case{"bud", 1.0f, 3}, Case{"bud", 1.5f, 2}, Case{"sprout", 1.0f, 0}, Case{"seed", 1.0f, 0}}) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.grow_up));
    game_.skills() = fh::CharacterSkills(skills);
    if (c.grow_up != 1.0f) game_.skills().improve("grow_up", c.grow_up - 1.0f);
    ASSERT_EQ(game_.skills().factor("grow_up"), c.grow_up);
    auto vegetation = plant(c.kind, ridge);
    int upgraded_on = 0;
    for (int pour = 1; pour <= 5 && !upgraded_on; ++pour) {
      make_hungry(*vegetation);
      vegetation->pour(pour % 2 == 0);
      EXPECT_FALSE(vegetation->needs_water());
      EXPECT_EQ(vegetation->hunger_time(), 0.0f);
      EXPECT_EQ(vegetation->poured_by_player(), pour % 2 == 0);
      if (!vegetation->pending_upgrade().empty()) upgraded_on = pour;
    }
    EXPECT_EQ(upgraded_on, c.upgrade_on);
    if (upgraded_on) {
      EXPECT_EQ(vegetation->pending_upgrade(), "sprout");
    }
  }

  // The farm's next frame turns the very object into its new kind and files it anew.
  game_.skills() = fh::CharacterSkills(skills);
  auto bud = plant("bud", ridge);
  game_.add_item(bud);
  for (int pour = 0; pour < 3; ++pour) {
    make_hungry(*bud);
    bud->pour(true);
  }
  bud->take_damage(1.0f);
  farm_->update(0.05f);
  EXPECT_EQ(ridge.vegetation(), bud);
  EXPECT_EQ(bud->name(), "sprout");
  EXPECT_EQ(bud->current_life(), 10.0f);
  EXPECT_EQ(bud->pending_upgrade(), "");
  EXPECT_EQ(sounds("data/sounds/vegetation_upgrade"), 1);
  const auto& plants = farm_->inventory_manager().group("vegetation")->items;
  EXPECT_TRUE(plants.count("bud") == 0 || plants.at("bud").empty()) << "an empty list may stay until the next sweep";
  ASSERT_EQ(plants.count("sprout"), 1u);
  EXPECT_EQ(plants.at("sprout").front(), bud);
  std::string none;
  EXPECT_FALSE(bud->take_pending_upgrade(none));
}

TEST_F(VegetationTest, AClickWithinReachPoursOneWaterItemAndWithoutWaterThePlantStaysHungry) {
  fh::Ridge& ridge = add_ridge(2);
  auto sprout = plant("sprout", ridge);
  for (int i = 0; i < 2; ++i) game_.add_item(game_.item_creator().create("water"));
  ASSERT_EQ(water_held(), 2);
  const Point2<int> at = *ridge.position();
  const auto offset = [&](int dx, int dy) { return Point2<int>(at.x + dx, at.y + dy); };

  // Not hungry: no cursor and no water used.
  EXPECT_EQ(sprout->cursor_kind(offset(0, 0), ridge, farm_->inventory_manager()), 0);
  EXPECT_FALSE(sprout->action(offset(0, 0), ridge, game_));
  EXPECT_EQ(water_held(), 2);

  make_hungry(*sprout);
  log_.clear();
  // 25.46 and 25 are out of reach, 24.76 and 24 within it.
  for (const Point2<int>& out : {offset(25, 0), offset(18, 18), offset(0, -25)}) {
    EXPECT_EQ(sprout->cursor_kind(out, ridge, farm_->inventory_manager()), 0);
    EXPECT_FALSE(sprout->action(out, ridge, game_));
  }
  EXPECT_EQ(water_held(), 2);
  EXPECT_TRUE(sprout->needs_water());
  EXPECT_EQ(sprout->cursor_kind(offset(-24, 0), ridge, farm_->inventory_manager()), fh::Vegetation::kPourCursor);
  EXPECT_EQ(sprout->cursor_kind(offset(18, 17), ridge, farm_->inventory_manager()), 5);

  EXPECT_TRUE(sprout->action(offset(18, 17), ridge, game_));
  EXPECT_EQ(water_held(), 1);
  EXPECT_FALSE(sprout->needs_water());
  EXPECT_TRUE(sprout->poured_by_player());
  EXPECT_EQ(sounds("data/sounds/vegetation_pour"), 1);
  EXPECT_FALSE(sprout->action(offset(18, 17), ridge, game_)) << "a watered plant takes nothing";
  EXPECT_EQ(water_held(), 1);
  sprout->update(0.0f);
  EXPECT_EQ(log_, (Log{"timer by player"}));

  // The last water item gone: the event and its sound, and the plant stays hungry.
  farm_->inventory_manager().remove(fh::Water(), 1);
  farm_->inventory_manager().remove_marked();
  make_hungry(*sprout);
  log_.clear();
  EXPECT_EQ(sprout->cursor_kind(offset(0, 0), ridge, farm_->inventory_manager()), 0);
  EXPECT_FALSE(sprout->action(offset(0, 0), ridge, game_));
  EXPECT_EQ(log_, (Log{"no_water"}));
  EXPECT_EQ(sounds("data/sounds/no_water"), 1);
  EXPECT_TRUE(sprout->needs_water());
}

TEST_F(VegetationTest, DamageAsLargeAsTheLifeLeftKillsAndANewDayRefillsTheLife) {
  fh::Ridge& ridge = add_ridge(1);
  auto bud = plant("bud", ridge);
  bud->take_damage(1.5f);
  EXPECT_EQ(bud->current_life(), 2.5f);
  EXPECT_FALSE(bud->is_withered());
  bud->take_damage(2.5f);
  EXPECT_EQ(bud->current_life(), 0.0f);
  EXPECT_TRUE(bud->is_withered());
  EXPECT_EQ(log_, (Log{"damaged 1.5", "damaged 2.5", "die"}));
  EXPECT_EQ(sounds("data/sounds/vegetation_die"), 1);

  // A plant not taken off by the end of the day starts it whole, times the life skill.
  pugi::xml_document skills;
  skills.load_string("<character><skill_limits vegetation_life=\"1\"/></character>");
  game_.skills() = fh::CharacterSkills(skills);
  game_.skills().improve("vegetation_life", 0.25f);
  bud->new_day();
  EXPECT_FALSE(bud->is_withered());
  EXPECT_EQ(bud->current_life(), 5.0f);
  EXPECT_TRUE(bud->early_first_product());
}

TEST_F(VegetationTest, PlantingPicksARandomFreeRidgeAndTheDayTakesRemovedPlantsOff) {
  fh::Ridge* ridges[] = {&add_ridge(1), &add_ridge(2), &add_ridge(3)};
  auto first = boost::make_shared<fh::Vegetation>();
  first->set_type("sprout");
  EXPECT_FALSE(first->limit_reached(game_));

  platform::crt::srand(21);
  const int pick = platform::crt::rand() % 3;
  platform::crt::srand(21);
  ASSERT_TRUE(farm_->plant_on_free_ridge(first));
  EXPECT_EQ(ridges[pick]->vegetation(), first);
  EXPECT_EQ(first->ridge(), ridges[pick]);
  for (int i = 0; i < 2; ++i) {
    auto more = boost::make_shared<fh::Vegetation>();
    more->set_type(i == 0 ? "bud" : "seed");
    EXPECT_TRUE(farm_->plant_on_free_ridge(more));
  }
  auto spare = boost::make_shared<fh::Vegetation>();
  spare->set_type("sprout");
  EXPECT_FALSE(farm_->has_free_ridge());
  EXPECT_TRUE(spare->limit_reached(game_));
  EXPECT_FALSE(farm_->plant_on_free_ridge(spare));
  EXPECT_EQ(spare->ridge(), nullptr);

  // A plant marked removed frees its ridge for the next planting.
  first->mark_removed();
  EXPECT_TRUE(farm_->has_free_ridge());
  EXPECT_FALSE(spare->limit_reached(game_));
  EXPECT_TRUE(farm_->plant_on_free_ridge(spare));
  EXPECT_EQ(ridges[pick]->vegetation(), spare);

  // The drawing list puts each plant right after its ridge's bed.
  const std::vector<fh::Farm::DrawItem> drawn = farm_->drawing_list();
  ASSERT_EQ(drawn.size(), 6u);
  int plants = 0;
  for (const auto& item : drawn) plants += item.order > -5000;
  EXPECT_EQ(plants, 3);
  for (fh::Ridge* ridge : ridges) {
    bool listed = false;
    for (const auto& item : drawn) listed = listed || item.order == ridge->position()->y;
    EXPECT_TRUE(listed);
  }

  // The end of the day: the removed plant leaves, the others start their day afresh.
  make_hungry(*spare);
  spare->mark_removed();
  fh::Vegetation* kept = ridges[(pick + 1) % 3]->vegetation().get();
  make_hungry(*kept);
  farm_->new_day();
  EXPECT_EQ(ridges[pick]->vegetation(), nullptr);
  EXPECT_FALSE(kept->needs_water());
  EXPECT_EQ(kept->hunger_time(), 0.0f);
  EXPECT_TRUE(kept->early_first_product());
}

TEST_F(VegetationTest, ANewGameTakesItsStartingPlantsAndSkipsANameItCannotMake) {
  quern::loom::LoomPropertyHolder common("root/common", false);
  common.property_text("vegetations_at_start", "", {});
  common.properties()->property("vegetations_at_start")->set_value("romashka; no_such_plant; romashka");
  ASSERT_EQ(fh::CommonParam::instance().vegetations_at_start().size(), 3u);
  fh::Game fresh("adventure");
  // The first location's farm has no ridge set up here: the plants wait in its inventory.
  fh::InventoryManager::ItemGroup* plants = fresh.farm("location_1")->inventory_manager().group("vegetation");
  ASSERT_NE(plants, nullptr);
  ASSERT_EQ(plants->items.size(), 1u);
  EXPECT_EQ(plants->items.at("romashka").size(), 2u);
}

TEST_F(VegetationTest, TheFieldsHintLayerMarksTheHungryPlantsAsTheControlsAttach) {
  std::vector<fh::Vegetation*> marked;
  fh::field_control_maker().install(
      [&marked](quern::loom::Control*, fh::Farm&) { return std::make_unique<HintField>(marked); });
  auto dry = plant("sprout", add_ridge(1));
  auto fine = plant("sprout", add_ridge(2));
  auto thirsty = plant("bud", add_ridge(3));
  make_hungry(*dry);
  make_hungry(*thirsty);
  quern::loom::Control root;
  farm_->attach_controls(&root);
  EXPECT_EQ(marked, (std::vector<fh::Vegetation*>{dry.get(), thirsty.get()}));
  farm_->detach_controls();
}

TEST_F(VegetationTest, AHarvestCountsForThePlantsKindAgainstItsFarmsGame) {
  auto sprout = plant("sprout", add_ridge(1));
  game_.game_events().product_harvest(sprout.get(), nullptr);
  EXPECT_EQ(game_.skill_events().counters().count("new_product_specific_sprout"), 1u);
  // A plant on no farm counts nothing.
  fh::Vegetation loose;
  loose.set_type("bud");
  game_.game_events().product_harvest(&loose, nullptr);
  EXPECT_EQ(game_.skill_events().counters().count("new_product_specific_bud"), 0u);
}

TEST_F(VegetationTest, ARidgeSavesItsPlantAndTheKindDataIsReadAgainFromTheFile) {
  fh::Ridge& ridge = add_ridge(2);
  auto bud = plant("bud", ridge);
  make_hungry(*bud);
  bud->pour(true);
  make_hungry(*bud);
  bud->take_damage(1.0f);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    ridge.write(out);
    ASSERT_EQ(out.state(), 0);
  }
  fh::Ridge back;
  std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  back.read(in);
  ASSERT_EQ(in.state(), 0);
  ASSERT_TRUE(back.vegetation());
  const fh::Vegetation& read = *back.vegetation();
  EXPECT_EQ(read.name(), "bud");
  EXPECT_EQ(read.upgrade_left(), 2.0f);
  EXPECT_EQ(read.current_life(), 3.0f);
  EXPECT_TRUE(read.needs_water());
  EXPECT_EQ(read.hunger_time(), bud->hunger_time());
  EXPECT_EQ(read.hunger_time_left(), bud->hunger_time_left());
  EXPECT_FALSE(read.early_first_product());
  EXPECT_EQ(read.image_offset().y, -40) << "bound again from the data";
  EXPECT_EQ(read.ridge(), nullptr) << "the farm links it back";
}

// Three sprouts at half, 85% and the last frame of their hunger countdowns: the red overlay at
// alpha 0, 76 and close to 191, and the watering can over each hungry plant.
TEST_F(VegetationTest, AFrameOfThreePlantsDryingWithTheirWateringCans) {
  ASSERT_TRUE(harness_.load_images("vegetation", {{"root/vegetations/sprout", "data/pictures/sprout.png"},
                                                  {"root/waterpot", "data/pictures/waterpot.png"}}));

  const float shares[] = {0.51f, 0.85f, 0.999f};
  std::vector<boost::shared_ptr<fh::Vegetation>> plants;
  for (int n = 0; n < 3; ++n) {
    plants.push_back(plant("sprout", add_ridge(n + 1)));
    plants.back()->update(0.0f);
    plants.back()->update(plants.back()->hunger_time() * shares[n]);
    EXPECT_TRUE(plants.back()->needs_water());
  }
  {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    for (const auto& item : farm_->drawing_list()) item.draw(&g);
  }
  EXPECT_EQ(plants[0]->wither_overlay(), nullptr);
  ASSERT_NE(plants[1]->wither_overlay(), nullptr);
  ASSERT_NE(plants[2]->wither_overlay(), nullptr);
  // The overlay keeps the picture's alpha and is pure red.
  uint32_t* overlay = plants[1]->wither_overlay()->GetBits();
  const std::shared_ptr<Loom::Image> picture = plants[1]->image();
  EXPECT_EQ(plants[1]->wither_overlay()->GetWidth(), picture->GetWidth());
  int red = 0, opaque = 0, clear = 0;
  for (int i = 0; i < picture->GetWidth() * picture->GetHeight(); ++i) {
    red += (overlay[i] & 0x00FFFFFFu) == 0x00FF0000u;
    opaque += overlay[i] >> 24 == 0xFF;
    clear += overlay[i] >> 24 == 0;
  }
  EXPECT_EQ(red, picture->GetWidth() * picture->GetHeight());
  EXPECT_GT(opaque, 0);
  EXPECT_GT(clear, 0);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "vegetation_drying_with_waterpots",
                                          test_support::pixels_of(harness_.frame()), false));

  // Watered, the plant sheds its overlay with the next drawing.
  plants[1]->pour(true);
  plants[1]->update(0.0f);
  {
    Loom::Graphics g(&harness_.frame());
    plants[1]->draw(&g);
  }
  EXPECT_EQ(plants[1]->wither_overlay(), nullptr);
}

// A thirsty plant's watering can stays on top although the plant of the bed below is drawn
// after it and reaches over its ridge.
TEST_F(VegetationTest, ATallPlantOfTheBedBelowNeverCoversTheThirstMarkAbove) {
  ASSERT_TRUE(harness_.load_images("vegetation", {{"root/vegetations/sprout", "data/pictures/sprout.png"},
                                                  {"root/vegetations/tall", "data/pictures/daisy.png"},
                                                  {"root/waterpot", "data/pictures/waterpot.png"}}));
  game_.set_location("terrace");
  farm_ = game_.current_farm();
  ASSERT_EQ(farm_->ridges().size(), 2u);
  fh::Ridge& upper = add_ridge(1);
  fh::Ridge& lower = add_ridge(2);
  auto thirsty = plant("sprout", upper);
  auto tall = plant("tall", lower);
  make_hungry(*thirsty);
  ASSERT_GT(tall->draw_order(), thirsty->draw_order()) << "the lower bed's plant is drawn later";

  const auto frame_of = [&](const std::function<void(Loom::Graphics&)>& draw) {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    draw(g);
    return test_support::pixels_of(harness_.frame());
  };
  const auto field = frame_of([&](Loom::Graphics& g) {
    for (const auto& item : farm_->drawing_list()) item.draw(&g);
  });
  const auto mark_alone = frame_of([&](Loom::Graphics& g) { thirsty->draw_thirst_mark(&g); });
  const auto tall_alone = frame_of([&](Loom::Graphics& g) { tall->draw(&g); });
  const auto background = frame_of([](Loom::Graphics&) {});
  const Point2<int> at = *upper.position();
  const auto pixel = [](const auto& pixels, const Point2<int>& p) { return pixels.at(p.x, p.y); };
  ASSERT_NE(pixel(tall_alone, at), pixel(background, at)) << "the tall plant reaches the upper ridge";
  // The can's opaque body around the ridge's point shows as if nothing else were drawn.
  for (int dy = -8; dy <= 8; dy += 4)
    for (int dx = -8; dx <= 8; dx += 4) {
      const Point2<int> p(at.x + dx, at.y + dy);
      EXPECT_EQ(pixel(field, p), pixel(mark_alone, p)) << dx << ", " << dy;
    }
  EXPECT_EQ(farm_->drawing_list().back().order, fh::Farm::kThirstMarkOrder);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "thirst_mark_over_a_tall_plant", field, false));

  // Watered, the plant shows no mark and the tall plant is drawn last again.
  thirsty->pour(true);
  EXPECT_EQ(farm_->drawing_list().back().order, tall->draw_order());
}

}  // namespace
