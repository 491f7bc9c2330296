/*
 * Expands indexed vertices into plain triangle lists, for a fixed mesh and for one that morphs
 * between vertex sets, and reads both kinds from a stream. For a morph, pose finds the targets and
 * the blend factor at the current time, and triangles and centre both build on it, so they agree
 * on the moment shown. Triangles are appended to the caller's list, which is not cleared first.
 * The readers stop at the first stream failure and keep the complete elements that arrived before
 * it.
 */
#include "animation/mesh.h"

#include "q/io/containers.h"
#include "q/io/istream.h"
#include "animation/stream_failed.h"

namespace quern::loom::a3d {

namespace {

using Vector3f = math::Vector3<float>;

// A vertex record is a word with no meaning, the position, the texture coordinates and the
// colour, each field read as 4-byte words.
static_assert(sizeof(uint32_t) + sizeof(Vector3f) + sizeof(math::Vector2<float>) + sizeof(uint32_t) == 28,
              "vertex records are 28 bytes");


// The midpoint of the bounding box of the positions; unchanged without vertices.
void compute_centre(const std::vector<MeshVertex>& vertices, Vector3f& centre) {
  if (vertices.empty()) return;
  // Starting from a real vertex keeps the origin out of the box: x values of 2 and 6 give 4, where
  // a start at zero would give 3.
  Vector3f low = vertices.front().position;
  Vector3f high = low;
  for (const MeshVertex& v : vertices) {
    const Vector3f& p = v.position;
    if (p.x < low.x) low.x = p.x;
    if (p.y < low.y) low.y = p.y;
    if (p.z < low.z) low.z = p.z;
    if (p.x > high.x) high.x = p.x;
    if (p.y > high.y) high.y = p.y;
    if (p.z > high.z) high.z = p.z;
  }
  centre = Vector3f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
}

// Current records store 16-bit indices; older ones 32-bit words, of which the low half is kept.
void read_indices(io::IStream& stream, std::vector<uint16_t>& indices, bool wide) {
  indices.clear();
  const uint32_t count = io::detail::read_count(stream, true);
  if (failed(stream)) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t index = 0;
    if (wide) {
      int32_t word = 0;
      stream.read_int32(&word);
      // A word of 70000 keeps its low half, 4464.
      index = static_cast<uint16_t>(static_cast<uint32_t>(word) & 0xFFFFu);
    } else {
      stream.read_int16(&index);
    }
    // Tested before the index is stored, so one that did not arrive is not added as 0.
    if (failed(stream)) return;
    indices.push_back(index);
  }
}

// The colour word blended as one unsigned number.
uint32_t blend_color(uint32_t a, uint32_t b, float f) {
  // A double holds any 32-bit value exactly, and the difference may be negative, which unsigned
  // arithmetic would wrap: from 200 to 100 at 0.25 gives 175.
  return static_cast<uint32_t>(static_cast<double>(a) + static_cast<double>(f) * (static_cast<double>(b) - a));
}

// Each end has its own weight, so a factor of 1 returns b exactly for finite values: from 2 to 6
// at 0.25 is 1.5 + 1.5 = 3.
float lerp(float a, float b, float f) {
  const float from = a * (1 - f);
  const float to = b * f;
  return from + to;
}

}  // namespace

Vector3f lerp_vector3(const Vector3f& a, const Vector3f& b, float f) {
  return Vector3f(lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f));
}

Mesh::~Mesh() = default;

void Mesh::triangles(Vertices& out) const {
  const size_t size = vertices_.size();
  // Adding to i instead of subtracting from the size avoids an unsigned wrap on short lists. One
  // or two indices left over are ignored, so 7 indices give two triangles.
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    const uint16_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    // Reading does not compare indices with the vertex count, so it is done here. The whole
    // triangle is dropped, which keeps the output a multiple of three vertices.
    if (a >= size || b >= size || c >= size) continue;
    out.push_back(vertices_[a]);
    out.push_back(vertices_[b]);
    out.push_back(vertices_[c]);
  }
}

MeshMorph::~MeshMorph() = default;

bool MeshMorph::pose(Pose& pose) const {
  const auto around = keys_.keys_around(morph_time_);
  if (!around.first) return false;
  // A key's value is a target number from the record and may lie outside the list; null stands for
  // a target that does not exist.
  const auto target = [this](int32_t index) -> const Vertices* {
    return index >= 0 && static_cast<size_t>(index) < targets_.size() ? &targets_[index] : nullptr;
  };
  const auto centre = [this](int32_t index) -> const Vector3f* {
    return index >= 0 && static_cast<size_t>(index) < target_centres_.size() ? &target_centres_[index] : nullptr;
  };
  Pose result;
  result.from = target(around.first->value);
  result.from_centre = centre(around.first->value);
  // A missing target fails the pose, but a missing centre does not: centre() puts the zero point
  // in its place.
  if (!result.from) return false;
  if (around.second) {
    result.to = target(around.second->value);
    result.to_centre = centre(around.second->value);
    if (!result.to) return false;
    // Keys at 10 and 20 with a time of 12.5 give 0.25. Without a second key the target stays null,
    // and callers then use the first one unblended.
    result.factor = (morph_time_ - around.first->time) / (around.second->time - around.first->time);
  }
  // The caller's pose is written only here, so it is unchanged after a false result.
  pose = result;
  return true;
}

