/*
 * Builds row-vector matrices, so a point is multiplied by view, projection and viewport matrix in
 * that order. The projections and the viewport matrix start from zero() and fill only the entries
 * they need, while look_at reduces to look_to. Nothing is kept between calls.
 */
#include "animation/camera_matrices.h"

#include <cmath>

namespace quern::loom::a3d {

using math::Matrix4;
using math::Vector3;

namespace {

// How near to parallel the up vector and the direction may come: FLT_EPSILON.
const float kParallel = 1.1920929e-7f;

Matrix4 zero() {
  Matrix4 m;
  for (auto& row : m.e)
    for (float& v : row) v = 0.0f;
  return m;
}

Vector3<float> unit(const Vector3<float>& v) {
  Vector3<float> u = v;
  return math::normalize(u);
}

}  // namespace

// The depth row and the copy of view z into w give 0 to 1 after the divide: with planes 1 and 3, q
// is 1.5, so z = 1 gives 0 / 1 and z = 3 gives 3 / 3.
Matrix4 perspective(float near_plane, float far_plane, float fov, float aspect) {
  const float c = 1.0f / std::tan(fov / 2.0f);
  const float q = far_plane / (far_plane - near_plane);
  Matrix4 m = zero();
  m(0, 0) = c;
  m(1, 1) = c * aspect;
  m(2, 2) = q;
  m(2, 3) = 1.0f;
  m(3, 2) = -near_plane * q;
  return m;
}

Matrix4 orthographic(float near_plane, float far_plane, float width, float height) {
  Matrix4 m = zero();
  m(0, 0) = 2.0f / width;
  m(1, 1) = 2.0f / height;
  m(2, 2) = 1.0f / (far_plane - near_plane);
  m(3, 2) = -near_plane / (far_plane - near_plane);
  m(3, 3) = 1.0f;
  return m;
}

Matrix4 look_to(const Vector3<float>& eye, const Vector3<float>& direction, const Vector3<float>& up) {
  const Vector3<float> z = unit(direction);
  Vector3<float> u = up;
  // The test is on the unit up: a longer or shorter up along the direction is as parallel.
  const float up_length = std::sqrt(math::dot(up, up));
  // Tested first because the other branch divides by this length.
  if (up_length == 0.0f) {
    // No up at all: any axis across the direction will do.
    math::perpendicular(u, z);
  } else {
    const Vector3<float> up_unit(up.x / up_length, up.y / up_length, up.z / up_length);
    // Here up lies along z, so a vector across up is also across z and the cross product below
    // cannot vanish.
    if (std::fabs(std::fabs(math::dot(up_unit, z)) - 1.0f) < kParallel) math::perpendicular(u, up);
  }
  // x comes first and is normalised because u need not be at right angles to z; y then completes
  // the basis.
  const Vector3<float> x = unit(math::cross(u, z));
  const Vector3<float> y = unit(math::cross(z, x));
  Matrix4 m;
  m(0, 0) = x.x;
  m(0, 1) = y.x;
  m(0, 2) = z.x;
  m(1, 0) = x.y;
  m(1, 1) = y.y;
  m(1, 2) = z.y;
  m(2, 0) = x.z;
  m(2, 1) = y.z;
  m(2, 2) = z.z;
  // The last row moves the eye to the origin.
  m(3, 0) = -math::dot(x, eye);
  m(3, 1) = -math::dot(y, eye);
  m(3, 2) = -math::dot(z, eye);
  return m;
}

Matrix4 look_at(const Vector3<float>& eye, const Vector3<float>& target, const Vector3<float>& up) {
  return look_to(eye, Vector3<float>(target.x - eye.x, target.y - eye.y, target.z - eye.z), up);
}

Matrix4 viewport_matrix(float x, float y, float width, float height, float min_z, float max_z) {
  Matrix4 m = zero();
  m(0, 0) = width / 2.0f;
  m(1, 1) = height / 2.0f;
  m(2, 2) = max_z - min_z;
  // With x = 0 and width 640, -1 maps to 0 and 1 to 640.
  m(3, 0) = x + width / 2.0f;
  m(3, 1) = y + height / 2.0f;
  m(3, 2) = min_z;
  m(3, 3) = 1.0f;
  return m;
}

}  // namespace quern::loom::a3d
