// The balloon of a new player's first withering over the staged run folder: the first farm's
// first bed went dry, the plant was spared, and the balloon says so. Every lookup of the shipped
// data is answered and the frame is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/progress/game.h"
#include "game/progress/tutorial_trigger.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/stand_in_screens.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;

class FirstWitheringTour : public GameMainTest {
 protected:
  void visit();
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

}  // namespace
