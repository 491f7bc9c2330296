/*
 * Runs one farm day as a screen: each update passes through a series of gates, and only when none
 * of them stops it does the farm advance. Pause, level-up, menu and end-of-day screens are pushed
 * as popups and remembered in members; while one is held the day stands still. Activation is the
 * return path: it drops those members, then either continues the day, leaves the game or lets
 * updates resume. Tutorial balloons live only while the screen is active.
 */
#include "game/screens/game_screen.h"

#include <map>
#include <set>
#include <string>

#include "game/farm/bug.h"
#include "game/farm/bug_arriver.h"
#include "game/farm/farm.h"
#include "game/farm/game_well_control.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/skill_up_control.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/frame_step.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/tutorial_balloon.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/visual_holders_manager.h"

namespace quern::fern_hollow {

namespace game_screen_detail {

constexpr int kSpace = 32;
constexpr int kBalloonGap = 20;

// The language properties can override the position per balloon; otherwise the caller's fallback
// is used.
math::Point2<int> balloon_offset(const std::string& group, const math::Point2<int>& fallback) {
  quern::loom::LoomPropertyHolder holder(group, quern::loom::kLangPropertyManagerId);
  return holder.property("offset", fallback, nullptr);
}

}  // namespace game_screen_detail

GameScreen::InputHandler::InputHandler(quern::loom::Control* parent, App* app) : app_(app) {
  if (parent) parent->add_child(this);
}

// The result is true for key presses alone, the one kind of event handle_event looks at.
quern::loom::EventFilterResult GameScreen::InputHandler::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::KeyPressEvent*>(&event) != nullptr);
}

// An unhandled Space press is treated as a loss of focus, so the next on_calculate opens the pause
// screen by the same path. The result stays unhandled, which leaves the key to others.
quern::loom::EventHandleResult GameScreen::InputHandler::handle_event(const quern::loom::events::Event& event) {
  const auto* key = dynamic_cast<const quern::loom::KeyPressEvent*>(&event);
  if (key && !event.handled_by() && key->key() == game_screen_detail::kSpace && app_) app_->set_focus_lost(true);
  return quern::loom::EventHandleResult(false);
}

GameScreen::GameScreen(GameSession* session)
    : FHBasicScreen("root/game_screen"),
      session_(session),
      game_(session->game()),
      farm_(game_ ? game_->current_farm().get() : nullptr),
      step_(frame_step_seconds(*session)) {
  App* app = session->app();
  input_handler_.reset(new InputHandler(control(), app));
  // Cleared so that a focus loss from before the day does not open the pause screen on the first
  // update.
  if (app) app->set_focus_lost(false);
  if (farm_) farm_->attach_controls(control());
}

// The farm's controls and the input handler are taken off the root control here, while it still
// exists; the base class is destroyed only after this body.
GameScreen::~GameScreen() {
  if (farm_) farm_->detach_controls();
  background_.reset();
  delete_balloons_();
  game_menu_screen_.reset();
  if (input_handler_) input_handler_->remove_from_parent();
  input_handler_.reset();
  skill_up_queue_.clear();
  level_up_screen_.reset();
  continue_day_screen_.reset();
  pause_screen_.reset();
}

void GameScreen::show() {
  FHBasicScreen::show();
  if (farm_) {
    // One kind without loaded images is enough to open the loading screen for the whole set, and
    // the break keeps it from being opened twice.
    const std::set<std::string> kinds = farm_->bug_arriver().bug_types();
    for (const std::string& kind : kinds) {
      if (Bug::type_images_loaded(farm_, kind)) continue;
      show_bugs_loading_screen(*session_, kinds);
      break;
    }
  }
  if (App* app = session_->app()) {
    app->music_player().load_play_list("data/music/game_list.txt");
    app->music_player().set_mode(1);
    app->music_player().play();
  }
}

void GameScreen::hide() {
  FHBasicScreen::hide();
  if (App* app = session_->app()) {
    app->music_player().load_play_list("data/music/menu_list.txt");
    app->music_player().play();
  }
  // The farm picture is loaded again when the screen next draws.
  control()->set_background_image(nullptr);
}

