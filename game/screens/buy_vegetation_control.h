#pragma once
// The plants the farm sells, in a row inside the ridges' balloon: each one's picture over a label
// with its name and price. Pressing a plant the money covers buys it through the owner's action;
// pressing one it does not cover makes its price blink red. Escape asks the owner to close.
#include <list>
#include <memory>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class TextSpot;
}

namespace quern::fern_hollow {

class Farm;
class Vegetation;

class BuyVegetationControl : public quern::loom::Control {
 public:
  using BuyAction = boost::function<void(boost::shared_ptr<Vegetation>)>;
  using CloseAction = boost::function<void()>;

  struct Entry {
    // Handed to the buy action as it is.
    boost::shared_ptr<Vegetation> vegetation;
    // The column's left edge and the picture's top.
    int x = 0;
    int y = 0;
    boost::shared_ptr<quern::loom::TextSpot> label;
    // Fixed when the chooser is made.
    bool affordable = false;
    std::shared_ptr<Loom::Image> picture;
    int picture_width = 0;
    int picture_height = 0;
  };

  BuyVegetationControl(Farm& farm, BuyAction on_buy, CloseAction on_close);
  ~BuyVegetationControl() override;

  // Advances the price blink; true while it runs.
  bool update(float seconds);

  const std::list<Entry>& entries() const { return entries_; }
  const Entry* hovered() const { return hovered_; }
  bool is_blinking() const { return blinking_; }
  int blinks_left() const { return blinks_left_; }

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  // The picture's left edge: centred over a label wider than it.
  static int picture_x_(const Entry& entry);
  void hover_at_(const math::Point2<int>& point);
  void press_();

  std::list<Entry> entries_;
  Entry* hovered_ = nullptr;
  float blink_interval_ = 0.075f;
  float blink_timer_ = 0.0f;
  int blink_count_ = 3;
  int blinks_left_ = 0;
  bool blinking_ = false;
  BuyAction on_buy_;
  CloseAction on_close_;
};

}  // namespace quern::fern_hollow
