/*
 * Computes a lifted path between two points by giving a cubic interpolator three timed keys and
 * sampling it. The start, end, curve and duration setters only store values, so build must run
 * after them for the keys to follow. After that, advance moves the clock and position reads the
 * curve at that time.
 */
#include "game/farm/interpolator_manager.h"

#include "framework/media/graphics.h"

namespace quern::fern_hollow {

namespace interpolator_manager_detail {

using Interpolator = InterpolatorManager::Interpolator;

Interpolator::Key curve_key(const InterpolatorManager::Vector2f& value, float time) {
  Interpolator::Key key;
  key.value = value;
  key.time = time;
  return key;
}

// The cast truncates, so the added half makes it round: 2.4 gives 2 and 2.5 gives 3.
int rounded_coordinate(float v) { return static_cast<int>(v + 0.5f); }

}  // namespace interpolator_manager_detail

InterpolatorManager::InterpolatorManager() : interpolator_(std::make_shared<Interpolator>()) {
  interpolator_->set_start_tangent(Vector2f(0, 0));
  interpolator_->set_end_tangent(Vector2f(0, 0));
}

void InterpolatorManager::set_bias(float bias) {
  interpolator_->set_bias(bias);
  interpolator_->set_prepared(false);
}

void InterpolatorManager::set_tension(float tension) {
  interpolator_->set_tension(tension);
  interpolator_->set_prepared(false);
}

void InterpolatorManager::set_continuity(float continuity) {
  interpolator_->set_continuity(continuity);
  interpolator_->set_prepared(false);
}

void InterpolatorManager::build() {
  using interpolator_manager_detail::curve_key;
  auto& keys = interpolator_->keys();
  keys.clear();
  // Screen y grows downward, so subtracting lifts the point. The default ends (200, 200) and (800,
  // 600) with curve 30 give (500, 370).
  const Vector2f middle((start_.x + end_.x) * 0.5f, (start_.y + end_.y) * 0.5f - curve_);
  keys.push_back(curve_key(start_, 0));
  keys.push_back(curve_key(middle, duration_ * 0.5f));
  keys.push_back(curve_key(end_, duration_));
  interpolator_->set_prepared(false);
}

void InterpolatorManager::advance(float seconds) {
  time_ += seconds;
  // The clock is set to the exact duration because finished() compares the two floats with ==; a
  // step from 9.9 to 10.1 ends at 10.
  if (time_ > duration_) time_ = duration_;
}

InterpolatorManager::Vector2f InterpolatorManager::position_at(float time) const {
  return interpolator_->value_at(time);
}

float InterpolatorManager::progress() const { return duration_ == 0 ? 1.0f : time_ / duration_; }

void InterpolatorManager::draw_path(Loom::Graphics* g) const {
  using interpolator_manager_detail::rounded_coordinate;
  const auto line = [g](const Vector2f& a, const Vector2f& b) {
    // The colour belongs to the shared graphics object, so it is put back after each segment.
    const Loom::Color kept = g->GetColor();
    g->SetColor(Loom::Color(255, 255, 255, 255));
    g->DrawLine(rounded_coordinate(a.x), rounded_coordinate(a.y), rounded_coordinate(b.x), rounded_coordinate(b.y));
    g->SetColor(kept);
  };
  Vector2f previous = position_at(0);
  line(start_, previous);
  for (float t = 0.01f; t < duration_; t += 0.01f) {
    const Vector2f next = position_at(t);
    line(previous, next);
    previous = next;
  }
}

}  // namespace quern::fern_hollow
