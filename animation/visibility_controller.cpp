/*
 * Samples a key track at the controller time and passes the result to the target as its
 * visibility. The keys sit behind a shared pointer, so copies of a controller use the same track.
 * Reading a record replaces the keys and takes the controller's range from their span.
 */
#include "animation/visibility_controller.h"

#include "animation/controlled_obj.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::loom::a3d::detail {

template <class Track>
VisibilityControllerBase<Track>::~VisibilityControllerBase() = default;

template <class Track>
void VisibilityControllerBase<Track>::write(io::OStream& stream) const {
  Controller::write(stream);
  const int32_t version = 0;
  stream.write_int32(&version);
  io::write_shared_ptr(stream, keys_);
}

template <class Track>
void VisibilityControllerBase<Track>::read(io::IStream& stream) {
  Controller::read(stream);
  if (stream.state() & io::Stream::fail) return;
  int32_t version = 0;
  stream.read_int32(&version);
  if (stream.state() & io::Stream::fail) return;
  io::read_shared_ptr(stream, keys_);
  // Keys over 0.5 to 3 give that range; without keys it stays 100000 to 0.
  key_range_begin_ = 100000.0f;
  key_range_end_ = 0.0f;
  if (keys_) {
    if (keys_->start_time() < key_range_begin_) key_range_begin_ = keys_->start_time();
    if (keys_->end_time() > key_range_end_) key_range_end_ = keys_->end_time();
  }
  set_range_begin(key_range_begin_);
  set_range_end(key_range_end_);
}

template <class Track>
void VisibilityControllerBase<Track>::update(float time) {
  if (!enabled()) return;
  const float t = evaluate(time);
  // There is no default value here: without keys the target keeps the visibility it has.
  if (!keys_) return;
  // A target that is missing or does not implement VisibilityTarget gives null and is skipped.
  if (auto* object = dynamic_cast<VisibilityTarget*>(target())) object->set_visibility(keys_->value_at(t));
}

template class VisibilityControllerBase<LinearVisibilityTrack>;
template class VisibilityControllerBase<DiscreteVisibilityTrack>;

}  // namespace quern::loom::a3d::detail
