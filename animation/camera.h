#pragma once
// An animated camera node and the animation's fog. The camera's transform places it; each
// update turns the placement into a view, a projection (perspective or orthographic) and the
// viewport mapping.
#include <cstdint>

#include "animation/controlled_obj.h"
#include "animation/rgba_f.h"
#include "animation/transformation_controller.h"
#include "animation/value_controller.h"
#include "framework/media/color.h"
#include "q/math/matrix4.h"

namespace quern::loom::a3d {

class Camera : public quern::g::ControlledObj {
 public:
  struct Viewport {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
  };

  Camera() = default;
  // Every field, the transform included; the controllers are cloned.
  Camera(const Camera& other) = default;
  Camera& operator=(const Camera& other) = default;
  ~Camera() override;

  void write(io::OStream& stream) const override;
  // An orthographic byte follows only when the version byte is above 0.
  void read(io::IStream& stream) override;
  // The camera's controllers, then the matrices of its transform's pose at the time itself
  // (the transform's own loop, range, offset and speed play no part).
  void update(float time) override;

  // The secondary angle follows as 0.67 of it.
  void set_fov(float fov);
  float fov() const { return fov_; }
  float secondary_angle() const { return secondary_angle_; }

  quern::g::TransformationController& transform() { return transform_; }
  const quern::g::TransformationController& transform() const { return transform_; }
  const math::Matrix4& view_projection_viewport() const { return view_projection_viewport_; }
  const math::Matrix4& view() const { return view_; }
  const math::Matrix4& projection() const { return projection_; }
  const Viewport& viewport() const { return viewport_; }
  void set_viewport(const Viewport& viewport) { viewport_ = viewport; }
  float near_plane() const { return near_; }
  float far_plane() const { return far_; }
  void set_planes(float near_plane, float far_plane) {
    near_ = near_plane;
    far_ = far_plane;
  }
  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool orthographic) { orthographic_ = orthographic; }

 private:
  quern::g::TransformationController transform_;
  math::Matrix4 view_projection_viewport_;
  math::Matrix4 view_;
  math::Matrix4 projection_;
  Viewport viewport_;
  float fov_ = 0;
  float secondary_angle_ = 0;
  float near_ = 0;
  float far_ = 0;
  bool orthographic_ = false;
};

class Fog : public quern::g::ControlledObj {
 public:
  ~Fog() override;

  void set_density(float density) { density_ = density; }
  float density() const { return density_; }
  // As a material's diffuse colour: opaque, channels times 255 plus 0.5, truncated.
  void set_color(const RgbaF& color) { color_ = to_color(color); }
  // The colour as its stored 0xAARRGGBB word.
  void set_color_word(uint32_t argb) { color_ = Loom::Color(argb); }
  const Loom::Color& color() const { return color_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

 private:
  friend void read_fog(io::IStream& stream, Fog& fog);

  float density_ = 0;
  Loom::Color color_;
  bool enabled_ = false;
};

// The fog record of newer animation files: an ignored word, the controllers, the enabled byte,
// the density and a 0xAARRGGBB colour word.
void read_fog(io::IStream& stream, Fog& fog);

using CameraFovController = quern::g::MethodLinearController<Camera, float, &Camera::set_fov>;
using FogDensityController = quern::g::MethodLinearController<Fog, float, &Fog::set_density>;
using FogColorController = quern::g::MethodLinearController<Fog, RgbaF, &Fog::set_color>;

}  // namespace quern::loom::a3d
