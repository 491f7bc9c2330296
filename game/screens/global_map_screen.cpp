/*
 * Keeps the map screen of a running game in step with that game's state, and pushes the other
 * screens over it. Clicks and the town screen's callbacks change the game first and push the
 * matching screen after. Activation does most of the work: it shows the end of a won game, opens
 * the story, releases the screens pushed earlier, and either leaves the map or rebuilds the town
 * or farm day the game is in. The balloons live only while the map is active, and their timer runs
 * in the frame step.
 */
#include "game/screens/global_map_screen.h"

#include "framework/media/image.h"
#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/player_notices.h"
#include "game/progress/town.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/comics_screen.h"
#include "game/screens/frame_step.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_makers.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_balloon.h"
#include "framework/shell/widget_container.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/text_tooltip.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace global_map_detail {

const char kPictureFolder[] = "data/game/global_map/";
const char kPictureGroup[] = "global_map";
const char kBackground[] = "data/game/global_map/global_map_back";
const char kTutorialGroup[] = "global_map";
const char kShowTownLook[] = "root/global_map/show_town_tt";
constexpr int kBalloonGap = 20;

// Neither the balloon nor anything in it takes the mouse, so clicks reach the map below.
void let_mouse_through(quern::loom::Control& control) {
  control.widget()->GetFlagMasks().remove |= Loom::kWidgetAllowMouse;
}

}  // namespace global_map_detail

// Both are defined here, where the button and holder types are complete; the header only declares
// them.
GlobalMapScreen::LocData::LocData() = default;
GlobalMapScreen::LocData::~LocData() = default;

// Locations are numbered from 1 while the vectors count from 0, so towns_[0] is location_1. The
// buttons must all exist before update_locations, which walks both vectors.
GlobalMapScreen::GlobalMapScreen(GameSession& session)
    : FHBasicScreen(std::string()),
      session_(&session),
      game_(session.game()),
      step_seconds_(frame_step_seconds(session)) {
  for (int n = 1; n <= kLocationCount; ++n)
    towns_.push_back(make_location_("root/global_map/town_" + std::to_string(n), n, true));
  for (int n = 1; n <= kLocationCount; ++n)
    farms_.push_back(make_location_("root/global_map/farm_" + std::to_string(n), n, false));
  update_locations();
  quern::loom::ScreenControl* root = control();
  if (App* app = session.app()) root->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
  particles_.set_dimensions(root->dimensions());
  root->add_child(&particles_);
}

// The particles are a member by value but also a child of the base class's control, which outlives
// the members. They must leave that parent here, or it would keep a pointer to a destroyed child.
GlobalMapScreen::~GlobalMapScreen() {
  show_town_look_.reset();
  show_town_balloon_.reset();
  first_town_balloon_.reset();
  particles_.remove_from_parent();
}

// Builds one button, wires its click, and binds its four pictures to the properties under
// holder_name. Only towns get a tooltip.
GlobalMapScreen::LocDataPtr GlobalMapScreen::make_location_(const std::string& holder_name, int number, bool town) {
  auto data = boost::shared_ptr<LocData>(new LocData);
  data->button = boost::shared_ptr<quern::loom::ImagePushButton>(
      new quern::loom::ImagePushButton(control(), std::string(), quern::loom::kLangPropertyManagerId));
  const std::string location = "location_" + std::to_string(number);
  if (town) {
    // The location is captured by value, because the local string is gone by the time a click
    // comes.
    data->button->set_on_click([this, location] { town_clicked(location); });
    data->button->set_tooltip(quern::loom::make_text_tooltip(
        "root/tooltip", quern::loom::skin().text("root/global_map/@town_" + std::to_string(number))));
  } else {
    data->button->set_on_click([this, location] { farm_clicked(location); });
  }
  // The holder gets a plain pointer to the button. LocData declares the holder after the button,
  // so it is destroyed first, while that pointer is still good.
  data->holder = boost::shared_ptr<quern::loom::PropertyControlHolder>(
      new quern::loom::PropertyControlHolder(data->button.get(), holder_name, false));

  using Setter = void (quern::loom::ImagePushButton::*)(std::shared_ptr<Loom::Image>);
  // Pairs each picture property with the setter it feeds, so one loop can bind all four states.
  const std::pair<const char*, Setter> states[] = {
      {"normal_image", &quern::loom::ImagePushButton::set_normal_image},
      {"active_image", &quern::loom::ImagePushButton::set_active_image},
      {"selected_image", &quern::loom::ImagePushButton::set_selected_image},
      {"disabled_image", &quern::loom::ImagePushButton::set_disabled_image},
  };
  quern::loom::ImagePushButton* button = data->button.get();
  quern::loom::PropertyControlHolder* holder = data->holder.get();
  // Named variables, not a structured binding: lambdas may capture only those in C++17.
  for (const auto& state : states) {
    const char* const property = state.first;
    const Setter setter = state.second;
    const bool normal = setter == &quern::loom::ImagePushButton::set_normal_image;
    auto updater = quern::properties::make_property_value_updater<const std::string&>(
        boost::function<void(const std::string&)>([button, holder, setter, normal](const std::string& file) {
          std::shared_ptr<Loom::Image> picture = ResourceManager::instance()->get_image(
              global_map_detail::kPictureGroup, global_map_detail::kPictureFolder + file);
          (button->*setter)(picture);
          // The picture's opaque pixels are the button: the map around a town takes no click.
          if (normal) button->set_input_mask(picture);
          // Every picture that loads resizes the rectangle to its own size, so the one applied
          // last decides it. A picture that fails to load leaves the size as it was.
          if (picture) holder->set_dimensions(math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight()));
        }));
    // The returned text is dropped: a picture reaches the button only through the updater.
    holder->property_text(property, std::string(), updater);
  }
  return data;
}

