// The game screen on the real game application over the fixture root's xml/game_screen layout,
// texts and pictures: the day's end and the continue-day popup, the pause, the game menu and
// leaving, the skill points, the two balloons, the bugs loading popup, and reviewed frames of a
// running day, the pause and the day's end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "framework/media/resource_manager.h"
#include "game/farm/bug.h"
#include "game/farm/bug_arriver.h"
#include "game/farm/farm.h"
#include "game/farm/game_events.h"
#include "game/farm/game_well_control.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/skill_up_control.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/screens/tutorial_screen.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/tooltip.h"
#include "game/farm/control_makers.h"
#include "game/farm/item_stat_panel.h"
#include "game/progress/character_skills.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/skill_events.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/support/data_home.h"
#include "game/support/session_screen_harness.h"
#include "platform/window/events.h"
#include "q/io/istream.h"
#include "q/io/containers.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "support/no_new_threads.h"
#include "support/wait.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace fs = std::filesystem;
using quern::math::Point2;

// One group of two levels, so a skill can still rise until both are taken.
constexpr char kDaySkills[] = R"(<character>
  <skills>
    <farming><level_1><grow_speed k="0.1"/></level_1><level_2><grow_speed k="0.1"/></level_2></farming>
  </skills>
  <skill_limits grow_speed="0.4" buy_goods="0.5" sell_goods="0.2"/>
</character>)";

class DayEnds : public fh::GameEventsListener {
 public:
  void on_day_end() override { ++count; }
  int count = 0;
};

// The plain screen under the game screen, as the global map is in the game.
class BaseScreen : public ql::BasicScreen {
 public:
  BaseScreen() : BasicScreen("", new ql::ScreenControl("", this)) {}
};

class FarmDayScreenTest : public game_test::SessionScreenHarness {
 protected:
  void SetUp() override {
    SessionScreenHarness::SetUp();
    // The clock's pictures are not in this test's skin.
    fh::whether_time_control_maker().remove();
    make_bug_kinds();
    register_property_manager("bugs", "xml/bugs.xml");
    register_property_manager("vegetation", "xml/vegetation.xml");
    register_property_manager("product", "xml/product.xml");
    ASSERT_TRUE(use_skins("FarmDayScreenTest", "xml/game_screen"));

    // The base screen stands for the map the game starter would push.
    fh::remove_global_map_screen_maker();
    ASSERT_TRUE(start_game());
    pugi::xml_document skills;
    ASSERT_TRUE(skills.load_string(kDaySkills));
    game_->skills() = fh::CharacterSkills(skills);
    game_->game_events().add_listener(&day_ends_);
    base_ = boost::make_shared<BaseScreen>();
    push_base(base_);
  }

  void TearDown() override {
    clear_screens();
    fh::release_bugs_loading_screen();
    game_screen_.reset();
    base_.reset();
    if (game_) game_->game_events().remove_listener(&day_ends_);
    SessionScreenHarness::TearDown();
  }

