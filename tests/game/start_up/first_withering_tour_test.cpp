// The balloon of a new player's first withering over the staged run folder: the first farm's
// first bed went dry, the plant was spared, and the balloon says so. A later plant lost to thirst
// on a real farm day is told at the day's end, over its picture. Every lookup of the shipped data
// is answered and the frames are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/tutorial_trigger.h"
#include "game/progress/user.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/stand_in_screens.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/gui/statics.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;

class FirstWitheringTour : public GameMainTest {
 protected:
  void visit();
  void later_loss();
};

void FirstWitheringTour::visit() {
  std::vector<std::string> stops;
  Pixels shown;
  std::string last_kind;
  int on_top = 0;
  bool named = false, opened = false;
  auto script = [&](ScriptedApp& app) {
    std::string kind = kind_of(app.top());
    if (auto topic = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())) kind = "tutorial_" + topic->topic();
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (on_top != kSettleUpdates) return;
    stops.push_back(kind);
    dump_tour_frame(std::to_string(stops.size()) + "_" + kind, app.frame());
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !opened) {
      opened = true;
      // The map's maker shows the topic over a stand-in farm instead, aimed at the first bed as
      // the plant's frame step queues it.
      fh::global_map_screen_maker().install([](fh::GameSession& s) {
        fh::Game& game = *s.game();
        game.set_location("location_1");
        finish_the_welcome_quest(game);
        game.leave_town();
        // The farm under the balloon: the first farm's picture.
        fh::screen_system()->push(boost::make_shared<PictureScreen>("data/game/farms/location_1"));
        fh::TutorialTrigger& trigger = game.tutorial_trigger();
        trigger.add_topic("farm_location_1", "first_vegetation_dead");
        const fh::Farm::Ridges& ridges = game.current_farm()->ridges();
        if (!ridges.empty())
          trigger.set_topic_target("farm_location_1", "first_vegetation_dead", *ridges.front()->position());
        trigger.show_pending(s, "farm_location_1");
        return boost::shared_ptr<fh::GlobalMapScreen>();
      });
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "tutorial_first_vegetation_dead") {
      shown = app.frame();
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    } else {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run(script), 0);
  fh::global_map_screen_maker().remove();
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "main_menu",
                                             "tutorial_first_vegetation_dead"}));
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "first_withering_balloon", shown, false));
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
}

TEST_F(FirstWitheringTour, TheBalloonSaysThePlantWasSpared) { IN_OWN_PROCESS(visit()); }

void FirstWitheringTour::later_loss() {
  std::vector<std::string> stops;
  Pixels shown;
  std::wstring told;
  std::string last_kind;
  int on_top = 0;
  bool named = false, opened = false;
  fh::Farm* farm = nullptr;
  auto script = [&](ScriptedApp& app) {
    std::string kind = kind_of(app.top());
    if (boost::dynamic_pointer_cast<fh::GameScreen>(app.top())) kind = "day";
    if (boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top())) kind = "continue_day";
    if (auto topic = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())) kind = "tutorial_" + topic->topic();
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    // The rest of the day passes at once once the beds are empty.
    if (kind == "day" && farm && farm->lost_to_thirst() > 1 && !farm->is_day_over()) farm->end_day_now();
    if (on_top != kSettleUpdates) return;
    stops.push_back(kind);
    dump_tour_frame(std::to_string(stops.size()) + "_" + kind, app.frame());
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !opened) {
      opened = true;
      // The map's maker starts the first farm's day at once instead, for a player who has met the
      // first withering and the other lessons of a day before; both sprouts are about to run dry.
      fh::global_map_screen_maker().install([&farm](fh::GameSession& s) {
        for (const char* seen : {"first_vegetation_dead", "water", "flower", "first_flower", "bug"})
          s.user()->set_flag(seen);
        fh::Game& game = *s.game();
        game.set_location("location_1");
        finish_the_welcome_quest(game);
        game.leave_town();
        farm = game.enter_farm().get();
        farm->new_day();
        game.next_day();
        for (const auto& ridge : farm->ridges())
          if (const boost::shared_ptr<fh::Vegetation> plant = ridge->vegetation()) {
            plant->update(0.0f);
            plant->update(plant->hunger_time() - 0.01f);
          }
        fh::screen_system()->push(boost::make_shared<fh::GameScreen>(&s));
        return boost::shared_ptr<fh::GlobalMapScreen>();
      });
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "day") {
      // Waiting for the day's end.
    } else if (kind == "continue_day") {
      shown = app.frame();
      auto day_end = boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top());
      if (day_end->losses()) told = day_end->losses()->text();
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    } else {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run(script), 0);
  fh::global_map_screen_maker().remove();
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "main_menu", "continue_day"}));
  EXPECT_EQ(told, L"2 thirsty plants withered today,\nand their beds are empty.\nWater your beds in time!");
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "day_end_lost_to_thirst", shown, false));
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
}

TEST_F(FirstWitheringTour, APlantLostLaterIsToldAtTheDaysEnd) { IN_OWN_PROCESS(later_loss()); }

}  // namespace
