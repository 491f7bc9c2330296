// The global map and the intro comics on the real game application over the fixture root's
// xml/global_map layout, texts and pictures (data/game/global_map): the town marks, entering
// towns and farm days through the town screen's seam, the comics and balloons of a new game, the
// end of a won game, stacks rebuilt from saved games, and reviewed frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/resource_manager.h"
#include "game/farm/control_makers.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/player_notices.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/comics_screen.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_makers.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_popup_makers.h"
#include "game/support/session_screen_harness.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace sc = platform::window::scancode;
using quern::math::Point2;

// A screen of its own name, standing for the town, which the game builds elsewhere.
class NamedScreen : public ql::BasicScreen {
 public:
  explicit NamedScreen(std::string name)
      : BasicScreen("", new ql::ScreenControl("", this)), name(std::move(name)) {}
  std::string name;
};

// The map whose frame step a test can run without drawing each frame.
class StepMap : public fh::GlobalMapScreen {
 public:
  using GlobalMapScreen::GlobalMapScreen;
  using GlobalMapScreen::on_calculate;
};

// The one holder of location_3's town offers a quest.
constexpr char kTownQuests[] = R"(<?xml version="1.0" encoding="utf-8"?>
<quests>
  <chores enabled_sub_quests="sweep">
    <sub_quests><sweep><dialog><phrase talker="aunt" text="Sweep the yard!"/></dialog></sweep></sub_quests>
  </chores>
</quests>
)";

class GlobalMapTest : public game_test::SessionScreenHarness {
 protected:
  // The popups take input once their fade-in has run.
  static constexpr int kFadeSteps = 30;

  void SetUp() override {
    SessionScreenHarness::SetUp();
    saved_text_mode_ = ql::static_text_property_mode();
    ql::set_static_text_property_mode(true);
    ASSERT_TRUE(use_skins("GlobalMapTest", "xml/global_map"));
    fh::whether_time_control_maker().remove();
    std::ofstream(fh::location_quests_file_path("location_3"), std::ios::binary) << kTownQuests;
    use_balloon_frame();

    // Each test makes its own map; one asks the game starter for it.
    fh::remove_global_map_screen_maker();
    fh::town_screen_maker().install([this](fh::GameSession& session, std::function<void()> start_day,
                                           std::function<void()> drop_day) {
      EXPECT_EQ(&session, session_.get());
      start_farm_day_ = std::move(start_day);
      drop_game_screen_ = std::move(drop_day);
      ++towns_made_;
      return boost::shared_ptr<quern::screens::Screen>(new NamedScreen("town"));
    });
    fh::town_day_resumer().install([this](quern::screens::Screen& town) {
      EXPECT_EQ(dynamic_cast<NamedScreen&>(town).name, "town");
      ++days_resumed_;
    });
    ASSERT_TRUE(start_game());
    // Under everything, so the application never runs out of screens.
    base_ = boost::make_shared<NamedScreen>("base");
    push_base(base_, false);
  }

  void TearDown() override {
    clear_screens();
    map_.reset();
    base_.reset();
    fh::town_day_resumer().remove();
    fh::town_screen_maker().remove();
    SessionScreenHarness::TearDown();
    ql::set_static_text_property_mode(saved_text_mode_);
  }

  // The comics and the first-town balloon are behind the player already.
  void seen_the_start() {
    game_->set_comics_shown();
    user_->set_flag("first_town");
  }

  void open_map() {
    map_ = boost::make_shared<StepMap>(*session_);
    screens().push(map_);
    step(2);
  }

  // Pops everything above the base screen.
  void back_to_base() {
    for (size_t n = stack().size(); n > 1; --n) screens().pop_top();
    step(2);
    map_.reset();
  }

  // Bottom first, without the base.
  std::vector<std::string> stack_names() {
    std::vector<std::string> names;
    for (const auto& screen : stack()) {
      if (screen == base_) continue;
      if (screen == map_) names.push_back("map");
      else if (auto named = boost::dynamic_pointer_cast<NamedScreen>(screen)) names.push_back(named->name);
      else if (boost::dynamic_pointer_cast<fh::GameScreen>(screen)) names.push_back("game");
      else if (boost::dynamic_pointer_cast<fh::ShopScreenFarm>(screen)) names.push_back("shop");
      else if (boost::dynamic_pointer_cast<fh::ComicsScreen>(screen)) names.push_back("comics");
      else names.push_back("other");
    }
    return names;
  }

