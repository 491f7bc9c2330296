// The town screen on the real game application over the fixture root's xml/town layout, texts
// and pictures, with a baker and a miller offering quests: the large talker's rotation, the
// holders' hits and cursor, the day loop through the shop and the words of the day's end button
// that closes it, the town's leaving rules, the balloons, and reviewed frames of the town with its
// talker balloon and with the shop balloon; last, the game's own quest dialog and choice of quests
// opened from the holders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/resource_manager.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/town.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/options.h"
#include "game/screens/paths.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/quest_screen_makers.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_makers.h"
#include "game/screens/select_quest_dialog_screen.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_popup_makers.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/support/session_screen_harness.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;
using SubQuest = fh::QuestManager::SubQuest;

// One sub-quest for the baker, two for the miller, each a question with one answer.
#define FH_ASK(name, holder) \
  "<" name " holder=\"" holder "\"><dialog><question talker=\"" holder "\" text=\"Well?\">" \
  "<answer text=\"Yes\"/></question></dialog></" name ">"
constexpr char kQuests[] = "<bread enabled_sub_quests=\"loaf\"><sub_quests>" FH_ASK("loaf", "baker") "</sub_quests></bread>"
                           "<flour enabled_sub_quests=\"sack;wheel\"><sub_quests>" FH_ASK("sack", "miller")
                               FH_ASK("wheel", "miller") "</sub_quests></flour>";
#undef FH_ASK

// Where the fixture layout puts the small holders (48 x 96 each) and the large talker (170 x 260).
const Point2<int> kBaker(120, 290);
const Point2<int> kMiller(300, 280);
const Point2<int> kLarge(440, 150);

// A screen the test closes itself, in place of the screens other code makes over the town.
class PlainScreen : public ql::BasicScreen {
 public:
  PlainScreen() : BasicScreen("", new ql::ScreenControl("", this)) { control()->set_dimensions({100, 60}); }
};