// Safe to call repeatedly, since the old marks are cleared before new ones are added. Without a
// game, every town is disabled and none is marked.
void GlobalMapScreen::update_locations() {
  particles_.clear();
  for (size_t i = 0; i < towns_.size(); ++i) {
    quern::loom::ImagePushButton& button = *towns_[i]->button;
    const std::string location = "location_" + std::to_string(i + 1);
    if (!game_ || !game_->town_enabled(location)) {
      button.disable();
      continue;
    }
    button.set_enabled(true);
    QuestManager& quests = game_->town(location)->quest_manager();
    // The quests are brought up to date before the mark is chosen, because the choice depends on
    // who holds one now.
    quests.update_quests();
    const char* mark = quests.holders_with_quests().empty() ? "root/particles/level-available"
                                                            : "root/particles/level-available-quests";
    const math::Point2<int> corner = button.absolute_position();
    const math::Dimensions2<int> size = button.dimensions();
    // The mark sits at the button's centre: a corner at (100, 60) with a size of 80 by 40 gives
    // (140, 80).
    particles_.add_emitter(mark, math::Point2<int>(corner.x + size.width / 2, corner.y + size.height / 2));
  }
  // Farms are entered from their town's shop.
  for (const LocDataPtr& farm : farms_) farm->button->disable();
}

// enter_town takes no location, so set_location has to come before it.
void GlobalMapScreen::town_clicked(const std::string& location) {
  if (!game_) return;
  game_->set_location(location);
  game_->enter_town();
  push_town_screen_();
}

void GlobalMapScreen::push_town_screen_() {
  // The town screen starts and ends farm days through these two callbacks. They capture this map,
  // so they must not be called once it is destroyed. When the maker gives no screen, nothing is
  // pushed.
  town_screen_ = town_screen_maker().make(*session_, [this] { start_farm_day(); }, [this] { drop_game_screen(); });
  if (town_screen_)
    if (quern::screens::ScreenSystem* system = screen_system()) system->push(town_screen_);
}

// Enters a farm directly, with no town screen beneath it. Unlike start_farm_day it leaves the
// game's day count alone and asks for the continue-day popup. update_locations keeps the farm
// buttons disabled, so a click does not normally lead here.
void GlobalMapScreen::farm_clicked(const std::string& location) {
  if (!game_) return;
  game_->set_location(location);
  game_->enter_farm();
  game_->current_farm()->new_day();
  push_game_screen_(true);
}

void GlobalMapScreen::push_game_screen_(bool continue_day) {
  game_screen_ = boost::shared_ptr<GameScreen>(new GameScreen(session_));
  // Asked for before the push, so that the request is already set when the new screen becomes
  // active.
  if (continue_day) game_screen_->request_continue_day();
  if (quern::screens::ScreenSystem* system = screen_system()) system->push(game_screen_);
}

// Begins a day from the town screen, which stays on the stack below. Of the ways to a farm day in
// this class, this is the one that calls next_day; a rebuilt day must not be counted again.
void GlobalMapScreen::start_farm_day() {
  if (!game_) return;
  game_->enter_farm();
  game_->current_farm()->new_day();
  game_screen_.reset();
  push_game_screen_(false);
  game_->next_day();
}

void GlobalMapScreen::drop_game_screen() { game_screen_.reset(); }

