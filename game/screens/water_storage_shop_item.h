#pragma once
// The shop's water storage: the farm's barrels with their fill, the next barrel offered at half
// strength until the pointer brings it up, its buy box, and the buy-water box and barrel clicks
// that open the water purchase dialog.
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "game/screens/shop_item.h"
#include "game/screens/storage_offer.h"

namespace quern::loom {
class PropertyControlHolder;
}

namespace quern::fern_hollow {

class ChangeCapacityObject;

class WaterStorageShopItem : public ShopItem {
 public:
  // A press on one of the item's buttons, passed to the shop as a press on the item at the point.
  using PressRoute = boost::function<void(ShopItem*, const math::Point2<int>&)>;

  explicit WaterStorageShopItem(Game& game);
  ~WaterStorageShopItem() override;

  bool update(float seconds) override;
  void draw(Loom::Graphics* g) override;
  void on_cursor_move(const math::Point2<int>& cursor) override;
  void on_buy() override;
  void refresh() override;
  void attach(quern::loom::Control* host) override;
  const std::wstring& title() const override { return title_; }
  int price() const override { return barrel_price_; }
  std::shared_ptr<Loom::Image> picture() const override;
  const std::wstring& description() const override { return description_; }
  bool is_unavailable() const override { return false; }
  boost::shared_ptr<quern::loom::Control> create_buy_control() override;
  bool hit_test(const math::Point2<int>& point) const override;
  boost::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;
  void on_hover_end() override;

  void set_press_route(PressRoute route) { press_route_ = std::move(route); }

  // The offered barrel's strength, 0.5 at rest and 1 under the pointer.
  float offer_strength() const { return offer_.strength(); }
  const ChangeCapacityObject* offered_barrel() const { return offer_.unit(); }
  const ChangeCapacityObject* hovered_barrel() const { return hovered_barrel_; }
  const std::vector<std::shared_ptr<ChangeCapacityObject>>& barrels() const { return barrel_pictures_; }
  // Null until attached with a barrel offered.
  ShopButtonSet* barrel_box() const { return offer_.box(); }
  ShopButtonSet* water_box() const { return water_box_.get(); }
  quern::loom::PropertyControlHolder* water_box_props() const { return water_box_props_.get(); }

 private:
  bool may_buy_water_() const;
  bool water_affordable_() const;
  bool storage_full_() const;
  ChangeCapacityObject* barrel_at_(const math::Point2<int>& point) const;
  void build_barrel_box_();
  void update_water_box_();
  void refresh_fills_();
  void press_button_(bool& flag, ShopButtonSet& box);

  Game& game_;
  std::wstring title_;
  std::wstring description_;
  int barrel_price_ = 0;
  ChangeCapacityObject* hovered_barrel_ = nullptr;
  bool barrel_bought_ = false;
  std::vector<std::shared_ptr<ChangeCapacityObject>> barrel_pictures_;
  StorageOffer offer_;
  quern::loom::Control* host_ = nullptr;
  bool clicking_barrel_button_ = false;
  bool clicking_water_button_ = false;
  std::unique_ptr<ShopButtonSet> water_box_;
  std::unique_ptr<quern::loom::PropertyControlHolder> water_box_props_;
  SeenMoney last_money_;
  PressRoute press_route_;
};

void register_water_storage_shop_item();

}  // namespace quern::fern_hollow
