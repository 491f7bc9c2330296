/*
 * Plays the start-up logos and then hands over to the loading screen. The constructor of the
 * screen registers a done callback and collects the logos named in the skin, in a fixed order, for
 * the fader base class. When the callback runs, it pops the top screen before it queues the
 * loading screen. A process-wide slot keeps the logo screen until it is deactivated or released.
 */
#include "game/screens/logo_screen.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/media/image.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/loading_screen.h"
#include "src/quern/loom/gui/logo_fader_screen.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

namespace {

boost::shared_ptr<quern::loom::LogoFaderScreen>& logo_screen_slot() {
  static boost::shared_ptr<quern::loom::LogoFaderScreen> screen;
  return screen;
}

// The size is tested first because size() - 4 would wrap round for a shorter path. The match is
// case-sensitive: "intro.a3d" is a scene, "intro.A3D" a picture.
bool names_scene(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".a3d") == 0;
}

class LogoScreen : public quern::loom::LogoFaderScreen {
 public:
  explicit LogoScreen(GameSession& session) {
    // The callback holds a bare pointer, so the session must outlive the screen.
    GameSession* kept_session = &session;
    set_done_callback([kept_session] {
      if (auto* system = kept_session->app()->screen_system()) system->pop_top();
      show_loading_screen(*kept_session);
    });
    struct Logo {
      std::shared_ptr<Loom::Image> picture;
      std::shared_ptr<quern::loom::a3d::Animation> scene;
    };
    std::vector<Logo> logos;
    quern::loom::Skin& skin = quern::loom::skin();
    for (const char* node : {"root/logo/publisher_large", "root/logo/publisher2_large", "root/logo/developer_large"}) {
      std::string path;
      // A node without a path adds nothing, so the list may hold fewer than three logos or none.
      if (!skin.get_value(node, "path", path)) continue;
      if (names_scene(path))
        logos.push_back({nullptr, skin.get_a3d_animation(path)});
      else
        logos.push_back({session.app()->LookupImage(path), nullptr});
    }
    for (const Logo& logo : logos) {
      if (logo.picture) add_image_logo(logo.picture);
      if (logo.scene) add_a3d_logo(logo.scene);
    }
  }

 protected:
  void on_deactivated() override {
    quern::loom::LogoFaderScreen::on_deactivated();
    // Only its own entry is cleared; a later show_logo_screen may have put another screen there.
    if (logo_screen_slot().get() == this) logo_screen_slot().reset();
  }
};

}  // namespace

void show_logo_screen(GameSession& session) {
  auto screen = boost::shared_ptr<quern::loom::LogoFaderScreen>(new LogoScreen(session));
  logo_screen_slot() = screen;
  if (auto* system = session.app()->screen_system()) system->push(screen);
}

boost::shared_ptr<quern::loom::LogoFaderScreen> logo_screen() { return logo_screen_slot(); }

void release_logo_screen() { logo_screen_slot().reset(); }

}  // namespace quern::fern_hollow