  Point2<int> centre_of(const ql::Control& control) {
    const Point2<int> corner = control.absolute_position();
    return {corner.x + control.dimensions().width / 2, corner.y + control.dimensions().height / 2};
  }

  // Runs the map's frame steps (10 ms each) until the show-town balloon's interval has passed,
  // then draws a frame.
  void idle_past_balloon_interval() {
    auto map = boost::dynamic_pointer_cast<StepMap>(map_);
    ASSERT_NE(map, nullptr);
    for (int n = 0; n < static_cast<int>(fh::GlobalMapScreen::kBalloonInterval * 100) + 5; ++n) map->on_calculate();
    step();
  }

  bool saved_text_mode_ = false;
  boost::shared_ptr<fh::GlobalMapScreen> map_;
  boost::shared_ptr<NamedScreen> base_;
  std::function<void()> start_farm_day_;
  std::function<void()> drop_game_screen_;
  int towns_made_ = 0;
  int days_resumed_ = 0;
};

TEST_F(GlobalMapTest, OpenTownsAreEnabledAndMarkedByWhetherTheyHoldQuests) {
  struct Case {
    std::vector<int> open;
    // Per town: 0 disabled without a mark, 1 the plain mark, 2 the quests mark.
    std::vector<int> expected;
  };
  // Town 3's holder offers a quest; the others have none.
  const Case cases[] = {
      {{}, {0, 0, 0, 0}},
      {{1}, {1, 0, 0, 0}},
      {{3}, {0, 0, 2, 0}},
      {{1, 2, 3, 4}, {1, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    for (int n = 1; n <= 4; ++n) game_->disable_town("location_" + std::to_string(n));
    for (int n : c.open) game_->enable_town("location_" + std::to_string(n));
    fh::GlobalMapScreen map(*session_);
    ql::ParticleManager& marks = map.particles().manager();
    int expected_marks = 0;
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE("town " + std::to_string(n + 1) + " of case with " + std::to_string(c.open.size()) + " open");
      const ql::ImagePushButton& button = *map.towns()[n]->button;
      EXPECT_EQ(button.is_enabled(), c.expected[n] != 0);
      if (c.expected[n] == 0) continue;
      // The mark stands over the button's centre, in the kind the town calls for.
      const Point2<int> centre = centre_of(button);
      const ql::ParticleEmitter* mark = nullptr;
      for (int slot = 0; slot < marks.count(); ++slot)
        if (marks.emitter(slot)->x() == centre.x && marks.emitter(slot)->y() == centre.y) mark = marks.emitter(slot);
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->settings().emission, c.expected[n] == 2 ? 40 : 30) << "the fixture's quests mark emits 40";
      ++expected_marks;
    }
    EXPECT_EQ(marks.count(), expected_marks);
    for (const auto& farm : map.farms()) EXPECT_FALSE(farm->button->is_enabled()) << "farms open from their town";
  }
}

TEST_F(GlobalMapTest, ButtonsTakeTheirPicturesSizeAndHitMaskFromTheirProperties) {
  seen_the_start();
  game_->enable_town("location_1");
  open_map();
  const ql::ImagePushButton& town = *map_->towns()[0]->button;
  ASSERT_NE(town.normal_image(), nullptr);
  EXPECT_NE(town.active_image(), nullptr);
  EXPECT_EQ(town.selected_image(), nullptr) << "no picture named: the state stays empty";
  EXPECT_NE(town.disabled_image(), nullptr);
  EXPECT_EQ(town.position(), Point2<int>(70, 80));
  EXPECT_EQ(town.dimensions(), quern::math::Dimensions2<int>(96, 72));
  const ql::ImagePushButton& farm = *map_->farms()[0]->button;
  EXPECT_EQ(farm.dimensions(), quern::math::Dimensions2<int>(64, 52));

  // The see-through corner of the town's picture is the map, not the town.
  click(70 + 2, 80 + 2);
  step(2);
  EXPECT_EQ(towns_made_, 0);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map"}));
  click(70 + 20, 80 + 50);
  step(2);
  EXPECT_EQ(towns_made_, 1);
  EXPECT_EQ(game_->location(), "location_1");
  EXPECT_TRUE(game_->in_town());
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "town"}));
  EXPECT_EQ(map_->town_screen(), stack().back());
}

