/*
 * Rebuilds the storage's pictures, texts and price from the current farm, and turns presses into
 * either a purchase or the bouquets screen. refresh() reads the farm, attach() adds the button
 * boxes to the host, and update() keeps fills, button visibility and the price picture current. A
 * button press goes out through the press route with a flag raised, and on_click() reads that flag
 * to choose its action. A purchase only marks the item for rebuilding, which the next update()
 * carries out.
 */
#include "game/screens/product_storage_shop_item.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "game/farm/change_capacity_object.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/product_storage.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/screens/controls_holder.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/shop_popup_makers.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

namespace product_storage_item_detail {

constexpr float kRest = 0.75f;

std::string sell_products_path(const Game& game) {
  return "root/locations/" + game.location() + "/shop_control/click_obj_buttons/product_storage/sell_prod";
}

}  // namespace product_storage_item_detail

ProductStorageShopItem::ProductStorageShopItem(Game& game)
    : game_(game),
      next_box_(product_storage_item_detail::kRest, storage_buy_box_look("buy_box")),
      seen_money_(game) {}

ProductStorageShopItem::~ProductStorageShopItem() {
  // The property holder watches the box's holder.
  sell_products_props_.reset();
}

void ProductStorageShopItem::refresh() {
  next_box_.clear();
  quern::loom::Skin& skin = quern::loom::skin();
  // The texts are set before the farm is looked up, so the item has a title and description even
  // without a farm.
  title_text_ = skin.text("root/item_names/@box");
  description_text_ = skin.text("root/shop_screen_farm/desc/@box");
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  if (!farm) return;
  ProductStorage& storage = farm->product_storage();
  box_price_ = buy_price(storage.next_box_price(), game_);
  // With a maximum of 4 and 2 boxes installed, pictures 0 and 1 are made and picture 2 is offered
  // below. At 4 there is nothing left to offer.
  const int installed = std::min(storage.max_box_count(), storage.box_count());
  // This is a bare pointer into box_pictures_, so it is dropped before the pictures are.
  box_under_cursor_ = nullptr;
  box_pictures_.clear();
  for (int i = 0; i < installed; ++i) {
    box_pictures_.push_back(storage.make_picture(i));
    box_pictures_.back()->set_fill(storage.box_fill(i));
  }
  // next_box_ was cleared at the top, so leaving here means no box is for sale and on_click()
  // finds no unit.
  if (installed >= storage.max_box_count() || !game_.has_mark("shop_box")) return;
  if (!game_.location().empty()) game_.tutorial_trigger().add_topic("shop_" + game_.location(), "box");
  next_box_.offer(storage.make_picture(installed));
}

std::shared_ptr<Loom::Image> ProductStorageShopItem::picture() const { return next_box_.dialog_picture(); }

// Charges the price found by the last refresh(), the one price() reported. The new box appears and
// the price moves on only when update() sees needs_refresh_.
void ProductStorageShopItem::on_buy() {
  quern::loom::play_sound("data/sounds/box_buy", false, true);
  game_.add_money(-box_price_);
  game_.current_farm()->product_storage().add_box();
  needs_refresh_ = true;
}

bool ProductStorageShopItem::update(float seconds) {
  if (needs_refresh_) {
    needs_refresh_ = false;
    refresh();
    // refresh() cleared next_box_, so its buy box has to be built again, which needs a host.
    if (host_) build_buy_box_set_();
  }
  const bool running = next_box_.update(seconds);
  if (const boost::shared_ptr<Farm> farm = game_.current_farm()) {
    ProductStorage& storage = farm->product_storage();
    for (size_t i = 0; i < box_pictures_.size(); ++i)
      box_pictures_[i]->set_fill(storage.box_fill(static_cast<int>(i)));
  }
  // The set exists by now, so this call only rechecks whether there is anything to sell.
  if (sell_products_set_ && host_) build_sell_products_set_();
  if (seen_money_.changed() && next_box_.box() && next_box_.box()->built())
    next_box_.box()->choose_picture(game_.money(), box_price_);
  return running;
}