  // Four bug kinds with every picture a bug loads (the arrow's standing set for each), in the
  // scratch copy of the data root.
  static void make_bug_kinds() {
    for (const char* kind : {"k1", "k2", "k3", "k4"})
      for (const char* anim : {"move", "stand", "eat", "hit"}) {
        const fs::path folder = fs::path("data/bugs") / kind / anim;
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator("data/bugs/arrow/stand"))
          if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
      }
  }

  // The game on the location, a game screen for its farm pushed over the base.
  void open_day(const std::string& location = "location_1") {
    game_->set_location(location);
    farm_ = game_->current_farm().get();
    ASSERT_NE(farm_, nullptr);
    game_->enter_farm();
    game_screen_ = boost::make_shared<fh::GameScreen>(session_.get());
    screens().push(game_screen_);
    step(2);
    // Unless the day's bugs are loading above it.
    if (!fh::is_bugs_loading_shown()) { ASSERT_EQ(top<fh::GameScreen>(), game_screen_); }
  }

  // Steps until the day has ended; the number of steps taken.
  int run_to_day_end() {
    const int limit = static_cast<int>(farm_->day_length() * 100.0f) + 50;
    int steps = 0;
    while (!game_screen_->day_ended() && steps < limit) {
      step();
      ++steps;
    }
    return steps;
  }

  // A ridge at (x, y) with a plant that bears nothing yet.
  boost::shared_ptr<fh::Vegetation> plant_at(int x, int y) {
    auto obstacle = boost::make_shared<fh::Obstacle>(Point2<int>(x, y), quern::math::Dimensions2<int>(50, 50), "",
                                                     quern::math::Vector2<int>(0, 0));
    auto ridge = boost::make_shared<fh::Ridge>(Point2<int>(x, y), quern::math::Dimensions2<int>(50, 50), obstacle,
                                               "ridge_" + std::to_string(farm_->ridges().size() + 1));
    ridge->set_installed(true);
    farm_->ridges().push_back(ridge);
    boost::shared_ptr<fh::Vegetation> vegetation(new fh::Vegetation());
    vegetation->set_type("tulip");
    ridge->set_vegetation(vegetation);
    vegetation->set_ridge(ridge.get());
    return vegetation;
  }

  // The pail's record read back with the fill (of a fill time of 10).
  static void set_pail_fill(fh::GameWellControl& well, float fill) {
    std::stringbuf record(std::ios::in | std::ios::out | std::ios::binary);
    {
      quern::io::OStream out(&record);
      out << int32_t{0} << std::string("pail_1") << int32_t{0} << int32_t{10} << int32_t{3} << int32_t{30} << 0.0f
          << fill;
    }
    quern::io::IStream in(&record);
    well.read(in);
  }

  // Past the popups' fade-in, while which they take no input.
  void settle() { step(30); }

  void key_space() { key(platform::window::scancode::Space); }
  void key_escape() { key(platform::window::scancode::Escape); }
  // The button's centre in window pixels.
  void click_button(ql::StringButton& button) {
    const Point2<int> corner = button.absolute_position();
    click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
  }

  fh::Farm* farm_ = nullptr;
  boost::shared_ptr<BaseScreen> base_;
  boost::shared_ptr<fh::GameScreen> game_screen_;
  DayEnds day_ends_;
};

// --- the day --------------------------------------------------------------------------------

TEST_F(FarmDayScreenTest, TheFarmPictureIsLoadedPastTheSkinsCache) {
  open_day();
  const auto shown = game_screen_->control()->background_image();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(ql::skin().image_cached("data/game/farms/" + farm_->name()));
}

TEST_F(FarmDayScreenTest, TheDayEndsOnceAndTheContinueDayButtonLeavesTheFarm) {
  open_day();
  step(20);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "game_screen_running_day"));
  EXPECT_LT(farm_->time_left(), farm_->day_length()) << "the farm runs";

  run_to_day_end();
  ASSERT_TRUE(game_screen_->day_ended());
  EXPECT_EQ(day_ends_.count, 1);
  EXPECT_EQ(farm_->time_left(), farm_->day_length()) << "the next day is prepared";
  auto popup = game_screen_->continue_day_screen();
  ASSERT_NE(popup, nullptr);
  step(40);
  EXPECT_EQ(top<fh::ContinueDayScreen>(), popup);
  EXPECT_EQ(day_ends_.count, 1) << "nothing more happens under the popup";
  EXPECT_EQ(farm_->time_left(), farm_->day_length());
  EXPECT_EQ(popup->cancel_button().text(), ql::skin().text("root/button/cancel_day_map/@label"))
      << "a day under no town ends on the map, which the base stands for";
  EXPECT_EQ(popup->losses(), nullptr) << "no plant was lost";
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "continue_day_over_the_farm"));

  ASSERT_TRUE(game_->on_farm());
  click_button(popup->cancel_button());
  step(3);
  EXPECT_FALSE(game_->on_farm()) << "the helper left the farm";
  ASSERT_EQ(stack().size(), 1u) << "the popup and the game screen went, the base stayed";
  EXPECT_EQ(top<BaseScreen>(), base_);
  EXPECT_EQ(day_ends_.count, 1);
}

// Once the first withering was explained, plants lost to thirst leave their beds empty without a
// word during the day: the day's end popup says how many.
TEST_F(FarmDayScreenTest, TheDaysEndTellsThePlantsLostToThirst) {
  // The thirsty plants' water lesson would stand over the day.
  for (const char* seen : {"first_vegetation_dead", "water"}) user_->set_flag(seen);
  open_day();
  for (int x : {100, 200}) {
    const boost::shared_ptr<fh::Vegetation> plant = plant_at(x, 300);
    farm_->ridges().back()->attach(farm_, farm_->way_map(), "location_1");
    plant->update(0.0f);
    plant->update(plant->hunger_time() - 0.001f);
  }
  step(2);
  ASSERT_EQ(farm_->lost_to_thirst(), 2);
  run_to_day_end();
  auto popup = game_screen_->continue_day_screen();
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->losses(), nullptr);
  EXPECT_EQ(popup->losses()->text(), L"2 plants withered of thirst.");
}

