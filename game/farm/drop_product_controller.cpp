/*
 * Moves a point from start to target with growing speed and keeps it unrounded for whoever reads
 * it. The speed and path live in the motion, which is not saved, so reading a record restores only
 * the end of the fall.
 */
#include "game/farm/drop_product_controller.h"

#include <cstdint>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

namespace drop_product_detail {
constexpr float kStartSpeed = 500;
constexpr float kSpeedGain = 100;
}  // namespace drop_product_detail

// No points are added and the motion is not started; read finishes the controller, so update never
// moves it along the empty path.
DropProductController::DropProductController() : motion_(&path_) {}

DropProductController::DropProductController(const math::Point2<int>& start, const math::Point2<int>& target)
    : position_(static_cast<float>(start.x), static_cast<float>(start.y)), target_(target), motion_(&path_) {
  path_.add_point(start);
  path_.add_point(target);
  motion_.set_speed(drop_product_detail::kStartSpeed);
  motion_.start(false);
}

DropProductController::~DropProductController() = default;

void DropProductController::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  Controller::write(stream);
  stream.write_int64(&target_);
}

void DropProductController::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  Controller::read(stream);
  stream.read_int64(&target_);
  position_ = math::Point2<float>(static_cast<float>(target_.x), static_cast<float>(target_.y));
  finish();
}

void DropProductController::update(float seconds) {
  if (is_finished()) return;
  // The speed rises before the step is taken: a first frame of half a second already moves at 550.
  motion_.set_speed(motion_.speed() + drop_product_detail::kSpeedGain * seconds);
  motion_.update(seconds);
  position_ = motion_.position();
  if (motion_.finished()) finish();
}

}  // namespace quern::fern_hollow
