#pragma once
// The base of every animation controller: it maps its owner's time to a time of its own
// (offset, speed and a loop mode over a range) and leaves the rest to its subclass's update.
#include <cstdint>
#include <limits>

#include "q/io/object.h"

namespace quern::g {

class ControlledObj;

class Controller : public io::Object {
 public:
  enum LoopMode : int32_t { clamp = 0, repeat = 1, ping_pong = 2 };

  // Record versions; a record without one has the oldest layout.
  static constexpr uint16_t version_plain = 0xFF00;
  static constexpr uint16_t version_loop = 0xFF01;
  static constexpr uint16_t version_finished = 0xFF02;

  Controller() = default;
  // Every field but the target, which the copy's owner sets.
  Controller(const Controller& other);
  Controller& operator=(const Controller& other) = default;
  ~Controller() override;

  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;

  // Applies the value at the owner's time to the target; nothing when disabled.
  virtual void update(float time) = 0;
  // No controller of the system answers anything but false.
  virtual bool reserved_query() const { return false; }

  // The controller time at the owner's time, in single precision; it is also kept as `time`.
  // A disabled controller answers its last time.
  float evaluate(float owner_time);

  ControlledObj* target() const { return target_; }
  void set_target(ControlledObj* target) { target_ = target; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool finished() const { return finished_; }
  void set_finished(bool finished) { finished_ = finished; }

  int32_t loop_mode() const { return loop_mode_; }
  void set_loop_mode(int32_t mode) { loop_mode_ = mode; }
  float range_begin() const { return range_begin_; }
  void set_range_begin(float begin) { range_begin_ = begin; }
  // +infinity leaves the range open, which clamps whatever the loop mode.
  float range_end() const { return range_end_; }
  void set_range_end(float end) { range_end_ = end; }
  float offset() const { return offset_; }
  void set_offset(float offset) { offset_ = offset; }
  float speed() const { return speed_; }
  void set_speed(float speed) { speed_ = speed; }

  // The controller time of the last evaluation.
  float time() const { return time_; }

 private:
  ControlledObj* target_ = nullptr;
  bool enabled_ = true;
  bool finished_ = false;
  int32_t loop_mode_ = repeat;
  float range_begin_ = 0;
  float range_end_ = std::numeric_limits<float>::infinity();
  float offset_ = 0;
  float speed_ = 1.0f;
  float time_ = 0;
};

}  // namespace quern::g