class TownScreenTest : public game_test::SessionScreenHarness {
 protected:
  void SetUp() override {
    SessionScreenHarness::SetUp();
    std::filesystem::create_directories("xml/locations");
    std::ofstream("xml/locations/location_1_quests.xml", std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quests>" << kQuests << "</quests>\n";
    ASSERT_TRUE(use_skins("TownScreenTest", "xml/town"));
    use_balloon_frame();

    // The town stands over a plain base here, not over the game's map.
    fh::global_map_screen_maker().remove();
    ASSERT_TRUE(start_game());
    game_->set_location("location_1");
    game_->enable_farm("location_1");
    // The map clears it before it opens a town.
    game_->clear_map_changed();
    // The new game's town tutorial is seen; one test queues it again.
    for (const std::string& topic : game_->tutorial_trigger().queue().at("town_location_1")) user_->set_flag(topic);
    install_makers();
    base_ = boost::make_shared<PlainScreen>();
    push_base(base_);
  }

  void TearDown() override {
    clear_screens();
    town_.reset();
    shop_.reset();
    day_.reset();
    popups_.clear();
    base_.reset();
    fh::farm_shop_screen_maker().remove();
    fh::quest_dialog_screen_maker().remove();
    fh::select_quest_screen_maker().remove();
    fh::quest_info_screen_maker().remove();
    SessionScreenHarness::TearDown();
  }

  // The shop and the quest screens as plain screens that record what they were made with.
  void install_makers() {
    fh::farm_shop_screen_maker().install([this](fh::GameSession&, std::function<void()> on_day_requested) {
      shop_ = boost::make_shared<PlainScreen>();
      shop_->control()->set_dimensions({app().mWidth, app().mHeight});
      shop_day_ = std::move(on_day_requested);
      returned_ = false;
      ++shops_made_;
      return fh::FarmShopScreen{shop_, [this] { return returned_; }};
    });
    fh::quest_dialog_screen_maker().install([this](fh::App*, SubQuest* sub_quest, fh::QuestManager&) {
      dialogs_.push_back(sub_quest);
      popups_.push_back(boost::make_shared<PlainScreen>());
      return boost::shared_ptr<quern::screens::Screen>(popups_.back());
    });
    fh::select_quest_screen_maker().install([this](fh::App*, const fh::QuestManager::SubQuestSet& offered) {
      choices_.emplace_back(offered.begin(), offered.end());
      popups_.push_back(boost::make_shared<PlainScreen>());
      return fh::SelectQuestScreen{popups_.back(), [this] { return chosen_; }};
    });
  }

  void open_town() {
    town_ = boost::make_shared<fh::TownScreen>(
        session_.get(),
        [this] {
          ++days_started_;
          day_ = boost::make_shared<PlainScreen>();
          screens().push(day_);
        },
        [this] { ++days_dropped_; });
    screens().push(town_);
    step(2);
  }

  // The top screen pops, and the one below is active again.
  void close_top() {
    screens().pop_top();
    step(2);
  }
  // A popup comes and goes over the town, which is then active again.
  void reactivate() {
    screens().push_popup(boost::make_shared<PlainScreen>());
    step(2);
    close_top();
  }

  fh::QuestManager& quests() { return town_->town()->quest_manager(); }
  SubQuest* sub_quest(const std::string& quest, const std::string& name) {
    return quests().quest_map().find(quest)->find_sub_quest(name);
  }
  fh::TownScreen::QuestHolderControl* holder(const std::string& name) {
    for (const auto& control : town_->holders())
      if (control->holder_name() == name) return control.get();
    return nullptr;
  }
  std::string large_name() const { return town_->large_holder() ? town_->large_holder()->holder_name() : ""; }
  // Past the large talker's fade-in of one second.
  void settle() { step(110); }
  void click_at(const Point2<int>& corner, int x, int y) { click(corner.x + x, corner.y + y); }
  void click_button(ql::StringButton& button) {
    const Point2<int> corner = button.absolute_position();
    click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
  }
  int cursor_kind() { return app().cursor_manager().cursor_kind(); }

  boost::shared_ptr<PlainScreen> base_;
  boost::shared_ptr<fh::TownScreen> town_;
  boost::shared_ptr<PlainScreen> shop_;
  boost::shared_ptr<PlainScreen> day_;
  std::vector<boost::shared_ptr<PlainScreen>> popups_;
  std::function<void()> shop_day_;
  bool returned_ = false;
  int shops_made_ = 0;
  int days_started_ = 0;
  int days_dropped_ = 0;
  std::vector<SubQuest*> dialogs_;
  std::vector<std::vector<SubQuest*>> choices_;
  SubQuest* chosen_ = nullptr;
};

// --- holders and the large talker -------------------------------------------------------------

TEST_F(TownScreenTest, TheTownShowsItsHoldersAndTheFirstAsLargeTalkerWithItsBalloon) {
  open_town();
  ASSERT_EQ(top<fh::TownScreen>(), town_);
  ASSERT_EQ(town_->holders().size(), 2u);
  EXPECT_EQ(holder("baker")->position(), kBaker);
  EXPECT_EQ(holder("baker")->dimensions(), (quern::math::Dimensions2<int>(48, 96))) << "sized by its picture";
  EXPECT_EQ(holder("miller")->position(), kMiller);
  EXPECT_EQ(large_name(), "baker");
  EXPECT_EQ(town_->large_source(), holder("baker"));
  EXPECT_EQ(town_->large_holder()->position(), kLarge);
  EXPECT_TRUE(town_->shop_button().is_enabled());
  EXPECT_FALSE(town_->quest_info_button().is_visible());
  EXPECT_EQ(town_->talker_balloon(), nullptr) << "not before the talker is fully faded in";

  settle();
  EXPECT_EQ(town_->large_holder()->alpha(), 1.0f);
  EXPECT_EQ(holder("baker")->alpha(), 0.0f) << "the small baker faded out";
  EXPECT_EQ(holder("miller")->alpha(), 1.0f);
  ASSERT_NE(town_->talker_balloon(), nullptr);
  EXPECT_EQ(town_->show_farm_balloon(), nullptr) << "the shop balloon waits while the talker balloon is up";
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "town_two_holders_talker_balloon"));
}

