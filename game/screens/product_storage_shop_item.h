#pragma once
// The shop's product storage: the farm's boxes with their fill, the next box offered translucent
// until the pointer brings it up, its buy box, and the sell-products box. An installed box or the
// sell-products button opens the bouquets screen over the shop, where the products are sold.
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "game/screens/shop_item.h"
#include "game/screens/storage_offer.h"

namespace quern::loom {
class PropertyControlHolder;
}
namespace quern::screens {
class Screen;
}

namespace quern::fern_hollow {

class ChangeCapacityObject;

class ProductStorageShopItem : public ShopItem {
 public:
  // A press on one of the item's buttons, passed to the shop as a press on the item at the point.
  using PressRoute = boost::function<void(ShopItem*, const math::Point2<int>&)>;

  explicit ProductStorageShopItem(Game& game);
  ~ProductStorageShopItem() override;

  bool update(float seconds) override;
  void draw(Loom::Graphics* g) override;
  void on_cursor_move(const math::Point2<int>& cursor) override;
  bool on_click(ShopControl* host) override;
  void on_buy() override;
  void refresh() override;
  void attach(quern::loom::Control* host) override;
  const std::wstring& title() const override { return title_text_; }
  int price() const override { return box_price_; }
  std::shared_ptr<Loom::Image> picture() const override;
  const std::wstring& description() const override { return description_text_; }
  bool is_unavailable() const override { return false; }
  bool hit_test(const math::Point2<int>& point) const override;
  boost::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;
  void on_hover_end() override;

  void set_press_route(PressRoute route) { press_route_ = std::move(route); }

  // The next box's opacity, 0.75 at rest and 1 under the pointer.
  float next_box_opacity() const { return next_box_.strength(); }
  const ChangeCapacityObject* next_box() const { return next_box_.unit(); }
  const ChangeCapacityObject* box_under_cursor() const { return box_under_cursor_; }
  const std::vector<std::shared_ptr<ChangeCapacityObject>>& box_pictures() const { return box_pictures_; }
  // Null until attached with a box offered.
  ShopButtonSet* buy_box_set() const { return next_box_.box(); }
  // Null until attached.
  ShopButtonSet* sell_products_set() const { return sell_products_set_.get(); }
  // The screen the last press opened; empty while none opened.
  const boost::shared_ptr<quern::screens::Screen>& bouquets_screen() const { return bouquets_screen_; }

  // The installed box whose picture holds the point, the later one where pictures overlap; none
  // on the first day, before anything grew.
  ChangeCapacityObject* box_at(const math::Point2<int>& point) const;

 private:
  void build_buy_box_set_();
  void build_sell_products_set_();
  void press_button_(bool& flag, ShopButtonSet& box);
  void open_bouquets_screen_();

  Game& game_;
  std::wstring title_text_;
  std::wstring description_text_;
  int box_price_ = 0;
  ChangeCapacityObject* box_under_cursor_ = nullptr;
  bool needs_refresh_ = false;
  std::vector<std::shared_ptr<ChangeCapacityObject>> box_pictures_;
  StorageOffer next_box_;
  boost::shared_ptr<quern::screens::Screen> bouquets_screen_;
  quern::loom::Control* host_ = nullptr;
  bool buy_button_pressed_ = false;
  bool sell_button_pressed_ = false;
  std::unique_ptr<ShopButtonSet> sell_products_set_;
  std::unique_ptr<quern::loom::PropertyControlHolder> sell_products_props_;
  SeenMoney seen_money_;
  PressRoute press_route_;
};

void register_product_storage_shop_item();

}  // namespace quern::fern_hollow
