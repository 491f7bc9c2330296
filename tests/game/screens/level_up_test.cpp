// The level-up window and its screen, the skill-up notice and the statistics panel on the real
// game application, over the fixture root's xml/level_up layout and texts, its pictures and a
// label font made from DejaVu Sans: the window's forms, selection and single apply, the
// screen's balloon, keys and single pop, the notice's rise and text, the panel's texts, keys and
// view area, and reviewed frames of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "framework/shell/app_data_folder.h"
#include "game/farm/control_makers.h"
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/farm/item_stat_panel.h"
#include "game/farm/level_up_control.h"
#include "game/farm/product.h"
#include "game/farm/skill_up_control.h"
#include "game/farm/water.h"
#include "game/progress/common_param.h"
#include "game/progress/exp_levels.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/support/data_home.h"
#include "game/support/session_screen_harness.h"
#include "platform/include/platform/crt.h"
#include "platform/window/events.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;

// Three groups: farming with two levels, trade with one, the helper's watering with one.
constexpr char kSkills[] = R"(<character>
  <skills>
    <farming><level_1><grow_speed k="0.1"/></level_1><level_2><grow_speed k="0.1"/></level_2></farming>
    <helper_pour><level_1><helper_pour_speed k="0.1"/></level_1></helper_pour>
    <trade><level_1><sell_goods k="0.1"/></level_1></trade>
  </skills>
  <skill_limits grow_speed="0.4" helper_pour_speed="0.2" sell_goods="0.2" buy_goods="0.5" attack_specific="0.3"/>
</character>)";

// A parse failure is only recorded here, and the constructor still runs on whatever the document
// then holds. The table comes back by value, so a test can change its own copy without touching
// the game's.
fh::CharacterSkills skills_of(const char* text) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(text));
  return fh::CharacterSkills(document);
}

// A plain screen holding one control, for the panel and the notice.
class HostScreen : public ql::BasicScreen {
 public:
  HostScreen() : BasicScreen("", new ql::ScreenControl("", this)) {}
  void on_draw(Loom::Graphics* g) override {
    // This colour is 0x78965A in hex, the value the notice's fade-in test looks for where nothing
    // covers the host yet.
    g->SetColor(Loom::Color(120, 150, 90));
    g->FillRect(0, 0, control()->dimensions().width, control()->dimensions().height);
  }
};

// Starts a real game with the three groups above and puts a plain screen at the bottom of the
// stack. Tests either build a LevelUpControl on its own from the session, or push a whole
// LevelUpScreen over the base and drive it by stepped frames and input.
class LevelUpTest : public game_test::SessionScreenHarness {
 protected:
  void SetUp() override {
    SessionScreenHarness::SetUp();
    Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
    // A failed ASSERT leaves SetUp at once. The test body is then skipped, but TearDown still
    // runs, so it has to cope with a half-made fixture.
    ASSERT_TRUE(use_skins("LevelUpTest", "xml/level_up"));

    // The base screen below stands for the map the game starter would push.
    fh::remove_global_map_screen_maker();
    ASSERT_TRUE(start_game());
    // Replaces the table the game started with, so the levels and limits in every test are those
    // of kSkills. This has to follow start_game(), which gives game_ its value.
    game_->skills() = skills_of(kSkills);
    game_->set_location("location_1");
    // The application ends with an empty stack: a plain screen lies under everything shown here.
    base_ = boost::make_shared<HostScreen>();
    // The fixture keeps its own pointer to the screen it pushes, because tests attach panels and
    // notices to its control and compare the top of the stack with it.
    push_base(base_);
  }

  // Undoes SetUp from the top down: the stack lets go of its screens first, then the fixture drops
  // the base, and only then does the harness take down the game beneath them.
  void TearDown() override {
    clear_screens();
    base_.reset();
    SessionScreenHarness::TearDown();
  }

  // Takes every remaining level of each group.
  void max_out_skills() {
    fh::CharacterSkills& skills = game_->skills();
    // A group offers one level at a time, so a round takes at most one from each. Round one takes
    // farming 1, helper_pour 1 and trade 1, round two takes farming 2, and the third finds nothing
    // left. A deeper group in kSkills would need more rounds.
    for (int round = 0; round < 3; ++round) {
      // Made anew for each round, since an option describes the next level only as the skills
      // stood when it was asked for.
      std::map<std::string, fh::CharacterSkills::LevelUpOption> options;
      skills.level_up_options(options);
      for (const auto& entry : options)
        if (!entry.second.changes.empty()) skills.take_level(entry.second);
    }
  }

