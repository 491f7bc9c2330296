/*
 * Shows one picture with a description and a button, and pops itself off the screen stack on the
 * button, Escape or Enter, all through close_. The picture is held only while the screen is shown:
 * load_background fetches it and hide lets it go.
 */
#include "game/screens/comics_screen.h"

#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"

namespace quern::fern_hollow {

namespace comics_detail {

const char kSkinPath[] = "root/first_comics";
const char kPicture[] = "data/main_menu/first_comics";

}  // namespace comics_detail

ComicsScreen::ComicsScreen(GameSession& session) : FHBasicScreen(comics_detail::kSkinPath) {
  quern::loom::ScreenControl* root = control();
  const std::string path = comics_detail::kSkinPath;
  ok_button_ =
      std::make_unique<quern::loom::StringButton>(root, path + "/ok", "root/button_styles/normal", nullptr);
  description_ = std::make_unique<quern::loom::StaticText>(root, path + "/description");
  quern::loom::Skin& skin = quern::loom::skin();
  ok_button_->set_text(skin.text("root/button/continue_game/@label"));
  description_->set_text(skin.text("root/first_comics/@description"));
  ok_button_->set_on_click([this] { close_(); });
  // Without an application the control keeps the size it had.
  if (App* app = session.app()) root->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
}

ComicsScreen::~ComicsScreen() = default;

void ComicsScreen::close_() {
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void ComicsScreen::on_escape() { close_(); }

void ComicsScreen::on_enter() { close_(); }

// Both references are dropped, the control's and this screen's own. The control's has to be
// cleared, since load_background takes a picture still set there as already loaded.
void ComicsScreen::hide() {
  FHBasicScreen::hide();
  control()->set_background_image(nullptr);
  background_.reset();
}

void ComicsScreen::load_background(Loom::Graphics* g) {
  FHBasicScreen::load_background(g);
  quern::loom::ScreenControl* root = control();
  // Repeated calls while the screen is shown keep the picture they find.
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image(comics_detail::kPicture);
  root->set_background_image(background_);
}

}  // namespace quern::fern_hollow