TEST_F(FarmDayScreenTest, EscapeAndEnterCloseTheContinueDayPopupLikeItsButton) {
  for (uint32_t scancode : {platform::window::scancode::Escape, platform::window::scancode::Return}) {
    open_day();
    farm_->end_day_now();
    step(2);
    ASSERT_NE(top<fh::ContinueDayScreen>(), nullptr) << scancode;
    settle();
    key(scancode);
    step(3);
    EXPECT_EQ(stack().size(), 1u) << scancode;
    EXPECT_FALSE(game_->on_farm()) << scancode;
  }
}

TEST_F(FarmDayScreenTest, AContinueDayRequestOpensThePopupOnActivationWithoutAnotherDayEnd) {
  game_->set_location("location_1");
  farm_ = game_->current_farm().get();
  game_screen_ = boost::make_shared<fh::GameScreen>(session_.get());
  game_screen_->request_continue_day();
  screens().push(game_screen_);
  step(3);
  EXPECT_NE(top<fh::ContinueDayScreen>(), nullptr);
  EXPECT_EQ(day_ends_.count, 0);
}

// --- pause ----------------------------------------------------------------------------------

TEST_F(FarmDayScreenTest, SpacePausesWithTheFocusKeptAndAClickGoesOn) {
  open_day();
  key_space();
  EXPECT_TRUE(app().focus_lost()) << "the handler sets the flag";
  step();
  auto pause = game_screen_->pause_screen();
  ASSERT_NE(pause, nullptr) << "the next frame opens the pause";
  step(5);
  EXPECT_EQ(top<fh::PauseScreen>(), pause);
  const float frozen = farm_->time_left();
  step(30);
  EXPECT_EQ(farm_->time_left(), frozen) << "the farm waits";
  EXPECT_EQ(pause->text().text(), L"Paused - click or press Space to go on");
  const auto spot = pause->text().rectangle();
  EXPECT_EQ(spot.left + (spot.right - spot.left) / 2, 320) << "centred on the skin position";
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "pause_over_the_farm"));

  click(400, 400);
  step(3);
  EXPECT_FALSE(app().focus_lost());
  EXPECT_EQ(top<fh::GameScreen>(), game_screen_);
  EXPECT_EQ(game_screen_->pause_screen(), nullptr) << "released on activation";
  step(2);
  EXPECT_LT(farm_->time_left(), frozen) << "the day goes on and no new pause opens";
}

TEST_F(FarmDayScreenTest, LosingTheFocusPausesAndSpaceOnThePauseGoesOn) {
  open_day();
  app().set_focus_lost(true);
  step(3);
  ASSERT_NE(top<fh::PauseScreen>(), nullptr);
  settle();
  key_space();
  step(2);
  EXPECT_FALSE(app().focus_lost());
  EXPECT_EQ(top<fh::GameScreen>(), game_screen_);
}

// A box pushed over the pause (a failed save told while the focus was away) is answered by its own
// button alone: the click that answers it leaves the pause up, and the next click goes on.
TEST_F(FarmDayScreenTest, ABoxOverThePauseIsAnsweredOnlyByItsOwnButtons) {
  open_day();
  app().set_focus_lost(true);
  step(3);
  auto pause = top<fh::PauseScreen>();
  ASSERT_NE(pause, nullptr);
  settle();
  std::vector<fh::MessageScreen::ButtonType> answers;
  auto box = boost::make_shared<fh::MessageScreen>(&app(), fh::MessageScreen::ok_only, L"Not saved.",
                                                   [&answers](fh::MessageScreen::ButtonType b) { answers.push_back(b); });
  screens().push_popup(box);
  for (int n = 0; n < 100 && !box->seen(); ++n) step();
  ASSERT_TRUE(box->seen());
  const quern::math::Point2<int> at = box->ok_button().absolute_position();
  const quern::math::Dimensions2<int> size = box->ok_button().dimensions();
  click(at.x + size.width / 2, at.y + size.height / 2);
  step(3);
  EXPECT_EQ(answers, std::vector<fh::MessageScreen::ButtonType>{fh::MessageScreen::ok});
  EXPECT_EQ(top<fh::PauseScreen>(), pause) << "the box's click closed the pause too";
  EXPECT_TRUE(app().focus_lost());
  click(400, 400);
  step(3);
  EXPECT_EQ(top<fh::GameScreen>(), game_screen_);
}