// The town's lesson lights the large talker's place: it waits until the talker has faded in
// there, and the talker's own balloon waits for the lesson to close.
TEST_F(TownScreenTest, ALessonWaitsForTheLargeTalkerAndTheTalkersBalloonForTheLesson) {
  fh::install_tutorial_screen_maker();
  // As the shipped lesson: its balloon ends on the large talker's head.
  ql::LoomPropertyHolder look("root/tutorial/town_lesson", ql::kCommonPropertyManagerId);
  look.find_or_add_property("baloon_pos", "0, 0", nullptr)->set_value("508, 170");
  game_->tutorial_trigger().add_topic("town_location_1", "town_lesson");
  open_town();
  step(10);
  EXPECT_EQ(top<fh::TownScreen>(), town_);
  EXPECT_FALSE(user_->has_flag("town_lesson")) << "not while the talker fades in";
  settle();
  auto lesson = top<fh::TutorialScreen>();
  ASSERT_NE(lesson, nullptr);
  EXPECT_EQ(lesson->topic(), "town_lesson");
  EXPECT_EQ(town_->large_holder()->alpha(), 1.0f) << "the talker stands in the spotlight";
  EXPECT_EQ(town_->talker_balloon(), nullptr) << "one balloon at a time";
  step(30);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "town_lesson_over_the_large_talker"));
  lesson->request_close();
  step(3);
  EXPECT_EQ(top<fh::TownScreen>(), town_);
  EXPECT_NE(town_->talker_balloon(), nullptr);
  fh::tutorial_screen_maker().remove();
}

TEST_F(TownScreenTest, EachDialogMovesTheLargeTalkerToTheHolderNotClicked) {
  open_town();
  settle();
  ASSERT_EQ(large_name(), "baker");
  // The large baker: one sub-quest, its dialog.
  click_at(kLarge, 85, 200);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], sub_quest("bread", "loaf"));
  EXPECT_EQ(town_->current_holder(), holder("baker"));
  EXPECT_FALSE(town_->large_holder()->is_visible());
  EXPECT_FALSE(holder("baker")->is_visible());
  EXPECT_TRUE(user_->has_flag("town_talker_large")) << "a press while the talker balloon was up";
  EXPECT_EQ(town_->talker_balloon(), nullptr);

  close_top();
  EXPECT_EQ(large_name(), "miller");
  EXPECT_TRUE(town_->large_holder()->is_visible());
  EXPECT_TRUE(holder("baker")->is_visible());
  EXPECT_GT(holder("baker")->fade_speed(), 0.0f) << "the old source fades in again";
  EXPECT_LT(holder("miller")->fade_speed(), 0.0f);
  settle();

  // The large miller: two sub-quests, the choice; nothing chosen.
  click_at(kLarge, 85, 200);
  ASSERT_EQ(choices_.size(), 1u);
  EXPECT_EQ(choices_[0], (std::vector<SubQuest*>{sub_quest("flour", "sack"), sub_quest("flour", "wheel")}));
  close_top();
  EXPECT_EQ(large_name(), "baker");
  EXPECT_EQ(dialogs_.size(), 1u) << "nothing was chosen";
}

TEST_F(TownScreenTest, AChosenSubQuestOpensItsDialogAtTheNextActivation) {
  open_town();
  settle();
  click_at(kMiller, 24, 60);
  ASSERT_EQ(choices_.size(), 1u);
  chosen_ = sub_quest("flour", "wheel");
  close_top();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], chosen_);
  EXPECT_EQ(town_->select_screen(), nullptr);
  EXPECT_NE(top<PlainScreen>(), nullptr) << "the dialog is up";
}

