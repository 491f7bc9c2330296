/*
 * Builds a 4x4 pose from position, rotation and scale, taking each from its track or, where that
 * is missing, from its default. The pose starts from the inverse of the base matrix, which is
 * therefore kept in step with the matrix itself. Records hold a leading word, three tracks, three
 * defaults and the base matrix, in that order. The two kinds differ in how they treat the leading
 * word, while the rest of the reading is shared and ends by deriving the time range from the
 * tracks.
 */
#include "animation/transformation_controller.h"

#include <cmath>

#include "animation/key_values.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "q/math/matrix3.h"
#include "animation/stream_failed.h"

namespace quern::g {

using quern::loom::a3d::failed;

namespace {

// Spans read from tracks start from here and shrink or grow to the tracks'.
constexpr float kSpanBeginStart = 100000.0f;
constexpr float kSpanEndStart = 0.0f;


// The rotation of r in the upper-left 3x3, row by row as the stored poses expect; the zero
// quaternion gives the identity.
math::Matrix3 rotation_of(const math::Quaternion<float>& r) {
  // The formulas do not divide by the quaternion's length, so a non-zero r must have unit length
  // to give a pure rotation. For z = w = 0.7071, a quarter turn about z, m(0, 1) is about -1, m(1,
  // 0) about 1 and m(0, 0) about 0.
  const float x = r.x, y = r.y, z = r.z, w = r.w;
  math::Matrix3 m;
  m(0, 0) = 1.0f - 2.0f * (y * y + z * z);
  m(0, 1) = 2.0f * (x * y - z * w);
  m(0, 2) = 2.0f * (x * z + y * w);
  m(1, 0) = 2.0f * (x * y + z * w);
  m(1, 1) = 1.0f - 2.0f * (x * x + z * z);
  m(1, 2) = 2.0f * (y * z - x * w);
  m(2, 0) = 2.0f * (x * z - y * w);
  m(2, 1) = 2.0f * (y * z + x * w);
  m(2, 2) = 1.0f - 2.0f * (x * x + y * y);
  return m;
}

// A track's value scaled to unit length. A zero value stays zero, which stands for no
// rotation, instead of turning the pose into NaN.
math::Quaternion<float> unit(const math::Quaternion<float>& q) {
  // For example (0, 0, 3, 4) has length 5 and becomes (0, 0, 0.6, 0.8).
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (length == 0.0f) return q;
  return math::Quaternion<float>(q.x / length, q.y / length, q.z / length, q.w / length);
}

void write_matrix(io::OStream& stream, const math::Matrix4& m) {
  for (const auto& row : m.e)
    for (const float& v : row) stream.write_int32(&v);
}

// True when all 16 floats arrived.
bool read_matrix(io::IStream& stream, math::Matrix4& m) {
  // Reads into a local matrix, so that a stream failing halfway leaves the caller's m untouched.
  math::Matrix4 read;
  for (auto& row : read.e)
    for (float& v : row) stream.read_int32(&v);
  if (failed(stream)) return false;
  m = read;
  return true;
}

}  // namespace

namespace detail {

template <class V, class Q, bool Discrete>
TransformationControllerBase<V, Q, Discrete>::TransformationControllerBase(const TransformationControllerBase& other)
    : Controller(other),
      position_(other.position_),
      rotation_(other.rotation_),
      scale_(other.scale_),
      default_position_(other.default_position_),
      default_rotation_(other.default_rotation_),
      default_scale_(other.default_scale_),
      span_begin_(other.span_begin_),
      span_end_(other.span_end_),
      transformation_(other.transformation_),
      matrix_(other.matrix_) {
  math::inverse(inverse_matrix_, matrix_);
}

template <class V, class Q, bool Discrete>
TransformationControllerBase<V, Q, Discrete>::~TransformationControllerBase() = default;

template <class V, class Q, bool Discrete>
void TransformationControllerBase<V, Q, Discrete>::set_matrix(const math::Matrix4& matrix) {
  // Both matrices must change together: compose() starts from the inverse, and the discrete kind
  // also multiplies by the matrix.
  matrix_ = matrix;
  math::inverse(inverse_matrix_, matrix_);
}

template <class V, class Q, bool Discrete>
math::Matrix4 TransformationControllerBase<V, Q, Discrete>::compose(float time) const {
  const Vector3f p = position_ ? position_->value_at(time) : default_position_;
  const Quaternionf r = rotation_ ? unit(rotation_->value_at(time)) : default_rotation_;
  const Vector3f s = scale_ ? scale_->value_at(time) : default_scale_;
  // The order of these steps is part of the result: scaling after the translation, for instance,
  // would scale the position as well.
  math::Matrix4 m = inverse_matrix_;
  m.scale(math::Vector4<float>(s.x, s.y, s.z, 1.0f));
  m.rotate(rotation_of(r));
  m.translate(p.x, p.y, p.z);
  // With scale 1, no rotation and position 0, an invertible base matrix cancels against its
  // inverse here and the discrete pose is the identity; the linear pose is then the inverse alone.
  if (Discrete) m *= matrix_;
  return m;
}

template <class V, class Q, bool Discrete>
void TransformationControllerBase<V, Q, Discrete>::update(float time) {
  // A disabled controller keeps the pose of its last update.
  if (!enabled()) return;
  transformation_ = compose(evaluate(time));
}

template <class V, class Q, bool Discrete>
void TransformationControllerBase<V, Q, Discrete>::write(io::OStream& stream) const {
  Controller::write(stream);
  // The linear kind's reader chooses the layout by this word, while the discrete kind's reader
  // skips it, whatever its value.
  const uint32_t marker = Discrete ? 0u : TransformationController::marker_current;
  stream.write_int32(&marker);
  // This order has to match read_tracks_ followed by read_defaults_, since the fields carry no
  // names of their own.
  io::write_ptr(stream, position_);
  io::write_ptr(stream, rotation_);
  io::write_ptr(stream, scale_);
  key_values::write(stream, default_position_);
  key_values::write(stream, default_rotation_);
  key_values::write(stream, default_scale_);
  write_matrix(stream, matrix_);
}

template <class V, class Q, bool Discrete>
bool TransformationControllerBase<V, Q, Discrete>::read_tracks_(io::IStream& stream) {
  io::read_ptr(stream, position_);
  if (failed(stream)) return false;
  io::read_ptr(stream, rotation_);
  if (failed(stream)) return false;
  io::read_ptr(stream, scale_);
  return !failed(stream);
}

template <class V, class Q, bool Discrete>
void TransformationControllerBase<V, Q, Discrete>::read_defaults_(io::IStream& stream) {
  key_values::read(stream, default_position_);
  key_values::read(stream, default_rotation_);
  key_values::read(stream, default_scale_);
  math::Matrix4 matrix;
  // Leaving here keeps the old matrix, inverse, span and range.
  if (!read_matrix(stream, matrix)) return;
  set_matrix(matrix);
  span_begin_ = kSpanBeginStart;
  span_end_ = kSpanEndStart;
  // A position track over 0 to 2 and a rotation track over 1 to 5 give 0 to 5. Without tracks the
  // span stays 100000 to 0.
  const auto widen = [this](float start, float end) {
    if (start < span_begin_) span_begin_ = start;
    if (end > span_end_) span_end_ = end;
  };
  if (position_) widen(position_->start_time(), position_->end_time());
  if (rotation_) widen(rotation_->start_time(), rotation_->end_time());
  if (scale_) widen(scale_->start_time(), scale_->end_time());
  set_range_begin(span_begin_);
  set_range_end(span_end_);
}

// The member bodies are visible only in this file, so another combination of tracks needs its own
// line here and an extern one in the header.
template class TransformationControllerBase<LinearVector3Track, LinearQuaternionTrack, false>;
template class TransformationControllerBase<DiscreteVector3Track, DiscreteQuaternionTrack, true>;

}  // namespace detail

void TransformationController::read(io::IStream& stream) {
  Controller::read(stream);
  if (failed(stream)) return;
  uint32_t marker = 0;
  stream.read_int32(&marker);
  if (failed(stream)) return;
  // The comparison is unsigned, so small values such as 5 fall below marker_plain and count as the
  // oldest layout. The four bytes are then given back, and read_tracks_ reads them again as the
  // start of the position track.
  if (marker < marker_plain || marker > marker_current) {
    // The oldest layout: the word is the first track's record.
    stream.step_back(4);
    if (failed(stream)) return;
    marker = marker_plain;
  }
  if (!read_tracks_(stream)) return;
  // The three extra tracks lie between the linear tracks and the defaults; unless they are
  // consumed, the defaults would be read from the wrong bytes.
  if (marker == marker_extra_tracks) {
    io::read_and_drop_ptr<detail::DiscreteVector3Track>(stream);
    io::read_and_drop_ptr<detail::DiscreteQuaternionTrack>(stream);
    io::read_and_drop_ptr<detail::DiscreteVector3Track>(stream);
    if (failed(stream)) return;
  }
  read_defaults_(stream);
}

void DiscreteTransformationController::read(io::IStream& stream) {
  Controller::read(stream);
  if (failed(stream)) return;
  // A word with no meaning left.
  uint32_t unused = 0;
  // The word must still be consumed to reach the tracks. Unlike the linear kind, no value of it
  // makes the stream step back.
  stream.read_int32(&unused);
  if (failed(stream)) return;
  if (!read_tracks_(stream)) return;
  read_defaults_(stream);
}

}  // namespace quern::g
