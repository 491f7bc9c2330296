#pragma once
// The pail of the farm's well: its water rises while the well refills, and a click pours what
// it holds into the farm's water storage. It is a control on the game screen (it takes the
// clicks) and one of the field's objects (the field control draws it in depth order).
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/farm/control_makers.h"

namespace quern::fern_hollow {

class ChangeCapacityObject;
class RidgeRectangleHolder;

class GameWellControl : public WellControl {
 public:
  // A new well starts with an empty pail that fills at once.
  GameWellControl(Farm* farm, const WellParameters& parameters);
  // For the farm's loader: nothing until the record is read.
  explicit GameWellControl(Farm* farm);
  ~GameWellControl() override;

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  // Never marks the event handled.
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  void update(float seconds) override;
  void refill() override;
  // int32 0, the pail name, int32 delay, fill time, capacity and pail height, float32 delay
  // left and fill.
  void write(quern::io::OStream& out) const override;
  // The leading int32 is ignored; the pictures are loaded after the record.
  void read(quern::io::IStream& in) override;
  int draw_order() const override { return position().y + 50; }
  void draw_on_field(Loom::Graphics* g) override;
  const std::string& pail_name() const override { return pail_name_; }

  // round(capacity × fill / fill time).
  int water_available() const;
  // The kept holder when its name is the path, else a new one on the language manager.
  boost::shared_ptr<RidgeRectangleHolder> rectangle_holder(const std::string& path, const std::string& location);
  // The pail, its water and its mask of the skin's "root/<pail>/…"; the pail is the input mask.
  void load_pictures();

  int delay() const { return delay_; }
  int fill_time() const { return fill_time_; }
  int water_capacity() const { return water_capacity_; }
  int pail_height() const { return pail_height_; }
  float delay_left() const { return delay_left_; }
  float fill() const { return fill_; }
  bool hovering() const { return hovering_; }
  ChangeCapacityObject* pail_picture() const { return pail_picture_.get(); }

 protected:
  // Binds the rectangle to "root/game_screen/well_ctrl/" + the pail name on the game screen.
  void on_added_to_parent() override;

 private:
  // 0..1; a fill time of 0 counts as a full pail.
  float fill_fraction_() const;
  void pour_();

  Farm* farm_;
  std::string pail_name_;
  int delay_ = 0;
  int fill_time_ = 0;
  int water_capacity_ = 0;
  int pail_height_ = 0;
  float delay_left_ = 0.0f;
  float fill_ = 0.0f;
  bool hovering_ = false;
  boost::shared_ptr<RidgeRectangleHolder> rectangle_holder_;
  std::unique_ptr<ChangeCapacityObject> pail_picture_;
};

// The well control's makers, installed by the game application.
void install_well_control_makers();

}  // namespace quern::fern_hollow
