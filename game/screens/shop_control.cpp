/*
 * Runs the shop laid over the farm picture: it builds the items, routes the mouse to them, opens
 * their purchase dialogs and shows the tutorial balloons. on_activated builds the items and any
 * balloons that are due; update then steps the items and decides each frame which balloon may be
 * seen. A press, on an item or on its buy button, ends in open_purchase_dialog, and a single
 * popup_ holds the resulting dialog. The items are shared by hover, dialogs and balloons through
 * plain pointers, so those must be cleared or closed before items_ is.
 */
#include "game/screens/shop_control.h"

#include <string>
#include <vector>

#include "game/farm/farm.h"
#include "game/farm/item_stat_panel.h"
#include "game/farm/whether_time_controls.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/shop_item_set.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/controls_holder.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/product_storage_shop_item.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/shop_item_on_click_control.h"
#include "game/screens/tutorial_balloon.h"
#include "game/screens/water_storage_shop_item.h"
#include "game/screens/well_shop_item.h"
#include "game/screens/xml_data.h"
#include "q/scope_profiler.h"
#include "q/split_list.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow {

namespace shop_control_detail {

constexpr int kBalloonGap = 20;
constexpr int kNormalCursor = 1;

// The names of "farm/shop/buy" in the farm's location file; none without the element or its
// "items".
std::vector<std::string> offered_item_names(const std::string& location) {
  std::vector<std::string> names;
  quern::loom::xml::PugiXmlNodeReader* file = location_xml(location);
  if (!file) return names;
  const pugi::xml_node buy = quern::loom::xml::element_by_path(file->root(), "farm/shop/buy");
  const pugi::xml_attribute items = buy ? buy.attribute("items") : pugi::xml_attribute();
  if (items) split_list(names, items.value());
  return names;
}

// A balloon of the shop at the point named by "baloon_pos" of the tutorial's group.
math::Point2<int> balloon_anchor(const std::string& group) {
  quern::loom::LoomPropertyHolder holder(group, quern::loom::kLangPropertyManagerId);
  // Without the property the anchor is the corner (0, 0).
  return holder.property("baloon_pos", math::Point2<int>(0, 0), nullptr);
}

}  // namespace shop_control_detail

// The size is set before the position, since centring depends on it: 800 x 600 in a parent of 1024
// x 768 lands at (112, 84). Without a running app the size is left alone.
ShopControl::ShopControl(quern::loom::Control* parent, Farm* farm) : farm_(farm) {
  if (parent) parent->add_child(this);
  weather_time_ = std::make_unique<GameWhetherTimeControl>(this, "root/game_screen/whether_time_ctrl");
  {
    ScopeProfiler profile("ItemStatControl");
    item_stat_.reset(new ItemStatPanel(this, game_()));
  }
  weather_time_->set_small_mode(true);
  if (App* app = app_instance) set_dimensions({app->mWidth, app->mHeight});
  if (parent) {
    const math::Dimensions2<int> room = parent->dimensions();
    const math::Dimensions2<int> size = dimensions();
    set_position({(room.width - size.width) / 2, (room.height - size.height) / 2});
  }
  // Comes after weather_time_ is made, because on_activated passes the farm's weather to it.
  on_activated();
  if (game_().day() > 0) {
    game_().set_mark("first_vegetation");
    // The build above ran before the mark: a started game never shows the balloon.
    drop_first_vegetation_balloon();
  }
}

ShopControl::~ShopControl() {
  buy_water_balloon_.reset();
  sell_balloon_.reset();
  first_vegetation_balloon_.reset();
  // The items' boxes leave this control before the control goes.
  hovered_item_ = nullptr;
  items_.clear();
}

// The farm and its game must exist, as neither is checked; the game's session may be null, and
// callers test for that.
Game& ShopControl::game_() const { return *farm_->game(); }

void ShopControl::set_cursor_(int kind) const {
  if (App* app = app_instance) app->cursor_manager().set_cursor(kind);
}

