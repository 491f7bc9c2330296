#pragma once
// What the water storage and the product storage items show alike of their next unit: its
// picture, translucent and empty at rest, lighting up and filling under the pointer (from rest
// to full in 0.1 s, back in 0.5 s), the same unit drawn full for the purchase dialog, and the buy
// box next to it.
#include <memory>

#include <boost/function.hpp>

#include "game/farm/value_tween.h"
#include "game/screens/shop_item.h"
#include "q/math/point2.h"

namespace quern::loom {
class PropertyControlHolder;
}

namespace quern::fern_hollow {

class ChangeCapacityObject;

// The point lies on the picture's rectangle: left and top edges in, right and bottom out.
bool picture_holds(const ChangeCapacityObject& picture, const math::Point2<int>& point);

// A box without a price built on the host and placed by the rectangle properties at `path` (its
// pictures' path), its picture chosen by `key` and its stored size that of the picture. The property
// holder must not outlive the box.
std::unique_ptr<quern::loom::PropertyControlHolder> build_placed_box(ShopButtonSet& box, const std::string& path,
                                                                     quern::loom::Control* host,
                                                                     boost::function<void()> on_click,
                                                                     const std::string& key);

// The buy box of a storage's next unit, labelled "root/button/<label>/@label": every farm lays it
// out as the first farm's product storage does.
ShopButtonSet::Look storage_buy_box_look(const std::string& label);

class StorageOffer {
 public:
  // `rest`: the strength of the unit without the pointer on it; the box reads its offset
  // ("offset", default (0, 0)) from its pictures' property holder.
  StorageOffer(float rest, ShopButtonSet::Look box_look);
  ~StorageOffer();
  StorageOffer(const StorageOffer&) = delete;
  StorageOffer& operator=(const StorageOffer&) = delete;

  // Nothing offered; the box stays as it is until the next show_box.
  void clear();
  // The unit is offered empty at rest; the dialog picture shows it full.
  void offer(std::shared_ptr<ChangeCapacityObject> unit);
  ChangeCapacityObject* unit() const { return unit_.get(); }
  const std::shared_ptr<Loom::MemoryImage>& dialog_picture() const { return dialog_picture_; }
  bool holds(const math::Point2<int>& point) const { return unit_ && picture_holds(*unit_, point); }

  // Lights the unit up when the pointer comes onto it and fades it back when it leaves; from
  // wherever the strength is, at the same pace.
  void hover(bool over);
  bool hovered() const { return hovered_; }
  float strength() const { return strength_.value(); }
  // The strength runs on and the unit's fill follows it; true while the strength changes.
  bool update(float seconds);
  void draw(Loom::Graphics* g);

  // The box beside the offered unit, priced and with its picture by the money; hidden without a
  // unit offered. Built on the first call with a unit.
  void show_box(quern::loom::Control* host, boost::function<void()> on_click, int price, int money);
  // Null until a box was shown.
  ShopButtonSet* box() const { return box_.get(); }

 private:
  float rest_;
  ShopButtonSet::Look box_look_;
  std::shared_ptr<ChangeCapacityObject> unit_;
  std::shared_ptr<Loom::MemoryImage> dialog_picture_;
  ValueTween strength_{1.0f};
  bool hovered_ = false;
  std::unique_ptr<ShopButtonSet> box_;
};

}  // namespace quern::fern_hollow
