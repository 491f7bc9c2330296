/*
 * Alternates lit and dark phases of blink_delay_ seconds, driven by on_update, until the count set
 * by start() runs out.
 */
#include "game/screens/blink_control.h"

#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

BlinkControl::BlinkControl(const std::string& property_path) {
  quern::loom::LoomPropertyHolder holder(property_path, quern::loom::kCommonPropertyManagerId);
  blink_count_ = holder.property("blink_count", 3, nullptr);
  blink_delay_ = holder.property("blink_delay", 0.3f, nullptr);
}

BlinkControl::~BlinkControl() = default;

void BlinkControl::start() {
  timer_ = 0.0f;
  blinks_left_ = blink_count_;
  lit_ = false;
}

void BlinkControl::on_update(float seconds) {
  if (blinks_left_ <= 0) {
    dark_ = true;
    return;
  }
  if (!lit_ && timer_ <= 0.0f) {
    lit_ = true;
    dark_ = false;
    timer_ = blink_delay_;
  }
  // The count drops as the dark phase begins: with 3 blinks, the third switch to dark leaves 0,
  // and later updates just stay dark.
  if (lit_ && timer_ <= 0.0f) {
    timer_ = blink_delay_;
    lit_ = false;
    dark_ = true;
    --blinks_left_;
  }
  if (timer_ > 0.0f) timer_ -= seconds;
}

}  // namespace quern::fern_hollow
