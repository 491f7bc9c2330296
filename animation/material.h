#pragma once
// How an object's triangles are coloured, blended and textured: opacity, diffuse colour, the
// two-sided flag, the draw mode, and two texture maps (stage 0 and stage 1).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "animation/controlled_obj.h"
#include "animation/map.h"
#include "animation/rgba_f.h"
#include "animation/value_controller.h"
#include "framework/media/color.h"

namespace quern::loom::a3d {

class Material : public quern::g::ControlledObj {
 public:
  // The second map passes its flag to the alpha-only switch of a video texture.
  Material();
  // Clones the controllers; the maps are copied.
  Material(const Material& other);
  // Shares the other's controllers.
  Material& operator=(const Material& other);
  ~Material() override;

  // The material's controllers, then the diffuse map's, then the second map's.
  void update(float time) override;

  void set_alpha(float alpha) { alpha_ = alpha; }
  float alpha() const { return alpha_; }
  // Red, green and blue times 255 plus 0.5, truncated; always opaque.
  void set_diffuse_color(const RgbaF& color) { diffuse_color_ = to_color(color); }
  const Loom::Color& diffuse_color() const { return diffuse_color_; }
  bool two_sided() const { return two_sided_; }
  void set_two_sided(bool two_sided) { two_sided_ = two_sided; }
  int32_t draw_mode() const { return draw_mode_; }
  void set_draw_mode(int32_t mode) { draw_mode_ = mode; }
  Map& diffuse_map() { return diffuse_map_; }
  const Map& diffuse_map() const { return diffuse_map_; }
  Map& second_map() { return second_map_; }
  const Map& second_map() const { return second_map_; }

  // The diffuse map's texture, then the second map's.
  void load_textures(AnimationLoaderBase& loader, const std::string& folder, int message_mode);
  // True when the diffuse map took the image for that texture name.
  bool set_texture(const std::string& name, const Map::ImagePtr& image);
  size_t memory_size() const;

 private:
  friend void read_material(io::IStream& stream, Material& material);

  float alpha_ = 0;
  Loom::Color diffuse_color_;
  bool two_sided_ = false;
  int32_t draw_mode_ = 0;
  Map diffuse_map_;
  Map second_map_;
};

// Versions 0 to 6. Records before 6 carry no maps: the texture controllers they list move to
// the diffuse map.
void read_material(io::IStream& stream, Material& material);

using MaterialAlphaController = quern::g::MethodLinearController<Material, float, &Material::set_alpha>;
using MaterialColorController = quern::g::MethodLinearController<Material, RgbaF, &Material::set_diffuse_color>;

}  // namespace quern::loom::a3d
