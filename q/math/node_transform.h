#pragma once
// The transformation part of a 3D scene node: translation, orientation, scale and the node's
// reference transform. Setters copy the components; the 3D layer and the quad builder reach
// the scale and the reference transform in place.
#include "q/math/matrix4.h"
#include "q/math/quaternion.h"
#include "q/math/vector3.h"

namespace quern::math {

class NodeTransform {
 public:
  const Vector3<float>& translation() const { return translation_; }
  void set_translation(const Vector3<float>& translation) { translation_ = translation; }

  const Quaternion<float>& rotation() const { return rotation_; }
  void set_rotation(const Quaternion<float>& rotation) { rotation_ = rotation; }

  void set_scale(const Vector3<float>& scale) { scale_ = scale; }
  Vector3<float>* scale() { return &scale_; }
  const Vector3<float>* scale() const { return &scale_; }

  Matrix4* base_transform() { return &base_transform_; }
  const Matrix4* base_transform() const { return &base_transform_; }

 private:
  Vector3<float> translation_;
  Quaternion<float> rotation_;
  Vector3<float> scale_;
  Matrix4 base_transform_;
};

}  // namespace quern::math
