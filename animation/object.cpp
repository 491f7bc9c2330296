/*
 * Reads a scene object from a versioned record, copies objects, and computes the depth used to
 * order them. The reader fills the parts in stream order, checks for failure between them, and
 * lets the version decide which later fields exist. When a record of version 1 to 6 is marked as a
 * legacy sprite, the flat mesh and its discrete transform become map frames keyed by a texture
 * switcher. That conversion draws on the mesh, material, transform and controllers together, so it
 * runs last.
 */
#include "animation/object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "animation/registration.h"
#include "animation/texture_animation.h"
#include "animation/texture_transformation_controller.h"
#include "framework/media/trunc_int.h"
#include "q/io/istream.h"
#include "q/io/ptr_io.h"
#include "animation/stream_failed.h"

namespace quern::loom::a3d {

namespace {

using Vector3f = math::Vector3<float>;


// The keys of a discrete Vector3 track in time order.
std::vector<Vector3f> key_values_of(const quern::g::detail::DiscreteVector3Track* track) {
  // A null track yields an empty list, which the sprite conversion answers with the default scale.
  std::vector<Vector3f> values;
  if (track)
    for (const auto& key : track->keys()) values.push_back(key.value);
  return values;
}

}  // namespace

// The temporary context lives until the delegated constructor returns, so a single clone scope
// spans the copies of all bases and members. If a scope is already running, it is used instead.
Object::Object(const Object& other) : Object(other, CopyContext_()) {}

// Members are listed by hand, so a new field must be added here too; the defaulted assignment
// picks it up by itself.
Object::Object(const Object& other, const CopyContext_&)
    : quern::g::ControlledObj(other),
      VisibilityTarget(other),
      visibility_(other.visibility_),
      transform_(other.transform_),
      material_(other.material_),
      mesh_(other.mesh_),
      morph_(other.morph_),
      depth_bias_(other.depth_bias_),
      link_name_(other.link_name_),
      name_(other.name_),
      geometry_kind_(other.geometry_kind_) {}

Object::~Object() = default;

// The heap storage of mesh vertices, indices and morph targets is not added. Names of 3 and 5
// characters add 10 to the object size and the material's estimate.
size_t Object::memory_size() const {
  return sizeof(Object) + name_.size() + link_name_.size() + 2 + material_.memory_size();
}

// Old files kept a sprite as a flat mesh whose frames moved and resized through a discrete
// transform: the frames of the diffuse map are built anew from that transform's keys.
void convert_legacy_sprite_(Object& object, const quern::g::DiscreteTransformationController& legacy) {
  object.geometry_kind_ = sprite;
  Map& map = object.material_.diffuse_map();

  TextureAnimationController* animation = nullptr;
  TextureSwitcher* switcher = nullptr;
  DiscreteTextureTransformationController* texture_transform = nullptr;
  // The first controller of each kind wins. An animation that is not a switcher leaves the
  // switcher null, and its keys are then left alone below.
  for (const auto& controller : map.controllers()) {
    if (!animation) {
      if (auto* found = dynamic_cast<TextureAnimationController*>(controller.get())) {
        animation = found;
        switcher = dynamic_cast<TextureSwitcher*>(found->animation().get());
      }
    }
    if (!texture_transform)
      texture_transform = dynamic_cast<DiscreteTextureTransformationController*>(controller.get());
    if (animation && texture_transform) break;
  }

  const Vector3f scale = *object.transform_.scale();
  const float tx = object.transform_.matrix()(3, 0);
  const float ty = object.transform_.matrix()(3, 1);
  const auto* positions = legacy.position_track().get();
  const std::vector<Vector3f> scales = key_values_of(legacy.scale_track().get());
  // The old frames, switcher keys and texture transform are all inputs to the loop below, so they
  // may be replaced or removed only after it has finished.
  const std::vector<Map::Frame> old_frames = map.frames();
  const auto& vertices = object.mesh_.vertices();

  std::vector<Map::Frame> frames;
  std::vector<float> key_times;
  // An empty mesh has no bounds to place frames in.
  if (positions && !positions->keys().empty() && !vertices.empty()) {
    float min_x = vertices.front().position.x, max_x = min_x;
    float min_y = vertices.front().position.y, max_y = min_y;
    for (const MeshVertex& v : vertices) {
      min_x = std::min(min_x, v.position.x);
      max_x = std::max(max_x, v.position.x);
      min_y = std::min(min_y, v.position.y);
      max_y = std::max(max_y, v.position.y);
    }
    const float width = max_x - min_x;
    const float height = max_y - min_y;
    const double ox = static_cast<double>(tx) - min_x;
    const double oy = static_cast<double>(ty) - min_y;
    // A zero y scale makes every frame's vertical position 0.
    const double sign = scale.y > 0 ? 1.0 : scale.y < 0 ? -1.0 : 0.0;
    size_t i = 0;
    for (const auto& key : positions->keys()) {
      const Vector3f& p = key.value;
      // A scale track shorter than the positions keeps its last key; none keeps the default.
      const Vector3f s = scales.empty() ? *legacy.scale() : scales[std::min(i, scales.size() - 1)];
      Map::Frame frame;
      // With min_x and min_y at -32, no translation, a 64 by 64 mesh, scale 1 and a key at (-10,
      // -10), the size is 64 by 64 and the position is (-10, 10). Only x is negated after
      // truncation; y takes the sign of the object's scale instead.
      const int32_t w = Loom::TruncToInt(s.x * width + 0.5f);
      const int32_t h = Loom::TruncToInt(s.y * height + 0.5f);
      frame.size[0] = w;
      frame.size[1] = h;
      frame.position[0] = -Loom::TruncToInt(ox - w / 2 - p.x + 0.5);
      frame.position[1] = Loom::TruncToInt((oy - h / 2 - p.y) * sign + 0.5);
      // The switcher limits the index to its own texture count, which may differ from the number
      // of stored frames, hence the range check before the name is taken. An index outside the
      // frames leaves the name at its default.
      const int32_t f = switcher ? switcher->frame_at(key.time) : 0;
      if (!animation)
        frame.name = map.texture_name();
      else if (f >= 0 && static_cast<size_t>(f) < old_frames.size())
        frame.name = old_frames[f].name;
      if (texture_transform) {
        // Transforming the corners (0, 0) and (1, 1) gives the two opposite corners of the texture
        // part shown at this key.
        const math::Matrix4 m = texture_transform->matrix_at(key.time);
        texture_coordinates(m, 0, 0, frame.uv[0], frame.uv[1]);
        texture_coordinates(m, 1, 1, frame.uv[2], frame.uv[3]);
      } else {
        // Nothing says which part of the texture: all of it.
        frame.uv[2] = frame.uv[3] = 1;
      }
      frames.push_back(frame);
      key_times.push_back(key.time);
      ++i;
    }
  }

  object.transform_.set_scale(Vector3f(scale.x, scale.y, std::fabs(scale.y)));
  if (!animation) {
    // The local owner ends with this block, so the raw pointer used afterwards relies on the map
    // holding the controller.
    boost::shared_ptr<TextureAnimationController> added(new TextureAnimationController);
    map.add_controller(added);
    animation = added.get();
    switcher = new TextureSwitcher;
    animation->set_animation(TextureAnimationController::AnimationPtr(switcher));
  }
  animation->set_loop_mode(legacy.loop_mode());
  animation->set_range_begin(legacy.range_begin());
  animation->set_range_end(legacy.range_end());
  // An animation that is no switcher cannot be keyed.
  if (switcher) {
    // Clearing also zeroes the texture count, so the count is set after it. Three keys get indices
    // 0, 1 and 2 and a count of 3; with the count left at 0, each lookup would clamp to frame 0.
    switcher->clear_keys();
    for (size_t k = 0; k < key_times.size(); ++k) switcher->add_key(key_times[k], static_cast<int32_t>(k));
    switcher->set_texture_count(static_cast<int32_t>(frames.size()));
  }
  map.frames() = frames;
  if (texture_transform) map.remove_controller(texture_transform);
  // Sine and cosine of 45 degrees, half the angle of a quarter turn, are both about 0.7071. This
  // replaces the rotation read from the record.
  const float half = std::sin(3.14159265358979f / 4);
  object.transform_.set_rotation(math::Quaternion<float>(half, 0, 0, std::cos(3.14159265358979f / 4)));
}

void read_a3d_object(io::IStream& stream, Object& object) {
  register_animation_classes();
  object = Object();
  int32_t version = 0;
  stream.read_int32(&version);
  if (failed(stream)) return;
  if (version > 7) version = 7;
  read_mesh(stream, object.mesh_);
  if (failed(stream)) return;
  read_mesh_morph(stream, object.morph_);
  if (failed(stream)) return;
  read_material(stream, object.material_);
  if (failed(stream)) return;
  object.transform_.read(stream);
  if (failed(stream)) return;
  quern::g::DiscreteTransformationController legacy;
  bool legacy_sprite = false;
  if (version >= 1 && version <= 6) {
    legacy.read(stream);
    stream.read_int8(&legacy_sprite);
    if (failed(stream)) return;
  }
  // From version 6 on, controllers come from the object's own list instead of this single pointer.
  if (version >= 2 && version <= 5) {
    Ptr<VisibilityController> visibility;
    io::read_ptr(stream, visibility);
    if (failed(stream)) return;
    // The list keeps the engine pointer alive through its own owner.
    if (visibility)
      object.add_controller(quern::g::ControlledObj::ControllerPtr(
          visibility.get(), [held = visibility](quern::g::Controller*) mutable { held.reset(); }));
  }
  if (version >= 3) {
    stream.read_int32(&object.depth_bias_);
    stream.read_string(object.link_name_);
  }
  if (version >= 4) stream.read_string(object.name_);
  if (failed(stream)) return;
  if (version >= 5) {
    stream.read_int32(&object.geometry_kind_);
  } else {
    // Records before version 5 store no kind, so it follows from which index list is filled; the
    // static mesh wins when both are.
    object.geometry_kind_ = !object.mesh_.indices().empty()    ? static_mesh
                            : !object.morph_.indices().empty() ? morph_mesh
                                                               : none;
  }
  if (version >= 6) {
    stream.read_int32(&object.visibility_);
    if (failed(stream)) return;
    object.read_controllers(stream);
  }
  if (failed(stream)) return;
  if (version < 7 && legacy_sprite) convert_legacy_sprite_(object, legacy);
}

float object_depth(const Object& object, const math::Vector3<float>& reference, const math::Matrix4& view,
                   quern::g::TransformationController* link_track, float time) {
  math::Matrix4 placement = object.transform().transformation();
  // The link track is evaluated at the time it derives from the animation time, and its result
  // stands in for the object's own placement.
  if (link_track) multiply(placement, link_track->matrix(), link_track->compose(link_track->evaluate(time)));
  placement *= view;
  math::Vector3<float> p;
  placement.transform_point(reference, p);
  // The bias is in view depth units: a z of 12.5 with a bias of -2 gives 10.5.
  return p.z + static_cast<float>(object.depth_bias());
}

}  // namespace quern::loom::a3d