void ShopControl::on_activated() {
  Game& game = game_();
  if (game.money() == seen_money_) return;
  if (game.total_earned() == seen_total_earned_) return;
  ScopeProfiler profile("ShopControl::on_activated");
  seen_money_ = game.money();
  seen_total_earned_ = game.total_earned();
  // An open dialog acts on the items about to go: it goes with them.
  popup_.close(controllers_);
  // Both point into items_ and would dangle once the list is cleared.
  hovered_item_ = nullptr;
  ridges_item_ = nullptr;
  items_.clear();
  if (const ShopItemSet* set = game.shop_items()) {
    for (const boost::shared_ptr<ShopItem>& item :
         attach_shop_items(*set, game, shop_control_detail::offered_item_names(farm_->name()), this)) {
      items_.push_back(item);
      // The first ridges item found is the one the first plant's balloon follows.
      if (!ridges_item_) ridges_item_ = dynamic_cast<RidgesShopItem*>(item.get());
      // A press on an item's buy button is a press on the item at the button.
      const auto press = [this](ShopItem* pressed, const math::Point2<int>& at) { open_purchase_dialog(pressed, at); };
      if (auto* water = dynamic_cast<WaterStorageShopItem*>(item.get())) water->set_press_route(press);
      if (auto* well = dynamic_cast<WellShopItem*>(item.get())) well->set_press_route(press);
      if (auto* storage = dynamic_cast<ProductStorageShopItem*>(item.get())) storage->set_press_route(press);
    }
  }
  weather_time_->set_weather(farm_->weather_kind());
  // The balloons come after the items because the first one needs ridges_item_ for its target.
  // These calls only build them; show_one_balloon_ settles which are visible at the next update.
  show_first_vegetation_balloon_();
  show_sell_balloon_();
  show_buy_water_balloon_();
}

void ShopControl::update(float seconds) {
  for (const boost::shared_ptr<ShopItem>& item : items_)
    if (item->update(seconds)) mark_dirty();
  controllers_.update(seconds);
  if (ridges_item_) follow_ridges_item_();
  // Each time blink_left_ runs out the balloon toggles, as long as toggles remain. With the
  // defaults of 0.1 s and 5, a balloon hidden at the start is shown, hidden, shown, hidden and
  // shown again; the sixth expiry toggles nothing and leaves blink_left_ at or below zero, which
  // show_one_balloon_ reads as still.
  if (blink_left_ > 0.0f && first_vegetation_balloon_) {
    blink_left_ -= seconds;
    if (blink_left_ <= 0.0f) {
      if (blink_count_ > 0) {
        blink_left_ = blink_time_;
        first_vegetation_balloon_->set_visible(!first_vegetation_balloon_->is_visible());
      }
      --blink_count_;
    }
  }
  // Whatever the items added meanwhile, the dialog stays in front.
  if (popup_.is_open()) add_child(popup_.backdrop().get());
  // Runs last so that a toggle made above is overruled in the same frame when balloons are not
  // allowed.
  show_one_balloon_();
}

// The ridges item has a popup of its own besides this control's, so both are asked. A popup that
// is still shielding counts as open.
bool ShopControl::dialog_open() const {
  if (popup_.is_open() || popup_.shielding()) return true;
  return ridges_item_ && (ridges_item_->popup().is_open() || ridges_item_->popup().shielding());
}

bool ShopControl::balloon_shown() const {
  // The first plant's balloon counts between its blinks too.
  if (first_vegetation_balloon_) return true;
  for (const auto* balloon : {sell_balloon_.get(), buy_water_balloon_.get()})
    if (balloon && balloon->is_visible()) return true;
  return ridges_item_ && ridges_item_->is_balloon_open();
}

// Ranks the lessons: the first plant's or the ridges item's own balloon, then water, then selling.
// A first balloon hidden between blinks still holds the others back. The water balloon's
// visibility must be set before the sell balloon reads it, and both before they are retired.
void ShopControl::show_one_balloon_() {
  // No balloon comes up under a dialog: it would lie half beneath it.
  const bool allowed = balloons_allowed_ && !dialog_open();
  // A blinking balloon shows and hides itself; once still, it shows while balloons may.
  if (first_vegetation_balloon_ && (blink_left_ <= 0.0f || !allowed)) first_vegetation_balloon_->set_visible(allowed);
  const bool first = first_vegetation_balloon_ || (ridges_item_ && ridges_item_->is_balloon_open());
  // The water balloon points at the Water sign, which shows only while the barrels have room.
  if (buy_water_balloon_) buy_water_balloon_->set_visible(allowed && !first && water_sign_shown_());
  const bool water = buy_water_balloon_ && buy_water_balloon_->is_visible();
  if (sell_balloon_) sell_balloon_->set_visible(allowed && !first && !water);
  // A bed's plant chooser counts as a dialog, and so does a screen over the shop (the flower
  // shop, a message, another lesson).
  const bool turned_away = !balloons_allowed_ || dialog_open() || (ridges_item_ && ridges_item_->is_balloon_open());
  retire_seen_balloon_(buy_water_balloon_, "buy_water", turned_away);
  retire_seen_balloon_(sell_balloon_, "sell_prod", turned_away);
}

