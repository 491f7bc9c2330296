#pragma once
// Scene geometry: a static indexed triangle mesh, and a morphing mesh whose vertices blend
// between two of its stored vertex sets (the targets) at its morph time. Both are read in
// place from an object's record, and written by the animation writer.
#include <cstdint>
#include <vector>

#include "animation/controlled_obj.h"
#include "animation/interpolator.h"
#include "animation/value_controller.h"
#include "q/math/vector2.h"
#include "q/math/vector3.h"

namespace quern::loom::a3d {

struct MeshVertex {
  math::Vector3<float> position;
  math::Vector2<float> uv;
  uint32_t color = 0;
};

// (a times (1 - f)) plus (b times f), each product rounded to float before the sum.
math::Vector3<float> lerp_vector3(const math::Vector3<float>& a, const math::Vector3<float>& b, float f);

class Mesh {
 public:
  using Vertices = std::vector<MeshVertex>;
  using Indices = std::vector<uint16_t>;

  Mesh() = default;
  Mesh(const Mesh&) = default;
  Mesh& operator=(const Mesh&) = default;
  virtual ~Mesh();

  void set_vertices(const Vertices& vertices) { vertices_ = vertices; }
  void set_indices(const Indices& indices) { indices_ = indices; }
  const Vertices& vertices() const { return vertices_; }
  const Indices& indices() const { return indices_; }
  const math::Vector3<float>& centre() const { return centre_; }
  void set_centre(const math::Vector3<float>& centre) { centre_ = centre; }

  // Appends three vertices per triangle; a triangle with an index outside the vertex list is
  // left out.
  void triangles(Vertices& out) const;

 private:
  friend void read_mesh(io::IStream& stream, Mesh& mesh);

  Vertices vertices_;
  Indices indices_;
  math::Vector3<float> centre_;
};

class MeshMorph : public quern::g::ControlledObj {
 public:
  using Vertices = std::vector<MeshVertex>;
  using Targets = std::vector<Vertices>;
  using Indices = std::vector<uint16_t>;
  // Key values name targets; only the bracket around a time is ever looked up.
  using Keys = quern::g::LinearInterpolator<quern::g::LinearKey<int32_t>>;

  // The targets posed at a morph time: `from` alone, or blended toward `to` by `factor`.
  struct Pose {
    const Vertices* from = nullptr;
    const Vertices* to = nullptr;
    float factor = 0;
    const math::Vector3<float>* from_centre = nullptr;
    const math::Vector3<float>* to_centre = nullptr;
  };

  MeshMorph() = default;
  MeshMorph(const MeshMorph& other) = default;
  MeshMorph& operator=(const MeshMorph& other) = default;
  ~MeshMorph() override;

  void set_morph_time(float time) { morph_time_ = time; }
  float morph_time() const { return morph_time_; }

  const Targets& targets() const { return targets_; }
  const Keys& keys() const { return keys_; }
  Keys& keys() { return keys_; }
  const Indices& indices() const { return indices_; }
  const std::vector<math::Vector3<float>>& target_centres() const { return target_centres_; }

  // The targets at the morph time; false (nothing to draw) without keys or when a key names a
  // target that does not exist.
  bool pose(Pose& pose) const;
  // Appends three posed vertices per triangle: positions and texture coordinates blended with
  // lerp_vector3's rule, colours as one unsigned number. A triangle with an index outside
  // either target is left out; false when the pose draws nothing.
  bool triangles(Vertices& out) const;
  // The centre of the posed targets; false as for `pose`. A target without its centre gives
  // the zero point.
  bool centre(math::Vector3<float>& out) const;

 private:
  friend void read_mesh_morph(io::IStream& stream, MeshMorph& morph);

  Targets targets_;
  Keys keys_;
  Indices indices_;
  std::vector<math::Vector3<float>> target_centres_;
  float morph_time_ = 0;
};

using MorphTimeController = quern::g::MethodLinearController<MeshMorph, float, &MeshMorph::set_morph_time>;

// One 28-byte vertex record: a word with no meaning, the position, the texture coordinates and
// the colour.
void read_mesh_vertex(io::IStream& stream, MeshVertex& vertex);
// A count word (0xFFFFFFFE: the count follows), then that many vertex records. The list is
// emptied first; a vertex that does not arrive whole ends it.
void read_mesh_vertices(io::IStream& stream, std::vector<MeshVertex>& vertices);
// A count word, then one vertex list per target.
void read_morph_targets(io::IStream& stream, MeshMorph::Targets& targets);
// Versions 0 to 2; a larger one reads as 2.
void read_mesh(io::IStream& stream, Mesh& mesh);
// Versions 1 to 3; a version of 0 or less is the whole record and leaves the morph as it is.
void read_mesh_morph(io::IStream& stream, MeshMorph& morph);

}  // namespace quern::loom::a3d