// --- menu and leaving -----------------------------------------------------------------------

TEST_F(FarmDayScreenTest, LeavingThroughTheMenuPopsTheMenuThenTheGameScreen) {
  open_day();
  key_escape();
  step(2);
  auto menu = top<fh::GameMenuScreen>();
  ASSERT_NE(menu, nullptr);
  settle();
  EXPECT_EQ(game_screen_->game_menu_screen(), menu);
  EXPECT_EQ(menu->exit_button().text(), L"Main menu");
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "game_menu_over_the_farm"));
  const float frozen = farm_->time_left();
  step(10);
  EXPECT_EQ(farm_->time_left(), frozen) << "the day waits under the menu";

  click_button(menu->exit_button());
  EXPECT_TRUE(session_->leave_game_requested());
  step(4);
  ASSERT_EQ(stack().size(), 1u);
  EXPECT_EQ(top<BaseScreen>(), base_);
  step(5);
  EXPECT_EQ(stack().size(), 1u) << "one pop only: the base stays";
}

TEST_F(FarmDayScreenTest, BackAndEscapeCloseTheMenuAndTheDayGoesOn) {
  open_day();
  key_escape();
  step(2);
  auto menu = top<fh::GameMenuScreen>();
  ASSERT_NE(menu, nullptr);
  settle();
  click_button(menu->back_button());
  step(2);
  EXPECT_EQ(top<fh::GameScreen>(), game_screen_);
  key_escape();
  step(2);
  ASSERT_NE(top<fh::GameMenuScreen>(), nullptr);
  settle();
  key_escape();
  step(2);
  EXPECT_EQ(top<fh::GameScreen>(), game_screen_);
  EXPECT_FALSE(session_->leave_game_requested());
}

TEST_F(FarmDayScreenTest, TheFirstLocationKeepsItsHintsAndLaterDaysSkipTheFirstFlower) {
  struct Case {
    const char* location;
    int day;
    bool hints_marked;
    bool flower_marked;
  };
  for (const Case& c : {Case{"location_1", 1, false, false}, Case{"location_2", 1, true, false},
                        Case{"location_1", 2, false, true}, Case{"location_2", 2, true, true}}) {
    // A record of no flags.
    std::stringbuf nothing(std::string(8, '\0'), std::ios::in | std::ios::binary);
    quern::io::IStream empty(&nothing);
    user_->read(empty);
    while (game_->day() < c.day) game_->next_day();
    open_day(c.location);
    const std::string label = std::string(c.location) + " day " + std::to_string(c.day);
    for (const char* flag : {"first_no_water", "first_no_room", "first_vegetation_dead"})
      EXPECT_EQ(user_->has_flag(flag), c.hints_marked) << label << " " << flag;
    EXPECT_EQ(user_->has_flag("first_flower"), c.flower_marked) << label;
    screens().pop_top();
    step(2);
  }
}

// --- skill points ---------------------------------------------------------------------------

TEST_F(FarmDayScreenTest, SkillPointsOpenTheLevelUpWindowWhileASkillCanRise) {
  open_day();
  game_->add_exp(1000);
  ASSERT_GT(game_->skill_points(), 0);
  step(2);
  EXPECT_NE(game_screen_->level_up_screen(), nullptr);
  EXPECT_NE(top<fh::LevelUpScreen>(), nullptr);
}

TEST_F(FarmDayScreenTest, WithEverySkillAtItsLastLevelOnePointIsDroppedPerFrame) {
  for (int round = 0; round < 2; ++round) {
    std::map<std::string, fh::CharacterSkills::LevelUpOption> options;
    game_->skills().level_up_options(options);
    for (const auto& entry : options) game_->skills().take_level(entry.second);
  }
  ASSERT_FALSE(game_->skills().can_level_up());
  open_day();
  game_->add_exp(1000);
  const int points = game_->skill_points();
  ASSERT_GE(points, 2);
  step();
  EXPECT_EQ(game_->skill_points(), points - 1);
  step();
  EXPECT_EQ(game_->skill_points(), points - 2);
  EXPECT_EQ(game_screen_->level_up_screen(), nullptr);
}