TEST_F(TownScreenTest, ASingleHolderIsAlwaysTheLargeTalkerAlsoWhenItWasClicked) {
  open_town();
  settle();
  // The miller has nothing left to offer: the baker stays alone.
  quests().holder_sub_quests().erase("miller");
  click_at(kLarge, 85, 200);
  ASSERT_EQ(dialogs_.size(), 1u);
  close_top();
  ASSERT_EQ(town_->holders().size(), 1u);
  EXPECT_EQ(large_name(), "baker");
  EXPECT_EQ(town_->large_holder()->alpha(), 1.0f) << "shown at once: it was the one clicked";
  EXPECT_TRUE(town_->large_holder()->is_visible());
  click_at(kLarge, 85, 200);
  close_top();
  EXPECT_EQ(large_name(), "baker");
}

TEST_F(TownScreenTest, AStartedSubQuestOpensItsDialogRightAfterActivation) {
  fh::QuestManager& manager = game_->town("location_1")->quest_manager();
  manager.update_quests();
  manager.quest_map().find("bread")->find_sub_quest("loaf")->set_started(true);
  open_town();
  ASSERT_EQ(dialogs_.size(), 1u) << "on the first activation";
  EXPECT_EQ(dialogs_[0], sub_quest("bread", "loaf"));
  EXPECT_EQ(town_->current_holder(), holder("baker"));
  // Still started after its dialog: it opens again, while the others wait.
  close_top();
  EXPECT_EQ(dialogs_.size(), 2u);
  sub_quest("bread", "loaf")->set_started(false);
  close_top();
  EXPECT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(top<fh::TownScreen>(), town_);
}

TEST_F(TownScreenTest, AClickOnAHolderWithoutSubQuestsOpensNothingAndHidesNothing) {
  open_town();
  settle();
  const size_t stack_size = stack().size();
  quests().holder_sub_quests().erase("miller");
  click_at(kMiller, 24, 60);
  step(2);
  EXPECT_TRUE(dialogs_.empty() && choices_.empty());
  EXPECT_EQ(stack().size(), stack_size);
  EXPECT_EQ(town_->current_holder(), nullptr);
  EXPECT_TRUE(holder("miller")->is_visible());
  EXPECT_TRUE(town_->large_holder()->is_visible());
}

// A game saved in the middle of a day started from the town's shop, continued: the map pushes
// the town and the day over it in one go and has the town take the day up through the
// application's resumer. The day's end (the helper off the farm, the day's screen closed) brings
// the town back as after any day: the shop opens again only when the quests did not change.
TEST_F(TownScreenTest, AResumedDayEndsAsAnyDayTheShopAgainOnlyWhenTheQuestsDidNotChange) {
  for (const bool quests_changed : {true, false}) {
    SCOPED_TRACE(quests_changed ? "quests changed" : "quests as they were");
    while (stack().size() > 1) close_top();
    shops_made_ = 0;
    int days = 0, dropped = 0;
    game_->enter_town();
    game_->enter_farm();
    boost::shared_ptr<quern::screens::Screen> made =
        fh::town_screen_maker().make(*session_, [&days] { ++days; }, [&dropped] { ++dropped; });
    auto town = boost::dynamic_pointer_cast<fh::TownScreen>(made);
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->town(), game_->town("location_1").get());
    screens().push(made);
    fh::town_day_resumer().make(*made);
    day_ = boost::make_shared<PlainScreen>();
    screens().push(day_);
    step(2);
    EXPECT_EQ(top<PlainScreen>(), day_);
    EXPECT_EQ(shops_made_, 0) << "the day's shop closed as the day started";

    town->town()->quest_manager().set_changed(quests_changed);
    game_->detach_helper();
    close_top();
    EXPECT_EQ(dropped, 1) << "the map let go of the day's screen";
    if (quests_changed) {
      EXPECT_EQ(top<fh::TownScreen>(), town);
      EXPECT_EQ(shops_made_, 0);
      continue;
    }
    ASSERT_EQ(shops_made_, 1);
    EXPECT_EQ(top<PlainScreen>(), shop_);
    // The shop's start of day reaches the map's action once the town is back on top.
    screens().pop_top();
    shop_day_();
    step(2);
    EXPECT_EQ(days, 1);
  }
}