TEST_F(GlobalMapTest, AMissingPictureLeavesTheStateEmptyAndTheSizeAsItWas) {
  ql::LoomPropertyHolder town("root/global_map/town_2", ql::kLangPropertyManagerId);
  town.find_or_add_property("normal_image", "", nullptr)->set_value("no_such_town.png");
  town.find_or_add_property("active_image", "", nullptr)->set_value("");
  seen_the_start();
  open_map();
  const ql::ImagePushButton& button = *map_->towns()[1]->button;
  EXPECT_EQ(button.normal_image(), nullptr);
  EXPECT_EQ(button.active_image(), nullptr);
  EXPECT_NE(button.disabled_image(), nullptr);
  EXPECT_EQ(button.dimensions(), quern::math::Dimensions2<int>(96, 72)) << "the disabled picture's size";
}

TEST_F(GlobalMapTest, TheGameStarterOpensTheMapAndANewGameShowsTheComicsOnce) {
  fh::install_global_map_screen_maker();
  session_->start("adventure", true);
  game_ = session_->game();
  step(3);
  ASSERT_GE(stack().size(), 2u);
  map_ = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(stack().at(1));
  ASSERT_NE(map_, nullptr);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "comics"}));
  EXPECT_FALSE(stack().back()->is_popup()) << "a full push";
  EXPECT_TRUE(game_->comics_shown());
  EXPECT_EQ(map_->first_town_balloon(), nullptr) << "the comics come first";

  key(sc::Return);
  step(2);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map"}));
  EXPECT_EQ(map_->comics_screen(), nullptr);
  ASSERT_NE(map_->first_town_balloon(), nullptr);
  EXPECT_TRUE(user_->has_flag("first_town"));

  // A second game of the same player: the comics again, the balloon never.
  back_to_base();
  session_->start("adventure", true);
  step(3);
  ASSERT_GE(stack().size(), 2u);
  map_ = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(stack().at(1));
  ASSERT_NE(map_, nullptr);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "comics"}));
  key(sc::Escape);
  step(2);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map"}));
  EXPECT_EQ(map_->first_town_balloon(), nullptr);
}

// What the player must hear of their files (here the damaged save a continued game fell back
// from) comes over the new game's map before its opening story; the story follows the box's OK.
TEST_F(GlobalMapTest, ANoticeWaitingForANewGameIsToldBeforeTheComics) {
  fh::install_global_map_screen_maker();
  session_->notices().add_every_time("save_damaged", L"The saved game could not be read.");
  session_->start("adventure", true);
  game_ = session_->game();
  step(kFadeSteps);
  ASSERT_GE(stack().size(), 3u);
  map_ = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(stack().at(1));
  ASSERT_NE(map_, nullptr);
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr) << "the box is on top";
  EXPECT_EQ(box->text(), L"The saved game could not be read.");
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "other"})) << "no story under the box";
  EXPECT_FALSE(game_->comics_shown());
  EXPECT_EQ(map_->first_town_balloon(), nullptr);

  const Point2<int> ok = box->ok_button().absolute_position();
  click(ok.x + 10, ok.y + 10);
  step(3);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "comics"}));
  EXPECT_TRUE(game_->comics_shown());
  EXPECT_FALSE(session_->notices().waiting());
  key(sc::Return);
  step(2);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map"}));
  EXPECT_NE(map_->first_town_balloon(), nullptr) << "the balloon after the story, as ever";
}

TEST_F(GlobalMapTest, TheComicsCloseByTheirButtonEscapeOrEnterAndComeUpAtOnce) {
  const std::function<void(fh::ComicsScreen&)> closers[] = {
      [this](fh::ComicsScreen& comics) {
        const Point2<int> at = comics.ok_button().absolute_position();
        click(at.x + 10, at.y + 10);
      },
      [this](fh::ComicsScreen&) { key(sc::Escape); },
      [this](fh::ComicsScreen&) { key(sc::Return); },
  };
  for (const auto& close : closers) {
    auto comics = boost::make_shared<fh::ComicsScreen>(*session_);
    screens().push(comics);
    step(2);
    ASSERT_EQ(top<fh::ComicsScreen>(), comics);
    EXPECT_TRUE(comics->is_activated()) << "no fade holds it back";
    EXPECT_NE(comics->background(), nullptr);
    close(*comics);
    step(2);
    EXPECT_EQ(stack().back(), base_);
    EXPECT_EQ(comics->background(), nullptr) << "the picture goes with the screen";
  }
}

