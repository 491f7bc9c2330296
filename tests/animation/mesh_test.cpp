// Meshes and mesh morphs: records typed by hand and the morph's pose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_test_support.h"
#include "animation/mesh.h"

namespace {

using anim_test::hex;
using anim_test::Input;
using quern::io::Stream;
using quern::loom::a3d::Mesh;
using quern::loom::a3d::MeshMorph;
using quern::loom::a3d::MeshVertex;
using quern::loom::a3d::read_mesh;
using quern::loom::a3d::read_mesh_morph;

using anim_test::failed;

// (0, 0, 0) and (2, 4, -6) with uv (1, 0.5) and colour 0x44332211 on the second; the first word
// of each record means nothing.
const char kTwoVertices[] =
    "02000000 |"
    " EFBEADDE 00000000 00000000 00000000 00000000 00000000 00000000 |"
    " 00000000 00000040 00008040 0000C0C0 0000803F 0000003F 11223344";

TEST(MeshRecord, VersionZeroComputesTheCentreFromItsVertices) {
  // Version 0 has no centre field, so the record ends with the vertices and the reader has to
  // derive the centre: halfway between (0, 0, 0) and (2, 4, -6) is (1, 2, -3).
  Input in(hex("00000000 | 00000000 |") + hex(kTwoVertices));
  Mesh mesh;
  read_mesh(in.stream, mesh);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 0u);
  ASSERT_EQ(mesh.vertices().size(), 2u);
  const MeshVertex& v = mesh.vertices()[1];
  EXPECT_EQ(v.position.z, -6.0f);
  EXPECT_EQ(v.uv.x, 1.0f);
  EXPECT_EQ(v.uv.y, 0.5f);
  // The bytes 11 22 33 44 are read as one little endian word, hence the reversed order.
  EXPECT_EQ(v.color, 0x44332211u);
  EXPECT_EQ(mesh.centre().x, 1.0f);
  EXPECT_EQ(mesh.centre().y, 2.0f);
  EXPECT_EQ(mesh.centre().z, -3.0f);

  // With no vertices there is nothing to take a centre from, and the result has to be the origin
  // rather than a leftover of the computation.
  Input empty(hex("00000000 00000000 00000000"));
  Mesh bare;
  read_mesh(empty.stream, bare);
  EXPECT_FALSE(failed(empty));
  EXPECT_EQ(bare.centre().x, 0.0f);
  EXPECT_EQ(bare.centre().z, 0.0f);
}

