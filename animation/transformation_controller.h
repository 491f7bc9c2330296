#pragma once
// Transformation controllers: a scene object's 4x4 transformation at every animation time,
// from a position, a rotation and a scale track (each may be missing, its default standing
// in) and the object's base matrix. The linear one blends between keys, the discrete one
// holds each key's pose. They also carry the transform part of a scene node: the defaults
// are its position, rotation and scale, and `matrix` its base transform.
#include <cstdint>

#include "animation/controller.h"
#include "animation/interpolator.h"
#include "q/math/matrix4.h"
#include "q/math/quaternion.h"
#include "q/math/vector3.h"
#include "q/io/ptr.h"

namespace quern::g {

namespace detail {

// What both kinds share; `Discrete` selects the final product by `matrix` and the record's
// marker rules.
template <class Vector3Track, class QuaternionTrack, bool Discrete>
class TransformationControllerBase : public Controller {
 public:
  using Vector3f = math::Vector3<float>;
  using Quaternionf = math::Quaternion<float>;
  using Vector3TrackPtr = Ptr<Vector3Track>;
  using QuaternionTrackPtr = Ptr<QuaternionTrack>;

  TransformationControllerBase() = default;
  // Shares the tracks; the inverse is worked out again from `matrix`. The target stays behind.
  TransformationControllerBase(const TransformationControllerBase& other);
  // Every field, the target included; the tracks are shared.
  TransformationControllerBase& operator=(const TransformationControllerBase& other) = default;
  ~TransformationControllerBase() override;

  void write(io::OStream& stream) const override;

  // When enabled, `transformation` becomes the pose at the controller time of `time`.
  void update(float time) override;

  // inverse_matrix * S * R * T, and for the discrete kind also * matrix, at a controller time.
  math::Matrix4 compose(float time) const;

  const Vector3TrackPtr& position_track() const { return position_; }
  void set_position_track(const Vector3TrackPtr& track) { position_ = track; }
  const QuaternionTrackPtr& rotation_track() const { return rotation_; }
  void set_rotation_track(const QuaternionTrackPtr& track) { rotation_ = track; }
  const Vector3TrackPtr& scale_track() const { return scale_; }
  void set_scale_track(const Vector3TrackPtr& track) { scale_ = track; }

  const Vector3f& position() const { return default_position_; }
  void set_position(const Vector3f& position) { default_position_ = position; }
  // All four components 0 stand for no rotation.
  const Quaternionf& rotation() const { return default_rotation_; }
  void set_rotation(const Quaternionf& rotation) { default_rotation_ = rotation; }
  // The address of the default scale: the quad builder sets it in place.
  Vector3f* scale() { return &default_scale_; }
  const Vector3f* scale() const { return &default_scale_; }
  void set_scale(const Vector3f& scale) { default_scale_ = scale; }

  const math::Matrix4& matrix() const { return matrix_; }
  // Stores the matrix and its inverse.
  void set_matrix(const math::Matrix4& matrix);
  const math::Matrix4& inverse_matrix() const { return inverse_matrix_; }

  // The pose of the last update.
  const math::Matrix4& transformation() const { return transformation_; }

  // The union of the tracks' spans, worked out on reading.
  float span_begin() const { return span_begin_; }
  float span_end() const { return span_end_; }

 protected:
  // The three track records; false when the stream failed.
  bool read_tracks_(io::IStream& stream);
  // The defaults and the matrix; then the span of the tracks, which becomes the range.
  void read_defaults_(io::IStream& stream);

 private:
  Vector3TrackPtr position_;
  QuaternionTrackPtr rotation_;
  Vector3TrackPtr scale_;
  Vector3f default_position_;
  Quaternionf default_rotation_;
  Vector3f default_scale_{1.0f, 1.0f, 1.0f};
  float span_begin_ = 0;
  float span_end_ = 1.0f;
  math::Matrix4 transformation_;
  math::Matrix4 matrix_;
  math::Matrix4 inverse_matrix_;
};

using LinearVector3Track = LinearInterpolator<LinearKey<math::Vector3<float>>>;
using LinearQuaternionTrack = LinearInterpolator<LinearKey<math::Quaternion<float>>>;
using DiscreteVector3Track = DiscreteInterpolator<DiscreteKey<math::Vector3<float>>>;
using DiscreteQuaternionTrack = DiscreteInterpolator<DiscreteKey<math::Quaternion<float>>>;

extern template class TransformationControllerBase<LinearVector3Track, LinearQuaternionTrack, false>;
extern template class TransformationControllerBase<DiscreteVector3Track, DiscreteQuaternionTrack, true>;

}  // namespace detail

// Linear position and scale, spherical rotation between keys.
class TransformationController
    : public detail::TransformationControllerBase<detail::LinearVector3Track, detail::LinearQuaternionTrack, false> {
 public:
  // Records begin with one of these; a record without one has the oldest layout. The middle
  // one carries three discrete tracks more, which are read and dropped.
  static constexpr uint32_t marker_plain = 0xFFFFFF00u;
  static constexpr uint32_t marker_extra_tracks = 0xFFFFFF01u;
  static constexpr uint32_t marker_current = 0xFFFFFF02u;

  void read(io::IStream& stream) override;
};

// Each key's pose held until the next key.
class DiscreteTransformationController
    : public detail::TransformationControllerBase<detail::DiscreteVector3Track, detail::DiscreteQuaternionTrack, true> {
 public:
  void read(io::IStream& stream) override;
};

}  // namespace quern::g
