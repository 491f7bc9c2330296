#pragma once
// View, projection and viewport matrices in the drawing device's conventions: row vectors,
// left-handed, depth from 0 at the near plane to 1 at the far plane.
#include "q/math/matrix4.h"
#include "q/math/vector3.h"

namespace quern::loom::a3d {

// `fov` is horizontal: the cameras pass aspect = width / height, so the vertical scale is the
// horizontal one times the aspect. Equal planes give a matrix that is not finite.
math::Matrix4 perspective(float near_plane, float far_plane, float fov, float aspect);
math::Matrix4 orthographic(float near_plane, float far_plane, float width, float height);
// An up parallel to the direction is replaced by a vector at right angles to it. A zero
// direction gives a matrix that is not finite.
math::Matrix4 look_to(const math::Vector3<float>& eye, const math::Vector3<float>& direction,
                      const math::Vector3<float>& up);
math::Matrix4 look_at(const math::Vector3<float>& eye, const math::Vector3<float>& target,
                      const math::Vector3<float>& up);
// Normalised device coordinates to pixels; y is not flipped here.
math::Matrix4 viewport_matrix(float x, float y, float width, float height, float min_z, float max_z);

}  // namespace quern::loom::a3d
