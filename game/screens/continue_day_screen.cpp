#include "game/screens/continue_day_screen.h"

#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"

namespace quern::fern_hollow {

namespace continue_day_screen_detail {

const char kSkinPath[] = "root/continue_day_screen";

}  // namespace continue_day_screen_detail

ContinueDayScreen::ContinueDayScreen(GameSession* session)
    : FHBasicScreen(continue_day_screen_detail::kSkinPath),
      session_(session),
      push_effect_(this, session->app(), 0.25f) {
  cancel_button_ = std::make_unique<quern::loom::StringButton>(
      control(), std::string(continue_day_screen_detail::kSkinPath) + "/cancel", std::string("root/button/normal"), nullptr);
  cancel_button_->set_text(quern::loom::skin().text("root/button/cancel_day/@label"));
  cancel_button_->set_on_click([this] { leave_requested_ = true; });
}

ContinueDayScreen::~ContinueDayScreen() = default;

void ContinueDayScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  if (!leave_requested_ || leaving_) return;
  leaving_ = true;
  if (Game* game = session_->game()) game->detach_helper();
  if (quern::screens::ScreenSystem* system = screen_system()) {
    system->pop_top();
    system->pop_top();
  }
}

}  // namespace quern::fern_hollow