TEST_F(FarmDayScreenTest, TwoSkillRisesInOneFrameAreShownOneAfterTheOtherForTenSecondsEach) {
  open_day();
  // The rises the day's events queued: buy_goods and sell_goods in one frame.
  std::stringbuf record(std::ios::in | std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&record);
    const int32_t version = 0;
    out.write_int32(&version);
    quern::io::write_element(out, std::map<std::string, float>{{"sell_goods", 0.05f}, {"buy_goods", 0.1f}});
    quern::io::write_element(out, std::map<std::string, fh::SkillEvents::Stages>{});
  }
  quern::io::IStream in(&record);
  game_->skill_events().read(in);
  step();
  const auto& queue = game_screen_->skill_up_queue();
  ASSERT_EQ(queue.size(), 2u);
  const fh::SkillUpControl* first = queue.front().control.get();
  const fh::SkillUpControl* second = queue.back().control.get();
  EXPECT_EQ(first->parent(), game_screen_->control()) << "the first in key order shows at once";
  EXPECT_EQ(second->parent(), nullptr) << "the second waits";
  EXPECT_FLOAT_EQ(game_->skills().factor("buy_goods"), 0.9f) << "building the notice applied the rise";
  step(100);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "skill_up_notice_over_the_farm"));
  int steps = 101;
  while (queue.size() == 2u && steps < 1100) {
    // The fixture's day lasts 10 s too: it starts again halfway, so its end clears nothing here.
    if (steps == 500) farm_->new_day();
    step();
    ++steps;
  }
  EXPECT_NEAR(steps, 1000, 2) << "10 s of 10 ms frames";
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.front().control.get(), second);
  EXPECT_EQ(second->parent(), game_screen_->control());
  EXPECT_FLOAT_EQ(queue.front().time_left, 10.0f) << "its own 10 s start now";
}

// --- balloons -------------------------------------------------------------------------------

TEST_F(FarmDayScreenTest, TheFirstFlowerBalloonPointsAtTheFirstBareRidgeAndHurriesItsPlant) {
  game_->set_location("location_1");
  farm_ = game_->current_farm().get();
  auto plant = plant_at(300, 320);
  // The balloon picture's frame, as the game's common properties give it.
  for (const char* side : {"left", "top", "right", "bottom"}) {
    ql::LoomPropertyHolder frame("root/tutorial/baloon/border", ql::kCommonPropertyManagerId);
    frame.find_or_add_property(side, "6", nullptr)->set_value("6");
  }
  open_day();
  ASSERT_NE(game_screen_->first_flower_balloon(), nullptr);
  EXPECT_FLOAT_EQ(plant->product_timer(), 5.0f);
  EXPECT_EQ(game_screen_->first_flower_balloon()->parent(), game_screen_->control());
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "first_flower_balloon"));

  screens().pop_top();
  step(2);
  user_->set_flag("first_flower");
  open_day();
  EXPECT_EQ(game_screen_->first_flower_balloon(), nullptr) << "not with the user's flag";
}

TEST_F(FarmDayScreenTest, TheWellBalloonShowsWhileAFullPailFitsTheBarrels) {
  game_->set_location("storage_yard");
  farm_ = game_->current_farm().get();
  // The farm's set-up installed its first barrel.
  ASSERT_EQ(farm_->water_capacity(), 4);
  // Capacity 3: room for a full pail while at most one water item is held.
  farm_->set_well_control(std::make_unique<fh::GameWellControl>(farm_, fh::WellParameters{"pail_1", 0, 10, 3, 30}));
  auto* well = dynamic_cast<fh::GameWellControl*>(farm_->well_control());
  open_day("storage_yard");
  struct Case {
    bool full;
    int held;
    bool shown;
  };
  for (const Case& c : {Case{true, 0, true}, Case{true, 1, true}, Case{true, 2, false}, Case{false, 0, false}}) {
    while (game_->inventory_manager(fh::Water()).count(fh::Water()) < c.held)
      game_->add_item(boost::make_shared<fh::Water>());
    set_pail_fill(*well, c.full ? 10.0f : 4.0f);
    step();
    EXPECT_EQ(game_screen_->well_balloon() != nullptr, c.shown) << c.full << " " << c.held;
  }
}

// --- the farm topics of the tutorial ---------------------------------------------------------

