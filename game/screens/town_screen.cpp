/*
 * Runs the town between farm days: quest givers stand in the picture, one of them enlarged as the
 * talker, and buttons lead to the map and the shop. Clicks open popups or the shop and mostly just
 * leave flags and screens behind; on_activated reads those once the town is active again and
 * decides what comes next, be it leaving, a quest dialog, a farm day or the shop once more.
 * on_calculate drives fades, lessons and balloons while the town is on top. The small holders are
 * owned by holders_, while current_holder_ and large_source_ are bare pointers into it and must be
 * cleared before their control goes.
 */
#include "game/screens/town_screen.h"

#include <algorithm>
#include <set>

#include "framework/media/color.h"
#include "framework/media/image.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/town.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/frame_step.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/resource_manager.h"
#include "game/screens/tutorial_balloon.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_tooltip.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace town_screen_detail {

constexpr char kSkinPath[] = "root/town_screen";
constexpr char kButtonStyle[] = "root/button_styles/normal";
constexpr char kTooltipStyle[] = "root/tooltip";
constexpr int kBalloonGap = 20;

// Clicks go through to what lies below.
void no_mouse_input(quern::loom::Control& control) {
  control.widget()->GetFlagMasks().remove |= Loom::kWidgetAllowMouse;
}

boost::shared_ptr<quern::loom::Control> holder_tooltip(const std::string& holder) {
  return quern::loom::make_text_tooltip(kTooltipStyle, quern::loom::skin().text("root/characters/@" + holder));
}

}  // namespace town_screen_detail

// ---- the input handler under the town's controls

quern::loom::EventFilterResult TownScreen::InputHandler::filter_event(const quern::loom::events::Event& event) {
  // Presses pass the filter too, but handle_event reports them as not handled.
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::SelectPressEvent*>(&event) != nullptr ||
                                        dynamic_cast<const quern::loom::PositionEvent*>(&event) != nullptr);
}

quern::loom::EventHandleResult TownScreen::InputHandler::handle_event(const quern::loom::events::Event& event) {
  // A position event that nothing else has handled means the pointer is on no control that wants
  // it, so a talk cursor left over from a quest holder goes back to normal. Other cursor kinds
  // stay.
  if (event.handled_by() || !dynamic_cast<const quern::loom::PositionEvent*>(&event))
    return quern::loom::EventHandleResult(false);
  if (App* app = screen_->app()) {
    CursorManager& cursors = app->cursor_manager();
    if (cursors.cursor_kind() == kTalkCursor) cursors.set_cursor(kNormalCursor);
  }
  return quern::loom::EventHandleResult(true);
}

// ---- the screen

TownScreen::TownScreen(GameSession* session, Action start_farm_day, Action drop_game_screen)
    : FHBasicScreen(town_screen_detail::kSkinPath),
      session_(session),
      game_(session->game()),
      town_(game_ ? game_->town(game_->location()).get() : nullptr),
      step_seconds_(frame_step_seconds(*session)),
      start_farm_day_(std::move(start_farm_day)),
      drop_game_screen_(std::move(drop_game_screen)),
      quest_info_button_(control(), std::string(town_screen_detail::kSkinPath) + "/quest_info",
                         quern::loom::kLangPropertyManagerId) {
  using namespace town_screen_detail;
  quern::loom::ScreenControl* root = control();
  const std::string path = town_screen_detail::kSkinPath;
  to_global_map_button_ =
      std::make_unique<quern::loom::StringButton>(root, path + "/to_global_map", kButtonStyle, nullptr);
  shop_button_ = std::make_unique<quern::loom::StringButton>(root, path + "/shop_screen_farm", kButtonStyle, nullptr);
  quest_info_holder_ =
      std::make_unique<quern::loom::PropertyControlHolder>(&quest_info_button_, quest_info_button_.name(), false);

  input_handler_ = boost::shared_ptr<InputHandler>(new InputHandler(this));
  root->add_child(input_handler_.get());
  if (App* app = session_->app()) root->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
  input_handler_->set_dimensions(root->dimensions());

  // The property holder gets the picture's size, so the button is as large as what it shows;
  // without a picture the size is left alone.
  if (const std::shared_ptr<Loom::Image> picture = quest_info_button_.normal_image())
    quest_info_holder_->set_dimensions(math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight()));

  // Over the input handler. The buttons keep the toolkit's click on release over the button.
  root->add_child(&quest_info_button_);
  root->add_child(to_global_map_button_.get());
  root->add_child(shop_button_.get());

  quest_info_button_.set_on_click([this] { show_quest_info_(); });
  to_global_map_button_->set_on_click([this] { leave_town(); });
  shop_button_->set_on_click([this] { shop_clicked_(); });
  quern::loom::Skin& skin = quern::loom::skin();
  to_global_map_button_->set_text(skin.text("root/button/town_to_global_map/@label"));
  shop_button_->set_text(skin.text("root/button/shop_screen_farm/@label"));

  update_shop_button_();

  // Nothing in the town shows it again.
  quest_info_button_.hide();
  if (!town_) return;
  // The quests come up to date first, because refresh_holders builds a control for each holder
  // that has a quest available now.
  quests_().update_quests();
  refresh_holders();
  town_->attach_controls(root);
}