  ql::Input& input() { return screens().input(); }
  // The cursor over the control's centre, told to every selector as the dispatcher would.
  void hover(fh::LevelUpControl& window, ql::Control& control) {
    // The cursor position is absolute, so the control's corner on the screen is taken, not its
    // place within the parent.
    const Point2<int> corner = control.absolute_position();
    input().set_cursor_position({corner.x + control.dimensions().width / 2, corner.y + control.dimensions().height / 2});
    ql::PositionEvent moved(input(), {1, 1});
    // Every selector gets the event, not just the one under the cursor, because the one the cursor
    // has left must also learn that it is no longer hovered.
    for (const auto& entry : window.selectors()) entry.second->handle_event(moved);
  }
  // Sends a press straight to the target, past the screen's dispatcher, with the cursor over the
  // centre of the second control. The result tells whether the target took the event.
  bool press(ql::Control& target, ql::Control& at) {
    const Point2<int> corner = at.absolute_position();
    input().set_cursor_position({corner.x + at.dimensions().width / 2, corner.y + at.dimensions().height / 2});
    ql::SelectPressEvent event(input());
    return target.handle_event(event).handled();
  }
  // The handled result is dropped, so callers check a key by the state it leaves behind.
  void key_press(ql::Control& target, int code) {
    ql::KeyPressEvent event(input(), code);
    target.handle_event(event);
  }

  // The returned pointer keeps the screen alive after it is popped, which lets a test still read
  // its window's flags once the screen has left the stack.
  boost::shared_ptr<fh::LevelUpScreen> open(bool view_only) {
    auto screen = boost::make_shared<fh::LevelUpScreen>(session_.get(), view_only);
    screens().push_popup(screen);
    return screen;
  }

  // Back to the plain screen.
  void close_popups() {
    // Stops at one screen, the base. The step after each pop lets the application run a frame
    // before the size is read again.
    while (stack().size() > 1) {
      screens().pop_top();
      step();
    }
  }

  boost::shared_ptr<HostScreen> base_;
};

// --- the window --------------------------------------------------------------------------------

TEST_F(LevelUpTest, EveryGroupMaxedOutLeavesNothingSelectedAndTheButtonStillSpendsOnePoint) {
  // With no level left in any group the window has nothing to offer, yet apply() still counts as
  // done and costs a point. Otherwise a form closed only by spending could not be left.
  max_out_skills();
  game_->add_exp(250);
  const int points = game_->skill_points();
  // Two points are needed for the last check: with a single one, the second apply() could be
  // stopped by an empty purse instead of by the window's own flag.
  ASSERT_GE(points, 2);
  fh::LevelUpControl window(*session_, false);
  EXPECT_EQ(window.selected(), nullptr);
  ASSERT_EQ(window.selectors().size(), 3u);
  for (const auto& entry : window.selectors()) {
    EXPECT_FALSE(entry.second->is_enabled()) << entry.first;
    EXPECT_FALSE(entry.second->is_selected()) << entry.first;
  }
  window.apply();
  EXPECT_TRUE(window.applied());
  EXPECT_EQ(game_->skill_points(), points - 1);
  window.apply();
  EXPECT_EQ(game_->skill_points(), points - 1) << "one point per window";
}

TEST_F(LevelUpTest, AHelperGroupWithoutHelperIsDisabledOnlyInTheLevelUpForm) {
  fh::LevelUpControl level_up(*session_, false);
  fh::LevelUpControl view(*session_, true);
  // Farming and trade both have a level to take, and so has helper_pour; the missing helper alone
  // disables it. The view form spends nothing and leaves the group open to be read about.
  EXPECT_FALSE(level_up.selector("helper_pour")->is_enabled());
  EXPECT_TRUE(level_up.selector("farming")->is_enabled());
  EXPECT_TRUE(view.selector("helper_pour")->is_enabled());
  EXPECT_TRUE(level_up.level_up_button().is_visible());
  EXPECT_FALSE(level_up.ok_button().is_visible());
  EXPECT_FALSE(view.level_up_button().is_visible());
  EXPECT_TRUE(view.ok_button().is_visible());
  // The helper's icon is the grey one in both forms: the game has no helper.
  for (fh::LevelUpControl* window : {&level_up, &view}) {
    ASSERT_EQ(window->icons().size(), 3u);
    Loom::MemoryImage image(&app());
    image.Create(40, 40);
    image.Clear();
    {
      // The inner block ends the Graphics before the pixel is read back from the image.
      Loom::Graphics g(&image);
      (*std::next(window->icons().begin()))->draw_at(&g, 0, 0);
    }
    // Equal channels mean grey, and the lower bound on red is needed as well, because a black
    // pixel that was never drawn has equal channels too.
    const Loom::Color can = image.GetPixel(17, 23);
    EXPECT_TRUE(can.mRed == can.mGreen && can.mGreen == can.mBlue && can.mRed > 150)
        << "the can's grey body: " << can.mRed << " " << can.mGreen << " " << can.mBlue;
  }
}

TEST_F(LevelUpTest, TheRandomPreselectionTakesACandidateByTheRunTimeGenerator) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    // The seed is set twice. The first run draws the number the window is expected to draw, and
    // the second puts the generator back so that the constructor draws the same one. A further
    // rand() call in the constructor ahead of the preselection would break this pairing.
    platform::crt::srand(seed);
    const int index = platform::crt::rand() % 2;  // farming and trade; the helper's group is out
    platform::crt::srand(seed);
    fh::LevelUpControl window(*session_, false);
    ASSERT_NE(window.selected(), nullptr);
    EXPECT_EQ(window.selected()->key(), index == 0 ? "farming" : "trade") << seed;
  }
}