TEST_F(FarmDayScreenTest, TheFarmTopicsGatherOrPourTheTutorialPlantThenCloseAndClearIt) {
  // Its set-up installs a first box and barrel: room for a flower and for water.
  game_->set_location("storage_yard");
  farm_ = game_->current_farm().get();
  auto plant = plant_at(300, 320);
  plant->set_type("weighted");  // a kind with a product node
  // The real ridge set-up: the ridge knows its farm, so the plant's products can be gathered.
  plant->ridge()->attach(farm_, farm_->way_map(), "storage_yard");
  // A product that shoots falls to the ground: grow until one stays on its node.
  for (int i = 0; i < 20 && !plant->has_products(); ++i) plant->products().grow();
  ASSERT_TRUE(plant->has_products()) << plant->products().nodes().size() << " nodes";
  const Point2<int>& corner = *plant->ridge()->position();
  const Point2<int> origin(corner.x + plant->image_offset().x, corner.y + plant->image_offset().y);
  Point2<int> on_product(-1, -1);
  for (int y = 150; y < 420 && on_product.x < 0; y += 2)
    for (int x = 200; x < 420 && on_product.x < 0; x += 2)
      if (plant->products().cursor_kind({x, y}, origin) != 0) on_product = {x, y};
  ASSERT_GE(on_product.x, 0) << "the product shows somewhere over the plant";

  auto open = [&](const char* topic) {
    ql::LoomPropertyHolder look("root/tutorial/" + std::string(topic), ql::kCommonPropertyManagerId);
    look.find_or_add_property("delay_to_any_click", "0", nullptr)->set_value("0");
    auto screen = boost::shared_ptr<fh::TutorialScreen>(new fh::TutorialScreen(session_.get(), topic));
    screens().push_popup(screen);
    step(3);
    return screen;
  };
  auto press = [&](fh::TutorialScreen& screen, const Point2<int>& at) {
    screens().input().set_cursor_position(at);
    ql::SelectPressEvent event(screens().input());
    screen.balloon()->content()->handle_event(event);
  };
  auto pointer = [&](fh::TutorialScreen& screen, const Point2<int>& at) {
    screens().input().set_cursor_position(at);
    ql::PositionEvent event(screens().input(), {1, 1});
    screen.balloon()->content()->handle_event(event);
  };

  // "flower": a press away from the product does nothing; on it the product is gathered.
  game_->set_tutorial_vegetation(plant.get());
  auto flower = open("flower");
  press(*flower, {20, 20});
  EXPECT_FALSE(flower->close_requested());
  EXPECT_EQ(game_->tutorial_vegetation(), plant.get());
  pointer(*flower, on_product);
  EXPECT_EQ(session_->app()->cursor_manager().cursor_kind(), plant->cursor_kind(on_product, *plant->ridge(),
                                                                                  game_->inventory_manager(*plant)));
  press(*flower, on_product);
  EXPECT_TRUE(flower->close_requested());
  EXPECT_FALSE(plant->has_products());
  EXPECT_EQ(game_->tutorial_vegetation(), nullptr);
  step(3);

  // "water": a thirsty plant is poured only after a pointer move gave the pour cursor.
  while (!plant->needs_water()) plant->update(1.0f);
  game_->add_item(boost::make_shared<fh::Water>());
  game_->set_tutorial_vegetation(plant.get());
  auto water = open("water");
  // A point by the ridge away from any product that grew meanwhile.
  Point2<int> by_ridge(-1, -1);
  for (int y = corner.y - 40; y < corner.y + 90 && by_ridge.x < 0; y += 2)
    for (int x = corner.x - 40; x < corner.x + 90 && by_ridge.x < 0; x += 2)
      if (plant->cursor_kind({x, y}, *plant->ridge(), game_->inventory_manager(*plant)) == fh::Vegetation::kPourCursor)
        by_ridge = {x, y};
  ASSERT_GE(by_ridge.x, 0);
  press(*water, by_ridge);
  EXPECT_FALSE(water->close_requested()) << "no pour cursor yet";
  EXPECT_TRUE(plant->needs_water());
  pointer(*water, by_ridge);
  EXPECT_EQ(session_->app()->cursor_manager().cursor_kind(), fh::Vegetation::kPourCursor);
  press(*water, by_ridge);
  EXPECT_TRUE(water->close_requested());
  EXPECT_FALSE(plant->needs_water());
  EXPECT_EQ(game_->tutorial_vegetation(), nullptr);
}

