/*
 * Hosts the level-up window as the one fixed child of a screen of the application's size and turns
 * what the window reports into the closing of the screen. Each calculation step first decides
 * whether the tutorial balloon is due, then runs the base step, then polls the window's applied
 * and OK flags. The keys and the polling both end in close_, which asks the screen system for a
 * single pop.
 */
#include "game/screens/level_up_screen.h"

#include "framework/media/color.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/tutorial_balloon.h"
#include "src/quern/loom/gui/control_placement.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace level_up_screen_detail {

const char kBalloonFlag[] = "level_up_tt_showed";

}  // namespace level_up_screen_detail

LevelUpScreen::LevelUpScreen(GameSession* session, bool view_only)
    : FHBasicScreen(std::string()),
      session_(session),
      level_up_control_(*session, view_only),
      push_effect_(this, session->app(), 0.25f) {
  quern::loom::ScreenControl* root = control();
  root->add_child(&level_up_control_);
  // The root takes its size before the window is centred in it.
  if (App* app = session->app()) root->set_dimensions({app->mWidth, app->mHeight});
  quern::loom::center_in_parent(&level_up_control_);
}

LevelUpScreen::~LevelUpScreen() = default;

void LevelUpScreen::place_balloon(const math::Point2<int>& position) {
  if (balloon_) place_tooltip(balloon_.get(), position.x, position.y, 20);
}

void LevelUpScreen::show_balloon_() {
  User* user = session_->user();
  // Set before the balloon is built, so the test in on_calculate fails from the next step on and a
  // user gets one balloon.
  user->set_flag(level_up_screen_detail::kBalloonFlag);
  balloon_.reset(make_tutorial_balloon("root/tutorial/@level_up").release());
  balloon_->mirror_horizontally();

  position_holder_ = std::make_unique<quern::loom::LoomPropertyHolder>("root/tutorial/level_up",
                                                                       quern::loom::kLangPropertyManagerId);
  // place_balloon does nothing without a balloon, so the holder and its updater come after
  // balloon_ is set.
  position_holder_->property("level_up_tt_pos", math::Point2<int>{0, 0},
                             quern::properties::make_property_value_updater<const math::Point2<int>&>(
                                 [this](const math::Point2<int>& position) { place_balloon(position); }));
  control()->add_child(balloon_.get());
}

void LevelUpScreen::on_calculate() {
  User* user = session_->user();
  // show_balloon_ uses the user unchecked and relies on this test.
  if (is_top() && user && !user->has_flag(level_up_screen_detail::kBalloonFlag)) show_balloon_();
  FHBasicScreen::on_calculate();
  if (level_up_control_.applied() || level_up_control_.ok_pressed()) close_();
}

void LevelUpScreen::close_() {
  if (closing_) return;
  closing_ = true;
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void LevelUpScreen::on_escape() {
  // While a point is still to be spent Escape does nothing; the window itself must report the end.
  if (level_up_control_.view_only()) close_();
}

void LevelUpScreen::on_enter() {
  if (level_up_control_.view_only()) close_();
}

void LevelUpScreen::hide() {
  FHBasicScreen::hide();
  level_up_control_.release_background();
}

quern::loom::ScreenEffect* LevelUpScreen::create_push_effect() { return &push_effect_; }

}  // namespace quern::fern_hollow