void GameScreen::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  // Called before every drawing, so it must return early once the picture is set. After hide() has
  // cleared it, the next drawing loads it again.
  if (root->background_image() || !farm_) return;
  background_ = quern::loom::skin().load_image("data/game/farms/" + farm_->name(), true);
  root->set_background_image(background_);
}

void GameScreen::on_activated() {
  FHBasicScreen::on_activated();
  RidgeRectangleHolder::set_game_screen_active(true);
  pause_screen_.reset();
  level_up_screen_.reset();
  continue_day_screen_.reset();
  game_menu_screen_.reset();
  // Lets the farm run again after the screen that end_day_ pushed has closed.
  day_ended_ = false;
  // Continuing the day takes precedence over a request to leave, which is then looked at on a
  // later activation. The leaving_ flag keeps a further activation from popping a second time.
  if (continue_day_on_activation_) {
    continue_day_on_activation_ = false;
    continue_day_screen_ = boost::shared_ptr<ContinueDayScreen>(new ContinueDayScreen(session_));
    if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(continue_day_screen_);
  } else if (session_->leave_game_requested() && !leaving_) {
    leaving_ = true;
    pop();
  }
  delete_balloons_();
  if (!game_) return;
  User* user = session_->user();
  if (!user) return;
  // Outside the first location these flags are set without their events having happened.
  if (game_->location() != "location_1") {
    user->set_flag("first_no_water");
    user->set_flag("first_no_room");
    user->set_flag("first_vegetation_dead");
  }
  // From day 2 on the flag is set here, so the balloon below can appear on day 1 only.
  if (game_->day() > 1) user->set_flag("first_flower");
  if (!user->has_flag("first_flower")) show_first_flower_balloon_();
}

void GameScreen::on_deactivated() {
  FHBasicScreen::on_deactivated();
  RidgeRectangleHolder::set_game_screen_active(false);
  delete_balloons_();
}

void GameScreen::on_escape() { open_game_menu_(); }

void GameScreen::open_game_menu_() {
  game_menu_screen_ = boost::shared_ptr<GameMenuScreen>(new GameMenuScreen(session_));
  if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(game_menu_screen_);
}

// The order of the tests decides what wins: an open popup, then loading or editing, then pause,
// level-up, the menu request, a pending tutorial, skill points, the end of the day and last the
// farm itself. The step is read first because the notices and the farm both use it.
void GameScreen::on_calculate() {
  step_ = frame_step_seconds(*session_);
  FHBasicScreen::on_calculate();
  // These members are reset in on_activated, so updates resume once the popup has closed.
  if (pause_screen_ || continue_day_screen_ || game_menu_screen_) return;
  if (quern::loom::is_visual_edit_mode() || is_bugs_loading_shown()) return;
  App* app = session_->app();
  if (app && !app->focus_lost()) {
    pause_screen_.reset();
  } else if (app && !pause_screen_ && is_top()) {
    // Opened only from the top position, so a focus loss under another screen waits until this one
    // is on top again.
    pause_screen_ = boost::shared_ptr<PauseScreen>(new PauseScreen(app));
    if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(pause_screen_);
  }
  if (level_up_screen_ || !is_top() || !game_ || !farm_) return;
  if (farm_->menu_requested()) {
    // Cleared before the menu opens, or the same request would open it again after it closes.
    farm_->clear_menu_request();
    open_game_menu_();
    return;
  }
  if (game_->tutorial_trigger().show_pending(*session_, "farm_" + farm_->name())) return;
  if (game_->skill_points() > 0) {
    if (game_->skills().can_level_up()) {
      level_up_screen_ = boost::shared_ptr<LevelUpScreen>(new LevelUpScreen(session_, false));
      if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(level_up_screen_);
      return;
    }
    // With nothing left to raise, points are used up one per update: three points take three
    // updates, and the skill notices wait until none remain.
    game_->spend_skill_points(1);
  } else {
    advance_skill_ups_();
  }
  if (day_ended_) return;
  if (farm_->is_day_over()) {
    end_day_();
    return;
  }
  farm_->update(step_);
  update_well_balloon_();
}

