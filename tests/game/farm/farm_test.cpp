// The farm's day: the clock and the end of its time, the next day's weather, the start of a
// day, the order of a frame's steps with the game screen's controls, attaching and detaching
// those controls, the drawing order and the game's farms by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/effects_object.h"
#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/support/game_harness.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/gui/skin.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;
using Log = std::vector<std::string>;

// Drives a farm through frames and day changes and checks what it reports, in large part through
// one shared string log. The recording controls, the well and the tick listener append a line when
// the farm or the game calls them, so comparing the whole log with a list fixes both the calls and
// their order. The makers that build the controls are reached through free functions and capture
// the fixture, which removes them after each test. Times enter the log cut to four characters, so
// 20 seconds reads 20.0 and a quarter reads 0.25.
std::string seconds_text(float seconds) { return std::to_string(seconds).substr(0, 4); }

// Only its end is logged; the numbered name tells the field control of a second attaching from
// that of the first.
class FarmFieldControl : public fh::FieldControl {
 public:
  FarmFieldControl(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~FarmFieldControl() override { log_.push_back("delete " + name_); }
  void show_hunger_bar(fh::Vegetation*) override {}
  void on_draw(Loom::Graphics*) override {}

 private:
  // Held by reference and written to by the destructor, so the log must outlive the control.
  Log& log_;
  std::string name_;
};

class FarmStatControl : public fh::ItemStatControl {
 public:
  explicit FarmStatControl(Log& log) : log_(log) {}
  ~FarmStatControl() override { log_.push_back("delete panel"); }
  void advance_time(float seconds) override { log_.push_back("panel " + seconds_text(seconds)); }
  bool menu_requested() const override { return requested; }
  void clear_menu_request() override { requested = false; }
  // Public so that a test can play the player's request by setting it; the farm then reads and
  // clears it through the two overrides.
  bool requested = false;

 private:
  Log& log_;
};

class FarmTimeControl : public fh::WhetherTimeControl {
 public:
  explicit FarmTimeControl(Log& log) : log_(log) {}
  ~FarmTimeControl() override { log_.push_back("delete indicator"); }
  void set_day_length(float seconds) override { log_.push_back("day length " + seconds_text(seconds)); }
  void set_time_left(float seconds) override { log_.push_back("time left " + seconds_text(seconds)); }
  void set_weather(int kind) override { log_.push_back("weather " + std::to_string(kind)); }

 private:
  Log& log_;
};

class FarmWell : public fh::WellControl {
 public:
  explicit FarmWell(Log& log) : log_(log) {}
  ~FarmWell() override { log_.push_back("delete well"); }
  void update(float seconds) override { log_.push_back("well " + seconds_text(seconds)); }
  void refill() override { log_.push_back("refill"); }
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
  int draw_order() const override { return 150; }
  const std::string& pail_name() const override { return pail_; }

 private:
  Log& log_;
  // A member because pail_name returns a reference, which must stay valid after the call.
  std::string pail_ = "pail";
};

// The game's events are given its address and it does not unregister itself, so a test must remove
// it before it goes out of scope.
class TickRecorder : public fh::GameEventsListener {
 public:
  explicit TickRecorder(Log& log) : log_(log) {}
  void on_tick(float seconds) override { log_.push_back("tick " + seconds_text(seconds)); }

 private:
  Log& log_;
};

class FarmTest : public ::testing::Test {
 protected:
  // This runs after the fixture's members are built, so the game already exists when the shared
  // parameters are reset.
  void SetUp() override { fh::CommonParam::reset_instance(); }
  void TearDown() override {
    // The installed makers capture this fixture, so they have to go before it does.
    fh::field_control_maker().remove();
    fh::item_stat_control_maker().remove();
    fh::whether_time_control_maker().remove();
    // The parameters' holder must go before the harness's property managers do.
    game_owner_.reset();
    fh::CommonParam::reset_instance();
  }

  // Recording controls, named in the order they are made.
  void install_makers() {
    // The log line names the parent and the farm only if they are the expected ones, so a test
    // must set farm_ before it attaches; otherwise "for farm" is left out and the comparison
    // fails.
    fh::field_control_maker().install([this](quern::loom::Control* parent, fh::Farm& farm) {
      const std::string name = "field " + std::to_string(++fields_made_);
      log_.push_back("make " + name + (parent == &root_ ? " on root" : "") + (&farm == farm_ ? " for farm" : ""));
      return std::make_unique<FarmFieldControl>(log_, name);
    });
    fh::whether_time_control_maker().install([this](quern::loom::Control*, const std::string& path) {
      log_.push_back("make indicator " + path);
      return std::make_unique<FarmTimeControl>(log_);
    });
    fh::item_stat_control_maker().install([this](quern::loom::Control*, fh::Game&) {
      log_.push_back("make panel");
      auto panel = std::make_unique<FarmStatControl>(log_);
      // The farm receives the ownership; this plain pointer to the newest panel is good only until
      // the next attaching replaces it or detaching deletes it.
      panel_ = panel.get();
      return panel;
    });
  }