TownScreen::~TownScreen() {
  if (town_) town_->on_leave();
  // The look goes before the balloon: its colour updater holds a bare pointer to the text that the
  // balloon shows.
  show_farm_look_.reset();
  show_farm_balloon_.reset();
  talker_balloon_.reset();
  large_holder_.reset();
  holders_.clear();
  if (input_handler_) input_handler_->remove_from_parent();
  input_handler_.reset();
  background_.reset();
}

App* TownScreen::app() const { return session_->app(); }

// Valid only with a town.
QuestManager& TownScreen::quests_() { return town_->quest_manager(); }

void TownScreen::update_shop_button_() {
  // The enabled state also decides whether on_calculate counts down to the balloon that points at
  // this button.
  shop_button_->set_enabled(game_ && game_->farm_enabled(game_->location()));
}

void TownScreen::push_popup_(const boost::shared_ptr<quern::screens::Screen>& screen) {
  // A maker may give no screen, in which case nothing is pushed.
  if (!screen) return;
  if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(screen);
}

void TownScreen::leave_town() {
  // The town is told first, while the game still counts it as the current location; the screen is
  // popped last.
  if (town_) town_->on_leave();
  if (game_) game_->leave_town();
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
  current_holder_ = nullptr;
}

void TownScreen::show_quest_info_() {
  popup_screen_ = quest_info_screen_maker().make(app(), quests_());
  push_popup_(popup_screen_);
  current_holder_ = nullptr;
}

// The state is remembered here and not in open_shop, so a shop that reopens by itself after a day
// keeps the comparison with the player's own click.
void TownScreen::shop_clicked_() {
  // Compared with the quests after the day, to tell whether the shop opens again.
  quests_().remember_seen();
  open_shop();
}

void TownScreen::open_shop() {
  ScopeProfiler::reset_all();
  {
    ScopeProfiler profile("ShopScreenFarm");
    // The action handed to the shop merely raises a flag in on_day_requested; the day itself
    // starts from on_activated.
    shop_ = farm_shop_screen_maker().make(*session_, [this] { on_day_requested(); });
  }
  if (shop_.screen)
    if (quern::screens::ScreenSystem* system = screen_system()) system->push(shop_.screen);
  current_holder_ = nullptr;
}

void TownScreen::resume_day() {
  // The day began in this town's shop, which closed as it started: its end reopens the shop
  // unless the quests changed meanwhile, against their state of that visit, saved with the game.
  day_running_ = true;
  reopen_shop_ = true;
  current_holder_ = nullptr;
}

void TownScreen::on_day_requested() {
  // The start waits for on_activated, which runs when the shop is gone and the town is active
  // again.
  day_requested_ = true;
  current_holder_ = nullptr;
}

void TownScreen::open_quest_dialog_(QuestManager::SubQuest* sub_quest) {
  popup_screen_ = quest_dialog_screen_maker().make(app(), sub_quest, quests_());
  push_popup_(popup_screen_);
}

bool TownScreen::any_holder_has_active_quest_() {
  return std::any_of(holders_.begin(), holders_.end(), [this](const boost::shared_ptr<QuestHolderControl>& holder) {
    return quests_().holder_has_active_quest(holder->holder_name());
  });
}