// The order matters: game end, story, release of old screens, leaving, rebuilding. A screen that
// closes for good must have cleared the game's in_town or on_farm state by now, or this activation
// pushes it again.
void GlobalMapScreen::on_activated() {
  FHBasicScreen::on_activated();
  if (!game_) return;
  bool telling = false;
  if (is_top()) {
    // While the end of the game is being told nothing else happens, not even the release of old
    // screens; that waits for a later activation.
    if (show_game_end_()) return;
    if (game_->comics_shown()) show_first_town_balloon();
    // A notice waiting is told over the map once the screens settle (on the way back to the main
    // menu, over the menu): the story waits for it.
    telling = session_->notices().waiting();
  }
  message_screen_.reset();
  high_scores_screen_.reset();
  // What happened to the player's files (a damaged save that made this new game) is told before
  // the opening story: the story waits for the box's OK, which brings the map back on top.
  if (!game_->comics_shown() && !telling) {
    // Set before the push, so the activation after the story takes the other branch and releases
    // the comics screen instead of showing it twice.
    game_->set_comics_shown();
    comics_screen_ = boost::shared_ptr<ComicsScreen>(new ComicsScreen(*session_));
    if (quern::screens::ScreenSystem* system = screen_system()) system->push(comics_screen_);
  } else {
    comics_screen_.reset();
  }
  // Drops the map's references to the screens it pushed earlier. The game's state below decides
  // which of them are made anew.
  town_screen_.reset();
  game_screen_.reset();
  game_menu_screen_.reset();
  if (session_->leave_game_requested()) {
    // On the way back to the main menu.
    if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
    // Returns before the rebuild, or a game left inside a town would push that town again while
    // the map is being removed.
    return;
  }
  if (game_->map_changed()) game_->clear_map_changed();
  // A game saved in a town, on a farm, or on a farm entered from a town, is rebuilt as it was; a
  // day under a town is the town's to end, as a day it started.
  if (game_->in_town()) push_town_screen_();
  // The farm comes after the town, so that with both set the stack is map, town, farm, and closing
  // the day uncovers the town. The town is told to resume its day before the farm screen goes on
  // top.
  if (game_->on_farm()) {
    if (town_screen_) town_day_resumer().make(*town_screen_);
    push_game_screen_(false);
  }
  update_locations();
}

// Tells the end of a won game in steps, one for each activation: first the high scores, then, once
// they are closed, the closing message, then nothing more. On a new map with both marks already
// set, neither popup appears.
bool GlobalMapScreen::show_game_end_() {
  quern::screens::ScreenSystem* system = screen_system();
  if (game_->has_mark("win") && !game_->has_mark("highscored")) {
    // Marked before the result is inserted, so one win enters the table once.
    game_->set_mark("highscored");
    User* user = session_->user();
    const HighScores::Entry entry(user ? user->name() : std::string(), game_->day(), game_->total_earned());
    // The position that insert returns becomes the row the high scores screen highlights.
    const int position = session_->high_scores(game_->mode()).insert(entry);
    high_scores_screen_ = boost::shared_ptr<HighScoresScreen>(
        new HighScoresScreen(session_->app(), game_->mode(), position, entry));
    if (system) system->push_popup(high_scores_screen_);
    return true;
  }
  if (high_scores_screen_) {
    // The player has just closed the high scores.
    high_scores_screen_.reset();
    message_screen_ = boost::shared_ptr<MessageScreen>(new MessageScreen(
        session_->app(), MessageScreen::ok_only, quern::loom::skin().text("root/tutorial/@game_fin"),
        MessageScreen::OnAnswer()));
    if (system) system->push_popup(message_screen_);
    return true;
  }
  return false;
}

// The timer is not reset here, so the wait goes on from where it stopped when the map is active
// again.
void GlobalMapScreen::on_deactivated() {
  FHBasicScreen::on_deactivated();
  delete_show_town_balloon_();
  first_town_balloon_.reset();
}

void GlobalMapScreen::on_calculate() {
  step_seconds_ = frame_step_seconds(*session_);
  FHBasicScreen::on_calculate();
  // comics_screen_ stays set until the activation after the story, which keeps tutorials and
  // balloons back until then.
  if (game_ && is_top() && !comics_screen_) {
    game_->tutorial_trigger().show_pending(*session_, global_map_detail::kTutorialGroup);
    // The countdown stands still while either balloon is up. With the 10 second interval, it runs
    // from 10 to 0, is set back to 10 and shows a balloon; the next countdown starts once that
    // balloon is gone.
    if (!show_town_balloon_ && !first_town_balloon_) {
      balloon_timer_ -= step_seconds_;
      if (balloon_timer_ <= 0.0f) {
        balloon_timer_ = balloon_interval_;
        show_town_balloon();
      }
    }
  }
  particles_.update(kParticleStep);
}

