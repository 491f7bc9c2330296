/*
 * Fills a row of slots from the game's product inventory and sells from them, a unit or a whole
 * kind at a time. The panel's update_slots hands each slot the unsold units of one kind; the slot
 * works out price, count and tooltip and draws them. A sale pays the game, tells on_sold and marks
 * the unit removed, after which the game is told that its inventory changed. When a slot runs
 * empty it calls back into the panel for a refill, so a button's handler may still be running
 * while the slots change.
 */
#include "game/screens/sell_products_control.h"

#include <exception>
#include <string>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/product.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/screens/shop_item.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_tooltip.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace sell_products_detail {

const std::string kPath = "root/shop_screen_farm/sell_products";
const char kButtonStyle[] = "root/button_styles/menu_small";

// The text look of a spot: a skin font by name and a colour, both applied live.
void bind_text_look(quern::loom::PropertySpotHolder& holder, quern::loom::StringSpot* spot) {
  using quern::properties::make_property_value_updater;
  holder.property_text("font", std::string(),
                       make_property_value_updater<const std::string&>([spot](const std::string& name) {
                         // An empty name, which is the default, leaves the spot's font alone, and
                         // so does a name the skin has no font for.
                         if (name.empty()) return;
                         if (std::shared_ptr<Loom::Font> font = quern::loom::skin().find_font(name)) spot->set_font(font);
                       }));
  const Loom::Color color = holder.property(
      "color", Loom::Color(0, 0, 0),
      make_property_value_updater<const Loom::Color&>([spot](const Loom::Color& c) { spot->set_color(c); }));
  spot->set_color(color);
}

}  // namespace sell_products_detail

// Width is fitted first, then height, using the height already reduced. A 60 x 120 picture in a 50
// x 50 area becomes 50 x 100, then 25 x 50, and is placed 12 to the right of the area's corner (25
// / 2 in integers) and 0 down. A 20 x 10 picture passes both tests unchanged and is placed 15
// right and 20 down.
FittedPicture fit_picture(int width, int height, const math::Point2<int>& area_position,
                          const math::Dimensions2<int>& area_size) {
  int w = width;
  int h = height;
  if (w > area_size.width) {
    const float s = static_cast<float>(area_size.width) / static_cast<float>(w);
    h = static_cast<int>(static_cast<float>(h) * s + 0.5f);
    w = area_size.width;
  }
  if (h > area_size.height) {
    const float s = static_cast<float>(area_size.height) / static_cast<float>(h);
    w = static_cast<int>(static_cast<float>(w) * s + 0.5f);
    h = area_size.height;
  }
  return {math::Point2<int>(area_position.x + (area_size.width - w) / 2, area_position.y + (area_size.height - h) / 2),
          math::Dimensions2<int>(w, h)};
}

// --- a slot ------------------------------------------------------------------------------------

SellProductsControl::Slot::SlotPropertyHolder::SlotPropertyHolder(Slot* slot)
    : quern::loom::RectanglePropertyHolder(sell_products_detail::kPath + "/image", math::Point2<int>(0, 0),
                                           math::Dimensions2<int>(50, 50), quern::loom::kLangPropertyManagerId),
      slot_(slot) {}

// The stored position is relative to the slot, so the slot's own window position is added.
math::Point2<int> SellProductsControl::Slot::SlotPropertyHolder::window_position() const {
  const math::Point2<int> corner = slot_->absolute_position();
  const math::Point2<int> offset = position();
  return math::Point2<int>(corner.x + offset.x, corner.y + offset.y);
}