void TownScreen::on_activated() {
  FHBasicScreen::on_activated();
  if (!game_ || !town_) return;
  if (game_->all_town_quests_done()) {
    // The mark keeps the message from coming at every activation. The return leaves the other
    // flags and screens untouched, so they are dealt with when the town is next active, after the
    // message.
    if (!game_->has_mark("all_quests_done")) {
      message_screen_ = boost::shared_ptr<quern::screens::Screen>(
          new MessageScreen(app(), MessageScreen::ok_only, quern::loom::skin().text("root/tutorial/@game_quests_done"),
                            MessageScreen::OnAnswer()));
      push_popup_(message_screen_);
      game_->set_mark("all_quests_done");
      return;
    }
  } else {
    // A quest opened again: the message may come once more.
    game_->reset_mark("all_quests_done");
  }
  // A game that is won but not yet marked as highscored does not stay in the town.
  if (is_top() && game_->has_mark("win") && !game_->has_mark("highscored")) {
    leave_town();
    return;
  }
  popup_screen_.reset();
  game_menu_screen_.reset();
  update_shop_button_();
  if (shop_.screen) {
    // The shop has to be asked before its screen is dropped on the next line. A player who went
    // back to the town does not get the shop again by itself.
    if (shop_.returned_to_town && shop_.returned_to_town()) reopen_shop_ = false;
    shop_ = FarmShopScreen();
  }
  // Only the screen is popped: unlike leave_town, this does not make the game leave its town.
  if (session_->leave_game_requested()) {
    if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
    return;
  }
  if (select_.screen) {
    // The choice is read before the selection is cleared, and cleared before the dialog opens, so
    // the activation after that dialog does not open it a second time.
    QuestManager::SubQuest* chosen = select_.selected_sub_quest ? select_.selected_sub_quest() : nullptr;
    select_ = SelectQuestScreen();
    if (chosen) {
      open_quest_dialog_(chosen);
      return;
    }
  }
  // An active quest holds the player here, since its dialog still has to open through
  // choose_large_talker.
  if (game_->map_changed() && is_top() && !any_holder_has_active_quest_()) {
    // Back to the map, to see the town that just opened.
    leave_town();
    return;
  }
  // An activation with day_running_ set means the player is back from the farm. A day started from
  // the shop takes two activations: the first finds day_requested_, starts the day and sets
  // day_running_ and reopen_shop_; the second clears both, drops the game screen and opens the
  // shop if the quests are unchanged.
  if (day_running_) {
    day_running_ = false;
    if (drop_game_screen_) drop_game_screen_();
  } else if (game_->on_farm()) {
    // A game restored on a farm: its day is under way.
    day_running_ = true;
  }
  if (reopen_shop_) {
    // Cleared before open_shop, so one day brings the shop back at most once.
    reopen_shop_ = false;
    if (!quests_().has_changes()) open_shop();
  } else if (day_requested_) {
    day_requested_ = false;
    if (start_farm_day_) start_farm_day_();
    day_running_ = true;
    reopen_shop_ = true;
  }
  // The day may have changed what is on offer, so quests and holders are renewed before a talker
  // is chosen.
  quests_().update_quests();
  refresh_holders();
  choose_pending_ = false;
  // A new talker is chosen after a holder's dialog or when there is none; otherwise the present
  // one stays. refresh_holders may already have cleared both pointers if their holder has no more
  // quests.
  if (current_holder_ || !large_holder_) choose_large_talker();
  if (current_holder_) current_holder_->set_visible(true);
  if (large_holder_) large_holder_->set_visible(true);
}

void TownScreen::on_deactivated() {
  FHBasicScreen::on_deactivated();
  // The balloons do not outlive the town's turn on top, and the wait for the next one starts from
  // the full interval. The look goes first, as it refers to the balloon's text.
  show_farm_look_.reset();
  show_farm_balloon_.reset();
  talker_balloon_.reset();
  balloon_timer_ = balloon_interval_;
}

void TownScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  // Under a popup everything below stands still, the fades and the balloon's wait included.
  if (!is_top() || !game_ || !town_) return;
  if (town_->menu_requested()) {
    // Cleared before the menu opens, or the request would open another one when the town is on top
    // again.
    town_->clear_menu_request();
    game_menu_screen_ = boost::shared_ptr<GameMenuScreen>(new GameMenuScreen(session_));
    push_popup_(game_menu_screen_);
    return;
  }
  // A lesson waits for the large talker to settle: its spotlight is on the talker's place, and
  // the talker coming in after the lesson would stand where the spotlight did not show.
  const bool talker_settling = large_holder_ && large_holder_->is_visible() && large_holder_->fade_speed() > 0.0f &&
                               !large_holder_->fully_shown();
  // While the talker settles, show_pending is not even called, so the lesson stays pending. lesson
  // is false then, and the balloon for the shop button may still come.
  const bool lesson = !talker_settling && game_->tutorial_trigger().show_pending(*session_, "town_" + town_->name());
  if (!lesson) {
    // Set when the player answered the talker's balloon by a click: the shop is pointed out next,
    // without the usual wait.
    if (show_farm_pending_) {
      show_farm_pending_ = false;
      open_show_farm_balloon_();
    }
    // The wait runs only while the shop can be opened and no balloon is up. It drops by one step a
    // frame and is refilled as the balloon opens, ready for the next round.
    if (!show_farm_balloon_ && shop_button_->is_enabled() && !talker_balloon_) {
      balloon_timer_ -= step_seconds_;
      if (!(balloon_timer_ > 0.0f)) {
        balloon_timer_ = balloon_interval_;
        open_show_farm_balloon_();
      }
    }
  }
  town_->update(step_seconds_);
  if (large_holder_) {
    // The fade moves on before the test below, so the balloon can open in the same frame in which
    // the talker is fully shown.
    large_holder_->advance(step_seconds_);
    // A lesson pending goes first (it shows in the frame after the talker settled), and the
    // balloon waits under it: one balloon at a time.
    if (!talker_settling && !lesson && large_holder_->fully_shown() && !talker_balloon_) open_talker_balloon_();
  }
  for (const auto& holder : holders_) holder->advance(step_seconds_);
  // Kept out of the loop above, because choose_large_talker rotates holders_, which must not
  // happen while it is being walked.
  if (choose_pending_) {
    choose_pending_ = false;
    choose_large_talker();
  }
}

void TownScreen::on_escape() {
  // Escape only leaves a request; on_calculate opens the menu in its next run with the town on
  // top.
  if (town_) town_->request_menu();
}

void TownScreen::hide() {
  FHBasicScreen::hide();
  // Both references to the picture are dropped so that its memory can go; load_background finds no
  // image then and loads it again.
  control()->set_background_image(nullptr);
  background_.reset();
}

void TownScreen::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  // An image already in place is kept, so repeated calls load nothing until hide clears it.
  if (root->background_image() || !town_) return;
  background_ = quern::loom::skin().load_image("data/game/towns/" + town_->name(), true);
  root->set_background_image(background_);
}

// ---- quest holders

void TownScreen::refresh_holders() {
  if (!town_) return;
  // The names start as all holders with an available quest and lose those that already have a
  // control. With quests at A and B and controls for B and C, B is struck off and kept, C is
  // removed, and A is left over to be created.
  std::set<std::string> names;
  for (const std::string& name : quests_().holders_with_quests()) {
    QuestManager::SubQuestSet offered;
    if (quests_().available_quests(name, offered)) names.insert(name);
  }
  for (auto it = holders_.begin(); it != holders_.end();) {
    QuestHolderControl* control = it->get();
    if (names.erase(control->holder_name()) != 0) {
      ++it;
      continue;
    }
    // The bare pointers are cleared before erase lets go of the control they point at. The large
    // talker goes along with the small holder it was made from.
    if (control == large_source_) {
      large_source_ = nullptr;
      large_holder_.reset();
    }
    if (control == current_holder_) current_holder_ = nullptr;
    control->remove_from_parent();
    it = holders_.erase(it);
  }
  for (const std::string& name : names) {
    auto holder = boost::shared_ptr<QuestHolderControl>(new QuestHolderControl(
        this, game_->location(), name, [this](const std::string& clicked) { holder_clicked(clicked); }));
    holder->set_tooltip(town_screen_detail::holder_tooltip(name));
    // New holders join at the back, so choose_large_talker comes to them after those already
    // waiting.
    holders_.push_back(holder);
    control()->add_child(holder.get());
  }
}

