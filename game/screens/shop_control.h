#pragma once
// The working surface of the farm shop: a control as large as the window over the farm picture
// that shows the location's shop items, gives them the hover and the presses, raises the
// purchase dialog of the pressed item out of the press point, and shows the shop's tutorial
// balloons (the first plant, selling the products, buying water). It owns the statistics panel
// and the small weather indicator of the shop screen.
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/farm/controller_list.h"
#include "game/screens/shop_item.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"

namespace quern::loom {
class Tooltip;
}

namespace quern::fern_hollow {

class Farm;
class Game;
class GameWhetherTimeControl;
class ItemStatControl;
class RidgesShopItem;

class ShopControl : public quern::loom::Control {
 public:
  using Items = std::list<boost::shared_ptr<ShopItem>>;

  // Sized to the window and centred in the parent, the items built; on a game past its first
  // day the first plant counts as bought.
  ShopControl(quern::loom::Control* parent, Farm* farm);
  ~ShopControl() override;

  // Builds the items and the balloons again, but only at construction and when both the money
  // and the total earned changed since the last build: a purchase in the shop keeps the items.
  void on_activated();
  // The next on_activated builds again whatever the money did (a purchase opened more to buy).
  void forget_build() { seen_money_ = seen_total_earned_ = -1; }
  // The shop screen's frame step.
  void update(float seconds);
  // The game's mark "first_vegetation".
  bool first_vegetation_done() const;
  // The start-day button pressed before the first plant was bought: the balloon blinks.
  void blink_first_vegetation_balloon();
  // The ridges item opens its own balloon in place of this one.
  void drop_first_vegetation_balloon();
  bool menu_requested() const;
  void clear_menu_request();
  boost::shared_ptr<ItemStatControl> item_stat_control() const { return item_stat_; }
  // The panel moves to the parent, above the shop screen's buttons.
  void attach_item_stat(quern::loom::Control* parent);

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  // The first item in list order the point hits; null when none does.
  ShopItem* item_at(const math::Point2<int>& point) const;
  // The pressed item's own dialog, or the generic one; nothing when the item dealt with the press
  // or cannot be bought.
  void open_purchase_dialog(ShopItem* item, const math::Point2<int>& press_point);
  void buy_and_close(ShopItem* item);
  void close_dialog();

  const Items& items() const { return items_; }
  ShopItem* hovered_item() const { return hovered_item_; }
  // The first ridges item of the list, whose ridge the first-vegetation balloon points at.
  RidgesShopItem* ridges_item() const { return ridges_item_; }
  const PurchasePopup& popup() const { return popup_; }
  // A purchase dialog of the shop or of an item is up, or presses are still held back after one.
  bool dialog_open() const;
  // One of the shop's tutorial balloons shows (the ridges item's own among them).
  bool balloon_shown() const;
  // While a screen lies above the shop (a tutorial topic, a message) its balloons wait hidden;
  // one the player has seen goes.
  void set_balloons_allowed(bool allowed) { balloons_allowed_ = allowed; }
  const ControllerList& controllers() const { return controllers_; }
  quern::loom::Tooltip* first_vegetation_balloon() const { return first_vegetation_balloon_.get(); }
  quern::loom::Tooltip* sell_balloon() const { return sell_balloon_.get(); }
  quern::loom::Tooltip* buy_water_balloon() const { return buy_water_balloon_.get(); }
  GameWhetherTimeControl* weather() const { return weather_time_.get(); }
  int blink_count() const { return blink_count_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  Game& game_() const;
  void set_cursor_(int kind) const;
  // The first-vegetation balloon follows the ridge the ridges item offers for the first plant.
  void follow_ridges_item_();
  void show_first_vegetation_balloon_();
  void show_sell_balloon_();
  void show_buy_water_balloon_();
  // The shop's balloons show one at a time: the first plant's, then buying water, then selling.
  void show_one_balloon_();
  // A balloon the player has seen raises its flag and goes once the player turns away to a dialog.
  void retire_seen_balloon_(std::unique_ptr<quern::loom::Tooltip>& balloon, const char* flag, bool turned_away);
  bool water_sign_shown_() const;

  Farm* farm_;
  boost::shared_ptr<ItemStatControl> item_stat_;
  std::unique_ptr<GameWhetherTimeControl> weather_time_;
  ControllerList controllers_;
  Items items_;
  ShopItem* hovered_item_ = nullptr;
  RidgesShopItem* ridges_item_ = nullptr;
  PurchasePopup popup_;
  bool balloons_allowed_ = true;
  std::unique_ptr<quern::loom::Tooltip> first_vegetation_balloon_;
  std::unique_ptr<quern::loom::Tooltip> sell_balloon_;
  std::unique_ptr<quern::loom::Tooltip> buy_water_balloon_;
  float blink_left_ = 0.0f;
  float blink_time_ = 0.0f;
  int blink_count_ = 0;
  int seen_money_ = -1;
  int seen_total_earned_ = -1;
};

}  // namespace quern::fern_hollow