// The flag is set while the balloon is visible, and show_sell_balloon_ and show_buy_water_balloon_
// test the same names before building. A balloon hidden merely because another one outranks it is
// kept, since the player has not turned away. Without a user nothing is recorded or dropped.
void ShopControl::retire_seen_balloon_(std::unique_ptr<quern::loom::Tooltip>& balloon, const char* flag,
                                       bool turned_away) {
  // A lesson shows once: seen, it stays until the player turns away from it and is not built
  // again, though the boxes or the barrels ask for it after every purchase.
  User* user = game_().session() ? game_().session()->user() : nullptr;
  if (!balloon || !user) return;
  if (balloon->is_visible())
    user->set_flag(flag);
  else if (turned_away && user->has_flag(flag))
    balloon.reset();
}

// An item without a water box, or a box without a holder, counts as not showing the sign.
bool ShopControl::water_sign_shown_() const {
  for (const boost::shared_ptr<ShopItem>& item : items_) {
    const auto* water = dynamic_cast<const WaterStorageShopItem*>(item.get());
    if (water && water->water_box() && water->water_box()->holder() && water->water_box()->holder()->is_visible())
      return true;
  }
  return false;
}

// This lesson is remembered as a mark on the game, whereas the sell and water lessons are flags on
// the user.
bool ShopControl::first_vegetation_done() const { return game_().has_mark("first_vegetation"); }

void ShopControl::blink_first_vegetation_balloon() {
  if (!first_vegetation_balloon_ || first_vegetation_done()) return;
  // Hidden at once, so the first toggle in update brings it back into view.
  first_vegetation_balloon_->hide();
  quern::loom::LoomPropertyHolder blink("root/tutorial/first_vegetation", quern::loom::kLangPropertyManagerId);
  blink_time_ = blink.property("blink_time", 0.1f, nullptr);
  blink_count_ = blink.property("blink_count", 5, nullptr);
  blink_left_ = blink_time_;
}

// Removes the balloon without marking the lesson done. Unless the "first_vegetation" mark is set
// as well, follow_ridges_item_ can build it again at the next update.
void ShopControl::drop_first_vegetation_balloon() { first_vegetation_balloon_.reset(); }

bool ShopControl::menu_requested() const { return item_stat_->menu_requested(); }

void ShopControl::clear_menu_request() { item_stat_->clear_menu_request(); }

// Only the place in the control tree changes; item_stat_ still owns the panel.
void ShopControl::attach_item_stat(quern::loom::Control* parent) { parent->add_child(item_stat_.get()); }

quern::loom::EventFilterResult ShopControl::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::PositionEvent*>(&event) ||
                                        dynamic_cast<const quern::loom::SelectPressEvent*>(&event));
}

// Hover passes between items in order: the old one ends before the new one begins, and moving onto
// empty ground only ends it. Events already handled elsewhere are ignored, and the result is false
// even when a press has opened a dialog.
quern::loom::EventHandleResult ShopControl::handle_event(const quern::loom::events::Event& event) {
  using quern::loom::EventHandleResult;
  if (event.handled_by()) return EventHandleResult(false);
  if (const auto* moved = dynamic_cast<const quern::loom::PositionEvent*>(&event)) {
    const math::Point2<int> p = *moved->position();
    ShopItem* under = item_at(p);
    if (under != hovered_item_ && hovered_item_) {
      set_cursor_(shop_control_detail::kNormalCursor);
      hovered_item_->end_hover();
      hovered_item_ = nullptr;
      mark_dirty();
    }
    if (under && under != hovered_item_) {
      under->begin_hover();
      hovered_item_ = under;
      mark_dirty();
    }
    if (hovered_item_) {
      hovered_item_->on_cursor_move(p);
      if (hovered_item_->hit_test(p)) set_cursor_(hovered_item_->cursor_kind());
    }
  } else if (const auto* press = dynamic_cast<const quern::loom::SelectPressEvent*>(&event)) {
    set_cursor_(shop_control_detail::kNormalCursor);
    const math::Point2<int> p = *press->position();
    if (ShopItem* pressed = item_at(p)) open_purchase_dialog(pressed, p);
  }
  return EventHandleResult(false);
}

// Where items overlap, the earliest in items_ wins. The pointer is valid only until the items are
// rebuilt.
ShopItem* ShopControl::item_at(const math::Point2<int>& point) const {
  for (const boost::shared_ptr<ShopItem>& item : items_)
    if (item->hit_test(point)) return item.get();
  return nullptr;
}