TEST_F(LevelUpTest, SelectingASecondGroupRestoresTheFirstBarAndPreviewsTheGainOnTheSecond) {
  fh::LevelUpControl window(*session_, false);
  fh::LevelUpControl::SkillSelecter& farming = *window.selector("farming");
  fh::LevelUpControl::SkillSelecter& trade = *window.selector("trade");
  // Selecting by hand makes the outcome independent of the random preselection, which may already
  // have landed on either group.
  farming.select();
  EXPECT_FLOAT_EQ(farming.progress().value(), 0.0f);
  EXPECT_FLOAT_EQ(farming.progress().preview(), 0.25f) << "0.1 of the group's limits of 0.4";
  trade.select();
  EXPECT_EQ(window.selected(), &trade);
  EXPECT_FALSE(farming.is_selected());
  // A preview equal to the value means no gain is shown, so the bar that lost the selection is
  // back to its plain state.
  EXPECT_FLOAT_EQ(farming.progress().preview(), farming.progress().value());
  // Trade's next level adds 0.1 and its only skill has a limit of 0.2, so the gain fills half the
  // bar.
  EXPECT_FLOAT_EQ(trade.progress().preview(), 0.5f);

  // A press on a selector selects it; in the view form nothing is previewed.
  fh::LevelUpControl view(*session_, true);
  ASSERT_TRUE(press(*view.selector("trade"), *view.selector("trade")));
  EXPECT_EQ(view.selected()->key(), "trade");
  EXPECT_FLOAT_EQ(view.selector("trade")->progress().preview(), 0.0f);
}

TEST_F(LevelUpTest, ThePointIsSpentOnTheSelectedGroupOnceAndAGroupWithoutChoiceTakesNothing) {
  // Brings in more than one point, so that a second spending by the same window would show in the
  // count.
  game_->add_exp(250);
  const int points = game_->skill_points();
  fh::LevelUpControl window(*session_, false);
  window.selector("farming")->select();
  window.apply();
  EXPECT_TRUE(window.applied());
  EXPECT_EQ(game_->skill_points(), points - 1);
  EXPECT_EQ(game_->skills().level("farming"), 1);
  // The gain is added to a starting factor of 1: 1 + 0.1 = 1.1 after farming's first level.
  EXPECT_NEAR(game_->skills().factor("grow_speed"), 1.1f, 1e-6);
  window.apply();
  EXPECT_EQ(game_->skill_points(), points - 1);
  EXPECT_EQ(game_->skills().level("farming"), 1);

  // A fresh window is needed because the first has already been applied and would refuse whatever
  // was selected.
  fh::LevelUpControl other(*session_, false);
  // This key names no group of the table, so there is no level behind the selector. Unlike a
  // window with nothing selected, apply() then neither spends the point nor sets the applied flag.
  other.add_selector("unknown");
  other.selector("unknown")->select();
  other.apply();
  EXPECT_FALSE(other.applied());
  EXPECT_EQ(game_->skill_points(), points - 1);
}

TEST_F(LevelUpTest, TheGroupUnderTheCursorIsDescribedElseTheSelectedOne) {
  auto screen = open(false);
  step(30);
  fh::LevelUpControl& window = screen->level_up_control();
  window.selector("farming")->select();
  // Farming stays selected while trade is hovered, so the two rules disagree and the test can see
  // that the hovered group wins.
  hover(window, *window.selector("trade"));
  EXPECT_EQ(window.described(), window.selector("trade"));
  // A corner outside all the selectors; the event is again told to each of them, so trade gives up
  // its hover and the description falls back to the selection.
  input().set_cursor_position({2, 2});
  ql::PositionEvent away(input(), {1, 1});
  for (const auto& entry : window.selectors()) entry.second->handle_event(away);
  EXPECT_EQ(window.described(), window.selector("farming"));
}

TEST_F(LevelUpTest, MissingRequiredPicturesGiveAFixedSizeAndNoCrash) {
  for (const char* name : {"level_up_back.png", "selected.png", "overed.png"})
    std::filesystem::remove(std::string("data/game/level_up/") + name);
  // Empties the cache, since a picture loaded earlier would otherwise still be served after its
  // file is gone.
  fh::ResourceManager::instance()->clear();
  fh::LevelUpControl window(*session_, false);
  // The fallback height of 380 differs from the 360 that the background picture gives, so this
  // size shows that the fixed one was used.
  EXPECT_EQ(window.dimensions(), quern::math::Dimensions2<int>(520, 380));
  Loom::MemoryImage image(&app());
  image.Create(520, 380);
  Loom::Graphics g(&image);
  window.draw_at(&g, 0, 0);
  EXPECT_EQ(window.background(), nullptr);
}

