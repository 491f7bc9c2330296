/*
 * Builds three skin-labelled buttons over a picture and turns each press into a screen change.
 * Back and Escape pop the menu; Exit first marks the session, then pops in the same way. Options
 * are pushed as a popup, which this screen holds until it is active again.
 */
#include "game/screens/game_menu_screen.h"

#include "framework/media/image.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/options_screen.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"

namespace quern::fern_hollow {

namespace game_menu_screen_detail {

const char kButtonStyle[] = "root/button_styles/normal";

// The name selects the control's skin entry and the label its text: "back" with "game_menu_back"
// reads root/game_menu/back and root/button/game_menu_back/@label.
std::unique_ptr<quern::loom::StringButton> make_button(quern::loom::Control* root, const char* name,
                                                       const char* label) {
  auto button =
      std::make_unique<quern::loom::StringButton>(root, std::string("root/game_menu/") + name, kButtonStyle, nullptr);
  button->set_text(quern::loom::skin().text(std::string("root/button/") + label + "/@label"));
  return button;
}

}  // namespace game_menu_screen_detail

GameMenuScreen::GameMenuScreen(GameSession* session)
    : FHBasicScreen(std::string()), session_(session), push_effect_(this, session->app(), 0.25f) {
  using game_menu_screen_detail::make_button;
  quern::loom::ScreenControl* root = control();
  back_ = make_button(root, "back", "game_menu_back");
  options_ = make_button(root, "options", "game_menu_options");
  exit_ = make_button(root, "exit", "game_menu_exit");
  back_->set_on_click([this] { go_back_(); });
  options_->set_on_click([this] {
    options_screen_ = boost::shared_ptr<OptionsScreen>(new OptionsScreen(session_));
    if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(options_screen_);
  });
  exit_->set_on_click([this] {
    // The request must be set before the pop, because GameScreen reads it when it becomes active
    // again.
    session_->set_leave_game_requested(true);
    go_back_();
  });
  root->set_background_image(ResourceManager::instance()->get_image("common", "data/game/game_menu"));
  // The menu takes the picture's size; without a picture the dimensions stay as they were.
  if (const auto& picture = root->background_image())
    root->set_dimensions(math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight()));
}

GameMenuScreen::~GameMenuScreen() = default;

void GameMenuScreen::go_back_() {
  if (closing_) return;
  // Never cleared again, so one menu object closes once; GameScreen makes a new one for each
  // opening.
  closing_ = true;
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void GameMenuScreen::on_activated() {
  FHBasicScreen::on_activated();
  // Being active again means the options popup is gone, so its reference can be let go.
  options_screen_.reset();
}

}  // namespace quern::fern_hollow