// The item decides in steps: on_click may deal with the press entirely, an unavailable item opens
// nothing, create_buy_control may supply its own dialog, and otherwise the common purchase dialog
// is made.
void ShopControl::open_purchase_dialog(ShopItem* item, const math::Point2<int>& press_point) {
  if (item->on_click(this)) return;
  if (item->is_unavailable()) return;
  boost::shared_ptr<quern::loom::Control> content = item->create_buy_control();
  if (content) {
    if (dynamic_cast<BuyWaterControl*>(content.get())) {
      // Opening the water dialog completes the lesson: with the flag set, show_buy_water_balloon_
      // does not build the balloon again.
      if (User* user = game_().session() ? game_().session()->user() : nullptr) user->set_flag("buy_water");
      buy_water_balloon_.reset();
    }
    if (auto* own = dynamic_cast<ShopItemOnClickControl*>(content.get())) own->set_on_close([this] { close_dialog(); });
  } else {
    // The buy action holds the bare item pointer. That works because on_activated closes the popup
    // before it clears the items.
    content = make_purchase_dialog(*item, game_(), [this, item] { buy_and_close(item); }, [this] { close_dialog(); });
  }
  popup_.open(this, content, press_point, controllers_);
}

// The dialog closes whatever on_buy did, so a purchase that changes nothing closes it too.
void ShopControl::buy_and_close(ShopItem* item) {
  item->on_buy();
  close_dialog();
}

void ShopControl::close_dialog() { popup_.close(controllers_); }

// Keeps the first plant's balloon at its target every frame. While there is no target the balloon
// stays where it was.
void ShopControl::follow_ridges_item_() {
  // Back once the ridges item's own balloon has closed.
  if (!first_vegetation_balloon_) {
    if (!ridges_item_->is_balloon_open()) show_first_vegetation_balloon_();
    return;
  }
  math::Point2<int> target;
  if (!ridges_item_->vegetation_target(target)) return;
  place_tooltip(first_vegetation_balloon_.get(), target.x, target.y, shop_control_detail::kBalloonGap);
  const App* app = app_instance;
  // A mirrored balloon can run off the right edge, as at x 700 with width 150 on a screen 800
  // wide. It is then built afresh, which also ends any blinking.
  if (app && first_vegetation_balloon_->is_mirrored_horizontally() &&
      first_vegetation_balloon_->position().x + first_vegetation_balloon_->dimensions().width > app->mWidth)
    show_first_vegetation_balloon_();
}

// The old balloon goes first, so none is left behind when the lesson is done or there is no plant
// to point at. ridges_item_ is tested before its target is asked for.
void ShopControl::show_first_vegetation_balloon_() {
  first_vegetation_balloon_.reset();
  math::Point2<int> target;
  if (!ridges_item_ || first_vegetation_done() || !ridges_item_->vegetation_target(target)) return;
  blink_left_ = 0.0f;
  first_vegetation_balloon_ = make_tutorial_balloon("root/tutorial/@first_vegetation");
  place_tooltip(first_vegetation_balloon_.get(), target.x, target.y, shop_control_detail::kBalloonGap);
  add_child(first_vegetation_balloon_.get());
}

// Needs a user who has not seen the lesson and something in box 0 of the product storage.
void ShopControl::show_sell_balloon_() {
  sell_balloon_.reset();
  User* user = game_().session() ? game_().session()->user() : nullptr;
  if (!(farm_->product_storage().box_fill(0) > 0.0f) || !user || user->has_flag("sell_prod")) return;
  sell_balloon_ = make_tutorial_balloon("root/tutorial/@sell_prod");
  sell_balloon_->mirror_vertically();
  const math::Point2<int> at = shop_control_detail::balloon_anchor("root/tutorial/sell_prod");
  place_tooltip(sell_balloon_.get(), at.x, at.y, shop_control_detail::kBalloonGap);
  add_child(sell_balloon_.get());
}

// Built only between two flags of the user: "can_buy_water" must be set and "buy_water" must not
// be. The second is set by seeing the balloon or by opening the water dialog.
void ShopControl::show_buy_water_balloon_() {
  buy_water_balloon_.reset();
  User* user = game_().session() ? game_().session()->user() : nullptr;
  if (!user || !user->has_flag("can_buy_water") || user->has_flag("buy_water")) return;
  buy_water_balloon_ = make_tutorial_balloon("root/tutorial/@buy_water");
  const math::Point2<int> at = shop_control_detail::balloon_anchor("root/tutorial/buy_water");
  place_tooltip(buy_water_balloon_.get(), at.x, at.y, shop_control_detail::kBalloonGap);
  add_child(buy_water_balloon_.get());
}

// The controllers draw after the items and so appear over them.
void ShopControl::on_draw(Loom::Graphics* g) {
  for (const boost::shared_ptr<ShopItem>& item : items_) item->draw(g);
  controllers_.draw(g);
}

}  // namespace quern::fern_hollow