TEST_F(LevelUpTest, AReleasedBackgroundIsLoadedAgainByTheNextDrawing) {
  fh::LevelUpControl window(*session_, true);
  ASSERT_NE(window.background(), nullptr);
  // Releasing drops only the picture; the window stays usable, and its next drawing fetches the
  // background again and keeps the same size.
  window.release_background();
  EXPECT_EQ(window.background(), nullptr);
  Loom::MemoryImage image(&app());
  image.Create(520, 360);
  Loom::Graphics g(&image);
  window.draw_at(&g, 0, 0);
  ASSERT_NE(window.background(), nullptr);
  EXPECT_EQ(window.dimensions(), quern::math::Dimensions2<int>(520, 360));
}

TEST_F(LevelUpTest, AMirroredCopyReversesEveryRowAndKeepsTheCels) {
  Loom::MemoryImage source(&app());
  source.Create(3, 2);
  uint32_t* bits = source.GetBits();
  const uint32_t pixels[6] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u};
  std::copy(pixels, pixels + 6, bits);
  source.MarkBitsChanged();
  // Three cels of one pixel each tell a reversed row from cels mirrored one by one, which would
  // leave these pixels as they are. The row 1 2 3 becomes 3 2 1, so the cels change places as
  // well.
  source.mCelColumns = 3;
  auto copy = fh::LevelUpControl::mirrored_copy(source);
  ASSERT_EQ(copy->GetWidth(), 3);
  const uint32_t* out = copy->GetBits();
  EXPECT_EQ(std::vector<uint32_t>(out, out + 6),
            (std::vector<uint32_t>{0xFF000003u, 0xFF000002u, 0xFF000001u, 0xFF000006u, 0xFF000005u, 0xFF000004u}));
  EXPECT_EQ(copy->mCelColumns, 3);
  EXPECT_EQ(copy->mCelRows, 1);
}

// --- the screen --------------------------------------------------------------------------------

TEST_F(LevelUpTest, TheBalloonIsShownOncePerPlayerAndFollowsItsPosition) {
  // The test depends on a player who has not seen the balloon; other tests set this flag
  // beforehand to keep it out of their way.
  ASSERT_FALSE(user_->has_flag("level_up_tt_showed"));
  auto first = open(true);
  step();
  ASSERT_NE(first->balloon(), nullptr);
  EXPECT_TRUE(user_->has_flag("level_up_tt_showed"));
  const Point2<int> placed = first->balloon()->position();
  ql::LoomPropertyHolder holder("root/tutorial/level_up", ql::kLangPropertyManagerId);
  // Finding or adding the property covers a layout with or without it, and set_value() then makes
  // the edit that the balloon has to follow without a new frame.
  holder.find_or_add_property("level_up_tt_pos", "0, 0", nullptr)->set_value("400, 300");
  const Point2<int> moved = first->balloon()->position();
  // Only the shift is compared, so the balloon's own offset from the configured point does not
  // matter. The position goes from 460, 330 to 400, 300, a move of -60 and -30.
  EXPECT_EQ(moved.x - placed.x, 400 - 460) << "an edit of the position moves the balloon at once";
  EXPECT_EQ(moved.y - placed.y, 300 - 330);
  step(30);
  key(platform::window::scancode::Escape);
  step(2);
  EXPECT_EQ(top<fh::LevelUpScreen>(), nullptr);

  auto second = open(false);
  step(3);
  EXPECT_EQ(second->balloon(), nullptr) << "not again, not in the other form either";
}

TEST_F(LevelUpTest, EscapeAndEnterCloseOnlyTheViewForm) {
  user_->set_flag("level_up_tt_showed");
  for (uint32_t code : {platform::window::scancode::Escape, platform::window::scancode::Return}) {
    SCOPED_TRACE(code);
    auto level_up = open(false);
    step(30);
    key(code);
    step(2);
    // The same screen must still be on top, not merely one of its type: these keys must not let
    // the player leave without spending the point.
    EXPECT_EQ(top<fh::LevelUpScreen>(), level_up);
    // The form that ignored the key has to be removed by hand, or the view form would open above
    // it and the stack check below would fail.
    close_popups();

    auto view = open(true);
    step(30);
    key(code);
    step(2);
    EXPECT_EQ(top<fh::LevelUpScreen>(), nullptr);
    EXPECT_EQ(stack().size(), 1u);
  }
}

