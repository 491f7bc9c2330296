#pragma once
// The shop's well: the location's well and its pail at their places on the farm, half strength
// with a buy box while not bought, brightened and with a filling pail under the pointer.
// Buying gives the game a copy of the location's well item, whose apply step puts the well and
// its pail on the farm.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/farm/value_tween.h"
#include "game/farm/well_item.h"
#include "game/screens/shop_item.h"
#include "q/math/dimensions2.h"

namespace Loom {
class MemoryImage;
}
namespace quern::loom {
class PropertyControlHolder;
}

namespace quern::fern_hollow {

class ChangeCapacityObject;

class WellShopItem : public ShopItem {
 public:
  // A press on the buy button, passed to the shop as a press on the item at the point.
  using PressRoute = boost::function<void(ShopItem*, const math::Point2<int>&)>;

  explicit WellShopItem(Game& game);
  ~WellShopItem() override;

  bool update(float seconds) override;
  void draw(Loom::Graphics* g) override;
  void on_buy() override;
  void refresh() override;
  void attach(quern::loom::Control* host) override;
  // With the mark "shop_well", on a farm that allows the well and has its place.
  bool is_available(Game& game) override;
  const std::wstring& title() const override { return title_; }
  int price() const override { return price_; }
  std::shared_ptr<Loom::Image> picture() const override;
  const std::wstring& description() const override { return description_; }
  bool is_unavailable() const override { return bought_; }
  // Opaque pixels of the well or of the pail.
  bool hit_test(const math::Point2<int>& point) const override;
  boost::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override { return bought_ ? 1 : 7; }
  void on_hover_start() override;
  void on_hover_end() override;

  void set_press_route(PressRoute route) { press_route_ = std::move(route); }

  bool bought() const { return bought_; }
  // The alpha the well and pail are drawn with: 0.5 at rest while not bought.
  float strength() const { return strength_.value(); }
  // The shown pail's fill: empty at rest, full under the pointer.
  float pail_fill() const { return fill_.value(); }
  const math::Point2<int>& well_position() const { return well_at_; }
  const math::Point2<int>& pail_position() const { return pail_at_; }
  // Null until attached while not bought.
  ShopButtonSet* buy_box() const { return buy_box_.get(); }

 private:
  void build_picture_();
  void press_buy_button_();

  Game& game_;
  WellItem well_item_;
  // False when the farm lacks the well's place: nothing is shown or offered.
  bool placed_ = false;
  std::shared_ptr<Loom::Image> well_picture_;
  math::Point2<int> well_at_{0, 0};
  math::Point2<int> pail_at_{0, 0};
  math::Dimensions2<int> well_size_{0, 0};
  ValueTween strength_{1.0f};
  ValueTween fill_{0.0f};
  int price_ = 0;
  bool bought_ = false;
  std::wstring description_;
  std::wstring title_;
  std::shared_ptr<Loom::MemoryImage> picture_;
  std::unique_ptr<ChangeCapacityObject> pail_picture_;
  std::shared_ptr<Loom::Image> pail_container_;
  std::unique_ptr<ShopButtonSet> buy_box_;
  std::unique_ptr<quern::loom::PropertyControlHolder> buy_box_props_;
  // Pixel copies made by the first hit test.
  mutable std::unique_ptr<Loom::MemoryImage> well_hits_;
  mutable std::unique_ptr<Loom::MemoryImage> pail_hits_;
  SeenMoney seen_money_;
  PressRoute press_route_;
};

void register_well_shop_item();

}  // namespace quern::fern_hollow
