#pragma once
// A scene object of an animation: its placement, material, static and morphing geometry, a
// visibility, names, a depth bias and the kind of geometry it draws. The game only reads them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "animation/controlled_obj.h"
#include "animation/material.h"
#include "animation/mesh.h"
#include "animation/transformation_controller.h"
#include "animation/visibility_controller.h"
#include "q/io/clone.h"
#include "q/math/matrix4.h"
#include "q/math/vector3.h"

namespace quern::loom::a3d {

enum GeometryKind : int32_t { static_mesh = 0, morph_mesh = 1, sprite = 2, none = 3 };

class Object : public quern::g::ControlledObj, public VisibilityTarget {
 public:
  Object() = default;
  // Clones the controllers of every part in one copy, so what the parts share stays shared.
  Object(const Object& other);
  // Shares the other's controllers.
  Object& operator=(const Object& other) = default;
  ~Object() override;

  float visibility() const { return visibility_; }
  void set_visibility(float visibility) override { visibility_ = visibility; }
  quern::g::TransformationController& transform() { return transform_; }
  const quern::g::TransformationController& transform() const { return transform_; }
  Material& material() { return material_; }
  const Material& material() const { return material_; }
  Mesh& mesh() { return mesh_; }
  const Mesh& mesh() const { return mesh_; }
  MeshMorph& morph() { return morph_; }
  const MeshMorph& morph() const { return morph_; }
  int32_t depth_bias() const { return depth_bias_; }
  void set_depth_bias(int32_t bias) { depth_bias_ = bias; }
  const std::string& link_name() const { return link_name_; }
  void set_link_name(const std::string& name) { link_name_ = name; }
  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  int32_t geometry_kind() const { return geometry_kind_; }
  void set_geometry_kind(int32_t kind) { geometry_kind_ = kind; }

  // Its own size, its names' lengths plus two, and the material's estimate.
  size_t memory_size() const;

 private:
  // Opens a copy context unless one runs already.
  struct CopyContext_ {
    CopyContext_() {
      if (!CloneContext::current()) scope.emplace();
    }
    std::optional<CloneScope> scope;
  };
  Object(const Object& other, const CopyContext_&);

  friend void read_a3d_object(io::IStream& stream, Object& object);
  friend void convert_legacy_sprite_(Object& object, const quern::g::DiscreteTransformationController& legacy);

  float visibility_ = 1.0f;
  quern::g::TransformationController transform_;
  Material material_;
  Mesh mesh_;
  MeshMorph morph_;
  int32_t depth_bias_ = 0;
  std::string link_name_;
  std::string name_;
  int32_t geometry_kind_ = none;
};

// Versions 0 to 7 (larger ones read as 7) into an object reset to its defaults first. A failed
// read leaves what was read.
void read_a3d_object(io::IStream& stream, Object& object);

// The depth the renderer orders objects by: the z of the reference point placed by the object
// (or, when given, by the transformation track its link name found, at its own time for the
// animation time) and the view, plus the depth bias.
float object_depth(const Object& object, const math::Vector3<float>& reference, const math::Matrix4& view,
                   quern::g::TransformationController* link_track, float time);

}  // namespace quern::loom::a3d
