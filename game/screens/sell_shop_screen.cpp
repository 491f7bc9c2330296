/*
 * Offers the goods that the old shop collects from the game's inventory and the current farm's,
 * and sells them singly or by kind. Each activation builds one GoodsUnit per kind and inventory;
 * its buttons pay the game and mark the items removed. A sold-out unit only raises finished_, and
 * on_calculate later detaches it, drops it and lays out the table again, so the click handler is
 * not left running inside a destroyed control. The money text follows the game's balance by
 * comparison at each draw.
 */
#include "game/screens/sell_shop_screen.h"

#include <map>
#include <string>

#include "framework/media/color.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/old_shop.h"
#include "game/screens/app.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/format_number.h"
#include "game/screens/frame_step.h"
#include "game/screens/paths.h"
#include "game/screens/shop_item.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/cell_layout.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

namespace sell_shop_screen_detail {

const char kSellShopSkinPath[] = "root/shop_screens/sell_shop_screen";
const char kTable[] = "root/shop_screens/table";
const char kUnitTable[] = "root/shop_screens/sell_shop_screen/item_table";
const char kButtonStyle[] = "root/button/shop";
const char kFont[] = "root/button/shop/font";
const char kDelimiter[] = "root/delimiter/@text";

// The spot is sized to its text, so the font and the text must be set before text_size is asked.
// The position is not touched, which lets a text be replaced without a new layout.
void prepare_spot(quern::loom::StringSpot& spot, const std::wstring& text) {
  spot.set_font(quern::loom::skin().font(kFont));
  spot.set_color(Loom::Color(0, 0, 0));
  spot.set_text(text);
  spot.set_dimensions(spot.text_size());
}

std::wstring text_with(const char* path, const wchar_t* key, const std::wstring& value) {
  PlaceholderMap values;
  values.set(key, value);
  return quern::loom::skin().text_with_placeholders(path, values);
}

}  // namespace sell_shop_screen_detail

// --- one kind of goods -------------------------------------------------------------------------

SellShopScreen::GoodsUnit::GoodsUnit(Game* game, const Units& goods) : game_(game), goods_(goods) {
  using namespace sell_shop_screen_detail;
  namespace ql = quern::loom;
  // Needs at least one item, since name, picture and price are taken from the first; add_units_
  // skips empty kinds.
  const InventoryItemPtr& first = goods_.front();
  picture_ = first->create_spot();
  sell_button_ = std::make_unique<ql::StringPushButton>(this, "root/button/shop/sell", kButtonStyle);
  sell_all_button_ = std::make_unique<ql::StringPushButton>(this, "root/button/shop/sell_all", kButtonStyle);
  sell_button_->set_on_click([this] { sell_one(); });
  sell_all_button_->set_on_click([this] { sell_all(); });
  prepare_spot(name_spot_, ql::skin().text("root/item_names/@" + first->name()));
  show_count_();
  prepare_spot(price_spot_, text_with("root/shop_item/@price", L"%price%", format_number(unit_price_(), kDelimiter)));
  if (picture_) picture_->play();
  // The layout comes after the texts, whose sizes are set by then. The picture is optional, and
  // its cell is simply not attached without one.
  ql::CellLayout layout(skin_file_path(), kUnitTable);
  if (picture_) layout.attach_spot(picture_.get(), "item_image");
  layout.attach_control(sell_button_.get(), "action_1");
  layout.attach_control(sell_all_button_.get(), "action_2");
  layout.attach_spot(&name_spot_, "item_name");
  layout.attach_spot(&count_spot_, "item_count");
  layout.attach_spot(&price_spot_, "item_price");
  layout.apply();
  // Gives the control the size of its table, so that the screen's own layout can place it as one
  // cell.
  set_dimensions(layout.size());
}

SellShopScreen::GoodsUnit::~GoodsUnit() = default;

// Reads the front item, so it must be called before the list is popped or cleared for the last
// time.
int SellShopScreen::GoodsUnit::unit_price_() const { return sell_price(goods_.front()->sell_price(), *game_); }

void SellShopScreen::GoodsUnit::show_count_() {
  sell_shop_screen_detail::prepare_spot(
      count_spot_, sell_shop_screen_detail::text_with("root/shop_item/@count", L"%count%",
                                                      std::to_wstring(goods_.size())));
}

// The price is taken and paid while the unit is still in front; only then is the unit marked and
// dropped. The game is notified last, when count and finished_ already agree with the list.
void SellShopScreen::GoodsUnit::sell_one() {
  if (goods_.empty()) return;
  quern::loom::play_sound("data/sounds/sell_one", false, true);
  game_->add_money(unit_price_());
  goods_.front()->mark_removed();
  goods_.pop_front();
  if (!goods_.empty())
    show_count_();
  else
    finished_ = true;
  mark_dirty();
  game_->notify_inventory_changed();
}