// --- hits and the cursor ---------------------------------------------------------------------

TEST_F(TownScreenTest, HoldersTakeTheMouseOnlyOnOpaquePixelsAndWhenFadedInEnough) {
  open_town();
  settle();
  fh::TownScreen::QuestHolderControl* miller = holder("miller");
  miller->set_fade_speed(0.0f);
  struct Case {
    float alpha;
    Point2<int> at;
    bool opens;
  } cases[] = {
      {1.0f, {24, 60}, true},  {1.0f, {2, 2}, false},    {1.0f, {2, 60}, false},
      {0.5f, {24, 60}, false}, {0.51f, {24, 60}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alpha << " at " << c.at.x << ", " << c.at.y);
    choices_.clear();
    miller->set_alpha(c.alpha);
    click_at(kMiller, c.at.x, c.at.y);
    EXPECT_EQ(choices_.size(), c.opens ? 1u : 0u);
    if (c.opens) close_top();
    miller->set_alpha(c.alpha);
  }
}

TEST_F(TownScreenTest, TheLargeTalkerTakesTheMouseOnlyFullyFadedIn) {
  open_town();
  step(50);
  ASSERT_LT(town_->large_holder()->alpha(), 1.0f);
  click_at(kLarge, 85, 200);
  EXPECT_TRUE(dialogs_.empty());
  settle();
  click_at(kLarge, 85, 200);
  EXPECT_EQ(dialogs_.size(), 1u);
}

TEST_F(TownScreenTest, ATransparentPixelLeavesTheClickToTheControlBelow) {
  open_town();
  settle();
  // The miller over the shop button (460, 16, 160 x 32): its left edge is see-through.
  const Point2<int> over(500, 0);
  holder("miller")->holder().set_position(over);
  ASSERT_EQ(holder("miller")->position(), over);
  click_at(over, 24, 30);
  EXPECT_EQ(choices_.size(), 1u) << "the opaque body takes it";
  EXPECT_EQ(shops_made_, 0);
  close_top();
  click_at(over, 2, 30);
  EXPECT_EQ(shops_made_, 1) << "the button below took it";
}

TEST_F(TownScreenTest, AHolderWithoutAPictureDrawsNothingAndTakesNoClick) {
  open_town();
  settle();
  int clicks = 0;
  auto nobody = boost::make_shared<fh::TownScreen::QuestHolderControl>(
      town_.get(), "location_1", "nobody", [&clicks](const std::string&) { ++clicks; });
  EXPECT_EQ(nobody->image(), nullptr);
  town_->control()->add_child(nobody.get());
  const Point2<int> at = nobody->position();
  ASSERT_EQ(at, Point2<int>(200, 300));
  click(at.x + 5, at.y + 5);
  EXPECT_EQ(clicks, 0);
  nobody->remove_from_parent();
}

TEST_F(TownScreenTest, TheTalkCursorShowsOverAnOpaqueHolderPixelAndGoesOverNothing) {
  open_town();
  settle();
  move(kMiller.x + 24, kMiller.y + 60);
  EXPECT_EQ(cursor_kind(), fh::TownScreen::kTalkCursor);
  move(kMiller.x + 2, kMiller.y + 2);
  EXPECT_EQ(cursor_kind(), fh::TownScreen::kNormalCursor);
  move(kLarge.x + 85, kLarge.y + 200);
  EXPECT_EQ(cursor_kind(), fh::TownScreen::kTalkCursor);
  move(320, 100);
  EXPECT_EQ(cursor_kind(), fh::TownScreen::kNormalCursor);
}