TEST_F(LevelUpTest, OkClosesTheViewFormAndTheLevelUpButtonTheOther) {
  user_->set_flag("level_up_tt_showed");
  // Reaches the first threshold of the experience table, which gives the point that the second
  // case spends.
  game_->add_exp(100);
  const int points = game_->skill_points();
  struct Case {
    bool view_only;
    int points_left;
  };
  // The order matters: the view form runs first and must leave the points as they were, and the
  // other form then takes one. Swapped, the view case would find a point missing.
  for (const Case& c : {Case{true, points}, Case{false, points - 1}}) {
    SCOPED_TRACE(c.view_only);
    auto screen = open(c.view_only);
    step(30);
    fh::LevelUpControl& window = screen->level_up_control();
    ql::StringButton& button = c.view_only ? window.ok_button() : window.level_up_button();
    const Point2<int> at = button.absolute_position();
    click(at.x + button.dimensions().width / 2, at.y + button.dimensions().height / 2);
    step(3);
    EXPECT_EQ(top<fh::LevelUpScreen>(), nullptr);
    // The window is read after its screen has been popped, which is sound because the local
    // pointer still holds the screen. Each form sets its own flag and leaves the other's clear.
    EXPECT_EQ(window.ok_pressed(), c.view_only);
    EXPECT_EQ(window.applied(), !c.view_only);
    EXPECT_EQ(game_->skill_points(), c.points_left);
  }
}

TEST_F(LevelUpTest, TheScreenPopsOnceThoughTheSpentFlagStaysSet) {
  user_->set_flag("level_up_tt_showed");
  game_->add_exp(100);
  auto screen = open(false);
  step(30);
  screen->level_up_control().apply();
  // The applied flag stays true through all ten steps. A screen that popped on each step it saw
  // the flag would also take the base below it.
  step(10);
  EXPECT_EQ(stack().size(), 1u);
  EXPECT_EQ(top<HostScreen>(), base_);
}

TEST_F(LevelUpTest, LevelUpFormFrame) {
  user_->set_flag("level_up_tt_showed");
  // Fixes the random preselection, so the window starts from the same state on each run before
  // farming is selected by hand.
  platform::crt::srand(1);
  auto screen = open(false);
  step(30);
  fh::LevelUpControl& window = screen->level_up_control();
  window.selector("farming")->select();
  hover(window, *window.selector("trade"));
  step(2);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "level_up_form_farming_selected_trade_hovered"));
}

TEST_F(LevelUpTest, WithAHelperItsGroupsOpenAndItsPictureLightsUpWhileOneIsDescribed) {
  user_->set_flag("level_up_tt_showed");
  // Given before the window opens, so that the helper's group is enabled from the start.
  game_->set_helper(boost::make_shared<fh::Helper>());
  platform::crt::srand(1);
  auto screen = open(false);
  step(30);
  fh::LevelUpControl& window = screen->level_up_control();
  EXPECT_TRUE(window.selector("helper_pour")->is_enabled());
  window.selector("farming")->select();
  hover(window, *window.selector("helper_pour"));
  step(2);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "level_up_form_with_helper_pour_hovered"));
}

TEST_F(LevelUpTest, ViewFormFrameWithTheFirstTimeBalloon) {
  // The lambda returns a copy of the option, which outlives the map it was found in. One of
  // farming's levels is thus taken, and its bar stands at 0.1 of 0.4, a quarter.
  game_->skills().take_level([&] {
    std::map<std::string, fh::CharacterSkills::LevelUpOption> options;
    game_->skills().level_up_options(options);
    return options.at("farming");
  }());
  for (const char* side : {"left", "top", "right", "bottom"}) {
    ql::LoomPropertyHolder frame("root/tutorial/baloon/border", ql::kCommonPropertyManagerId);
    // The default applies when the property is missing and set_value() when it exists, so all four
    // sides end up the same either way. This comes before the screen opens, as the balloon is made
    // with it.
    frame.find_or_add_property(side, "6", nullptr)->set_value("6");
  }
  auto screen = open(true);
  step(30);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "level_up_view_form_with_balloon"));
}

// --- the skill-up notice -----------------------------------------------------------------------

TEST_F(LevelUpTest, BuildingANoticeAppliesTheRiseLoweringThePriceKeys) {
  fh::CharacterSkills skills = skills_of(kSkills);
  struct Case {
    const char* key;
    float factor, before, after;
  };
  // For buy_goods a rise lowers the factor, 1 - 0.1 = 0.9, while sell_goods goes up to 1.1. The
  // bar shows the rise as a share of the key's limit: 0.1 / 0.5 = 0.2 and 0.1 / 0.2 = 0.5.
  const Case cases[] = {
      {"buy_goods", 0.9f, 0.0f, 0.2f},
      {"sell_goods", 1.1f, 0.0f, 0.5f},
      {"no_such_skill", 1.0f, 0.0f, 0.0f},  // no limit: it never moves, and shows nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The constructor itself changes the table, so merely making a notice improves the skill. The
    // cases can share one table because each uses a different key.
    fh::SkillUpControl notice(skills, c.key, 0.1f);
    EXPECT_NEAR(skills.factor(c.key), c.factor, 1e-6);
    EXPECT_FLOAT_EQ(notice.progress_before(), c.before);
    EXPECT_FLOAT_EQ(notice.progress_after(), c.after);
    EXPECT_FLOAT_EQ(notice.progress_spot().progress(), c.before);
    EXPECT_FLOAT_EQ(notice.progress_spot().next_progress(), c.after);
  }
  // Two notices of one key: the second starts where the first ended.
  fh::SkillUpControl second(skills, "buy_goods", 0.1f);
  // The first notice left a rise of 0.1 out of 0.5, so this one begins at 0.2 and, with 0.2 risen
  // in all, ends at 0.4.
  EXPECT_FLOAT_EQ(second.progress_before(), 0.2f);
  EXPECT_FLOAT_EQ(second.progress_after(), 0.4f);
}