// Does nothing without a user, as there would be nowhere to record that the balloon was shown.
void GlobalMapScreen::show_first_town_balloon() {
  User* user = session_->user();
  if (!user || user->has_flag("first_town") || towns_.empty()) return;
  // Once per player, whatever happens next.
  user->set_flag("first_town");
  first_town_balloon_ = make_tutorial_balloon("root/tutorial/@first_town");
  quern::loom::LoomPropertyHolder look("root/tutorial", quern::loom::kLangPropertyManagerId);
  const math::Point2<int> offset = look.property("text_offset", math::Point2<int>(0, 0), nullptr);
  const quern::loom::ImagePushButton& town = *towns_.front()->button;
  // Points at the middle of the town's top edge, moved by the editable offset: a town at x 200, 80
  // wide, with an offset of 5 gives x 245.
  place_tooltip(first_town_balloon_.get(), town.position().x + town.dimensions().width / 2 + offset.x,
                town.position().y + offset.y, global_map_detail::kBalloonGap);
  control()->add_child(first_town_balloon_.get());
}

// Searches from the back, so the balloon points at the enabled town with the highest number: with
// towns 1 and 2 open it is town 2. With none enabled it returns early and leaves an existing
// balloon alone.
void GlobalMapScreen::show_town_balloon() {
  quern::loom::ImagePushButton* target = nullptr;
  for (auto it = towns_.rbegin(); it != towns_.rend() && !target; ++it)
    if ((*it)->button->is_enabled()) target = (*it)->button.get();
  if (!target) return;
  delete_show_town_balloon_();
  show_town_balloon_ =
      std::make_unique<quern::loom::Tooltip>("root/tutorial/baloon", quern::loom::kCommonPropertyManagerId);
  auto text = boost::shared_ptr<quern::loom::StaticText>(new quern::loom::StaticText());
  // Kept with the balloon, so an edited colour reaches its text.
  show_town_look_ = std::make_unique<quern::loom::LoomPropertyHolder>(global_map_detail::kShowTownLook,
                                                                      quern::loom::kLangPropertyManagerId);
  const std::string font = show_town_look_->property_text("font", std::string(), nullptr);
  // The colour updater keeps this plain pointer, so the look must never outlive the balloon that
  // holds the text.
  quern::loom::StaticText* shown = text.get();
  const Loom::Color color = show_town_look_->property(
      "color", Loom::Color(0, 0, 0),
      quern::properties::make_property_value_updater<const Loom::Color&>(
          boost::function<void(const Loom::Color&)>([shown](const Loom::Color& edited) { shown->set_color(edited); })));
  global_map_detail::let_mouse_through(*text);
  text->set_text(quern::loom::skin().text("root/tutorial/@global_map_show_town_baloon"));
  text->set_font(ResourceManager::instance()->get_font("common", font));
  text->set_color(color);
  App* app = session_->app();
  // The window's width gives the text room, and fit_to_text then shrinks the control to it. Text
  // and font must be set before that.
  text->set_dimensions(math::Dimensions2<int>(app ? app->mWidth : 0, 0));
  text->fit_to_text();
  show_town_balloon_->set_content(text);
  global_map_detail::let_mouse_through(*show_town_balloon_);
  control()->add_child(show_town_balloon_.get());
  const math::Point2<int> corner = target->absolute_position();
  const math::Dimensions2<int> size = target->dimensions();
  // Placed last, when the balloon already has its content and its parent.
  place_tooltip(show_town_balloon_.get(), corner.x + size.width / 2, corner.y + size.height / 2,
                global_map_detail::kBalloonGap);
}

// The look goes first, because its updater points into the balloon's text.
void GlobalMapScreen::delete_show_town_balloon_() {
  show_town_look_.reset();
  show_town_balloon_.reset();
}

// The member keeps the menu until the map's next full activation releases it.
void GlobalMapScreen::on_escape() {
  game_menu_screen_ = boost::shared_ptr<GameMenuScreen>(new GameMenuScreen(session_));
  if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(game_menu_screen_);
}

// Both the control and background_ hold the picture, so both must let go before it can be freed.
// load_background fetches it again.
void GlobalMapScreen::hide() {
  FHBasicScreen::hide();
  control()->set_background_image(nullptr);
  background_.reset();
}

void GlobalMapScreen::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  // A background already in place is kept, so repeated calls load nothing.
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image(global_map_detail::kBackground, true);
  root->set_background_image(background_);
}

// Installs two hooks: one makes the map, the other resumes the day of a rebuilt town. The second
// gets a plain Screen and ignores one that is not a TownScreen.
void install_global_map_screen_maker() {
  global_map_screen_maker().install([](GameSession& session) -> boost::shared_ptr<quern::screens::Screen> {
    return boost::shared_ptr<quern::screens::Screen>(new GlobalMapScreen(session));
  });
  town_day_resumer().install([](quern::screens::Screen& screen) {
    if (auto* town = dynamic_cast<TownScreen*>(&screen)) town->resume_day();
  });
}

void remove_global_map_screen_maker() {
  town_day_resumer().remove();
  global_map_screen_maker().remove();
}

}  // namespace quern::fern_hollow