  // Members are built in this order and destroyed in reverse, so the harness stands before the
  // game is made and outlives it.
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
  Log log_;
  quern::loom::Control root_;
  // Compared by address only, never followed.
  fh::Farm* farm_ = nullptr;
  FarmStatControl* panel_ = nullptr;
  int fields_made_ = 0;
};

TEST_F(FarmTest, TheClockStopsAtExactlyZeroAndTheFrameStillTicks) {
  fh::Farm farm(&game_, "location_1");
  EXPECT_EQ(farm.day_length(), 10.0f);
  EXPECT_EQ(farm.time_left(), 10.0f);
  TickRecorder ticks(log_);
  game_.game_events().add_listener(&ticks);

  // Ten frames of 0.05 take half a second off the 10, and since 0.05 has no exact float the result
  // is compared with a tolerance.
  for (int i = 0; i < 10; ++i) farm.update(0.05f);
  EXPECT_NEAR(farm.time_left(), 9.5f, 1e-4f);
  EXPECT_FALSE(farm.is_day_over());

  // The frame is longer than the 9.5 seconds left, so the clock must be held at zero instead of
  // going to -10.5. The listeners still get the whole 20 seconds, not the part that was left.
  farm.update(20.0f);
  EXPECT_EQ(farm.time_left(), 0.0f);
  EXPECT_TRUE(farm.is_day_over());
  EXPECT_EQ(log_.back(), "tick 20.0");
  farm.update(0.05f);
  EXPECT_EQ(farm.time_left(), 0.0f);
  EXPECT_TRUE(farm.is_day_over());
  game_.game_events().remove_listener(&ticks);

  fh::Farm other(&game_, "location_2");
  // A second farm shows that ending the day by hand counts as a day that ran out, and that new_day
  // gives back the full 10 seconds.
  other.end_day_now();
  EXPECT_TRUE(other.is_day_over());
  other.new_day();
  EXPECT_EQ(other.time_left(), 10.0f);
  EXPECT_FALSE(other.is_day_over());
}

TEST_F(FarmTest, TheNextDaysWeatherIsNormalBeforeDayFiveAndDrawnOnceAfter) {
  fh::Farm farm(&game_, "location_1");
  EXPECT_TRUE(farm.weather_chosen());
  for (int day = 1; day <= 4; ++day) game_.next_day();
  // A new farm counts its weather as chosen, so without this call new_day would have nothing to
  // choose and the check below would prove nothing about the day number.
  farm.start_day();
  // Peeks at the first number of the seeded sequence and then rewinds. If new_day drew a number,
  // the next rand would give the second one instead.
  platform::crt::srand(7);
  const int untouched = platform::crt::rand();
  platform::crt::srand(7);
  farm.new_day();
  EXPECT_EQ(farm.weather_kind(), 0);
  EXPECT_EQ(platform::crt::rand(), untouched) << "no draw before day 5";

  game_.next_day();
  farm.start_day();
  EXPECT_FALSE(farm.weather_chosen());
  // The same peek, two numbers deep. The first must decide the weather, as its remainder by 3, and
  // the second must still be next after two calls of new_day, which shows that exactly one was
  // drawn.
  platform::crt::srand(11);
  const int first = platform::crt::rand();
  const int second = platform::crt::rand();
  platform::crt::srand(11);
  farm.new_day();
  farm.new_day();
  EXPECT_EQ(farm.weather_kind(), first % 3);
  EXPECT_EQ(platform::crt::rand(), second) << "the second end of the day draws nothing";

  for (int day = 6; day <= 9; ++day) game_.next_day();
  // A farm first made on a later day starts with normal weather and draws nothing for the days it
  // missed.
  fh::Farm late(&game_, "location_3");
  EXPECT_EQ(late.weather_kind(), 0);
}

TEST_F(FarmTest, TheDayStartSoundPlaysOnceInTheFirstFrameOfTheDay) {
  fh::Farm farm(&game_, "location_1");
  farm.update(0.01f);
  farm.start_day();
  farm.update(0.01f);
  farm.update(0.01f);
  int plays = 0;
  // Each logged sound whose path contains the fragment adds one. The total also covers the frame
  // before start_day, so a sound played there as well would make it two.
  for (const std::string& sound : harness_.log().sounds) plays += sound.find("data/sounds/day_start") != std::string::npos;
  EXPECT_EQ(plays, 1);
}

TEST_F(FarmTest, AFrameRunsItsStepsInOrderWithTheScreensControls) {
  install_makers();
  fh::Farm farm(&game_, "location_1");
  farm_ = &farm;
  farm.set_well_control(std::make_unique<FarmWell>(log_));
  TickRecorder ticks(log_);
  game_.game_events().add_listener(&ticks);
  farm.attach_controls(&root_);
  // Attaching has already logged the making of the controls and their first values; only the
  // frame's own lines are wanted.
  log_.clear();

  farm.update(0.25f);
  // The indicator gets 10 - 0.25 = 9.75, so the clock has moved before the controls are told.
  // These values are exact in binary, which keeps the texts stable.
  EXPECT_EQ(log_, (Log{"tick 0.25", "panel 0.25", "time left 9.75", "well 0.25"}));

  log_.clear();
  farm.end_day_now();
  farm.start_day();
  farm.new_day();
  // The three calls together send no time to the indicator; it hears of the refilled clock only
  // from a later frame.
  EXPECT_EQ(log_, (Log{"refill", "weather 0"}));
  game_.game_events().remove_listener(&ticks);
  farm.detach_controls();
}

TEST_F(FarmTest, AttachingMakesTheControlsInOrderAndDetachingKeepsTheWell) {
  install_makers();
  fh::Farm farm(&game_, "location_1");
  farm_ = &farm;
  farm.set_well_control(std::make_unique<FarmWell>(log_));
  farm.attach_controls(&root_);
  // The starting values come after the last control is made, so the indicator is brought up to
  // date once, at the end.
  EXPECT_EQ(log_, (Log{"make field 1 on root for farm", "make indicator root/game_screen/whether_time_ctrl",
                       "make panel", "day length 10.0", "time left 10.0", "weather 0"}));
  EXPECT_EQ(farm.well_control()->parent(), &root_);

  log_.clear();
  panel_->requested = true;
  EXPECT_TRUE(farm.menu_requested());
  farm.clear_menu_request();
  EXPECT_FALSE(farm.menu_requested());

  farm.attach_controls(&root_);
  // Each new control is made before the one it replaces is deleted, so for a moment both exist; a
  // maker must not count on the old one being gone.
  EXPECT_EQ(log_, (Log{"make field 2 on root for farm", "delete field 1", "make indicator root/game_screen/whether_time_ctrl",
                       "delete indicator", "make panel", "delete panel", "day length 10.0", "time left 10.0",
                       "weather 0"}));

  log_.clear();
  farm.detach_controls();
  // Deletion runs in the reverse order of making. The well is not in the list: the farm keeps it
  // and only clears its parent. From here panel_ points to a deleted panel.
  EXPECT_EQ(log_, (Log{"delete panel", "delete indicator", "delete field 2"}));
  EXPECT_EQ(farm.field_control(), nullptr);
  EXPECT_EQ(farm.item_stat_control(), nullptr);
  EXPECT_EQ(farm.weather_time_control(), nullptr);
  ASSERT_NE(farm.well_control(), nullptr);
  EXPECT_EQ(farm.well_control()->parent(), nullptr);
  EXPECT_FALSE(farm.menu_requested());
}

TEST_F(FarmTest, WithoutControlsAFrameSkipsTheirSteps) {
  fh::Farm farm(&game_, "location_1");
  // No makers are installed in this test, so attaching leaves the field control null and the steps
  // below must cope with that.
  farm.attach_controls(&root_);
  EXPECT_EQ(farm.field_control(), nullptr);
  farm.update(0.5f);
  farm.new_day();
  farm.start_day();
  farm.update(0.5f);
  // Each frame takes half a second, so 9.5 also shows that the day change reset the clock; without
  // the reset it would be 9.0.
  EXPECT_FLOAT_EQ(farm.time_left(), 9.5f);
}

TEST_F(FarmTest, EqualDrawOrdersKeepTheirGatheringOrder) {
  Log drawn;
  // The name is captured by value because the stored function runs after this call has returned.
  auto item = [&](int order, std::string name) {
    return fh::Farm::DrawItem{order, [&drawn, name](Loom::Graphics*) { drawn.push_back(name); }};
  };
  // Three items share 120 and two share 300, each group mixed with other orders, so a sort that is
  // not stable could swap them.
  std::vector<fh::Farm::DrawItem> items{item(300, "bug"), item(-9900, "ridge"), item(120, "well"),
                                        item(120, "obstacle"), item(300, "helper"), item(120, "plant")};
  fh::Farm::sort_for_drawing(items);
  for (auto& entry : items) entry.draw(nullptr);
  EXPECT_EQ(drawn, (Log{"ridge", "well", "obstacle", "plant", "bug", "helper"}));

  fh::Farm farm(&game_, "location_1");
  EXPECT_TRUE(farm.drawing_list().empty());
  farm.set_well_control(std::make_unique<FarmWell>(log_));
  ASSERT_EQ(farm.drawing_list().size(), 1u);
  EXPECT_EQ(farm.drawing_list()[0].order, 150);
}

// Counts into a variable of the test, because the count is still read after the farm has dropped
// the controller.
class CountingController : public fh::Controller {
 public:
  explicit CountingController(int& updates) : updates_(updates) {}
  void update(float) override { ++updates_; }

