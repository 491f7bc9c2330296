#pragma once
// Value controllers: a linear key track read at the controller time, its value handed to one
// setter of the object that owns the controller.
#include <cstdint>

#include "animation/controller.h"
#include "animation/interpolator.h"
#include "animation/rgba_f.h"
#include "q/io/ptr.h"

namespace quern::g {

template <class T>
class LinearController : public Controller {
 public:
  using Track = LinearInterpolator<LinearKey<T>>;
  using TrackPtr = Ptr<Track>;

  LinearController() = default;
  // Shares the track.
  LinearController(const LinearController& other) = default;
  LinearController& operator=(const LinearController& other) = default;
  ~LinearController() override;

  void write(io::OStream& stream) const override;
  // The record, then the track's span (else 3.4028235e38 to 0) as the range.
  void read(io::IStream& stream) override;
  // When enabled, applies the track's value at the controller time, or the default without a
  // track.
  void update(float time) override;

  virtual void apply(const T& value) = 0;

  const TrackPtr& track() const { return interpolator_; }
  void set_track(const TrackPtr& track) { interpolator_ = track; }
  const T& default_value() const { return default_value_; }
  void set_default_value(const T& value) { default_value_ = value; }
  float span_begin() const { return span_begin_; }
  float span_end() const { return span_end_; }

 private:
  TrackPtr interpolator_;
  T default_value_ = T();
  float span_begin_ = 0;
  float span_end_ = 1.0f;
};

extern template class LinearController<float>;
extern template class LinearController<loom::a3d::RgbaF>;

// Calls `Setter` of the target, an object of `Class`.
template <class Class, class T, auto Setter>
class MethodLinearController : public LinearController<T> {
 public:
  void apply(const T& value) override {
    if (auto* object = dynamic_cast<Class*>(this->target())) (object->*Setter)(value);
  }
};

}  // namespace quern::g
