#pragma once
// The shop's dialog for buying water between days: the water held against the storage's
// capacity, the player's money, the price of one unit, and buttons to buy one unit, to buy as
// much as fits and can be paid, and to leave. The shop gives it its close action.
#include <memory>

#include <boost/function.hpp>

#include "game/screens/shop_item_on_click_control.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/gui/text_spot.h"

namespace quern::loom {
class LoomPropertyHolder;
class PropertySpotHolder;
class StringButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class Game;

class BuyWaterControl : public ShopItemOnClickControl {
 public:
  // `on_purchase` runs after every purchase; the shop always gives one.
  BuyWaterControl(Game* game, boost::function<void()> on_purchase);
  ~BuyWaterControl() override;

  // The water's price after the buying skill; never below 1.
  int unit_price() const;
  // Both buy buttons while one more unit fits and can be paid. A full storage closes the
  // dialog, at the end of the purchase when one is running.
  void update_buttons();
  void update_texts();
  void buy_one();
  void buy_all();

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  quern::loom::StringButton& buy_button() { return *buy_button_; }
  quern::loom::StringButton& buy_all_button() { return *buy_all_button_; }
  quern::loom::StringButton& exit_button() { return *exit_button_; }
  const quern::loom::StringSpot& water_spot() const { return water_spot_; }
  const quern::loom::StringSpot& money_spot() const { return money_spot_; }
  const quern::loom::TextSpotProp& price_label() const { return *price_label_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  bool storage_full_() const;
  // Pays for one unit and puts it in the farm's inventory.
  void add_unit_();
  // The buttons and texts follow the purchase, then the creator is told; the dialog closes last,
  // as closing may destroy it.
  void finish_purchase_();

  Game* game_;
  boost::function<void()> on_purchase_;
  quern::loom::TextSpot title_spot_;
  quern::loom::TextSpot desc_spot_;
  quern::loom::StringSpot water_spot_;
  quern::loom::StringSpot money_spot_;
  std::unique_ptr<quern::loom::StringButton> buy_button_;
  std::unique_ptr<quern::loom::StringButton> buy_all_button_;
  std::unique_ptr<quern::loom::StringButton> exit_button_;
  std::unique_ptr<quern::loom::PropertySpotHolder> title_holder_;
  std::unique_ptr<quern::loom::PropertySpotHolder> desc_holder_;
  std::unique_ptr<quern::loom::PropertySpotHolder> water_holder_;
  std::unique_ptr<quern::loom::PropertySpotHolder> money_holder_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> props_;
  std::unique_ptr<quern::loom::TextSpotProp> price_label_;
  bool purchasing_ = false;
  bool close_pending_ = false;
};

}  // namespace quern::fern_hollow
