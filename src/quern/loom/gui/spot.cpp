/*
 * Holds one rectangle and turns edits to it into hook calls for derived classes. The setters store
 * the new edges first and call the hooks last, so a hook reads the final geometry. Visibility
 * gates drawing but not updating.
 */
#include "src/quern/loom/gui/spot.h"

#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace quern::loom {

BasicSpot::BasicSpot() : rectangle_(std::make_unique<Rectangle>()) {}

BasicSpot::~BasicSpot() = default;

math::Dimensions2<int> BasicSpot::dimensions() const {
  return {rectangle_->right - rectangle_->left, rectangle_->bottom - rectangle_->top};
}

void BasicSpot::set_position(const math::Point2<int>& position) {
  Rectangle& r = *rectangle_;
  if (position.x != r.left || position.y != r.top) {
    // Right and bottom shift by the distance moved, so they need the old left and top: moving
    // 10..30 to left 15 gives right 35.
    r.right += position.x - r.left;
    r.bottom += position.y - r.top;
    r.left = position.x;
    r.top = position.y;
  }
  on_position_changed();
}

void BasicSpot::set_dimensions(const math::Dimensions2<int>& dimensions) {
  if (dimensions == this->dimensions()) return;
  rectangle_->right = rectangle_->left + dimensions.width;
  rectangle_->bottom = rectangle_->top + dimensions.height;
  on_dimensions_changed();
}

void BasicSpot::set_rectangle(int left, int top, int right, int bottom) {
  Rectangle& r = *rectangle_;
  if (left == r.left && top == r.top && right == r.right && bottom == r.bottom) return;
  // Both tests compare with the old edges, so they come before the stores.
  const bool moved = left != r.left || top != r.top;
  const bool resized = right - left != r.right - r.left || bottom - top != r.bottom - r.top;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  if (moved) on_position_changed();
  if (resized) on_dimensions_changed();
}

void BasicSpot::draw(Loom::Graphics* g) {
  if (rectangle_->visible) on_draw(g);
}

bool BasicSpot::update(float seconds) { return on_update(seconds); }

}  // namespace quern::loom
