#pragma once
// The panel on which the player sells loose products: a row of slots, one product kind a slot in
// name order, each with its picture, the number of units, the unit price after the selling skill
// and two buttons, sell one and sell all. Its layout lives in editable properties under
// "root/shop_screen_farm/sell_products"; editing "slots_count" rebuilds the slots at once.
#include <list>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "game/farm/inventory_item.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/string_spot.h"

namespace quern::loom {
class StringButton;
}

namespace quern::fern_hollow {

class Game;

// The rectangle a w x h picture is drawn into when squeezed into the area keeping its
// proportions, never enlarged, centred (integer halves) and offset by the area's corner.
struct FittedPicture {
  math::Point2<int> position;
  math::Dimensions2<int> size;
};
FittedPicture fit_picture(int width, int height, const math::Point2<int>& area_position,
                          const math::Dimensions2<int>& area_size);

class SellProductsControl : public quern::loom::Control {
 public:
  using Units = std::list<InventoryItemPtr>;
  using OnSold = boost::function<void(const InventoryItemPtr&)>;
  // After a sell-all: the coins it paid, and the window point at the right of its button.
  using OnSoldAll = boost::function<void(int paid, const math::Point2<int>& at)>;

  class Slot : public quern::loom::Control {
   public:
    // Frames the picture rectangle where the slot draws it.
    class SlotPropertyHolder : public quern::loom::RectanglePropertyHolder {
     public:
      explicit SlotPropertyHolder(Slot* slot);
      math::Point2<int> window_position() const override;

     private:
      Slot* slot_;
    };

    Slot(int index, SellProductsControl* owner);
    ~Slot() override;

    void fill(const Units& units);
    void clear();
    void sell_one();
    void sell_all();

    const Units& goods() const { return goods_; }
    const quern::loom::StringSpot& count_spot() const { return count_spot_; }
    const quern::loom::StringSpot& price_spot() const { return price_spot_; }
    const math::Point2<int>& picture_position() const { return picture_position_; }
    const math::Dimensions2<int>& picture_size() const { return picture_size_; }
    quern::loom::StringButton& sell_button() { return *sell_button_; }
    quern::loom::StringButton& sell_all_button() { return *sell_all_button_; }
    quern::loom::Control& picture_area() { return *picture_area_; }

   protected:
    void on_draw(Loom::Graphics* g) override;

   private:
    // Each unit on its own, rounded half up, so selling all equals selling one by one.
    int unit_price_(const InventoryItemPtr& unit) const;
    // Paid and taken out of the inventory at once, so a unit can never be sold twice.
    void sell_unit_(const InventoryItemPtr& unit);
    void show_units_(bool shown);

    SellProductsControl* owner_;
    Units goods_;
    math::Point2<int> picture_position_{0, 0};
    math::Dimensions2<int> picture_size_{50, 50};
    quern::loom::StringSpot count_spot_;
    quern::loom::StringSpot price_spot_;
    std::shared_ptr<quern::loom::PropertyControlHolder> slot_holder_;
    std::shared_ptr<SlotPropertyHolder> picture_holder_;
    std::shared_ptr<quern::loom::PropertySpotHolder> count_text_holder_;
    std::shared_ptr<quern::loom::PropertySpotHolder> price_text_holder_;
    std::shared_ptr<quern::loom::StringButton> sell_button_;
    std::shared_ptr<quern::loom::StringButton> sell_all_button_;
    std::shared_ptr<quern::loom::Control> picture_area_;
  };

  // The slots exist and are filled when the constructor returns.
  SellProductsControl(Game* game, const OnSold& on_sold);
  ~SellProductsControl() override;

  void rebuild_slots(int count);
  // Refills the slots from the product inventory as it is now.
  void update_slots();

  Game& game() const { return *game_; }
  const OnSold& on_sold() const { return on_sold_; }
  void set_on_sold_all(const OnSoldAll& on_sold_all) { on_sold_all_ = on_sold_all; }
  const OnSoldAll& on_sold_all() const { return on_sold_all_; }
  const std::vector<std::shared_ptr<Slot>>& slots() const { return slots_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  Game* game_;
  OnSold on_sold_;
  OnSoldAll on_sold_all_;
  std::vector<std::shared_ptr<Slot>> slots_;
  // Slots alive past a refill started by one of their own buttons, until the next draw.
  std::vector<std::shared_ptr<Slot>> retired_slots_;
  quern::loom::PropertyControlHolder holder_;
};

}  // namespace quern::fern_hollow
