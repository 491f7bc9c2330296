/*
 * Sells water units against two limits, the player's money and the farm's storage, and keeps the
 * buttons and labels in step with both. A purchase adds its units first, then finish_purchase_
 * refreshes the dialog, runs the creator's callback and closes last if the storage became full.
 * The flags purchasing_ and close_pending_ carry that delayed close between update_buttons and
 * finish_purchase_. The constructor binds the layout to editable properties, so it has to make the
 * holders before it styles the spots and fills in the texts.
 */
#include "game/screens/buy_water_control.h"

#include <stdexcept>
#include <string>

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "game/farm/farm.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/screens/format_number.h"
#include "game/screens/shop_item.h"
#include "q/io/vitality.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control_placement.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace buy_water_detail {

// The root of the property paths: each button, spot and label adds its own name, as in
// "root/controls/buy_water/buy".
const std::string kPath = "root/controls/buy_water";
const char kButtonStyle[] = "root/button_styles/normal";

// A spot's "font" (a skin font id; empty keeps the spot's own) and "color", bound on its holder:
// an edit applies at once.
template <typename Spot>
void style_spot(Spot& spot, quern::loom::LoomPropertyHolder& holder) {
  using quern::properties::make_property_value_updater;
  // The updaters keep this raw pointer, so a spot has to outlive its holder. The class declares
  // its spots before the holders, and members are destroyed in reverse order, so the holders go
  // first.
  Spot* target = &spot;
  const auto set_font = [target](const std::string& name) {
    if (!name.empty()) target->set_font(quern::loom::skin().find_font(name));
  };
  set_font(holder.property_text("font", "", make_property_value_updater<const std::string&>(set_font)));
  spot.set_color(holder.property("color", Loom::Color(255, 255, 255),
                                 make_property_value_updater<const Loom::Color&>(
                                     [target](const Loom::Color& color) { target->set_color(color); })));
}

std::wstring number_text(int value) { return std::to_wstring(value); }

}  // namespace buy_water_detail

BuyWaterControl::BuyWaterControl(Game* game, boost::function<void()> on_purchase)
    : game_(game), on_purchase_(std::move(on_purchase)) {
  namespace ql = quern::loom;
  using namespace buy_water_detail;
  // The reaction is a pointer to a member of this class or its base, which lets close be passed
  // like the two buying methods. The click handler keeps a raw this, which holds because the
  // control owns the buttons.
  auto button = [this](const std::string& name, void (BuyWaterControl::*reaction)()) {
    auto made = std::make_unique<ql::StringButton>(this, kPath + "/" + name, kButtonStyle, nullptr);
    made->set_on_click([this, reaction] { (this->*reaction)(); });
    return made;
  };
  buy_button_ = button("buy", &BuyWaterControl::buy_one);
  buy_all_button_ = button("buy_all", &BuyWaterControl::buy_all);
  exit_button_ = button("exit", &ShopItemOnClickControl::close);

  title_holder_ = std::make_unique<ql::PropertySpotHolder>(&title_spot_, this, kPath + "/title", false,
                                                           ql::kLangPropertyManagerId);
  desc_holder_ = std::make_unique<ql::PropertySpotHolder>(&desc_spot_, this, kPath + "/desc", false,
                                                          ql::kLangPropertyManagerId);
  water_holder_ = std::make_unique<ql::PropertySpotHolder>(&water_spot_, this, kPath + "/water", false,
                                                           ql::kLangPropertyManagerId);
  money_holder_ = std::make_unique<ql::PropertySpotHolder>(&money_spot_, this, kPath + "/money", false,
                                                           ql::kLangPropertyManagerId);
  props_ = std::make_unique<ql::LoomPropertyHolder>(kPath, ql::kLangPropertyManagerId);
  // The size is 400 by 300 unless the property gives another; a later edit goes straight to
  // set_dimensions.
  set_dimensions(props_->property("dimensions", math::Dimensions2<int>(400, 300),
                                  ql::make_updater_from_bind(&ql::Control::set_dimensions, this)));
  price_label_ = std::make_unique<ql::TextSpotProp>(this, kPath + "/water_price", "", ql::kLangPropertyManagerId,
                                                    ql::kLangPropertyManagerId);

  style_spot(title_spot_, *title_holder_);
  style_spot(desc_spot_, *desc_holder_);
  style_spot(water_spot_, *water_holder_);
  style_spot(money_spot_, *money_holder_);
  title_spot_.set_rect_alignment_hor(1);
  desc_spot_.set_rect_alignment_hor(1);
  water_spot_.set_centered();
  money_spot_.set_centered();

  ql::Skin& skin = ql::skin();
  buy_button_->set_text(skin.text("root/button/buy_water/@label"));
  buy_all_button_->set_text(skin.text("root/button/buy_water_all/@label"));
  exit_button_->set_text(skin.text("root/button/buy_water_exit/@label"));
  title_spot_.set_text(skin.text("root/buy_water/@title"));
  desc_spot_.set_text(skin.text("root/buy_water/@desc"));
  // These two come last because they use the buy buttons and the price label, which have to exist
  // by then.
  update_buttons();
  update_texts();
}

