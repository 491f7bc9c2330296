/*
 * Steps the box through its fade: move_to picks the direction, capture_ swaps the live contents
 * for a picture, and update moves the box at alpha zero and gives the contents back at alpha one.
 */
#include "game/screens/shop_button_ctrl.h"

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/screens/shop_item.h"

namespace quern::fern_hollow {

ShopButtonCtrl::ShopButtonCtrl() = default;

ShopButtonCtrl::~ShopButtonCtrl() = default;

void ShopButtonCtrl::move_to(const math::Point2<int>& point) {
  if (point == target_) return;
  // Only a rising fade is reversed; a box already fading out keeps going and just lands at the
  // newer target.
  if (fade_speed_ > 0.0f) fade_speed_ = -fade_speed_;
  target_ = point;
  if (!snapshot_) capture_pending_ = true;
}

void ShopButtonCtrl::capture_() {
  capture_pending_ = false;
  // The contents may still be hidden from the last capture, and the picture would then lack them.
  set_contents_visible(true);
  // Dropped first, so the box draws its live self into the new picture.
  snapshot_.reset();
  snapshot_ = control_snapshot(*this);
  set_contents_visible(false);
}

void ShopButtonCtrl::update(float seconds) {
  if (!snapshot_ && !capture_pending_) return;
  if (capture_pending_) capture_();
  // At 8 per second, a step of 0.05 s changes alpha by 0.4, so a fade-out from 1 passes 0.6 and
  // 0.2 and is clamped to 0 on the third step.
  alpha_ += fade_speed_ * seconds;
  if (alpha_ <= 0.0f) {
    alpha_ = 0.0f;
    fade_speed_ = -fade_speed_;
    set_position(target_);
    // Taken at the new place by the next step.
    capture_pending_ = true;
  } else if (alpha_ >= 1.0f) {
    alpha_ = 1.0f;
    snapshot_.reset();
    set_contents_visible(true);
  }
}

void ShopButtonCtrl::on_draw(Loom::Graphics* g) {
  if (!snapshot_) {
    ControlsHolder::on_draw(g);
    return;
  }
  g->PushState();
  g->SetTintImages(true);
  g->SetDrawMode(0);
  g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(alpha_ * 255.0f)));
  g->DrawImage(snapshot_.get(), 0, 0);
  g->PopState();
}

}  // namespace quern::fern_hollow