TEST_F(GlobalMapTest, TheShowTownBalloonPointsAtTheHighestOpenTown) {
  seen_the_start();
  game_->enable_town("location_1");
  game_->enable_town("location_3");
  open_map();
  EXPECT_EQ(map_->show_town_balloon_control(), nullptr);
  idle_past_balloon_interval();
  ql::Tooltip* balloon = map_->show_town_balloon_control();
  ASSERT_NE(balloon, nullptr);
  // Above and to the left of town 3's centre, the gap of 20 past it.
  const Point2<int> centre = centre_of(*map_->towns()[2]->button);
  EXPECT_EQ(balloon->position().x + balloon->dimensions().width, centre.x + 20);
  EXPECT_EQ(balloon->position().y + balloon->dimensions().height, centre.y);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "global_map_show_town_balloon"));

  // Clicks go through it to the map.
  click(centre.x - 10, centre.y - 6);
  step(2);
  EXPECT_EQ(towns_made_, 1);
  EXPECT_EQ(map_->show_town_balloon_control(), nullptr) << "a screen over the map deletes it";
}

TEST_F(GlobalMapTest, WithNoOpenTownTheShowTownBalloonNeverComes) {
  seen_the_start();
  game_->disable_town("location_1");
  open_map();
  idle_past_balloon_interval();
  EXPECT_EQ(map_->show_town_balloon_control(), nullptr);
}

TEST_F(GlobalMapTest, TheBalloonTimerKeepsItsValueWhileTheMapIsCovered) {
  seen_the_start();
  game_->enable_town("location_1");
  open_map();
  step(50);
  const float left = map_->balloon_timer();
  EXPECT_LT(left, fh::GlobalMapScreen::kBalloonInterval);
  key(sc::Escape);
  step(50);
  ASSERT_NE(top<fh::GameMenuScreen>(), nullptr);
  EXPECT_EQ(map_->balloon_timer(), left);
  top<fh::GameMenuScreen>()->pop();
  step(2);
  EXPECT_LT(map_->balloon_timer(), left) << "counting on from where it stopped";
  EXPECT_GT(map_->balloon_timer(), left - 0.1f);
}

TEST_F(GlobalMapTest, EscapeOpensTheGameMenuOverTheMap) {
  seen_the_start();
  open_map();
  key(sc::Escape);
  step(2);
  auto menu = top<fh::GameMenuScreen>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu, map_->game_menu_screen());
  EXPECT_TRUE(menu->is_popup());
  EXPECT_TRUE(map_->is_shown()) << "drawn under the menu";
}

// On the way out the map shows no notice: its box would leave with the map unseen. The notice
// waits for the screen the player comes back to.
TEST_F(GlobalMapTest, TheLeaveRequestPopsTheMap) {
  seen_the_start();
  open_map();
  key(sc::Escape);
  step(2);
  session_->notices().add_every_time("save_failed", L"The game could not be saved.");
  session_->set_leave_game_requested(true);
  top<fh::GameMenuScreen>()->pop();
  step(3);
  ASSERT_EQ(stack().size(), 2u);
  EXPECT_EQ(stack().front(), base_);
  EXPECT_EQ(stack().back(), session_->notices().shown());
  EXPECT_TRUE(session_->notices().waiting_texts().empty());
}

