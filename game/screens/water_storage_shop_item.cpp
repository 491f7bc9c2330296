/*
 * Shows the farm's barrels in the shop and sells two things: the next barrel and water to fill the
 * ones in place. refresh() rebuilds the pictures and the offer from the farm's storage, attach()
 * gives the item a host for its two button boxes, and update() keeps fills, visibility and button
 * pictures in step with the game. Button presses travel through the press route to the shop, with
 * a flag raised meanwhile so that create_buy_control() can tell which button was pressed. A bought
 * barrel appears on the next update().
 */
#include "game/screens/water_storage_shop_item.h"

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "game/farm/change_capacity_object.h"
#include "game/farm/farm.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/controls_holder.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace water_storage_item_detail {

constexpr float kRest = 0.5f;

// The box's layout depends on the location: for "location_1" the path is
// "root/locations/location_1/shop_control/click_obj_buttons/water_storage/buy_water".
std::string water_box_path(const Game& game) {
  return "root/locations/" + game.location() + "/shop_control/click_obj_buttons/water_storage/buy_water";
}

}  // namespace water_storage_item_detail

WaterStorageShopItem::WaterStorageShopItem(Game& game)
    : game_(game),
      offer_(water_storage_item_detail::kRest, storage_buy_box_look("buy_barrel")),
      last_money_(game) {}

WaterStorageShopItem::~WaterStorageShopItem() {
  // The holder was built around the water box, so it goes first; the reset keeps that order even
  // if the members are declared in another one.
  water_box_props_.reset();
}

// Both the farm's own switch and the user's "can_buy_water" flag must be on; a missing farm,
// session or user counts as no.
bool WaterStorageShopItem::may_buy_water_() const {
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  if (!farm || !farm->buy_water_enabled()) return false;
  const GameSession* session = game_.session();
  const User* user = session ? session->user() : nullptr;
  return user && user->has_flag("can_buy_water");
}

bool WaterStorageShopItem::water_affordable_() const { return game_.money() >= buy_price(Water().price(), game_); }

bool WaterStorageShopItem::storage_full_() const { return Water().limit_reached(game_); }

void WaterStorageShopItem::refresh() {
  // Cleared before any return below, so a farm with no barrel to sell leaves no old offer
  // standing.
  offer_.clear();
  quern::loom::Skin& skin = quern::loom::skin();
  title_ = skin.text("root/item_names/@barrel");
  description_ = skin.text("root/shop_screen_farm/desc/@barrel");
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  if (!farm) return;
  WaterStorage& storage = farm->water_storage();
  barrel_price_ = buy_price(storage.next_barrel_price(), game_);
  const int installed = std::min(storage.max_barrel_count(), storage.barrel_count());
  // Points into barrel_pictures_, so it is dropped before the pictures it may refer to are
  // released.
  hovered_barrel_ = nullptr;
  barrel_pictures_.clear();
  for (int i = 0; i < installed; ++i) {
    barrel_pictures_.push_back(storage.make_picture(i));
    barrel_pictures_.back()->set_fill(storage.barrel_fill(i));
  }
  // With a maximum of 4 and 4 barrels installed there is nothing left to offer. The tutorial topic
  // below is likewise added only when a barrel is really on offer.
  if (installed >= storage.max_barrel_count() || !game_.has_mark("shop_barrel")) return;
  if (!game_.location().empty()) game_.tutorial_trigger().add_topic("shop_" + game_.location(), "barrel");
  // Pictures are numbered from 0, so the installed count is the index of the next barrel: with 2
  // installed, 0 and 1 are drawn as owned and 2 is offered.
  offer_.offer(storage.make_picture(installed));
}

std::shared_ptr<Loom::Image> WaterStorageShopItem::picture() const { return offer_.dialog_picture(); }

void WaterStorageShopItem::on_buy() {
  quern::loom::play_sound("data/sounds/bochka_buy", false, true);
  // Charges the price worked out by the last refresh(), which is also the one shown on the buy
  // box.
  game_.add_money(-barrel_price_);
  game_.current_farm()->water_storage().add_barrel();
  // Only noted here: update() does the refresh and rebuilds the box, outside the purchase call.
  barrel_bought_ = true;
}

void WaterStorageShopItem::refresh_fills_() {
  WaterStorage& storage = game_.current_farm()->water_storage();
  for (size_t i = 0; i < barrel_pictures_.size(); ++i)
    barrel_pictures_[i]->set_fill(storage.barrel_fill(static_cast<int>(i)));
}