// --- the day loop ----------------------------------------------------------------------------

TEST_F(TownScreenTest, AfterADayTheShopOpensAgainUnlessLeftByItsOwnWayOrTheQuestsChanged) {
  // The game's own shop, which the application makes; the day may start at once.
  fh::install_farm_shop_screen_maker();
  fh::set_game_warnings_option(false);
  game_->set_mark("first_vegetation");
  enum Way { own_button, day_quests_changed, day_unchanged };
  struct Case {
    Way way;
    int days;
    bool reopened;
  } cases[] = {{own_button, 0, false}, {day_quests_changed, 1, false}, {day_unchanged, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    // Back to the base alone (an empty stack would end the application).
    while (stack().size() > 1) close_top();
    town_.reset();
    days_started_ = days_dropped_ = 0;
    open_town();
    settle();
    click_button(town_->shop_button());
    const boost::shared_ptr<fh::ShopScreenFarm> shop = top<fh::ShopScreenFarm>();
    ASSERT_NE(shop, nullptr);
    if (c.way == own_button) {
      key(platform::window::scancode::Escape);
      step(2);
    } else {
      // The shop pops itself, then asks for the day.
      click_button(shop->start_day_button());
      step(2);
      ASSERT_EQ(top<PlainScreen>(), day_) << "the map pushed the day";
      if (c.way == day_quests_changed) quests().set_changed(true);
      close_top();
    }
    EXPECT_EQ(days_started_, c.days);
    EXPECT_EQ(days_dropped_, c.days) << "the map let go of the day's screen";
    if (c.reopened) {
      ASSERT_NE(top<fh::ShopScreenFarm>(), nullptr);
      EXPECT_NE(top<fh::ShopScreenFarm>(), shop) << "a new shop";
    } else {
      EXPECT_EQ(top<fh::TownScreen>(), town_);
    }
  }
}

// The day's end popup, over the day as the game screen opens it: its button's words say what its
// click brings back, the shop again or, when the quests changed during the day, the town with its
// news.
TEST_F(TownScreenTest, TheDaysEndButtonSaysWhetherTheShopOrTheTownComesBack) {
  fh::install_farm_shop_screen_maker();
  fh::set_game_warnings_option(false);
  game_->set_mark("first_vegetation");
  const struct {
    bool quests_changed;
    const char* label;
  } cases[] = {{false, "cancel_day_shop"}, {true, "cancel_day"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    while (stack().size() > 1) close_top();
    town_.reset();
    // As the map does before it pushes the town.
    game_->enter_town();
    open_town();
    settle();
    click_button(town_->shop_button());
    const boost::shared_ptr<fh::ShopScreenFarm> shop = top<fh::ShopScreenFarm>();
    ASSERT_NE(shop, nullptr);
    click_button(shop->start_day_button());
    step(2);
    ASSERT_EQ(top<PlainScreen>(), day_) << "the map pushed the day";
    quests().set_changed(c.quests_changed);
    auto day_end = boost::make_shared<fh::ContinueDayScreen>(session_.get());
    screens().push_popup(day_end);
    // Past its fade-in, while which it takes no click.
    step(30);
    EXPECT_EQ(day_end->cancel_button().text(), ql::skin().text(std::string("root/button/") + c.label + "/@label"));
    click_button(day_end->cancel_button());
    step(3);
    if (c.quests_changed) {
      EXPECT_EQ(top<fh::TownScreen>(), town_);
    } else {
      ASSERT_NE(top<fh::ShopScreenFarm>(), nullptr);
      EXPECT_NE(top<fh::ShopScreenFarm>(), shop) << "a new shop";
    }
  }
}

TEST_F(TownScreenTest, WithoutTheLocationsFarmTheShopIsDisabledAndNoShopBalloonComes) {
  game_->disable_farm("location_1");
  user_->set_flag("town_talker_large");
  open_town();
  EXPECT_FALSE(town_->shop_button().is_enabled());
  step_undrawn(1200);
  EXPECT_EQ(town_->show_farm_balloon(), nullptr);
  EXPECT_EQ(town_->balloon_timer(), 10.0f) << "it never counts down";

  game_->enable_farm("location_1");
  reactivate();
  EXPECT_TRUE(town_->shop_button().is_enabled());
  step_undrawn(1010);
  EXPECT_NE(town_->show_farm_balloon(), nullptr) << "ten seconds on top";
}

TEST_F(TownScreenTest, AClickAtTheTalkerBalloonBringsTheShopBalloonBelowTheShopButton) {
  open_town();
  settle();
  ASSERT_NE(town_->talker_balloon(), nullptr);
  click_at(kLarge, 85, 200);
  close_top();
  step();
  ASSERT_NE(town_->show_farm_balloon(), nullptr);
  EXPECT_TRUE(town_->show_farm_balloon()->is_mirrored_vertically());
  settle();
  EXPECT_EQ(town_->talker_balloon(), nullptr) << "the user has the flag now";
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "town_miller_large_shop_balloon"));

  // Covering the town deletes the balloons and puts the timer back.
  auto popup = boost::make_shared<PlainScreen>();
  screens().push_popup(popup);
  step(2);
  EXPECT_EQ(town_->show_farm_balloon(), nullptr);
  EXPECT_EQ(town_->balloon_timer(), 10.0f);
}