// A farm topic that any press closes ("flower", "water") lets the press go on: a click on Menu
// takes the balloon away and opens the menu, where it used to only take the balloon away.
TEST_F(FarmDayScreenTest, AClickOnMenuUnderAFarmBalloonClosesItAndOpensTheMenu) {
  open_day();
  ql::LoomPropertyHolder look("root/tutorial/flower", ql::kCommonPropertyManagerId);
  look.find_or_add_property("delay_to_any_click", "0", nullptr)->set_value("0");
  look.find_or_add_property("any_click_to_skip", "true", nullptr)->set_value("true");
  auto balloon = boost::shared_ptr<fh::TutorialScreen>(new fh::TutorialScreen(session_.get(), "flower"));
  screens().push_popup(balloon);
  // Past its fade-in.
  step(30);
  ASSERT_EQ(top<fh::TutorialScreen>(), balloon);
  auto* panel = dynamic_cast<fh::ItemStatPanel*>(farm_->item_stat_control());
  ASSERT_NE(panel, nullptr);
  const Point2<int> corner = panel->menu_button().absolute_position();
  const auto size = panel->menu_button().dimensions();
  click(corner.x + size.width / 2, corner.y + size.height / 2);
  step(3);
  EXPECT_NE(top<fh::TutorialScreen>(), balloon) << "the balloon has gone";
  auto menu = top<fh::GameMenuScreen>();
  ASSERT_NE(menu, nullptr) << "and the menu is open";
  EXPECT_EQ(game_screen_->game_menu_screen(), menu);
}

// A water balloon whose plant was watered on the field (before it came up, or beside it) has
// nothing left to ask: it closes instead of staying for good.
TEST_F(FarmDayScreenTest, TheWaterBalloonOfAPlantWateredOnTheFieldCloses) {
  game_->set_location("storage_yard");
  farm_ = game_->current_farm().get();
  auto plant = plant_at(300, 320);
  // The ridge set up as the farm's own, so the plant counts against the game.
  plant->ridge()->attach(farm_, farm_->way_map(), "storage_yard");
  for (int i = 0; i < 200 && !plant->needs_water(); ++i) plant->update(1.0f);
  ASSERT_TRUE(plant->needs_water());
  game_->set_tutorial_vegetation(plant.get());
  auto balloon = boost::shared_ptr<fh::TutorialScreen>(new fh::TutorialScreen(session_.get(), "water"));
  screens().push_popup(balloon);
  step(3);
  EXPECT_EQ(top<fh::TutorialScreen>(), balloon) << "stays while the plant is thirsty";
  plant->pour(true);
  step(3);
  EXPECT_NE(top<fh::TutorialScreen>(), balloon);
  EXPECT_EQ(game_->tutorial_vegetation(), nullptr);
}

// --- bugs loading ---------------------------------------------------------------------------

TEST_F(FarmDayScreenTest, TheLoaderReportsAThirdUntilTheFirstKindThenItsShare) {
  game_->set_location("location_1");
  farm_ = game_->current_farm().get();
  struct Case {
    std::set<std::string> kinds;
    float after_first;
  };
  for (const Case& c : {Case{{"k1"}, 1.0f}, Case{{"k1", "k2", "k3"}, 1.0f / 3.0f},
                        Case{{"k1", "k2", "k3", "k4"}, 0.25f}}) {
    fh::bugs_loading::LS::Loader loader;
    EXPECT_FLOAT_EQ(loader.progress.load(), 0.33f);
    loader.kinds = c.kinds;
    loader.farm = farm_;
    fh::bugs_loading::LS::plan(&loader);
    loader.stop.store(true);
    EXPECT_EQ(fh::bugs_loading::LS::loader_thread(&loader), 0);
    EXPECT_FLOAT_EQ(loader.progress.load(), c.after_first) << c.kinds.size();
    if (c.kinds.size() == 1) {
      EXPECT_FALSE(fh::Bug::type_images_loaded(farm_, "k1")) << "the caches wait for the main thread";
    }
    loader.stop.store(false);
    EXPECT_EQ(fh::bugs_loading::LS::loader_thread(&loader), 0);
    EXPECT_FLOAT_EQ(loader.progress.load(), 1.0f);
    fh::bugs_loading::LS::install(&loader);
  }
  for (const char* kind : {"k1", "k2", "k3", "k4"}) EXPECT_TRUE(fh::Bug::type_images_loaded(farm_, kind)) << kind;
}