bool WaterStorageShopItem::update(float seconds) {
  if (barrel_bought_) {
    barrel_bought_ = false;
    refresh();
    if (host_) build_barrel_box_();
  }
  // The result tells only whether the offer is still animating; changes of fill or money do not
  // count.
  const bool running = offer_.update(seconds);
  if (game_.current_farm()) refresh_fills_();
  if (water_box_ && host_) update_water_box_();
  // Both boxes get a picture when they are built, so they need a new choice only once the money
  // has changed.
  if (last_money_.changed()) {
    if (offer_.box() && offer_.box()->built()) offer_.box()->choose_picture(game_.money(), barrel_price_);
    if (water_box_ && water_box_->built()) water_box_->choose_picture(water_affordable_() ? "buy_img" : "cant_buy_img");
  }
  return running;
}

// Finds the barrel that could take water at the point. The search runs backwards because draw()
// paints forwards, so where pictures overlap the topmost one wins. Full barrels are passed over:
// with fills 0.4 and 1.0 under the pointer, the 0.4 one is returned.
ChangeCapacityObject* WaterStorageShopItem::barrel_at_(const math::Point2<int>& point) const {
  if (storage_full_()) return nullptr;
  for (auto it = barrel_pictures_.rbegin(); it != barrel_pictures_.rend(); ++it) {
    if ((*it)->fill() < 1.0f && picture_holds(**it, point)) return it->get();
  }
  return nullptr;
}

void WaterStorageShopItem::on_cursor_move(const math::Point2<int>& cursor) {
  hovered_barrel_ = barrel_at_(cursor);
  offer_.hover(offer_.holds(cursor));
}

void WaterStorageShopItem::on_hover_end() { offer_.hover(false); }

bool WaterStorageShopItem::hit_test(const math::Point2<int>& point) const {
  return barrel_at_(point) != nullptr || offer_.holds(point);
}

int WaterStorageShopItem::cursor_kind() const {
  return may_buy_water_() && (offer_.hovered() || hovered_barrel_) ? 7 : 1;
}

// Gives the water dialog for a press on the water button or on a barrel with room left, and an
// empty pointer otherwise. A press on the barrel button yields nothing even if the pointer last
// rested on an installed barrel, and the offered barrel takes precedence over one it overlaps.
boost::shared_ptr<quern::loom::Control> WaterStorageShopItem::create_buy_control() {
  const bool from_barrel = hovered_barrel_ && !offer_.hovered() && !clicking_barrel_button_;
  if (!may_buy_water_() || !(clicking_water_button_ || from_barrel)) return {};
  // The callback brings fills and the water box up to date at once, without waiting for update().
  // It holds a bare this, so the item must outlive the dialog's use of it.
  return boost::make_shared<BuyWaterControl>(&game_, [this] {
    refresh_fills_();
    if (water_box_ && host_) update_water_box_();
  });
}

void WaterStorageShopItem::draw(Loom::Graphics* g) {
  for (const auto& picture : barrel_pictures_) picture->draw(g);
  offer_.draw(g);
}

void WaterStorageShopItem::attach(quern::loom::Control* host) {
  host_ = host;
  build_barrel_box_();
  if (may_buy_water_()) update_water_box_();
}

// The flag is up only while the route runs, so whatever asks create_buy_control() about this press
// must do so inside that call.
void WaterStorageShopItem::press_button_(bool& flag, ShopButtonSet& box) {
  flag = true;
  if (press_route_) press_route_(this, box.button_centre());
  flag = false;
}

void WaterStorageShopItem::build_barrel_box_() {
  offer_.show_box(host_, [this] { press_button_(clicking_barrel_button_, *offer_.box()); }, barrel_price_,
                  game_.money());
}

// Builds the water box on the first call and afterwards only sets its visibility. It needs host_,
// which is why callers check it or run after attach() has set it.
void WaterStorageShopItem::update_water_box_() {
  if (!water_box_) {
    const std::string path = water_storage_item_detail::water_box_path(game_);
    water_box_ = std::make_unique<ShopButtonSet>(ShopButtonSet::Look{path, path + "/button", "shop_button_buy_water", ""});
    water_box_props_ = build_placed_box(*water_box_, path, host_, [this] { press_button_(clicking_water_button_, *water_box_); },
                                        water_affordable_() ? "buy_img" : "cant_buy_img");
  }
  // Hidden rather than destroyed when the storage is full, so it can return once there is room
  // again.
  water_box_->set_visible(!storage_full_());
}

// Passes on only the game and the press route; the copy has no barrels until its own refresh() and
// no boxes until its own attach().
boost::shared_ptr<ShopItem> WaterStorageShopItem::clone() const {
  auto copy = boost::make_shared<WaterStorageShopItem>(game_);
  copy->press_route_ = press_route_;
  return copy;
}

void register_water_storage_shop_item() {
  shop_item_kinds()["water_storage"] = [](Game& game) { return boost::make_shared<WaterStorageShopItem>(game); };
}

}  // namespace quern::fern_hollow
