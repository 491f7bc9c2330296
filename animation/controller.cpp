/*
 * Maps an owner's time to controller time and stores the settings of that mapping. evaluate scales
 * and shifts the time, then clamps, repeats or mirrors it over the range, and keeps the result for
 * when the controller is disabled. write emits the newest record layout; read accepts three, told
 * apart by the leading word.
 */
#include "animation/controller.h"

#include <cmath>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::g {

Controller::Controller(const Controller& other)
    : io::Object(other),
      enabled_(other.enabled_),
      finished_(other.finished_),
      loop_mode_(other.loop_mode_),
      range_begin_(other.range_begin_),
      range_end_(other.range_end_),
      offset_(other.offset_),
      speed_(other.speed_),
      time_(other.time_) {}

Controller::~Controller() = default;

float Controller::evaluate(float owner_time) {
  if (!enabled_) return time_;
  float x = owner_time * speed_ + offset_;
  // An open range must clamp: with an infinite length the folding below would multiply zero by
  // infinity.
  if (loop_mode_ == clamp || range_end_ == std::numeric_limits<float>::infinity()) {
    if (x < range_begin_) x = range_begin_;
    // With an inverted range the end wins.
    if (x > range_end_) x = range_end_;
  } else {
    const float length = range_end_ - range_begin_;
    // Empty, inverted and NaN lengths all stop here, before the division.
    if (!(length > 0)) {
      x = range_begin_;
    } else {
      const float u = (x - range_begin_) / length;
      const float k = std::floor(u);
      const float f = u - k;
      // fmod keeps the sign of k, so -1 counts as odd.
      const bool odd = std::fmod(k, 2.0f) != 0;
      // Over the range 0 to 2, x = 2.5 gives k = 1 and f = 0.25: repeat answers 0.5, ping-pong
      // runs backwards and answers 1.5.
      if (loop_mode_ == repeat || !odd)
        x = range_begin_ + f * length;
      else
        x = range_end_ - f * length;
    }
  }
  time_ = x;
  return x;
}

void Controller::write(io::OStream& stream) const {
  const uint16_t version = version_finished;
  const uint32_t null_reference = 0;
  stream.write_int16(&version);
  stream.write_int8(&enabled_);
  stream.write_int8(&finished_);
  // The record keeps a slot for an object reference that is always null.
  stream.write_int32(&null_reference);
  stream.write_int32(&loop_mode_);
  stream.write_int32(&range_begin_);
  stream.write_int32(&range_end_);
  stream.write_int32(&offset_);
  stream.write_int32(&speed_);
}

void Controller::read(io::IStream& stream) {
  // The target is not in the record; the owner sets it again before an update.
  target_ = nullptr;
  uint16_t version = 0;
  stream.read_int16(&version);
  if (stream.state() & io::Stream::fail) return;
  if (version < version_plain) {
    // The oldest layout has no version: its first field starts here.
    stream.step_back(2);
    version = version_plain;
  }
  if (version == version_plain) {
    // This layout holds a 32-bit flag and a reference only, so loop mode, range, offset and speed
    // keep their present values.
    int32_t enabled = enabled_;
    stream.read_int32(&enabled);
    enabled_ = enabled != 0;
    stream.read_and_drop_object();
    return;
  }
  stream.read_int8(&enabled_);
  if (version >= version_finished)
    stream.read_int8(&finished_);
  else
    finished_ = false;
  // Read only to move past the reference slot and reach the loop mode.
  stream.read_and_drop_object();
  stream.read_int32(&loop_mode_);
  stream.read_int32(&range_begin_);
  stream.read_int32(&range_end_);
  stream.read_int32(&offset_);
  stream.read_int32(&speed_);
}

}  // namespace quern::g