TEST(MeshRecord, IndexFormsAndTheExtraCountWord) {
  // Version 1: 32-bit indices keep their low half; the centre is stored.
  Input v1(hex("01000000 | 02000000 01000100 02000000 | 00000000 | 0000803F 00000040 00004040"));
  Mesh old;
  read_mesh(v1.stream, old);
  ASSERT_FALSE(failed(v1));
  EXPECT_EQ(old.indices(), (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(old.centre().z, 3.0f);
  // Version 2 (and a larger one) stores 16-bit indices; 0xFFFFFFFE says the count follows.
  for (const char* version : {"02000000", "07000000"}) {
    // FEFFFFFF is not a count itself: the real count, 3, is in the next word. A version above 2 is
    // read just like version 2, with nothing left over.
    Input v2(hex(version) + hex("FEFFFFFF 03000000 0000 0100 0200 | 00000000 | 00000000 00000000 00000000"));
    Mesh mesh;
    read_mesh(v2.stream, mesh);
    EXPECT_FALSE(failed(v2));
    EXPECT_EQ(v2.left(), 0u);
    EXPECT_EQ(mesh.indices(), (std::vector<uint16_t>{0, 1, 2})) << version;
  }
}

TEST(MeshRecord, CountsBeyondTheBytesLeftFailWithoutAllocating) {
  // The vertex count claims 0x7FFFFFFF entries with four bytes left, while one vertex takes 28.
  // The count must be checked against the remaining bytes before the list is sized.
  Input in(hex("02000000 | 00000000 | FFFFFF7F 00000000"));
  Mesh mesh;
  read_mesh(in.stream, mesh);
  EXPECT_TRUE(failed(in));
  EXPECT_TRUE(mesh.vertices().empty());
}

TEST(Mesh, TrianglesWithAnIndexOutsideTheVerticesAreLeftOut) {
  Mesh mesh;
  mesh.set_vertices(std::vector<MeshVertex>(3));
  // With three vertices the valid indices are 0 to 2. The middle triangle (0, 3, 1) is dropped as
  // a whole, because leaving out one corner would shift the corners after it; two triangles of
  // three vertices remain.
  mesh.set_indices({0, 1, 2, 0, 3, 1, 2, 1, 0});
  std::vector<MeshVertex> out;
  mesh.triangles(out);
  EXPECT_EQ(out.size(), 6u);
}

TEST(MorphRecord, VersionZeroIsFourBytes) {
  // The extra byte AA must stay unread: in an object record the next field follows directly after
  // this word.
  Input in(hex("00000000 AA"));
  MeshMorph morph;
  read_mesh_morph(in.stream, morph);
  EXPECT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 1u);
  EXPECT_TRUE(morph.targets().empty());
}

// Two targets of one vertex: (0, 0, 0) colour 0 and (2, 0, -4) colour 0xFF; keys target 0 at
// time 0 and target 1 at time 2; one triangle on vertex 0.
std::string morph_record(const char* version, const char* centres) {
  return hex(version) +
         hex("02000000 |"
             " 01000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 |"
             " 01000000 00000000 00000040 00000000 000080C0 0000803F 00000000 FF000000 |"
             " 01FFFFFF 00000000 00000040 02000000 00000000 00000000 01000000 00000040 |") +
         hex(centres) + hex("00000000");
}

TEST(MorphRecord, VersionsReadTargetsKeysIndicesAndCentres) {
  // Version 3 has 16-bit indices and stored centres. The stored z of -2 differs from the vertex's
  // -4 on purpose, so the check can tell a stored centre from a computed one.
  Input v3(morph_record("03000000", "03000000 0000 0000 0000 | 02000000 00000000 00000000 00000000 0000803F 00000000 "
                                    "000000C0"));
  MeshMorph morph;
  read_mesh_morph(v3.stream, morph);
  ASSERT_FALSE(failed(v3));
  EXPECT_EQ(v3.left(), 0u);
  ASSERT_EQ(morph.targets().size(), 2u);
  EXPECT_EQ(morph.targets()[1][0].color, 0xFFu);
  EXPECT_EQ(morph.keys().keys().size(), 2u);
  EXPECT_EQ(morph.indices(), (std::vector<uint16_t>{0, 0, 0}));
  ASSERT_EQ(morph.target_centres().size(), 2u);
  EXPECT_EQ(morph.target_centres()[1].z, -2.0f);

  // Version 1: 32-bit indices, centres computed per target.
  Input v1(morph_record("01000000", "03000000 00000000 00000000 00000000"));
  MeshMorph old;
  read_mesh_morph(v1.stream, old);
  ASSERT_FALSE(failed(v1));
  EXPECT_EQ(v1.left(), 0u);
  ASSERT_EQ(old.target_centres().size(), 2u);
  EXPECT_EQ(old.target_centres()[1].x, 2.0f);
  EXPECT_EQ(old.target_centres()[1].z, -4.0f);
}

TEST(MorphPose, OneTargetOutsideTheKeysAndABlendBetweenThem) {
  // Version 2 lies between the two: indices are still 32 bits wide, unlike those of a version 2
  // mesh, but the centres are already stored.
  Input in(morph_record("02000000", "03000000 00000000 00000000 00000000 |"
                                    " 02000000 00000000 00000000 00000000 00000040 00000000 00000000"));
  MeshMorph morph;
  read_mesh_morph(in.stream, morph);
  ASSERT_FALSE(failed(in));
  struct Case {
    float time;
    float x;
    float z;
    uint32_t color;
  };
  // At 0.5 between keys at 0 and 2 the weight is 0.25: x = 2 * 0.25 = 0.5, z = -4 * 0.25 = -1, and
  // the colour 255 * 0.25 = 63.75 is cut to 63, not rounded.
  const Case cases[] = {{-1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, -1, 63}, {2, 2, -4, 0xFF}, {9, 2, -4, 0xFF}};
  for (const Case& c : cases) {
    morph.set_morph_time(c.time);
    std::vector<MeshVertex> out;
    ASSERT_TRUE(morph.triangles(out)) << c.time;
    // One triangle gives three output vertices; its indices are all 0, so checking the first is
    // enough.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].position.x, c.x) << c.time;
    EXPECT_EQ(out[0].position.z, c.z) << c.time;
    EXPECT_EQ(out[0].color, c.color) << c.time;
  }
  morph.set_morph_time(1);
  quern::math::Vector3<float> centre;
  ASSERT_TRUE(morph.centre(centre));
  // The centre is blended like the vertices: the stored x values 0 and 2 meet at 1 halfway between
  // the keys.
  EXPECT_EQ(centre.x, 1.0f);
}

TEST(MorphPose, MissingKeysOrTargetsDrawNothing) {
  MeshMorph morph;
  std::vector<MeshVertex> out;
  EXPECT_FALSE(morph.triangles(out));
  morph.keys().insert({5, 0});  // names a target the morph does not have
  // The key names target 5 of an empty list. The number has to be checked before it is used as an
  // index, and the output stays empty.
  EXPECT_FALSE(morph.triangles(out));
  EXPECT_TRUE(out.empty());
}

TEST(LerpVector3, ProductsThenSum) {
  const auto v = quern::loom::a3d::lerp_vector3({0, 10, -4}, {10, 20, 4}, 0.25f);
  // Each component is a * 0.75 + b * 0.25, so y = 7.5 + 5 = 12.5 and z = -3 + 1 = -2.
  EXPECT_EQ(v.x, 2.5f);
  EXPECT_EQ(v.y, 12.5f);
  EXPECT_EQ(v.z, -2.0f);
}

}  // namespace