TEST_F(LevelUpTest, ANoticeWhoseFontIsMissingGivesTheSkinsError) {
  fh::CharacterSkills skills = skills_of(kSkills);
  quern::loom::LoomPropertyHolder font("root/font/default", quern::loom::kLangPropertyManagerId);
  // Kept so the property can be restored at the end; it is the notice's default font, and later
  // users would otherwise inherit the broken name.
  const std::string named = font.property_text("font", "", nullptr);
  font.find_or_add_property("font", "", nullptr)->set_value("root/font/nowhere");
  try {
    fh::SkillUpControl notice(skills, "buy_goods", 0.1f);
    ADD_FAILURE() << "a notice without its font";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("Font resource not found: root/font/nowhere"), std::string::npos)
        << error.what();
  }
  // Reached whether the notice threw the expected error or was wrongly built. An exception of
  // another type would skip it.
  font.find_or_add_property("font", "", nullptr)->set_value(named);
}

TEST_F(LevelUpTest, TheNoticeTextAndBarLookFollowTheKeysPrefix) {
  fh::CharacterSkills skills = skills_of(kSkills);
  struct Case {
    const char* key;
    const wchar_t* text;
    const char* look;
  };
  // The first two keys carry a product or a pest after the prefix: the text names it, while the
  // look drops it. The third has no such ending and serves as its own look.
  const Case cases[] = {
      {"new_product_specific_tulip", L"Your tulips grow faster!", "new_product_specific"},
      {"attack_specific_beetle", L"You chase beetles away faster!", "attack_specific"},
      {"sell_goods", L"You got better at selling!", "sell_goods"},
  };
  for (const Case& c : cases) {
    fh::SkillUpControl notice(skills, c.key, 0.05f);
    EXPECT_EQ(notice.text().text(), c.text) << c.key;
    EXPECT_EQ(fh::SkillUpControl::look_key(c.key), c.look);
  }
  fh::SkillUpControl attack(skills, "attack_specific_ant", 0.05f);
  EXPECT_EQ(attack.progress_spot().progress_color(), Loom::Color(200, 80, 60)) << "the prefix's look";
}

TEST_F(LevelUpTest, TheNoticeFadesInAndIsRenderedOnce) {
  fh::CharacterSkills skills = skills_of(kSkills);
  fh::SkillUpControl notice(skills, "buy_goods", 0.1f);
  // The notice lives on this function's stack and the host is given its address, so it must be
  // taken off again before the function ends.
  base_->control()->add_child(&notice);
  step();
  Loom::MemoryImage* picture = notice.picture();
  ASSERT_NE(picture, nullptr) << "rendered on the first drawing";
  // The mask drops the alpha byte. What remains is the host's own fill, so the notice has been
  // rendered but is still fully transparent.
  EXPECT_EQ(frame().at(260, 210) & 0xFFFFFFu, 0x78965Au) << "not shown before it appears";
  notice.advance(0.4f);
  notice.advance(0.4f);
  // The appearance grows by the time passed and is capped at 1: two calls give 0.8, and the third
  // would otherwise make 1.2.
  EXPECT_FLOAT_EQ(notice.appearance(), 0.8f);
  notice.advance(0.4f);
  EXPECT_FLOAT_EQ(notice.appearance(), 1.0f);
  // Later rises do not change a notice already drawn.
  skills.improve("buy_goods", 0.2f);
  step();
  // The same picture object after another rise and another drawing shows that the notice kept its
  // first rendering.
  EXPECT_EQ(notice.picture(), picture);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "skill_up_notice_buy_goods"));
  notice.remove_from_parent();
}

// --- the statistics panel ----------------------------------------------------------------------

class ItemStatPanelTest : public LevelUpTest {
 protected:
  void SetUp() override {
    LevelUpTest::SetUp();
    // Keeps the first-time balloon away when a click on the panel opens the view form.
    user_->set_flag("level_up_tt_showed");
    set_up_farm();
    quern::loom::user_config().set_int("options/@show_capacity", 0);
  }
  void TearDown() override {
    // The panel was built on the base screen's control, so it has to go before the parent fixture
    // clears the screens.
    panel_.reset();
    // The settings outlive a single test, so the capacity option and the cheats are put back for
    // whichever runs next.
    quern::loom::user_config().set_int("options/@show_capacity", 1);
    set_cheats(false);
    LevelUpTest::TearDown();
  }
  // A farm without water, one barrel of 20 and one box of 30.
  void set_up_farm() {
    fh::Farm& farm = *game_->current_farm();
    // Whatever the started game already holds is removed, so the counts in the tests begin at 0.
    farm.inventory_manager().reset_group("water");
    farm.water_storage().clear();
    farm.water_storage().add_record("barrel_1", {0, 0}, 40, 20, 0);
    // The storage is cleared and given its one record first, so the barrel added here is that one
    // and the total capacity is 20. The box below gets its 30 the same way.
    farm.water_storage().add_barrel();
    farm.product_storage().clear();
    farm.product_storage().add_record("crate_1", {0, 0}, 40, 30, 0);
    farm.product_storage().add_box();
  }
  fh::ItemStatPanel& make_panel() {
    panel_ = std::make_unique<fh::ItemStatPanel>(base_->control(), *game_);
    return *panel_;
  }
  void add_water(int n) {
    for (int i = 0; i < n; ++i) game_->add_item(boost::make_shared<fh::Water>());
    // Announced once after all units are in; the label is expected to be right after this call
    // without any drawing.
    game_->notify_inventory_changed();
  }
  static void set_cheats(bool on) {
    ql::app_config().set_bool("debug/@cheats_enabled", on);
    ql::app_config().apply_defaults();
  }

