/*
 * Runs the farm shop screen around a ShopControl: leaving for the town, starting the day, the
 * start-day balloon, and the menu and warning popups. on_calculate drives the shop control each
 * frame step and, while the screen is on top, handles waiting requests in a fixed order: menu,
 * tutorial, water sale, rebuild, balloon. Rebuilds are asked for through refresh_pending_, set on
 * activation and by the water sale, and carried out in that step. A start-day warning works across
 * calls: its answer is only stored, and on_activated acts on it once the screen is active again.
 */
#include "game/screens/shop_screen_farm.h"

#include "framework/media/color.h"
#include "game/farm/cursor_manager.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/water.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/frame_step.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/options.h"
#include "game/screens/resource_manager.h"
#include "game/screens/shop_control.h"
#include "game/screens/town_popup_makers.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace shop_screen_farm_detail {

const char kSkinPath[] = "root/shop_screen_farm";
const char kButtonStyle[] = "root/button_styles/normal";

// The name picks the layout and the label picks the text: "to_town" reads
// "root/shop_screen_farm/to_town", while "to_town_from_shop" reads
// "root/button/to_town_from_shop/@label".
std::unique_ptr<quern::loom::StringButton> make_button(quern::loom::Control* root, const char* name, const char* label) {
  auto button = std::make_unique<quern::loom::StringButton>(root, std::string(kSkinPath) + "/" + name, kButtonStyle,
                                                            nullptr);
  button->set_text(quern::loom::skin().text(std::string("root/button/") + label + "/@label"));
  return button;
}

}  // namespace shop_screen_farm_detail

ShopScreenFarm::InputHandler::InputHandler(ShopScreenFarm* screen) : screen_(screen) {}

quern::loom::EventFilterResult ShopScreenFarm::InputHandler::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::CursorEvent*>(&event) ||
                                        dynamic_cast<const quern::loom::KeyPressEvent*>(&event));
}

quern::loom::EventHandleResult ShopScreenFarm::InputHandler::handle_event(const quern::loom::events::Event& event) {
  // A press starts the wait for the start-day balloon afresh, so the balloon comes to a player who
  // has stopped pressing.
  if (dynamic_cast<const quern::loom::SelectPressEvent*>(&event))
    screen_->balloon_countdown_ = screen_->balloon_delay_;
  screen_->layout_editor_.handle_event(event, dragging_, resizing_);
  // Reports the event as not handled although the handler has acted on it: it listens in and does
  // not claim the input.
  return quern::loom::EventHandleResult(false);
}

ShopScreenFarm::ShopScreenFarm(GameSession* game_session, const boost::function<void()>& start_day_action)
    : FHBasicScreen(shop_screen_farm_detail::kSkinPath),
      game_session_(game_session),
      step_seconds_(frame_step_seconds(*game_session)),
      start_day_action_(start_day_action),
      location_(game_session->game()->location()),
      layout_editor_(game_session->game(), location_) {
  using shop_screen_farm_detail::make_button;
  quern::loom::ScreenControl* root = control();
  to_town_button_ = make_button(root, "to_town", "to_town_from_shop");
  start_day_button_ = make_button(root, "start_day", "start_new_day");
  input_handler_.reset(new InputHandler(this));
  Game& game = *game_session->game();
  {
    ScopeProfiler profile("ShopControl");
    shop_control_.reset(new ShopControl(root, game.current_farm().get()));
  }
  // The shop control is as large as the window, so the input handler and the buttons are added
  // after it, and the statistics panel last of all.
  root->add_child(input_handler_.get());
  root->add_child(to_town_button_.get());
  to_town_button_->set_on_click([this] { go_to_town(); });
  root->add_child(start_day_button_.get());
  start_day_button_->set_on_click([this] { start_day(); });
  shop_control_->attach_item_stat(root);
}