// The day-end event is sent while marked items are still in the inventory; they are removed next,
// and listeners are told after that. The farm starts its new day before the ContinueDayScreen is
// made. Notices still queued are dropped.
void GameScreen::end_day_() {
  skill_up_queue_.clear();
  game_->game_events().day_end();
  game_->remove_marked_items();
  game_->notify_inventory_changed();
  day_ended_ = true;
  farm_->new_day();
  continue_day_screen_ = boost::shared_ptr<ContinueDayScreen>(new ContinueDayScreen(session_));
  if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(continue_day_screen_);
}

// Shows rises one at a time: only the front of the queue is a child of the root control and only
// its time runs down. When it expires, the next one takes its place.
void GameScreen::advance_skill_ups_() {
  if (!skill_up_queue_.empty()) {
    SkillUpEntry& front = skill_up_queue_.front();
    front.control->advance(step_);
    front.time_left -= step_;
    if (front.time_left <= 0.0f) {
      front.control->remove_from_parent();
      skill_up_queue_.pop_front();
      if (!skill_up_queue_.empty()) control()->add_child(skill_up_queue_.front().control.get());
    }
  }
  std::map<std::string, float> raised;
  if (!game_->skill_events().take_pending(raised)) return;
  for (const auto& rise : raised) {
    auto notice = boost::shared_ptr<SkillUpControl>(new SkillUpControl(game_->skills(), rise.first, rise.second));
    // If three skills rise at once with an empty queue, the first is shown now and the other two
    // wait behind it, in the map's name order.
    if (skill_up_queue_.empty()) control()->add_child(notice.get());
    skill_up_queue_.push_back({notice, kSkillUpSeconds});
  }
}

void GameScreen::show_first_flower_balloon_() {
  first_flower_balloon_.reset();
  for (const auto& ridge : farm_->ridges()) {
    Vegetation* vegetation = ridge->vegetation().get();
    // Picks the first ridge with a plant that has no products yet; if there is none, no balloon is
    // made.
    if (!vegetation || vegetation->has_products()) continue;
    // Its first product comes soon, so the balloon has something to point at.
    vegetation->set_product_timer(5.0f);
    first_flower_balloon_ = make_tutorial_balloon("root/tutorial/@first_flower");
    const math::Point2<int> offset = game_screen_detail::balloon_offset("root/tutorial/first_flower", {0, -80});
    const math::Point2<int>& at = *ridge->position();
    // With the fallback offset, a ridge at (300, 400) puts the balloon's point at (300, 320).
    place_tooltip(first_flower_balloon_.get(), at.x + offset.x, at.y + offset.y, game_screen_detail::kBalloonGap);
    control()->add_child(first_flower_balloon_.get());
    return;
  }
}

void GameScreen::update_well_balloon_() {
  auto* well = dynamic_cast<GameWellControl*>(farm_->well_control());
  if (!well) return;
  const Water water;
  const int pail = well->water_available();
  const int room = farm_->water_capacity() - game_->inventory_manager(water).count(water);
  // Wanted when the well is full and the farm can take all of it. With a pail of 5 and a capacity
  // of 20, holding 15 shows the balloon and holding 16 removes it.
  const bool wanted = pail == well->water_capacity() && room >= pail;
  if (!wanted) {
    well_balloon_.reset();
    return;
  }
  // Made and placed once, then kept until it is no longer wanted.
  if (well_balloon_) return;
  well_balloon_ = make_tutorial_balloon("root/tutorial/@well_tt");
  const math::Point2<int> offset = game_screen_detail::balloon_offset("root/tutorial/well_tt", {0, -20});
  const math::Point2<int> corner = well->absolute_position();
  const math::Dimensions2<int> size = well->dimensions();
  // Points at the well's centre plus the offset: a corner at (100, 200), a size of 80 by 60 and
  // the fallback give (140, 210).
  place_tooltip(well_balloon_.get(), corner.x + size.width / 2 + offset.x, corner.y + size.height / 2 + offset.y,
                game_screen_detail::kBalloonGap);
  control()->add_child(well_balloon_.get());
}

void GameScreen::delete_balloons_() {
  well_balloon_.reset();
  first_flower_balloon_.reset();
}

}  // namespace quern::fern_hollow
