/*
 * Moves a value linearly by elapsed time and stops exactly on the target, even when the last step
 * overshoots.
 */
#include "game/farm/value_tween.h"

namespace quern::fern_hollow {

void ValueTween::start(float target, float duration) {
  if (duration <= 0.0f) return;
  from_ = value_;
  target_ = target;
  duration_ = duration;
  elapsed_ = 0.0f;
  running_ = true;
}

bool ValueTween::update(float seconds) {
  if (!running_) return false;
  elapsed_ += seconds;
  if (duration_ <= elapsed_) {
    value_ = target_;
    running_ = false;
  } else {
    // From 10 to 20 over 4 seconds, 1 second in: 10 + 0.25 * 10 = 12.5.
    value_ = from_ + (elapsed_ / duration_) * (target_ - from_);
  }
  return true;
}

void ValueTween::finish() {
  if (!running_) return;
  value_ = target_;
  running_ = false;
}

void ValueTween::restart(float target, float duration) {
  running_ = false;
  start(target, duration);
}

}  // namespace quern::fern_hollow