// --- leaving ---------------------------------------------------------------------------------

TEST_F(TownScreenTest, TheMapButtonLeavesTheTown) {
  game_->enter_town();
  open_town();
  click_button(town_->to_global_map_button());
  step(2);
  EXPECT_FALSE(game_->in_town());
  EXPECT_EQ(top<PlainScreen>(), base_);
}

TEST_F(TownScreenTest, TheGamesLeaveRequestClosesTheTown) {
  open_town();
  session_->set_leave_game_requested(true);
  reactivate();
  EXPECT_EQ(top<PlainScreen>(), base_);
}

TEST_F(TownScreenTest, AWinLeavesTheTownAtTheNextActivationOnTop) {
  open_town();
  game_->set_mark("win");
  reactivate();
  EXPECT_EQ(top<PlainScreen>(), base_);
}

TEST_F(TownScreenTest, ANewlyOpenedTownSendsThePlayerToTheMapUnlessAQuestIsRunning) {
  open_town();
  game_->enable_town("location_2");
  sub_quest("bread", "loaf")->set_started(true);
  reactivate();
  EXPECT_EQ(top<fh::TownScreen>(), town_) << "the baker's quest runs";
  sub_quest("bread", "loaf")->set_started(false);
  reactivate();
  EXPECT_EQ(top<PlainScreen>(), base_);
  EXPECT_FALSE(game_->in_town());
}

TEST_F(TownScreenTest, TheAllQuestsDoneMessageComesOnceUntilAQuestOpensAgain) {
  open_town();
  auto set_done = [this](int status) {
    for (const char* quest : {"bread", "flour"}) quests().quest_map().find(quest)->set_status(status);
  };
  set_done(1);
  reactivate();
  ASSERT_NE(top<fh::MessageScreen>(), nullptr);
  EXPECT_TRUE(game_->has_mark("all_quests_done"));
  close_top();
  EXPECT_EQ(top<fh::TownScreen>(), town_) << "once";
  reactivate();
  EXPECT_EQ(top<fh::TownScreen>(), town_);

  set_done(0);
  reactivate();
  EXPECT_FALSE(game_->has_mark("all_quests_done"));
  set_done(1);
  reactivate();
  EXPECT_NE(top<fh::MessageScreen>(), nullptr) << "again";
}