SellProductsControl::Slot::Slot(int index, SellProductsControl* owner) : owner_(owner) {
  using namespace sell_products_detail;
  namespace ql = quern::loom;
  using quern::properties::make_value_updater;
  // Only this path depends on the index, counted from 1: slot 0 reads "slot_1". The picture, the
  // texts and the buttons use paths common to all slots, so one stored value serves the whole row.
  slot_holder_ = std::make_shared<ql::PropertyControlHolder>(
      this, kPath + "/slots/slot_" + std::to_string(index + 1), ql::kLangPropertyManagerId);
  picture_holder_ = std::make_shared<SlotPropertyHolder>(this);
  // The updaters keep the addresses of these two fields, so a slot must stay where it was built;
  // rebuild_slots creates it through make_shared and never moves it.
  picture_position_ = picture_holder_->property("position", picture_position_, make_value_updater(&picture_position_));
  picture_size_ = picture_holder_->property("dimensions", picture_size_, make_value_updater(&picture_size_));
  count_text_holder_ = std::make_shared<ql::PropertySpotHolder>(&count_spot_, this, kPath + "/count_text", false,
                                                                 ql::kLangPropertyManagerId);
  bind_text_look(*count_text_holder_, &count_spot_);
  price_text_holder_ = std::make_shared<ql::PropertySpotHolder>(&price_spot_, this, kPath + "/price_text", false,
                                                                 ql::kLangPropertyManagerId);
  bind_text_look(*price_text_holder_, &price_spot_);
  ql::Skin& skin = ql::skin();
  sell_button_ = std::make_shared<ql::StringButton>(this, kPath + "/sell", kButtonStyle, nullptr);
  sell_button_->set_text(skin.text("root/button/shop/sell/@label"));
  sell_button_->set_on_click([this] { sell_one(); });
  sell_all_button_ = std::make_shared<ql::StringButton>(this, kPath + "/sell_all", kButtonStyle, nullptr);
  sell_all_button_->set_text(skin.text("root/button/shop/sell_all/@label"));
  sell_all_button_->set_on_click([this] { sell_all(); });
  // An invisible helper that carries the tooltip over the picture's rectangle. The picture itself
  // is painted by on_draw.
  picture_area_ = std::make_shared<ql::Control>();
  add_child(picture_area_.get());
  show_units_(false);
}

SellProductsControl::Slot::~Slot() = default;

void SellProductsControl::Slot::show_units_(bool shown) {
  picture_area_->set_visible(shown);
  sell_button_->set_visible(shown);
  sell_all_button_->set_visible(shown);
}

int SellProductsControl::Slot::unit_price_(const InventoryItemPtr& unit) const {
  return sell_price(unit->sell_price(), owner_->game());
}

// Price and tooltip come from the first unit, which stands for its whole kind. An empty list is
// allowed: the count becomes 0, and the buttons and tooltip area are hidden.
void SellProductsControl::Slot::fill(const Units& units) {
  goods_ = units;
  if (!goods_.empty()) {
    const InventoryItemPtr& first = goods_.front();
    PlaceholderMap values;
    values.set(L"%price%", std::to_wstring(unit_price_(first)));
    price_spot_.set_text(quern::loom::skin().text_with_placeholders("root/shop_screen_farm/sell_prod/@price", values));
    const std::string key = "root/item_names/@" + first->name() + "_desc";
    std::wstring text = quern::loom::skin().text(key);
    // Without a description the tooltip shows the text key itself, widened character by character.
    if (text.empty()) text.assign(key.begin(), key.end());
    picture_area_->set_tooltip(quern::loom::make_text_tooltip("root/tooltip", text));
  }
  count_spot_.set_text(std::to_wstring(goods_.size()));
  // The tooltip area takes over edited picture properties here, at the next fill, while on_draw
  // reads the fields directly.
  picture_area_->set_position(picture_position_);
  picture_area_->set_dimensions(picture_size_);
  show_units_(!goods_.empty());
  mark_dirty();
}

// The old count and price texts stay in their spots, but on_draw paints nothing while goods_ is
// empty. Asking for a redraw is left to the callers.
void SellProductsControl::Slot::clear() {
  goods_.clear();
  show_units_(false);
  picture_area_->set_tooltip({});
}

// While on_sold runs the money is already paid but the unit is not yet marked. The mark is what
// makes the next update_slots leave it out.
void SellProductsControl::Slot::sell_unit_(const InventoryItemPtr& unit) {
  Game& game = owner_->game();
  game.add_money(unit_price_(unit));
  if (owner_->on_sold()) owner_->on_sold()(unit);
  unit->mark_removed();
}

void SellProductsControl::Slot::sell_one() {
  if (goods_.empty()) return;
  quern::loom::play_sound("data/sounds/sell_one", false, true);
  // This copy of the pointer keeps the unit alive after it leaves the list.
  const InventoryItemPtr unit = goods_.front();
  goods_.pop_front();
  sell_unit_(unit);
  owner_->game().notify_inventory_changed();
  // While units remain only the number changes, from 3 to 2 for instance. Selling the last one
  // refills the whole panel.
  if (!goods_.empty())
    count_spot_.set_text(std::to_wstring(goods_.size()));
  else
    owner_->update_slots();
  mark_dirty();
}

