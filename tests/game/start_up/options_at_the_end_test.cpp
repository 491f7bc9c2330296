// The options screen open when the run ends: the volumes the player dragged there are in the user
// configuration the shut-down writes, whichever way the run ends (the session manager's TERM, a
// close request such as Alt+F4, the display gone), as the screen's OK would have kept them.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "framework/media/image.h"
#include "game/screens/options_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "platform/window/end_session.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/slidebar.h"
#include "support/scratch_folder.h"

namespace {

using namespace game_main_test;
namespace ql = quern::loom;

// Pressed on the thumb's middle and let go where the thumb's middle stands for the percent.
void drag_thumb(ScriptedApp& app, ql::Slidebar& bar, const std::string& skin_path, int percent) {
  const int thumb = ql::skin().image(skin_path + "/thumb")->GetWidth();
  const POINT at = bar.GetAbsolutePosition();
  const int room = bar.mWidth - thumb;
  const int y = at.y + bar.mHeight / 2;
  app.drag(at.x + room * bar.percent() / 100 + thumb / 2, y, at.x + room * percent / 100 + thumb / 2, y);
}

enum class Ending { kTerm, kCloseRequest, kDisplayLost };

void end_the_run(ScriptedApp& app, Ending ending) {
  switch (ending) {
    case Ending::kTerm:
      // The session manager's TERM, as the window layer hears it on this system. The bound on a
      // stuck end would go on timing this program once the game has ended; it has a test of its
      // own.
      platform::window::set_end_session_bound(0);
      platform::window::catch_end_session_signals();
      std::raise(SIGTERM);
      break;
    case Ending::kCloseRequest:
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      break;
    case Ending::kDisplayLost:
      platform::window::lose_window_system();
      break;
  }
}

class OptionsAtTheEnd : public GameMainTest {
 protected:
  // The moved volumes as the sliders showed them when the run was ended.
  struct Moved {
    int music = -1;
    int sound = -1;
  };

  Moved drag_both_and_end(Ending ending) {
    Moved moved;
    std::string last_kind;
    int on_top = 0, dragged_at = -1;
    bool named = false, ended = false;
    auto script = [&](ScriptedApp& app) {
      auto options = boost::dynamic_pointer_cast<fh::OptionsScreen>(app.top());
      const std::string kind = options ? "options" : kind_of(app.top());
      on_top = kind == last_kind ? on_top + 1 : 0;
      last_kind = kind;
      if (ended) return;
      if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
      if (kind == "options" && dragged_at >= 0) {
        // The drags are in once both sliders have left the stored values.
        const int music = options->music_slider().percent(), sound = options->sound_slider().percent();
        if (music != 50 && sound != 100) {
          moved = {music, sound};
          ended = true;
          end_the_run(app, ending);
        } else if (app.updates - dragged_at > 200) {
          ADD_FAILURE() << "the drags did not move the sliders: " << music << " " << sound;
          ended = true;
          PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
        }
        return;
      }
      if (on_top != kSettleUpdates) return;
      if (skip_to_a_named_player(app, kind, named, on_top)) return;
      if (kind == "main_menu") {
        app.click(fh::main_menu()->options_button());
      } else if (kind == "options") {
        ASSERT_EQ(options->music_slider().percent(), 50);
        ASSERT_EQ(options->sound_slider().percent(), 100);
        drag_thumb(app, options->music_slider(), "root/options/music_volume", 89);
        drag_thumb(app, options->sound_slider(), "root/options/sound_volume", 23);
        dragged_at = app.updates;
      }
    };
    EXPECT_EQ(run(script), 0);
    EXPECT_TRUE(ended) << "the options screen was not reached";
    return moved;
  }

  std::string user_config() const {
    return test_support::ReadWholeFile(data_folder() + "stonebrook/config/config_user.cfg.xml");
  }
};

TEST_F(OptionsAtTheEnd, TheDraggedVolumesAreKeptWhicheverWayTheRunEnds) {
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  const struct {
    const char* name;
    Ending ending;
  } cases[] = {{"TERM", Ending::kTerm}, {"close request", Ending::kCloseRequest}, {"display lost", Ending::kDisplayLost}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IN_OWN_PROCESS({
      const Moved moved = drag_both_and_end(c.ending);
      EXPECT_NEAR(moved.music, 89, 2);
      EXPECT_NEAR(moved.sound, 23, 2);
      const std::string config = user_config();
      EXPECT_NE(config.find("music_volume=\"" + std::to_string(moved.music) + "\""), std::string::npos) << config;
      EXPECT_NE(config.find("sound_volume=\"" + std::to_string(moved.sound) + "\""), std::string::npos) << config;
    });
  }
}

}  // namespace