// The first valley done with another still ahead: the town neither says all is done nor leaves.
TEST_F(TownScreenTest, TheAllQuestsDoneMessageWaitsForEveryValley) {
  std::ofstream("xml/locations/location_2_quests.xml", std::ios::binary | std::ios::trunc)
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quests>" << kQuests << "</quests>\n";
  open_town();
  auto set_done = [](fh::QuestManager& town) {
    for (const char* quest : {"bread", "flour"}) town.quest_map().find(quest)->set_status(1);
  };
  set_done(quests());
  reactivate();
  EXPECT_EQ(top<fh::TownScreen>(), town_);
  EXPECT_FALSE(game_->has_mark("all_quests_done"));

  set_done(game_->town("location_2")->quest_manager());
  reactivate();
  EXPECT_NE(top<fh::MessageScreen>(), nullptr);
}

TEST_F(TownScreenTest, EscapeOpensTheGameMenuThroughTheTownsRequest) {
  open_town();
  key(platform::window::scancode::Escape);
  step(2);
  EXPECT_NE(town_->game_menu_screen(), nullptr);
  EXPECT_NE(top<fh::GameMenuScreen>(), nullptr);
  EXPECT_FALSE(town_->town()->menu_requested());
}

// --- the game's own quest screens over the town -----------------------------------------------

// The makers the game application installs, in place of the plain screens.
class TownQuestScreensTest : public TownScreenTest {
 protected:
  void SetUp() override {
    TownScreenTest::SetUp();
    fh::install_quest_screen_makers();
  }
  // Chosen as the player does, wherever the skin left the button.
  static void press(ql::BasicButton& button) { button.set_selected(true); }
  // The miller's two sub-quests, offered on the choice screen.
  boost::shared_ptr<fh::SelectQuestDialogScreen> open_millers_choice() {
    open_town();
    settle();
    click_at(kMiller, 24, 60);
    step(40);
    auto choice = top<fh::SelectQuestDialogScreen>();
    EXPECT_EQ(town_->select_screen(), choice);
    EXPECT_EQ(choice ? choice->buttons().size() : 0u, 3u);
    return choice;
  }
};

TEST_F(TownQuestScreensTest, OneSubQuestOpensItsDialogToldToTheTownsQuests) {
  open_town();
  settle();
  click_at(kLarge, 85, 200);
  step(40);
  auto dialog = top<fh::QuestDialogScreen>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(town_->popup_screen(), dialog);
  EXPECT_EQ(dialog->sub_quest(), sub_quest("bread", "loaf"));
  EXPECT_EQ(&dialog->events(), static_cast<quern::loom::quests::QuestsEvents*>(&quests()));
  auto& page = dialog->root_page();
  ASSERT_EQ(page.buttons().size(), 1u);
  auto* yes = dynamic_cast<ql::StringPushButton*>(page.buttons()[0].get());
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->text(), L"Yes");
  // The answer has no dialog of its own: the dialog ends and the town is back, its talker moved on.
  press(*yes);
  step(5);
  EXPECT_EQ(top<fh::TownScreen>(), town_);
  EXPECT_EQ(large_name(), "miller");
}

TEST_F(TownQuestScreensTest, SeveralSubQuestsOpenTheChoiceAndTheChosenOneItsDialogAtTheNextActivation) {
  auto choice = open_millers_choice();
  ASSERT_TRUE(choice && choice->buttons().size() == 3u);
  press(*choice->buttons()[1]);
  step(5);
  auto dialog = top<fh::QuestDialogScreen>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->sub_quest(), sub_quest("flour", "wheel"));
  EXPECT_EQ(town_->select_screen(), nullptr);
}

TEST_F(TownQuestScreensTest, ReturningFromTheChoiceOpensNoDialog) {
  auto choice = open_millers_choice();
  ASSERT_NE(choice, nullptr);
  press(*choice->buttons().back());
  step(5);
  EXPECT_EQ(top<fh::TownScreen>(), town_);
  EXPECT_EQ(town_->select_screen(), nullptr);
  EXPECT_EQ(town_->popup_screen(), nullptr);
}

}  // namespace