void SellProductsControl::Slot::sell_all() {
  if (goods_.empty()) return;
  quern::loom::play_sound("data/sounds/sell_all", false, true);
  // The loop runs over a copy, so an on_sold callback that refills or clears this slot cannot
  // disturb it.
  const Units units = goods_;
  int paid = 0;
  for (const InventoryItemPtr& unit : units) {
    // The sum is built from the same price sell_unit_ pays: four units at 3 coins report 12 to
    // on_sold_all.
    paid += unit_price_(unit);
    sell_unit_(unit);
  }
  // Taken before the refill moves the slots.
  const math::Point2<int> corner = sell_all_button_->absolute_position();
  // The right edge of the button at half its height: a 60 x 21 button at (100, 40) gives (160,
  // 50).
  const math::Point2<int> at(corner.x + sell_all_button_->dimensions().width,
                             corner.y + sell_all_button_->dimensions().height / 2);
  clear();
  owner_->game().notify_inventory_changed();
  mark_dirty();
  // After the refill only locals are used, so the end of this handler no longer depends on the
  // slot's own fields.
  SellProductsControl* owner = owner_;
  owner->update_slots();
  if (owner->on_sold_all()) owner->on_sold_all()(paid, at);
}

void SellProductsControl::Slot::on_draw(Loom::Graphics* g) {
  if (goods_.empty()) return;
  std::shared_ptr<Loom::Image> picture;
  // An item that is not a Product is drawn without a picture, with its count and price only.
  if (auto* product = dynamic_cast<Product*>(goods_.front().get())) {
    // A kind without a picture is still sold; it only shows no picture.
    try {
      picture = product->image(product->name());
    } catch (const std::exception&) {
      picture.reset();
    }
  }
  if (picture) {
    const FittedPicture fitted =
        fit_picture(picture->GetWidth(), picture->GetHeight(), picture_position_, picture_size_);
    g->DrawImage(picture.get(), fitted.position.x, fitted.position.y, fitted.size.width, fitted.size.height);
  }
  count_spot_.draw(g);
  price_spot_.draw(g);
}

// --- the panel ---------------------------------------------------------------------------------

SellProductsControl::SellProductsControl(Game* game, const OnSold& on_sold)
    : game_(game),
      on_sold_(on_sold),
      holder_(this, sell_products_detail::kPath, quern::loom::kLangPropertyManagerId) {
  using quern::properties::make_property_value_updater;
  const int count =
      holder_.property("slots_count", 0, make_property_value_updater<int>([this](int n) { rebuild_slots(n); }));
  // If registering the property has already run the updater, the slots exist and are not built
  // twice. The default count of 0 gives a panel without slots.
  if (static_cast<int>(slots_.size()) != count) rebuild_slots(count);
  update_slots();
}

// The parent was given raw pointers, so the slots are detached before the vector that owns them
// goes away.
SellProductsControl::~SellProductsControl() {
  for (const std::shared_ptr<Slot>& slot : slots_) slot->remove_from_parent();
}

void SellProductsControl::rebuild_slots(int count) {
  for (const std::shared_ptr<Slot>& slot : slots_) slot->remove_from_parent();
  slots_.clear();
  for (int i = 0; i < count; ++i) {
    slots_.push_back(std::make_shared<Slot>(i, this));
    add_child(slots_.back().get());
  }
  mark_dirty();
}

// Copies the slot pointers first, so a slot whose button started this stays alive even if the
// slots are rebuilt. All slots are cleared before filling, which leaves the surplus ones blank
// when there are fewer kinds than slots, or when the group does not exist.
void SellProductsControl::update_slots() {
  retired_slots_ = slots_;
  for (const std::shared_ptr<Slot>& slot : slots_) slot->clear();
  // Serves only to find the right inventory manager and group name; it is never put on sale.
  Product probe;
  InventoryManager::ItemGroup* group = game_->inventory_manager(probe).group(probe.type_name());
  if (!group) return;
  size_t index = 0;
  for (const auto& [name, units] : group->items) {
    // Kinds beyond the last slot are not shown: with four slots and five kinds, the fifth in name
    // order is left out.
    if (index >= slots_.size()) break;
    // Units sold but not yet dropped by the inventory are no longer for sale.
    Units left;
    for (const InventoryItemPtr& unit : units)
      if (unit && !unit->is_removed()) left.push_back(unit);
    slots_[index++]->fill(left);
  }
  mark_dirty();
}

// Drops the extra references. A slot still in slots_ lives on; one replaced by rebuild_slots can
// go now.
void SellProductsControl::on_draw(Loom::Graphics*) { retired_slots_.clear(); }

}  // namespace quern::fern_hollow
