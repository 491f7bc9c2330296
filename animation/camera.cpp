/*
 * Turns a camera's transformation at a given time into view and projection matrices, and moves
 * cameras and fog to and from a stream. set_fov and read change only the fields behind the
 * matrices, so update has to run before the matrices show the change. write and read must keep the
 * same field order.
 */
#include "animation/camera.h"

#include "animation/camera_matrices.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "animation/stream_failed.h"

namespace quern::loom::a3d {

namespace {

math::Vector3<float> transformed(const math::Matrix4& m, float x, float y, float z) {
  math::Vector3<float> p(x, y, z);
  m.transform_point(p);
  return p;
}

}  // namespace

Camera::~Camera() = default;

void Camera::set_fov(float fov) {
  fov_ = fov;
  secondary_angle_ = fov * 0.67f;
}

void Camera::update(float time) {
  update_controllers(time, this);
  const math::Matrix4 w = transform_.compose(time);
  // The camera looks along its own negative y axis, with z up.
  const math::Vector3<float> eye = transformed(w, 0, 0, 0);
  const math::Vector3<float> target = transformed(w, 0, -1, 0);
  math::Vector3<float> up = transformed(w, 0, 0, 1);
  // Subtracting the eye turns the transformed point into a direction; otherwise the camera's
  // position would be mixed into up.
  up = math::Vector3<float>(up.x - eye.x, up.y - eye.y, up.z - eye.z);
  view_ = look_at(eye, target, up);
  const float width = viewport_.right - viewport_.left;
  const float height = viewport_.bottom - viewport_.top;
  projection_ = orthographic_ ? a3d::orthographic(near_, far_, width, height)
                              : a3d::perspective(near_, far_, fov_, width / height);
  math::Matrix4 product;
  product *= view_;
  product *= projection_;
  product *= viewport_matrix(viewport_.left, viewport_.top, width, height, 0, 1);
  view_projection_viewport_ = product;
}

void Camera::write(io::OStream& stream) const {
  const uint8_t version = 1;
  stream.write_int8(&version);
  write_controllers(stream);
  transform_.write(stream);
  for (const float* v : {&viewport_.left, &viewport_.top, &viewport_.right, &viewport_.bottom, &fov_,
                         &secondary_angle_, &near_, &far_})
    stream.write_int32(v);
  stream.write_int8(&orthographic_);
}

void Camera::read(io::IStream& stream) {
  int8_t version = 0;
  stream.read_int8(&version);
  if (failed(stream)) return;
  read_controllers(stream);
  if (failed(stream)) return;
  transform_.read(stream);
  if (failed(stream)) return;
  for (float* v : {&viewport_.left, &viewport_.top, &viewport_.right, &viewport_.bottom, &fov_, &secondary_angle_,
                   &near_, &far_})
    stream.read_int32(v);
  // Version 0 records end before this flag, so orthographic_ then keeps the value it had.
  if (version > 0) stream.read_int8(&orthographic_);
}

Fog::~Fog() = default;

void read_fog(io::IStream& stream, Fog& fog) {
  int32_t unused = 0;
  stream.read_int32(&unused);
  if (failed(stream)) return;
  fog.read_controllers(stream);
  if (failed(stream)) return;
  stream.read_int8(&fog.enabled_);
  stream.read_int32(&fog.density_);
  uint32_t color = 0;
  stream.read_int32(&color);
  // The colour is replaced only if the stream has not failed, so a short record leaves the old
  // one.
  if (!failed(stream)) fog.color_ = Loom::Color(color);
}

}  // namespace quern::loom::a3d
