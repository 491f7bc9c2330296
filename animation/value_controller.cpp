/*
 * Reads a value from a linear key track at the controller time and passes it to apply(), which
 * derived classes supply. The default value stands in when there is no track. Reading a record
 * restores both and sets the controller's range from the track's span.
 */
#include "animation/value_controller.h"

#include "animation/key_values.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::g {

namespace {

// The largest float: the span of a controller without a track starts here.
constexpr float kNoTrackBegin = 3.4028235e38f;

}  // namespace

template <class T>
LinearController<T>::~LinearController() = default;

template <class T>
void LinearController<T>::write(io::OStream& stream) const {
  Controller::write(stream);
  const uint8_t version = 0;
  stream.write_int8(&version);
  io::write_ptr(stream, interpolator_);
  key_values::write(stream, default_value_);
}

template <class T>
void LinearController<T>::read(io::IStream& stream) {
  Controller::read(stream);
  if (stream.state() & io::Stream::fail) return;
  uint8_t version = 0;
  // The byte is consumed to reach the track, but its value selects nothing.
  stream.read_int8(&version);
  if (stream.state() & io::Stream::fail) return;
  io::read_ptr(stream, interpolator_);
  if (stream.state() & io::Stream::fail) return;
  key_values::read(stream, default_value_);
  span_begin_ =
      interpolator_ && interpolator_->start_time() < kNoTrackBegin ? interpolator_->start_time() : kNoTrackBegin;
  // A track over 2 to 6 gives the range 2 to 6; an end at or below 0 gives 0.
  span_end_ = interpolator_ && interpolator_->end_time() > 0 ? interpolator_->end_time() : 0.0f;
  set_range_begin(span_begin_);
  set_range_end(span_end_);
}

template <class T>
void LinearController<T>::update(float time) {
  if (!enabled()) return;
  const float t = evaluate(time);
  apply(interpolator_ ? interpolator_->value_at(t) : default_value_);
}

template class LinearController<float>;
template class LinearController<loom::a3d::RgbaF>;

}  // namespace quern::g