  std::unique_ptr<fh::ItemStatPanel> panel_;
};

TEST_F(ItemStatPanelTest, TheTextsShowTheDayMoneyAndCountsWithCapacitiesOnRequest) {
  using Label = fh::ItemStatPanel::Label;
  fh::ItemStatPanel& panel = make_panel();
  EXPECT_EQ(game_->day(), 0);
  EXPECT_EQ(panel.label_text(Label::day_count), L"1") << "day 0 is shown as day 1";
  EXPECT_EQ(panel.label_text(Label::money_title), L"Money");
  EXPECT_EQ(panel.label_text(Label::hero_level), L"1");

  add_water(7);
  EXPECT_EQ(panel.label_text(Label::water_count), L"7");
  // This key flips the stored option and refreshes both counts at once. The first press turns 7
  // into 7 / 20, and the second turns it back.
  key_press(panel, 67);
  EXPECT_EQ(panel.label_text(Label::water_count), L"7 / 20");
  EXPECT_EQ(panel.label_text(Label::product_count), L"0 / 30");
  EXPECT_EQ(ql::user_config().get_int("options/@show_capacity"), 1);
  key_press(panel, 67);
  EXPECT_EQ(panel.label_text(Label::water_count), L"7");
  EXPECT_EQ(panel.label_text(Label::product_count), L"0");

  game_->add_money(1234567);
  game_->next_day();
  game_->next_day();
  Loom::MemoryImage image(&app());
  // The panel is drawn into an image of its own because drawing is what brings the money, day and
  // level texts up to date.
  image.Create(300, 140);
  {
    Loom::Graphics g(&image);
    panel.draw_at(&g, 0, 0);
  }
  EXPECT_EQ(panel.label_text(Label::money_count), L"1,234,567");
  // Two days after day 0 the text is 2 and not 3, so the 1 shown at the start stands in for 0 and
  // is not added to every day.
  EXPECT_EQ(panel.label_text(Label::day_count), L"2");

  // A level gained while the panel stands shows at its next drawing.
  game_->add_exp(100);
  // Levels count from 0 in the game and from 1 on the panel, so level 1 reads as 2 below.
  ASSERT_EQ(game_->level(), 1);
  {
    Loom::Graphics g(&image);
    panel.draw_at(&g, 0, 0);
  }
  EXPECT_EQ(panel.label_text(Label::hero_level), L"2");
}

// A flower sold on the bouquets screen is marked and stays in the list until the game drops it;
// the panel no longer counts it from the sale on.
TEST_F(ItemStatPanelTest, AUnitMarkedSoldLeavesTheFlowerCountAtOnce) {
  using Label = fh::ItemStatPanel::Label;
  fh::ItemStatPanel& panel = make_panel();
  std::vector<boost::shared_ptr<fh::Product>> units;
  for (int i = 0; i < 3; ++i) {
    // The test keeps its own pointer to each unit, so it can mark one as sold after the game has
    // taken it.
    units.push_back(boost::make_shared<fh::Product>());
    units.back()->set_type("daisy");
    game_->add_item(units.back());
  }
  game_->notify_inventory_changed();
  ASSERT_EQ(panel.label_text(Label::product_count), L"3");
  units[0]->mark_removed();
  game_->notify_inventory_changed();
  EXPECT_EQ(panel.label_text(Label::product_count), L"2");
  game_->remove_marked_items();
  // Dropping the marked unit must not lower the count a second time: it was 3, became 2 at the
  // mark and stays 2.
  EXPECT_EQ(panel.label_text(Label::product_count), L"2");
}