 private:
  int& updates_;
};

TEST_F(FarmTest, FieldObjectsJoinTheDrawingListAndTheDayClearsEffectsAndControllers) {
  fh::Farm farm(&game_, "location_1");
  auto rock = boost::make_shared<fh::Obstacle>(Point2<int>(10, 200), Dimensions2<int>(20, 20), "rock", Vector2<int>(0, 0));
  auto bed_obstacle = boost::make_shared<fh::Obstacle>(Point2<int>(50, 300), Dimensions2<int>(40, 40), "bed", Vector2<int>(0, 0));
  bed_obstacle->set_draw_offset(-10000);
  farm.obstacles().push_back(rock);
  farm.ridges().push_back(boost::make_shared<fh::Ridge>(Point2<int>(70, 320), Dimensions2<int>(40, 40), bed_obstacle, "ridge_1"));
  // A ridge that is not installed counts towards ridge_count but is not drawn, hence two ridges
  // and one installed, and two drawn items: the rock and the bed.
  farm.not_installed_ridges().push_back(boost::make_shared<fh::Ridge>(Point2<int>(200, 320), Dimensions2<int>(40, 40), nullptr, "ridge_2"));
  EXPECT_EQ(farm.installed_ridge_count(), 1);
  EXPECT_EQ(farm.ridge_count(), 2);
  EXPECT_EQ(farm.planted_ridge_count(), 0);
  const std::vector<fh::Farm::DrawItem> drawn = farm.drawing_list();
  ASSERT_EQ(drawn.size(), 2u);
  // The bed was not put among the obstacles; it comes in through its ridge, with top 300 and
  // offset -10000 giving -9700.
  EXPECT_EQ(drawn[0].order, 300 - 10000) << "the bed lies beneath everything";
  EXPECT_EQ(drawn[1].order, 200);

  // Effects read their data through the common skin.
  quern::loom::set_common_skin_file("xml/effects_skin.xml");
  quern::loom::create_common_skin(&harness_.resources());
  int updates = 0;
  farm.controllers().add(boost::make_shared<CountingController>(updates));
  farm.effects().push_back(boost::make_shared<fh::EffectsObject>("water"));
  farm.update(0.5f);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(farm.effects().size(), 1u);
  // Only 9.5 seconds are left, so this frame ends the day. The effects go at once, but the
  // controllers still get their update and stay until new_day.
  farm.update(20.0f);
  EXPECT_TRUE(farm.effects().empty()) << "effects vanish when the time runs out";
  EXPECT_EQ(updates, 2);
  farm.new_day();
  EXPECT_TRUE(farm.controllers().controllers().empty());

  // Both lists are filled again to show that start_day empties them by itself, without new_day
  // before it.
  farm.controllers().add(boost::make_shared<CountingController>(updates));
  farm.effects().push_back(boost::make_shared<fh::EffectsObject>("water"));
  farm.start_day();
  EXPECT_TRUE(farm.controllers().controllers().empty());
  EXPECT_TRUE(farm.effects().empty());
  // The common skin lives outside the fixture, so the test has to put it away itself.
  quern::loom::delete_common_skin();
  quern::loom::set_common_skin_file("");
}

TEST_F(FarmTest, TheGameKeepsOneFarmPerLocation) {
  boost::shared_ptr<fh::Farm> first = game_.farm("location_2");
  // Asking again by the same name must give the same object, not an equal copy; the pointers are
  // compared.
  EXPECT_EQ(game_.farm("location_2"), first);
  EXPECT_NE(game_.farm("location_3"), first);
  EXPECT_EQ(first->name(), "location_2");
  EXPECT_EQ(first->game(), &game_);

  game_.set_location("location_2");
  EXPECT_EQ(game_.current_farm(), first);
  EXPECT_EQ(game_.enter_farm(), first);
  EXPECT_TRUE(game_.on_farm());
  game_.detach_helper();
  EXPECT_FALSE(game_.on_farm());

  // A new day starts on the current farm.
  first->end_day_now();
  first->new_day();
  // The farm's weather counted as chosen until now, so the cleared flag shows that the game's
  // next_day reached the current farm and started its day.
  game_.next_day();
  EXPECT_FALSE(first->weather_chosen());
}

}  // namespace
