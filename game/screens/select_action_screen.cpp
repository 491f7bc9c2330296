/*
 * Builds a popup from a skin path and fills it with one button per add_action() call, each bound
 * to the function passed in. The screen keeps the buttons and its fade effect, while Escape pops
 * the top screen.
 */
#include "game/screens/select_action_screen.h"

#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/fader_push_screen_effect.h"
#include "src/quern/loom/gui/control_placement.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/string_push_button.h"

namespace quern::fern_hollow {

SelectActionScreen::SelectActionScreen(GameSession& session, const std::string& skin_path)
    : FHBasicScreen(skin_path), push_effect_(std::make_unique<FaderPushScreenEffect>(this, session.app(), 0.25f)) {}

SelectActionScreen::~SelectActionScreen() = default;

void SelectActionScreen::add_action(const std::string& path, const boost::function<void()>& action) {
  auto button = std::make_shared<quern::loom::StringPushButton>(control(), path, "root/button/normal", path + "/text");
  button->set_on_click(action);
  quern::loom::align_control(button.get(), path);
  actions_.push_back(button);
}

void SelectActionScreen::on_escape() {
  // Without a screen system Escape does nothing.
  if (auto* system = screen_system()) system->pop_top();
}

// Only lent out: push_effect_ still owns it, so the caller must not delete it.
quern::loom::ScreenEffect* SelectActionScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