TEST_F(ItemStatPanelTest, TheExperienceBarFillsBetweenTheLevelsThresholds) {
  // The fixture's table: 100, 250, 500.
  struct Case {
    int experience;
    float share;
  };
  // At 175 the level runs from 100 to 250, so the share is 75 / 150 = 0.5. Exactly 100 or 250
  // starts a new level at 0, and below the first threshold the bar counts from 0: 50 / 100 = 0.5.
  const Case cases[] = {{100, 0.0f}, {175, 0.5f}, {250, 0.0f}, {50, 0.5f}};
  for (const Case& c : cases) {
    const int level = game_->exp_levels().level(c.experience);
    EXPECT_FLOAT_EQ(fh::experience_share(game_->exp_levels(), level, c.experience), c.share) << c.experience;
  }
  pugi::xml_document document;
  // The second l is a step from the threshold before it, which gives 100 and 100 + 0, a level with
  // no width.
  ASSERT_TRUE(document.load_string("<exp_levels><level l='100'/><level l='0'/></exp_levels>"));
  const fh::ExpLevels equal(document);
  EXPECT_FLOAT_EQ(fh::experience_share(equal, 1, 100), 1.0f) << "two equal thresholds: full, no division by 0";

  game_->add_exp(175);
  fh::ItemStatPanel& panel = make_panel();
  Loom::MemoryImage image(&app());
  image.Create(300, 140);
  {
    Loom::Graphics g(&image);
    panel.draw_at(&g, 0, 0);
  }
  EXPECT_FLOAT_EQ(panel.experience_bar().value(), 0.5f);
  EXPECT_EQ(panel.label_text(fh::ItemStatPanel::hero_level), L"2");
}

TEST_F(ItemStatPanelTest, CheatKeysWorkOnlyWithCheats) {
  fh::ItemStatPanel& panel = make_panel();
  // A little money to begin with, so the key that empties the purse would be noticed if it worked
  // without cheats.
  game_->add_money(50);
  for (int code : {69, 77, 90}) key_press(panel, code);
  EXPECT_EQ(game_->money(), 50);
  EXPECT_EQ(game_->experience(), 0);

  // Switched on while the panel already stands, so the setting has to be looked up when a key is
  // pressed. The three keys then give 100 experience, add 1000 money to the 50, and set the money
  // to 0.
  set_cheats(true);
  key_press(panel, 69);
  EXPECT_EQ(game_->experience(), 100);
  key_press(panel, 77);
  EXPECT_EQ(game_->money(), 1050);
  key_press(panel, 90);
  EXPECT_EQ(game_->money(), 0);
}

TEST_F(ItemStatPanelTest, TheMenuButtonAsksAndTheViewAreaOpensTheViewForm) {
  fh::ItemStatPanel& panel = make_panel();
  step(3);
  const Point2<int> menu = panel.menu_button().absolute_position();
  click(menu.x + 10, menu.y + 10);
  step();
  // The panel only raises a flag, which stays up until its reader clears it; opening the menu is
  // left to others.
  EXPECT_TRUE(panel.menu_requested());
  panel.clear_menu_request();
  EXPECT_FALSE(panel.menu_requested());

  const Point2<int> view = panel.view_button().absolute_position();
  click(view.x + 20, view.y + 20);
  step(30);
  auto shown = top<fh::LevelUpScreen>();
  ASSERT_NE(shown, nullptr);
  // The panel keeps hold of the screen it opened, and it is the very one on top of the stack.
  EXPECT_EQ(shown, panel.view_screen());
  EXPECT_TRUE(shown->level_up_control().view_only());
}

TEST_F(ItemStatPanelTest, TheFarmMakesThePanelThroughTheApplicationsMaker) {
  fh::Farm& farm = *game_->current_farm();
  // The clock's pictures are not in this fixture; only the panel is under test.
  fh::whether_time_control_maker().remove();
  // Unlike the other tests, this one lets the farm build the panel through the registered maker,
  // so the cast below also checks which type was registered.
  farm.attach_controls(base_->control());
  auto* panel = dynamic_cast<fh::ItemStatPanel*>(farm.item_stat_control());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parent(), base_->control());
  EXPECT_EQ(panel->position(), Point2<int>(20, 20)) << "placed by its name's layout";
  step(3);
  const Point2<int> menu = panel->menu_button().absolute_position();
  click(menu.x + 10, menu.y + 10);
  // The farm passes the panel's request on, and clearing it through the farm clears the panel's
  // own flag too.
  EXPECT_TRUE(farm.menu_requested());
  farm.clear_menu_request();
  EXPECT_FALSE(panel->menu_requested());
  // The panel pointer is not used past this point, since detaching makes the farm give up its
  // controls.
  farm.detach_controls();
  EXPECT_EQ(farm.item_stat_control(), nullptr);
}

TEST_F(ItemStatPanelTest, PanelFrame) {
  // Overrides the fixture's setting before the panel is made, so the frame shows the water with
  // its capacity.
  quern::loom::user_config().set_int("options/@show_capacity", 1);
  game_->add_money(1234567);
  game_->add_exp(175);
  for (int day = 0; day < 12; ++day) game_->next_day();
  make_panel();
  // Comes after the panel exists, so the count reaches it through the inventory notice. The frame
  // then holds 7 of 20 water, day 12, level 2 and a half-filled experience bar.
  add_water(7);
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "item_stat_panel_money_day_water_level"));
}

}  // namespace