void TownScreen::holder_clicked(const std::string& holder) {
  if (talker_balloon_) {
    // The flag is kept with the user, so the hint does not come back once the player has clicked a
    // holder while it was up.
    if (User* user = session_->user()) user->set_flag("town_talker_large");
    show_farm_pending_ = true;
    talker_balloon_.reset();
  }
  QuestManager::SubQuestSet offered;
  if (!town_ || !quests_().available_quests(holder, offered)) return;
  boost::shared_ptr<quern::screens::Screen> opened;
  // A single quest needs no choice and opens its dialog directly; otherwise the selection screen
  // comes first and on_activated opens the dialog of the quest picked there.
  if (offered.size() == 1) {
    open_quest_dialog_(*offered.begin());
    opened = popup_screen_;
  } else {
    select_ = select_quest_screen_maker().make(app(), offered);
    push_popup_(select_.screen);
    opened = select_.screen;
  }
  // Shown again when the town is next active, which only a popup brings about.
  if (!opened) return;
  // The large talker and the small control of the clicked holder both disappear behind the popup.
  // current_holder_ remembers the latter, so on_activated can show it again and the next choice
  // can pass it over.
  if (large_holder_) large_holder_->hide();
  for (const auto& control : holders_) {
    if (control->holder_name() != holder) continue;
    current_holder_ = control.get();
    current_holder_->hide();
    break;
  }
}

void TownScreen::choose_large_talker() {
  if (holders_.empty() || !town_) return;
  // Counted beforehand, because a sole holder with quests must be taken even if the player has
  // just talked to it.
  size_t with_quests = 0;
  for (const auto& holder : holders_) {
    QuestManager::SubQuestSet offered;
    if (quests_().available_quests(holder->holder_name(), offered)) ++with_quests;
  }
  // Each round moves the front holder to the back, so this many rounds look at every holder once
  // at most. With A, B, C in line and A just talked to, A is passed over and B is taken, leaving
  // C, A, B: the next choice starts at C.
  const size_t tries = holders_.size();
  for (size_t i = 0; i < tries; ++i) {
    // This copy keeps the control alive between pop_front and push_back.
    const boost::shared_ptr<QuestHolderControl> candidate = holders_.front();
    QuestHolderControl* c = candidate.get();
    QuestManager::SubQuestSet offered;
    bool found = false;
    if ((c != current_holder_ || with_quests == 1) && quests_().available_quests(c->holder_name(), offered)) {
      // The talker already shown is not built again while others have quests as well, which spares
      // it another fade.
      if (with_quests == 1 || !large_holder_ || large_holder_->holder_name() != c->holder_name()) {
        if (large_holder_) large_holder_->remove_from_parent();
        large_holder_ = boost::shared_ptr<LargeQuestHolderControl>(new LargeQuestHolderControl(
            this, c->holder_name(), [this](const std::string& clicked) { holder_clicked(clicked); }));
        large_holder_->set_tooltip(town_screen_detail::holder_tooltip(c->holder_name()));
        c->set_tooltip(nullptr);
        // The holder just talked to returns at full strength at once; a different one fades in
        // from nothing while its small control fades out.
        if (c == current_holder_) {
          large_holder_->set_alpha(1.0f);
        } else {
          large_holder_->set_alpha(0.0f);
          large_holder_->fade_in();
        }
        control()->add_child(large_holder_.get());
        c->fade_out();
        // The former talker's small control was fading out, or had done so, when it was enlarged;
        // it comes back as another takes the place.
        if (large_source_ && large_source_ != c && large_source_->fade_speed() < 0.0f) large_source_->fade_in();
        large_source_ = c;
      }
      large_holder_->set_visible(true);
      found = true;
    }
    // The chosen holder moves to the back too, which gives the others their turn first.
    holders_.pop_front();
    holders_.push_back(candidate);
    if (found) break;
  }
  // Goes by the order after the rotation and stops at the first active quest, so one dialog opens
  // at a time.
  for (const auto& holder : holders_) {
    if (!quests_().holder_has_active_quest(holder->holder_name())) continue;
    // A started quest's dialog opens by itself.
    holder_clicked(holder->holder_name());
    break;
  }
}

// ---- balloons

