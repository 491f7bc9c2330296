#pragma once
// The box of buttons a shop item stands next to one of its objects on the farm picture. Moving
// it to another object fades it out, jumps and fades it in; while it fades, one picture of the
// box taken at its place is drawn instead of the live buttons.
#include <memory>

#include "game/screens/controls_holder.h"
#include "q/math/point2.h"

namespace Loom {
class MemoryImage;
}

namespace quern::fern_hollow {

class ShopButtonCtrl : public ControlsHolder {
 public:
  // Per second, either way: a move takes 0.125 s out and 0.125 s in.
  static constexpr float kFadeSpeed = 8.0f;

  ShopButtonCtrl();
  ~ShopButtonCtrl() override;

  // A new target starts a fade-out from the current alpha; the same target changes nothing.
  void move_to(const math::Point2<int>& point);
  // The owning item's frame step.
  void update(float seconds);

  const math::Point2<int>& target() const { return target_; }
  float alpha() const { return alpha_; }
  // Negative while fading out.
  float fade_speed() const { return fade_speed_; }
  bool fading() const { return snapshot_ != nullptr || capture_pending_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  void capture_();

  math::Point2<int> target_{0, 0};
  float alpha_ = 1.0f;
  float fade_speed_ = kFadeSpeed;
  bool capture_pending_ = false;
  std::shared_ptr<Loom::MemoryImage> snapshot_;
};

}  // namespace quern::fern_hollow
