#include "game/screens/continue_day_screen.h"

#include <string>

#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/town.h"
#include "game/screens/app.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"

namespace quern::fern_hollow {

namespace continue_day_screen_detail {

const char kSkinPath[] = "root/continue_day_screen";
constexpr int kCentre = 1;

int lost_to_thirst(GameSession& session) {
  Game* game = session.game();
  const boost::shared_ptr<Farm> farm = game ? game->current_farm() : boost::shared_ptr<Farm>();
  return farm ? farm->lost_to_thirst() : 0;
}

// The button's words name where it leads. A day started from a town's shop ends in that shop
// again, unless the quests changed during the day: then the town itself comes back, for its folk
// to be heard (the town screen decides so on its return). A day under no town ends on the map.
std::string cancel_label_path(GameSession& session) {
  Game* game = session.game();
  if (!game || !game->in_town()) return "root/button/cancel_day_map/@label";
  const boost::shared_ptr<SimpleTown> town = game->town(game->location());
  if (town && town->quest_manager().has_changes()) return "root/button/cancel_day/@label";
  return "root/button/cancel_day_shop/@label";
}

}  // namespace continue_day_screen_detail

ContinueDayScreen::ContinueDayScreen(GameSession* session)
    : FHBasicScreen(continue_day_screen_detail::kSkinPath),
      session_(session),
      push_effect_(this, session->app(), 0.25f) {
  cancel_button_ = std::make_unique<quern::loom::StringButton>(
      control(), std::string(continue_day_screen_detail::kSkinPath) + "/cancel", std::string("root/button/normal"), nullptr);
  cancel_button_->set_text(quern::loom::skin().text(continue_day_screen_detail::cancel_label_path(*session)));
  cancel_button_->set_on_click([this] { leave_requested_ = true; });
  const int lost = continue_day_screen_detail::lost_to_thirst(*session);
  if (lost <= 0) return;
  quern::loom::Skin& skin = quern::loom::skin();
  losses_ = std::make_unique<quern::loom::StaticText>(control(), std::string(continue_day_screen_detail::kSkinPath) + "/losses");
  losses_->text_spot().set_align(continue_day_screen_detail::kCentre);
  PlaceholderMap values;
  values.set_int(L"%count%", lost);
  losses_->set_text(lost == 1 ? skin.text("root/continue_day/@lost_to_thirst_one")
                              : skin.text_with_placeholders("root/continue_day/@lost_to_thirst", values));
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