bool MeshMorph::triangles(Vertices& out) const {
  Pose p;
  if (!pose(p)) return false;
  // Two targets may differ in length, and each index is looked up in both, so the shorter one sets
  // the limit: with 100 and 80 vertices, a triangle that uses vertex 90 is skipped.
  const size_t size = p.to && p.to->size() < p.from->size() ? p.to->size() : p.from->size();
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    if (indices_[i] >= size || indices_[i + 1] >= size || indices_[i + 2] >= size) continue;
    for (size_t k = i; k < i + 3; ++k) {
      const MeshVertex& a = (*p.from)[indices_[k]];
      if (!p.to) {
        out.push_back(a);
        continue;
      }
      const MeshVertex& b = (*p.to)[indices_[k]];
      MeshVertex v;
      v.position = lerp_vector3(a.position, b.position, p.factor);
      v.uv = math::Vector2<float>(lerp(a.uv.x, b.uv.x, p.factor), lerp(a.uv.y, b.uv.y, p.factor));
      v.color = blend_color(a.color, b.color, p.factor);
      out.push_back(v);
    }
  }
  return true;
}

bool MeshMorph::centre(Vector3f& out) const {
  Pose p;
  if (!pose(p)) return false;
  // Needs a name of its own because the reference a may point to it until the end of the method.
  const Vector3f zero;
  const Vector3f& a = p.from_centre ? *p.from_centre : zero;
  if (!p.to) {
    out = a;
    return true;
  }
  out = lerp_vector3(a, p.to_centre ? *p.to_centre : zero, p.factor);
  return true;
}

void read_mesh_vertex(io::IStream& stream, MeshVertex& vertex) {
  uint32_t unused = 0;
  stream.read_int32(&unused);
  stream.read_int32(&vertex.position.x);
  stream.read_int32(&vertex.position.y);
  stream.read_int32(&vertex.position.z);
  stream.read_int32(&vertex.uv.x);
  stream.read_int32(&vertex.uv.y);
  stream.read_int32(&vertex.color);
}

void read_mesh_vertices(io::IStream& stream, std::vector<MeshVertex>& vertices) {
  vertices.clear();
  const uint32_t count = io::detail::read_count(stream, true);
  if (failed(stream)) return;
  // Grows with what arrives: a count beyond the bytes left fails before it costs memory.
  for (uint32_t i = 0; i < count; ++i) {
    MeshVertex vertex;
    read_mesh_vertex(stream, vertex);
    if (failed(stream)) return;
    vertices.push_back(vertex);
  }
}

void read_morph_targets(io::IStream& stream, MeshMorph::Targets& targets) {
  targets.clear();
  const uint32_t count = io::detail::read_count(stream, true);
  if (failed(stream)) return;
  for (uint32_t i = 0; i < count; ++i) {
    MeshMorph::Vertices vertices;
    read_mesh_vertices(stream, vertices);
    // A target cut short is dropped whole; the complete ones before it stay in the list.
    if (failed(stream)) return;
    targets.push_back(std::move(vertices));
  }
}

void read_mesh(io::IStream& stream, Mesh& mesh) {
  int32_t version = 0;
  stream.read_int32(&version);
  if (failed(stream)) return;
  // Mesh records hold 32-bit indices below version 2, while morph records hold them below version
  // 3, so the two readers pass different limits.
  read_indices(stream, mesh.indices_, version < 2);
  if (failed(stream)) return;
  read_mesh_vertices(stream, mesh.vertices_);
  if (failed(stream)) return;
  if (version >= 1) {
    // Read into a local first, so a failure partway does not leave the mesh with a mixed centre.
    Vector3f centre;
    stream.read_int32(&centre.x);
    stream.read_int32(&centre.y);
    stream.read_int32(&centre.z);
    if (!failed(stream)) mesh.centre_ = centre;
  } else {
    compute_centre(mesh.vertices_, mesh.centre_);
  }
}

void read_mesh_morph(io::IStream& stream, MeshMorph& morph) {
  int32_t version = 0;
  stream.read_int32(&version);
  // A version of 0 or less has nothing more to read here, and the morph keeps its present
  // contents.
  if (failed(stream) || version <= 0) return;
  read_morph_targets(stream, morph.targets_);
  if (failed(stream)) return;
  morph.keys_.read(stream);
  if (failed(stream)) return;
  read_indices(stream, morph.indices_, version < 3);
  if (failed(stream)) return;
  // Centres belong to targets by position. The stored list has a count of its own and may be
  // shorter than the targets, which pose answers with a null centre; the computed list has one
  // entry per target.
  morph.target_centres_.clear();
  if (version >= 2) {
    const uint32_t count = io::detail::read_count(stream, true);
    for (uint32_t i = 0; i < count && !failed(stream); ++i) {
      Vector3f centre;
      stream.read_int32(&centre.x);
      stream.read_int32(&centre.y);
      stream.read_int32(&centre.z);
      if (!failed(stream)) morph.target_centres_.push_back(centre);
    }
  } else {
    // A target without vertices has the zero point as its centre.
    for (const MeshMorph::Vertices& target : morph.targets_) {
      Vector3f centre;
      compute_centre(target, centre);
      morph.target_centres_.push_back(centre);
    }
  }
  if (failed(stream)) return;
  morph.read_controllers(stream);
}

}  // namespace quern::loom::a3d
