#pragma once
// A float moving linearly from its value to a target over a time.
namespace quern::fern_hollow {

class ValueTween {
 public:
  explicit ValueTween(float v = 0.0f) : value_(v), from_(v), target_(v) {}

  // A duration of 0 or less starts nothing.
  void start(float target, float duration);
  // False when not running.
  bool update(float seconds);
  void finish();
  // Stops a run where it is now and starts from there.
  void restart(float target, float duration);
  // Leaves a run going as it is.
  void set_value(float v) { value_ = v; }
  float value() const { return value_; }
  bool running() const { return running_; }
  float target() const { return target_; }

 private:
  float value_;
  bool running_ = false;
  float from_;
  float target_;
  float duration_ = 0.0f;
  float elapsed_ = 0.0f;
};

}  // namespace quern::fern_hollow