void ProductStorageShopItem::draw(Loom::Graphics* g) {
  for (const auto& picture : box_pictures_) picture->draw(g);
  next_box_.draw(g);
}

ChangeCapacityObject* ProductStorageShopItem::box_at(const math::Point2<int>& point) const {
  if (game_.day() == 0) return nullptr;
  // Runs against the drawing order, so of two overlapping pictures the one drawn on top is found.
  for (auto it = box_pictures_.rbegin(); it != box_pictures_.rend(); ++it)
    if (picture_holds(**it, point)) return it->get();
  return nullptr;
}

void ProductStorageShopItem::on_cursor_move(const math::Point2<int>& cursor) {
  box_under_cursor_ = box_at(cursor);
  next_box_.hover(next_box_.holds(cursor));
}

void ProductStorageShopItem::on_hover_end() { next_box_.hover(false); }

bool ProductStorageShopItem::hit_test(const math::Point2<int>& point) const {
  return box_at(point) != nullptr || next_box_.holds(point);
}

int ProductStorageShopItem::cursor_kind() const { return next_box_.hovered() || box_under_cursor_ ? 7 : 1; }

// The bouquets screen opens for the sell button, or for an installed box under the cursor unless
// the buy button was the one pressed. A buy button lying over an installed box therefore still
// leads to the purchase.
bool ProductStorageShopItem::on_click(ShopControl*) {
  if (!sell_button_pressed_ && (!box_under_cursor_ || buy_button_pressed_)) {
    // Without a box to buy the press ends here; with one the shop opens the purchase dialog.
    return next_box_.unit() == nullptr;
  }
  open_bouquets_screen_();
  return true;
}

void ProductStorageShopItem::open_bouquets_screen_() {
  bouquets_screen_ = bouquets_screen_maker().make(game_.session());
  if (!bouquets_screen_) return;
  if (quern::loom::ScreenSystem* screens = screen_system()) screens->push_popup(bouquets_screen_);
}

void ProductStorageShopItem::attach(quern::loom::Control* host) {
  // Both builders below use host_, so it is set first.
  host_ = host;
  build_buy_box_set_();
  build_sell_products_set_();
}

// The flag is up only while the route runs, so the route must reach on_click() before it returns
// for the press to be told from a plain click on the item.
void ProductStorageShopItem::press_button_(bool& flag, ShopButtonSet& box) {
  flag = true;
  if (press_route_) press_route_(this, box.button_centre());
  flag = false;
}

void ProductStorageShopItem::build_buy_box_set_() {
  next_box_.show_box(host_, [this] { press_button_(buy_button_pressed_, *next_box_.box()); }, box_price_,
                     game_.money());
}

// The set and its property holder are built on the first call; later calls change only the
// visibility.
void ProductStorageShopItem::build_sell_products_set_() {
  if (!sell_products_set_) {
    const std::string path = product_storage_item_detail::sell_products_path(game_);
    sell_products_set_ = std::make_unique<ShopButtonSet>(ShopButtonSet::Look{path, path + "/button", "shop_button_sell_prod", ""});
    sell_products_props_ = build_placed_box(
        *sell_products_set_, path, host_, [this] { press_button_(sell_button_pressed_, *sell_products_set_); },
        "buy_img");
  }
  // The probe is never stored: it serves to pick the inventory manager and to name the group. A
  // missing group and an empty one both hide the button.
  const Product probe;
  const InventoryManager::ItemGroup* products = game_.inventory_manager(probe).group(probe.type_name());
  sell_products_set_->set_visible(products && !products->items.empty());
}

// Only the game and the press route carry over. The copy has no pictures, price or buttons until
// it is refreshed and attached itself.
boost::shared_ptr<ShopItem> ProductStorageShopItem::clone() const {
  auto copy = boost::make_shared<ProductStorageShopItem>(game_);
  copy->press_route_ = press_route_;
  return copy;
}

void register_product_storage_shop_item() {
  shop_item_kinds()["product_storage"] = [](Game& game) { return boost::make_shared<ProductStorageShopItem>(game); };
}

}  // namespace quern::fern_hollow