ShopScreenFarm::~ShopScreenFarm() {
  drop_start_day_balloon_();
  warning_screen_.reset();
  game_menu_screen_.reset();
  // The handler calls back into this screen and its layout editor, so it goes while both still
  // exist.
  if (input_handler_) input_handler_->remove_from_parent();
  input_handler_.reset();
  // The panel is a child of the root here, but belongs to the shop panel.
  if (shop_control_) {
    if (auto panel = shop_control_->item_stat_control()) panel->remove_from_parent();
    shop_control_->remove_from_parent();
  }
  shop_control_.reset();
  background_.reset();
}

void ShopScreenFarm::go_to_town() {
  // Set before the pop, so the town finds the answer ready however soon it asks why the shop
  // closed.
  returned_to_town_ = true;
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void ShopScreenFarm::on_escape() { go_to_town(); }

void ShopScreenFarm::start_day() {
  shop_control_->blink_first_vegetation_balloon();
  // No day starts before the first plant is bought; the blinking balloon is the player's only
  // answer here.
  if (!shop_control_->first_vegetation_done()) return;
  drop_start_day_balloon_();
  const bool low_water = water_is_low();
  const bool low_room = storage_is_low();
  const bool full = storage_is_full();
  if (!game_warnings_option() || !(low_water || low_room || full)) {
    begin_day();
    return;
  }
  // One warning is shown even when several hold, and water comes first. Full and low storage
  // exclude each other: low needs some room left, full needs none.
  const char* text = low_water ? "root/farm_warning/@low_water"
                     : full    ? "root/farm_warning/@full_storage"
                               : "root/farm_warning/@low_storage_capacity";
  // The day does not begin here. The popup covers the shop, and on_activated reads the stored
  // answer afterwards.
  warning_screen_ = boost::shared_ptr<MessageScreen>(new MessageScreen(
      game_session_->app(), MessageScreen::yes_no, quern::loom::skin().text(text),
      [this](MessageScreen::ButtonType answer) { on_warning_answer(answer); }));
  if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(warning_screen_);
}

void ShopScreenFarm::on_warning_answer(MessageScreen::ButtonType answer) {
  // Only recorded, because begin_day pops the top screen, and that could still be the warning at
  // this moment. An answer other than yes leaves the player in the shop.
  warning_confirmed_ = answer == MessageScreen::yes;
}

void ShopScreenFarm::begin_day() {
  // Without an action the shop stays open, since popping it would lead nowhere.
  if (!start_day_action_) return;
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
  // The action is a member read after the pop, so the screen's owner must still hold it at this
  // point.
  start_day_action_();
}

bool ShopScreenFarm::water_is_low() const {
  Game& game = *game_session_->game();
  Farm& farm = *game.current_farm();
  // No warning where the player cannot act on it by buying water, nor on a farm that has its well.
  if (!farm.buy_water_enabled() || farm.well_control()) return false;
  const Water water;
  const int count = game.inventory_manager(water).count(water);
  // Both limits must be missed. With 5 planted ridges and room for 4, a count of 3 is low, but 4
  // is not, because no more would fit.
  return count < farm.planted_ridge_count() && count < farm.water_capacity();
}

int ShopScreenFarm::product_count_() const {
  const InventoryManager& products = game_session_->game()->inventory_manager(Product());
  // Asked only: the group is not made here.
  const auto group = products.groups().find("product");
  // A missing group counts as 0, and at 0 neither storage warning is given.
  return group == products.groups().end() ? 0 : group->second.held_count();
}

bool boxes_nearly_full(int held, int capacity, int planted) {
  const int room = capacity - held;
  // True when something is held, at most a third of the space is free, and that room is under two
  // per planted ridge. With 9 of 12 held and 2 planted, room is 3: 3 < 4 and 9 <= 12, so true.
  // With 7 held, 3 * 5 = 15 exceeds 12, so false however much is planted. Nothing planted also
  // gives false.
  return held >= 1 && room > 0 && room < 2 * planted && 3 * room <= capacity;
}

bool ShopScreenFarm::storage_is_low() const {
  Farm& farm = *game_session_->game()->current_farm();
  return boxes_nearly_full(product_count_(), farm.product_capacity(), farm.planted_ridge_count());
}

bool ShopScreenFarm::storage_is_full() const {
  const int n = product_count_();
  // Asking for at least one keeps an empty store of capacity 0 from counting as full.
  return n >= 1 && n == game_session_->game()->current_farm()->product_capacity();
}

void ShopScreenFarm::on_calculate() {
  FHBasicScreen::on_calculate();
  // Set before the update, so the shop control decides about its balloons in this step by the
  // present state.
  shop_control_->set_balloons_allowed(is_top());
  shop_control_->update(step_seconds_);
  // The start-day balloon gives way to a dialog and to the shop's own balloons: one at a time,
  // and never over a dialog.
  if (start_day_balloon_)
    start_day_balloon_->set_visible(!shop_control_->dialog_open() && !shop_control_->balloon_shown());
  // The editor works with the plain arrow whatever the shop's items asked for.
  App* app = game_session_->app();
  // Runs after the shop control's update, which could otherwise change the cursor again in the
  // same step.
  if (layout_editor_.editing() && app) {
    CursorManager& cursors = app->cursor_manager();
    if (cursors.cursor_kind() != CursorManager::kNormalCursor) cursors.set_cursor(CursorManager::kNormalCursor);
  }
  // Under another screen everything below waits: the balloon countdown stands still and a pending
  // rebuild stays pending.
  if (!is_top()) return;
  if (shop_control_->menu_requested()) {
    // Cleared before the menu opens, or the same request would open it again on return. The rest
    // of the step is left for when the shop is on top again.
    shop_control_->clear_menu_request();
    game_menu_screen_ = boost::shared_ptr<GameMenuScreen>(new GameMenuScreen(game_session_));
    if (quern::screens::ScreenSystem* system = screen_system()) system->push_popup(game_menu_screen_);
    return;
  }
  Game& game = *game_session_->game();
  game.tutorial_trigger().show_pending(*game_session_, "shop_" + game.location());
  // Comes before the rebuild check, so a sale opened now is on show in the same step.
  if (shop_control_->first_vegetation_done()) open_water_sale_();
  if (refresh_pending_) {
    refresh_pending_ = false;
    shop_control_->on_activated();
  }
  if (!start_day_balloon_ && shop_control_->first_vegetation_done()) {
    // Counts only while no balloon exists. The full delay is restored before showing, so a balloon
    // dropped later needs the whole wait again.
    balloon_countdown_ -= step_seconds_;
    if (balloon_countdown_ <= 0.0f) {
      balloon_countdown_ = balloon_delay_;
      show_start_day_balloon_();
    }
  }
}

void ShopScreenFarm::open_water_sale_() {
  // Water is on sale from the first plant on, not only once the flower shop has been opened: a
  // new player can fill the barrels from the first morning, and learns water before new beds.
  User* user = game_session_->user();
  // The flag stays with the user, so this happens once and later steps leave here.
  if (!user || user->has_flag("can_buy_water")) return;
  user->set_flag("can_buy_water");
  // Opening the sale changes no money, and without this the shop control would keep its old items.
  shop_control_->forget_build();
  refresh_pending_ = true;
}

void ShopScreenFarm::on_draw(Loom::Graphics* g) {
  if (!cheats_enabled()) return;
  // The shop's own controls would hide the farm being edited.
  const bool editing = layout_editor_.editing();
  // Hides the controls while editing and shows them again on the first draw after it. Once they
  // are back the condition is false, so normal drawing leaves their visibility alone.
  if (editing || !shop_control_->is_visible()) {
    shop_control_->set_visible(!editing);
    if (auto panel = shop_control_->item_stat_control()) panel->set_visible(!editing);
    to_town_button_->set_visible(!editing);
    start_day_button_->set_visible(!editing);
  }
  layout_editor_.draw(g);
}

void ShopScreenFarm::show_start_day_balloon_() {
  namespace ql = quern::loom;
  // The old holder points at the old balloon, so both go before a new balloon takes the member.
  drop_start_day_balloon_();
  start_day_balloon_ = std::make_unique<ql::Tooltip>("root/tutorial/baloon", ql::kCommonPropertyManagerId);
  start_day_balloon_holder_ = std::make_unique<ql::PropertyControlHolder>(
      start_day_balloon_.get(), std::string(shop_screen_farm_detail::kSkinPath) + "/show_start_tt",
      ql::kLangPropertyManagerId);
  auto text = boost::shared_ptr<ql::StaticText>(new ql::StaticText());
  text->set_text(ql::skin().text("root/tutorial/@start_day_baloon"));
  text->set_font(ResourceManager::instance()->get_font(
      "common", start_day_balloon_holder_->property_text("font", std::string(), nullptr)));
  ql::StaticText* shown = text.get();
  // Sets the present colour and leaves an updater for later changes. The updater keeps a plain
  // pointer to the text, so the holder must not outlive the balloon's content.
  text->set_color(start_day_balloon_holder_->property(
      "color", Loom::Color(0, 0, 0),
      quern::properties::make_property_value_updater<const Loom::Color&>(
          [shown](const Loom::Color& colour) { shown->set_color(colour); })));
  // The order matters: the text gets the window's width, is fitted, fills the balloon, and the
  // holder then takes the balloon's final size.
  if (App* app = game_session_->app()) text->set_dimensions({app->mWidth, 0});
  text->fit_to_text();
  start_day_balloon_->mirror_vertically();
  start_day_balloon_->set_content(text);
  start_day_balloon_holder_->set_dimensions(start_day_balloon_->dimensions());
  control()->add_child(start_day_balloon_.get());
}

void ShopScreenFarm::drop_start_day_balloon_() {
  // The holder's colour updater writes into the balloon's text.
  start_day_balloon_holder_.reset();
  start_day_balloon_.reset();
}

void ShopScreenFarm::on_activated() {
  ScopeProfiler profile("ShopScreenFarm::on_activated");
  FHBasicScreen::on_activated();
  game_menu_screen_.reset();
  // A request to leave the game comes before a warning's answer, so no day begins on the way out.
  if (game_session_->leave_game_requested()) {
    pop();
    return;
  }
  if (warning_screen_) {
    // Released before the answer is used, so a later activation does not take it for a fresh
    // warning.
    warning_screen_.reset();
    if (warning_confirmed_) {
      begin_day();
      return;
    }
  }
  // The rebuild waits for the next frame step on top, where it follows the tutorial and the water
  // sale.
  refresh_pending_ = true;
  RidgeRectangleHolder::set_shop_screen_active(true);
}

void ShopScreenFarm::on_deactivated() {
  FHBasicScreen::on_deactivated();
  // This state belongs to the class, not to one holder, so it has to be cleared when the shop
  // stops being active.
  RidgeRectangleHolder::set_shop_screen_active(false);
  drop_start_day_balloon_();
}

void ShopScreenFarm::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  // An image already on the root is kept, so repeated calls load nothing.
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image("data/game/farms/" + location_, true);
  root->set_background_image(background_);
}

void ShopScreenFarm::hide() {
  FHBasicScreen::hide();
  // Taken off the root before the reference is dropped. The empty root also makes the next
  // load_background load the picture again.
  control()->set_background_image(nullptr);
  background_.reset();
}

void install_farm_shop_screen_maker() {
  farm_shop_screen_maker().install([](GameSession& session, std::function<void()> on_day_requested) {
    // The screen keeps a plain pointer to the session, which must therefore outlive it.
    boost::shared_ptr<ShopScreenFarm> shop(new ShopScreenFarm(&session, on_day_requested));
    // The town keeps the screen as long as it asks.
    const ShopScreenFarm* asked = shop.get();
    return FarmShopScreen{shop, [asked] { return asked->returned_to_town(); }};
  });
}

}  // namespace quern::fern_hollow