// Pays once for the whole list at the first unit's price: 5 units at 7 coins add 35. The list is
// cleared only after the price and size have been read and the units marked.
void SellShopScreen::GoodsUnit::sell_all() {
  if (goods_.empty()) return;
  quern::loom::play_sound("data/sounds/sell_all", false, true);
  // The unit price is rounded once and paid for every unit.
  game_->add_money(unit_price_() * static_cast<int>(goods_.size()));
  for (const InventoryItemPtr& unit : goods_) unit->mark_removed();
  goods_.clear();
  // The control stays in the screen until the next on_calculate; until then the empty list makes
  // further clicks return at once.
  finished_ = true;
  mark_dirty();
  game_->notify_inventory_changed();
}

void SellShopScreen::GoodsUnit::update(float seconds) {
  if (picture_) picture_->update(seconds);
}

void SellShopScreen::GoodsUnit::on_draw(Loom::Graphics* g) {
  if (picture_) picture_->draw(g);
  name_spot_.draw(g);
  count_spot_.draw(g);
  price_spot_.draw(g);
}

// --- the screen --------------------------------------------------------------------------------

SellShopScreen::SellShopScreen(GameSession* game_session, OldShop* old_shop)
    : FHBasicScreen(sell_shop_screen_detail::kSellShopSkinPath),
      game_session_(game_session),
      old_shop_(old_shop),
      step_seconds_(frame_step_seconds(*game_session)),
      push_effect_(std::make_unique<FaderPushScreenEffect>(this, game_session->app(), 0.25f)) {
  // Also sets seen_money_, so the first draw has a balance to compare with.
  make_money_text_();
}

SellShopScreen::~SellShopScreen() {
  // The units were added to the control by raw pointer and are detached before units_ releases
  // them.
  for (const auto& unit : units_) unit->remove_from_parent();
}

// Everything is rebuilt, since the inventories may have changed while the screen was not active.
// The two inventories are collected separately, so a kind held in both appears twice, the game's
// own entry first.
void SellShopScreen::on_activated() {
  FHBasicScreen::on_activated();
  for (const auto& unit : units_) unit->remove_from_parent();
  units_.clear();
  Game& game = *game_session_->game();
  add_units_(game.inventory());
  if (InventoryManager* farm = game.current_farm_inventory()) add_units_(*farm);
  relayout_();
}

void SellShopScreen::add_units_(const InventoryManager& inventory) {
  // Without a shop there is nothing to collect, and the table shows only the money.
  if (!old_shop_) return;
  // Being a map, it yields the kinds in the order of their keys, which becomes their order in the
  // table.
  std::map<std::string, InventoryManager::ItemList> goods;
  old_shop_->collect_goods(inventory, goods);
  for (const auto& kind : goods) {
    // Units sold earlier stay in the inventory, marked, until the game drops them: offering them
    // again would pay for them twice.
    Units held;
    for (const InventoryItemPtr& item : kind.second)
      if (!item->is_removed()) held.push_back(item);
    if (held.empty()) continue;
    auto unit = boost::shared_ptr<GoodsUnit>(new GoodsUnit(game_session_->game(), held));
    units_.push_back(unit);
    control()->add_child(unit.get());
  }
}

// Cells are numbered from 1 in the order of units_. When the second of three kinds is sold out,
// the third moves from "item_3" to "item_2" and the gap closes.
void SellShopScreen::relayout_() {
  quern::loom::CellLayout layout(skin_file_path(), sell_shop_screen_detail::kTable);
  int place = 1;
  for (const auto& unit : units_) layout.attach_control(unit.get(), "item_" + std::to_string(place++));
  layout.attach_spot(&money_spot_, "money");
  layout.apply();
}

void SellShopScreen::make_money_text_() {
  using namespace sell_shop_screen_detail;
  // Remembers the balance the text was made from, which on_draw compares with the current one.
  seen_money_ = game_session_->game()->money();
  prepare_spot(money_spot_, text_with("root/shop_item/@money", L"%money%", format_number(seen_money_, kDelimiter)));
}

void SellShopScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  bool removed = false;
  // The iterator moves on by itself only for a unit that stays; after an erase it is taken from
  // the return value, which is already the next unit.
  for (auto it = units_.begin(); it != units_.end();) {
    if ((*it)->is_finished()) {
      (*it)->remove_from_parent();
      it = units_.erase(it);
      removed = true;
    } else {
      (*it)->update(step_seconds_);
      ++it;
    }
  }
  // However many units went in this pass, the table is laid out once, and not at all when none
  // did.
  if (!removed) return;
  relayout_();
  control()->mark_dirty();
}

void SellShopScreen::on_escape() {
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void SellShopScreen::on_draw(Loom::Graphics* g) {
  // Catches a change of balance from any source, so the sale handlers need not know about this
  // text.
  if (game_session_->game()->money() != seen_money_) make_money_text_();
  money_spot_.draw(g);
}

// The effect is only lent: push_effect_ keeps ownership, so the caller must not delete it.
quern::loom::ScreenEffect* SellShopScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