TEST_F(GlobalMapTest, AWonGameShowsTheHighScoresThenTheClosingMessageOnce) {
  seen_the_start();
  game_->enable_town("location_1");
  game_->add_money(1500);
  game_->set_mark("win");
  open_map();
  step(kFadeSteps);
  auto scores = top<fh::HighScoresScreen>();
  ASSERT_NE(scores, nullptr);
  EXPECT_TRUE(scores->is_popup());
  EXPECT_TRUE(game_->has_mark("highscored"));
  const std::vector<fh::HighScores::Entry>& table = fh::HighScores::table("adventure").entries();
  const auto entered = std::find_if(table.begin(), table.end(), [&](const fh::HighScores::Entry& entry) {
    return entry.name == "ann" && entry.days == game_->day() && entry.money == game_->total_earned();
  });
  EXPECT_NE(entered, table.end());

  key(sc::Return);
  step(3);
  auto message = top<fh::MessageScreen>();
  ASSERT_NE(message, nullptr);
  step(kFadeSteps);
  EXPECT_EQ(message->text(), L"You have done it: the whole valley is in bloom.");
  EXPECT_EQ(map_->high_scores_screen(), nullptr);

  key(sc::Return);
  step(2);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map"}));
  EXPECT_EQ(fh::HighScores::table("adventure").entries().size(), table.size()) << "entered once";
  // The map is usable again.
  const Point2<int> house = map_->towns()[0]->button->absolute_position();
  click(house.x + 20, house.y + 50);
  step(2);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "town"}));
}

TEST_F(GlobalMapTest, ADayStartedFromTheTownMovesTheGameOnOneDay) {
  seen_the_start();
  game_->enable_town("location_1");
  open_map();
  map_->town_clicked("location_1");
  step(2);
  ASSERT_TRUE(start_farm_day_);
  const int day = game_->day();
  start_farm_day_();
  step(2);
  EXPECT_EQ(game_->day(), day + 1);
  EXPECT_TRUE(game_->on_farm());
  ASSERT_NE(map_->game_screen(), nullptr);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"map", "town", "game"}));

  // The day's screen closes; the town lets the map drop it and starts the next day.
  map_->game_screen()->pop();
  step(2);
  drop_game_screen_();
  EXPECT_EQ(map_->game_screen(), nullptr);
  start_farm_day_();
  step(2);
  EXPECT_EQ(game_->day(), day + 2);
}

// A day saved on a farm entered from the town has the town under it, which takes the day up:
// the shop the day started from closed as it started, and the town reopens it after the day
// when nothing in the quests changed, as after any day.
TEST_F(GlobalMapTest, ASavedGameIsRebuiltAsTownAndFarmDayWithTheTownTakingTheDayUp) {
  struct Case {
    bool in_town;
    bool on_farm;
    std::vector<std::string> stack;
    int days_resumed;
  };
  const Case cases[] = {
      {true, false, {"map", "town"}, 0},
      {false, true, {"map", "game"}, 0},
      {true, true, {"map", "town", "game"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in_town ? "in town" : "") + (c.on_farm ? " on farm" : ""));
    days_resumed_ = 0;
    seen_the_start();
    game_->set_location("location_2");
    if (c.in_town) game_->enter_town();
    if (c.on_farm) game_->enter_farm();
    open_map();
    EXPECT_EQ(stack_names(), c.stack);
    EXPECT_EQ(days_resumed_, c.days_resumed);
    back_to_base();
  }
}

TEST_F(GlobalMapTest, ActivationClearsTheMapChangedFlag) {
  seen_the_start();
  game_->enable_town("location_2");
  ASSERT_TRUE(game_->map_changed());
  open_map();
  EXPECT_FALSE(game_->map_changed());
  EXPECT_TRUE(map_->towns()[1]->button->is_enabled());
}

TEST_F(GlobalMapTest, FrameOfTheMapWithOpenTownsAndTheirMarks) {
  seen_the_start();
  game_->enable_town("location_1");
  game_->enable_town("location_3");
  open_map();
  step(60);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "global_map_open_towns"));
}

TEST_F(GlobalMapTest, FrameOfTheFirstTownBalloon) {
  game_->set_comics_shown();
  game_->enable_town("location_3");
  open_map();
  ASSERT_NE(map_->first_town_balloon(), nullptr);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "global_map_first_town_balloon"));
  // Covered and shown again: the balloon is gone for good.
  key(sc::Escape);
  step(2);
  top<fh::GameMenuScreen>()->pop();
  step(2);
  EXPECT_EQ(map_->first_town_balloon(), nullptr);
}

TEST_F(GlobalMapTest, FrameOfTheComics) {
  screens().push(boost::make_shared<fh::ComicsScreen>(*session_));
  step(2);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "comics"));
}

}  // namespace