TEST_F(FarmDayScreenTest, ShowingTheDayLoadsAllItsBugKindsWhenOneIsMissing) {
  game_->set_location("location_1");
  farm_ = game_->current_farm().get();
  // One wave of the farm's pests: k1 and k3.
  const std::string waves = "root/locations/location_1/bug_arriver/waves/wave." + quern::properties::index_to_string(1);
  ql::LoomPropertyHolder group(waves + "/group." + quern::properties::index_to_string(1), ql::kCommonPropertyManagerId);
  group.find_or_add_property("bugs", "k1; k3", nullptr)->set_value("k1; k3");
  farm_->bug_arriver().load();
  ASSERT_EQ(farm_->bug_arriver().bug_types(), (std::set<std::string>{"k1", "k3"}));
  fh::bugs_loading::LS::Loader loader;
  loader.kinds = {"k3"};
  loader.farm = farm_;
  fh::bugs_loading::LS::plan(&loader);
  fh::bugs_loading::LS::loader_thread(&loader);
  fh::bugs_loading::LS::install(&loader);
  ASSERT_TRUE(fh::Bug::type_images_loaded(farm_, "k3"));

  open_day();
  auto loading = fh::bugs_loading_screen();
  ASSERT_NE(loading, nullptr) << "k1 is missing";
  EXPECT_EQ(loading->loader().kinds, (std::set<std::string>{"k1", "k3"})) << "the whole set";
  EXPECT_TRUE(fh::is_bugs_loading_shown());
  const fh::bugs_loading::LS* shown = loading.get();
  loading.reset();
  // A click skips the crawl once the loader is done.
  while (!shown->loader_ended()) step();
  click(320, 240);
  EXPECT_FALSE(fh::is_bugs_loading_shown());
  step(3);
  EXPECT_TRUE(fh::Bug::type_images_loaded(farm_, "k1"));

  screens().pop_top();
  step(2);
  open_day();
  EXPECT_FALSE(fh::is_bugs_loading_shown()) << "everything is loaded now";
}

TEST_F(FarmDayScreenTest, TheBugsPopupHoldsTheDayAtLeastFiveSecondsAndAFailingKindStillEnds) {
  open_day();
  fh::show_bugs_loading_screen(*session_, {"k2", "k3", "nobody"});
  EXPECT_TRUE(fh::is_bugs_loading_shown());
  // The loader runs at the machine's pace; once it is done the bar moves with the updates alone,
  // so the frame halfway is the same on a busy machine.
  ASSERT_TRUE(test_support::eventually([] { return fh::bugs_loading_screen()->loader_ended(); }));
  const float frozen = farm_->time_left();
  const int updates_before = app().mUpdateCount;
  int steps = 0;
  while (fh::is_bugs_loading_shown() && steps < 2000) {
    step();
    ++steps;
    if (steps == 250) { EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "bugs_loading_halfway")); }
    // Off a demo's count: the loader's speed decides how long it stays.
    if (steps == 250) { EXPECT_TRUE(app().mLoadingMode); }
  }
  EXPECT_FALSE(fh::is_bugs_loading_shown());
  EXPECT_FALSE(app().mLoadingMode);
  EXPECT_LT(app().mUpdateCount, updates_before + 10);
  EXPECT_GE(steps, 500) << "the bar needs 5 s from empty to full";
  EXPECT_LT(steps, 600);
  EXPECT_EQ(farm_->time_left(), frozen) << "no day under the loading";
  EXPECT_TRUE(fh::Bug::type_images_loaded(farm_, "k2"));
  EXPECT_TRUE(fh::Bug::type_images_loaded(farm_, "k3"));
  step(3);
  EXPECT_EQ(top<fh::GameScreen>(), game_screen_);
  EXPECT_EQ(fh::bugs_loading_screen(), nullptr) << "let go when it was deactivated";
  step(2);
  EXPECT_LT(farm_->time_left(), frozen) << "the day starts";
}

// Where no thread can be started the popup loads the kinds at once on the main thread, and then
// goes on as after a finished loader. In a copy of this process (a second start would find the
// game running), which can start no thread.
TEST_F(FarmDayScreenTest, WithoutAThreadTheBugsPopupLoadsInPlace) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  open_day();
  EXPECT_EXIT(
      {
        const bool refused = test_support::refuse_new_threads();
        fh::show_bugs_loading_screen(*session_, {"k2"});
        const auto screen = fh::bugs_loading_screen();
        const bool in_place = screen && screen->loaded_in_place() && screen->loader_ended();
        std::fprintf(stderr, "refused %d, in place %d\n", refused, in_place);
        std::_Exit(refused && in_place ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "refused 1, in place 1");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(FarmDayScreenTest, DroppingTheBugsPopupJoinsItsLoader) {
  open_day();
  fh::show_bugs_loading_screen(*session_, {"k1", "k2", "k3", "k4"});
  auto screen = fh::bugs_loading_screen();
  ASSERT_NE(screen, nullptr);
  const fh::bugs_loading::LS* raw = screen.get();
  (void)raw;
  screens().pop_top();
  step(2);
  fh::release_bugs_loading_screen();
  screen.reset();
  EXPECT_FALSE(fh::is_bugs_loading_shown());
}

}  // namespace