void TownScreen::open_show_farm_balloon_() {
  using namespace town_screen_detail;
  // An earlier look must go before the assignment below destroys the balloon whose text it can
  // still recolour.
  show_farm_look_.reset();
  show_farm_balloon_ =
      std::make_unique<quern::loom::Tooltip>("root/tutorial/baloon", quern::loom::kCommonPropertyManagerId);
  const std::string look = std::string(town_screen_detail::kSkinPath) + "/show_farm_tt";
  show_farm_look_ = std::make_unique<quern::loom::LoomPropertyHolder>(look, quern::loom::kLangPropertyManagerId);
  auto text = boost::shared_ptr<quern::loom::StaticText>(new quern::loom::StaticText());
  const std::string font = show_farm_look_->property_text("font", std::string(), nullptr);
  quern::loom::StaticText* shown = text.get();
  // The updater changes the text's colour when the property changes, for as long as
  // show_farm_look_ lives. The font is read once and has no updater.
  const Loom::Color color = show_farm_look_->property(
      "color", Loom::Color(0, 0, 0),
      quern::properties::make_property_value_updater<const Loom::Color&>(
          boost::function<void(const Loom::Color&)>([shown](const Loom::Color& c) { shown->set_color(c); })));
  // The offset comes from the common properties, while font and colour come from those of the
  // language. This holder is local, as the offset is read just once.
  quern::loom::LoomPropertyHolder common(look, quern::loom::kCommonPropertyManagerId);
  const math::Point2<int> offset = common.property("offset", math::Point2<int>(-10, 0), nullptr);

  no_mouse_input(*text);
  text->set_text(quern::loom::skin().text("root/tutorial/@town_show_farm_baloon"));
  text->set_font(ResourceManager::instance()->get_font("common", font));
  text->set_color(color);
  int width = 0;
  // The text starts as wide as the application, or with no width if there is none, before it is
  // fitted.
  if (App* application = app()) width = application->mWidth;
  text->set_dimensions(math::Dimensions2<int>(width, 0));
  text->fit_to_text();

  // Hangs below the button it points at.
  show_farm_balloon_->mirror_vertically();
  show_farm_balloon_->set_content(text);
  no_mouse_input(*show_farm_balloon_);
  control()->add_child(show_farm_balloon_.get());
  const math::Point2<int> at = shop_button_->absolute_position();
  const math::Dimensions2<int> size = shop_button_->dimensions();
  // Points at the middle of the button's lower edge, moved by the offset. A button at (600, 500)
  // of size 120 x 40 with the default offset (-10, 0) gives 600 + 60 - 10 = 650 and 500 + 40 =
  // 540.
  place_tooltip(show_farm_balloon_.get(), at.x + size.width / 2 + offset.x, at.y + size.height + offset.y,
                kBalloonGap);
}

void TownScreen::open_talker_balloon_() {
  User* user = session_->user();
  // Without a user there is nowhere to keep the flag, so the hint is not shown. A balloon closed
  // by on_deactivated leaves the flag unset and may come again; a click on a holder ends it for
  // good.
  if (!user || user->has_flag("town_talker_large") || !large_holder_) return;
  talker_balloon_ = make_tutorial_balloon("root/tutorial/@town_talker_large");
  // The target is the middle of the talker's upper edge, so the large talker must have its place
  // by now.
  const math::Point2<int> at = large_holder_->position();
  place_tooltip(talker_balloon_.get(), at.x + large_holder_->dimensions().width / 2, at.y,
                town_screen_detail::kBalloonGap);
  control()->add_child(talker_balloon_.get());
}

// Installs two hooks that belong together: one builds the town screen, the other tells such a
// screen that a day is under way. The resumer gets a plain screen and leaves it alone if it is not
// a town.
void install_town_screen_maker() {
  town_screen_maker().install([](GameSession& session, std::function<void()> start_farm_day,
                                 std::function<void()> drop_game_screen) -> boost::shared_ptr<quern::screens::Screen> {
    return boost::shared_ptr<quern::screens::Screen>(
        new TownScreen(&session, std::move(start_farm_day), std::move(drop_game_screen)));
  });
  town_day_resumer().install([](quern::screens::Screen& screen) {
    if (auto* town = dynamic_cast<TownScreen*>(&screen)) town->resume_day();
  });
}

// Undoes both installs in reverse order.
void remove_town_screen_maker() {
  town_day_resumer().remove();
  town_screen_maker().remove();
}

}  // namespace quern::fern_hollow