BuyWaterControl::~BuyWaterControl() {
  // The label's spot is drawn by this control; it goes before the control does.
  price_label_.reset();
}

// Works the price out anew on each call. A result of 0 or less becomes 1, so a unit is never free
// and every pass of the loop in buy_all has a cost.
int BuyWaterControl::unit_price() const {
  const int price = buy_price(Water().price(), *game_);
  return price <= 0 ? 1 : price;
}

bool BuyWaterControl::storage_full_() const { return Water().limit_reached(*game_); }

void BuyWaterControl::update_buttons() {
  const bool full = storage_full_();
  // With a price of 4, money of 4 is enough and 3 is not; a full storage disables both buttons
  // whatever the money.
  const bool enabled = game_->money() >= unit_price() && !full;
  buy_button_->set_enabled(enabled);
  buy_all_button_->set_enabled(enabled);
  if (!full) return;
  // During a purchase the close is only noted, because closing may destroy this control while
  // finish_purchase_ still has texts to refresh and a callback to run.
  if (purchasing_) {
    close_pending_ = true;
  } else {
    close();
  }
}

void BuyWaterControl::update_texts() {
  using buy_water_detail::number_text;
  quern::loom::Skin& skin = quern::loom::skin();
  // The plain number: no digit groups in this label.
  PlaceholderMap price_values;
  price_values.set(L"%price%", number_text(unit_price()));
  price_label_->text_spot()->set_text(skin.text_with_placeholders("root/button/water_price/@label", price_values));

  const Water water;
  PlaceholderMap water_values;
  water_values.set(L"%current%", number_text(game_->inventory_manager(water).count(water)));
  // Without a current farm the capacity is shown as 0.
  const boost::shared_ptr<Farm> farm = game_->current_farm();
  water_values.set(L"%total%", number_text(farm ? farm->water_capacity() : 0));
  water_spot_.set_text(skin.text_with_placeholders("root/buy_water/@water", water_values));
  water_spot_.set_centered();

  PlaceholderMap money_values;
  money_values.set(L"%money%", format_number(game_->money(), "root/delimiter/@text"));
  money_spot_.set_text(skin.text_with_placeholders("root/buy_water/@money", money_values));
  money_spot_.set_centered();
}

// Checks neither money nor room. buy_one and the first pass of buy_all rely on their buttons being
// enabled only when a unit fits and can be paid.
void BuyWaterControl::add_unit_() {
  game_->add_item(boost::make_shared<Water>());
  game_->add_money(-unit_price());
}

void BuyWaterControl::buy_one() {
  quern::loom::play_sound("data/sounds/buy_water", false, true);
  add_unit_();
  finish_purchase_();
}

void BuyWaterControl::buy_all() {
  quern::loom::play_sound("data/sounds/buy_water_all", false, true);
  // The first unit is bought unchecked, then storage and money are tested before each further one.
  // With money 10, price 3 and ample room it buys at 10, 7 and 4 and stops with 1 left; with room
  // for two it stops at 4.
  do {
    add_unit_();
  } while (!storage_full_() && game_->money() >= unit_price());
  finish_purchase_();
}

void BuyWaterControl::finish_purchase_() {
  // The flag is up only around the refresh, so a full storage found there sets close_pending_
  // instead of closing. It is down again before the callback, and clearing close_pending_ first
  // keeps an earlier request from counting for this purchase.
  purchasing_ = true;
  close_pending_ = false;
  update_buttons();
  update_texts();
  purchasing_ = false;
  // The unit was bought whatever the callback does.
  if (!on_purchase_) throw std::runtime_error("call to empty boost::function");
  // The callback may close the dialog too: a watcher tells whether this is still here.
  VitalityWatcher alive(this);
  on_purchase_();
  // The watcher has to be asked first: close_pending_ is a member and can't be read once the
  // callback has destroyed the dialog.
  if (alive.alive() && close_pending_) close();
}

quern::loom::EventFilterResult BuyWaterControl::filter_event(const quern::loom::events::Event&) {
  return quern::loom::EventFilterResult(true);
}

quern::loom::EventHandleResult BuyWaterControl::handle_event(const quern::loom::events::Event&) {
  return quern::loom::EventHandleResult(true);
}

// Draws only the spots and the price label; the buttons were made with this control as their
// parent and are not drawn here.
void BuyWaterControl::on_draw(Loom::Graphics* g) {
  title_spot_.draw(g);
  desc_spot_.draw(g);
  water_spot_.draw(g);
  money_spot_.draw(g);
  price_label_->text_spot()->draw(g);
}

}  // namespace quern::fern_hollow
