// Scene objects: a record typed by hand for every version that adds a field, the legacy sprite
// conversion, copies and the depth rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim_test_support.h"
#include "animation/object.h"
#include "animation/texture_animation.h"

namespace {

using anim_test::controller_head;
using anim_test::count_block;
using anim_test::hex;
using anim_test::identity_pose;
using anim_test::Input;
using anim_test::null_ptr;
using anim_test::object_record;
using anim_test::plain_transform;
using quern::io::Stream;
using namespace quern::loom::a3d;

using anim_test::failed;

// Version 2 with no indices, no vertices and a centre at the origin: the smallest mesh that can
// stand in front of the other parts of an object.
const std::string kEmptyMesh = hex("02000000 00000000 00000000 00000000 00000000 00000000");
// Six indices but no vertices. The kind of an object is derived from the index lists, so this is
// enough to make it a static mesh.
const std::string kSixIndexMesh =
    hex("02000000 06000000 0000 0100 0200 0000 0200 0100 00000000 00000000 00000000 00000000");
// A version 0 morph consists of its version word alone.
const std::string kEmptyMorph = hex("00000000");
// No targets and an empty key track, but three 16-bit indices, which is what makes an object a
// morph mesh. The last two words are an empty list of centres and a closing zero.
const std::string kThreeIndexMorph =
    hex("03000000 00000000 01FFFFFF 00000000 00000000 00000000 03000000 0000 0000 0000 00000000 00000000");
const std::string kMaterial = hex("00000000 03000000 737072 0000803F 00000000");  // version 0, "spr", alpha 1
// A discrete transformation controller without tracks.
const std::string kLegacyPlain = controller_head() + hex("00000000") + null_ptr() + null_ptr() + null_ptr() + identity_pose();

// The fields of versions 3 and 4: depth bias 5, link "ln", name "obj".
const std::string kBiasAndLink = hex("05000000 02000000 6C6E");
// Appended for version 4 and later; a version 3 record ends with the link name.
const std::string kObjectName = hex("03000000 6F626A");

Object parse_object(const std::string& bytes, size_t left = 0) {
  Input in(bytes);
  Object object;
  // A reader that left the name alone when the record has none would return "stale", so the checks
  // for an empty name prove that it is reset.
  object.set_name("stale");
  read_a3d_object(in.stream, object);
  EXPECT_FALSE(failed(in));
  EXPECT_EQ(in.left(), left);
  return object;
}

TEST(ObjectRecord, VersionZeroDerivesItsKindAndKeepsTheDefaults) {
  // Version 0 holds the mesh, the morph, the material and the transform and nothing more. The kind
  // comes from the six mesh indices; visibility, link name and depth bias come from defaults.
  Object o = parse_object(hex("00000000") + kSixIndexMesh + kEmptyMorph + kMaterial + plain_transform());
  EXPECT_EQ(o.geometry_kind(), static_mesh);
  EXPECT_EQ(o.visibility(), 1.0f);
  EXPECT_EQ(o.name(), "");
  EXPECT_EQ(o.link_name(), "");
  EXPECT_EQ(o.depth_bias(), 0);
  EXPECT_EQ(o.material().diffuse_map().texture_name(), "spr");
}

TEST(ObjectRecord, VersionThreeWithANullVisibilityReference) {
  // Version 3 adds a legacy transform, one byte, a reference to a visibility controller, the depth
  // bias and the link name. A null reference must not put an empty entry into the controller list.
  Object o = parse_object(hex("03000000") + kEmptyMesh + kEmptyMorph + kMaterial + plain_transform() + kLegacyPlain + hex("00") +
                  null_ptr() + kBiasAndLink);
  EXPECT_TRUE(o.controllers().empty());
  EXPECT_EQ(o.depth_bias(), 5);
  EXPECT_EQ(o.link_name(), "ln");
  EXPECT_EQ(o.name(), "");
}

TEST(ObjectRecord, AVisibilityReferenceSharedByTwoObjectsJoinsBothLists) {
  const std::string reference =
      object_record(2, "class quern::loom::a3d::VisibilityController", controller_head() + hex("00000000") + null_ptr()) +
      count_block(3);
  const std::string body = kEmptyMesh + kEmptyMorph + kMaterial + plain_transform() + kLegacyPlain + hex("00");
  // The second object refers back to the controller and its count block.
  Input in(hex("03000000") + body + reference + kBiasAndLink + hex("03000000") + body +
           hex("01FFFFFF 02000000 00000000 | 01FFFFFF 03000000 00000000") + kBiasAndLink);
  Object a, b;
  read_a3d_object(in.stream, a);
  read_a3d_object(in.stream, b);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 0u);
  ASSERT_EQ(a.controllers().size(), 1u);
  ASSERT_EQ(b.controllers().size(), 1u);
  EXPECT_TRUE(dynamic_cast<VisibilityController*>(a.controllers().front().get()));
  // Both lists hold the same instance, not two equal ones.
  EXPECT_EQ(a.controllers().front().get(), b.controllers().front().get());
  // A controller has one target, and the object read last takes it over: it now points to b
  // although a still lists it.
  EXPECT_EQ(b.controllers().front()->target(), &b);
}

TEST(ObjectRecord, VersionFourDerivesTheKindFromTheIndexLists) {
  struct Case {
    const std::string& mesh;
    const std::string& morph;
    int32_t kind;
  };
  // Six mesh indices give a static mesh, three morph indices a morph mesh, and no indices at all
  // give none. Vertices are absent in each case and play no part.
  const Case cases[] = {{kSixIndexMesh, kEmptyMorph, static_mesh},
                        {kEmptyMesh, kThreeIndexMorph, morph_mesh},
                        {kEmptyMesh, kEmptyMorph, none}};
  for (const Case& c : cases) {
    Object o = parse_object(hex("04000000") + c.mesh + c.morph + kMaterial + plain_transform() + kLegacyPlain + hex("00") +
                    null_ptr() + kBiasAndLink + kObjectName);
    EXPECT_EQ(o.geometry_kind(), c.kind);
    EXPECT_EQ(o.name(), "obj");
  }
}

TEST(ObjectRecord, VersionSixKeepsItsStoredKindAndVersionSevenHasNoLegacyTransform) {
  // After the name come the stored kind, 1 for a morph mesh, the visibility 0x3F000000 = 0.5 and
  // an empty controller list.
  const std::string tail = kBiasAndLink + kObjectName + hex("01000000 | 0000003F | 00000000");
  // Neither mesh nor morph has indices, so deriving the kind would give none; getting a morph mesh
  // shows that the stored kind wins. The visibility is now a plain number, so no controller
  // reference follows the legacy transform.
  Object six = parse_object(hex("06000000") + kEmptyMesh + kEmptyMorph + kMaterial + plain_transform() + kLegacyPlain + hex("00") +
                    tail);
  EXPECT_EQ(six.geometry_kind(), morph_mesh);
  EXPECT_EQ(six.visibility(), 0.5f);
  // From version 7 on the legacy transform and the byte after it are gone. Version 9 is read by
  // the same rules, so larger numbers do not fail.
  for (const char* version : {"07000000", "09000000"}) {
    Object seven = parse_object(hex(version) + kEmptyMesh + kEmptyMorph + kMaterial + plain_transform() + tail);
    EXPECT_EQ(seven.geometry_kind(), morph_mesh) << version;
    EXPECT_EQ(seven.name(), "obj");
  }
}

TEST(ObjectRecord, AFailedReadKeepsWhatWasRead) {
  // The name announces 0x00FFFFFF characters with none left, so the read fails at the last field.
  // The bias and link name read before it must stay in the object.
  Input in(hex("04000000") + kEmptyMesh + kEmptyMorph + kMaterial + plain_transform() + kLegacyPlain + hex("00") +
           null_ptr() + kBiasAndLink + hex("FFFFFF00"));
  Object o;
  read_a3d_object(in.stream, o);
  EXPECT_TRUE(failed(in));
  EXPECT_EQ(o.depth_bias(), 5);
  EXPECT_EQ(o.link_name(), "ln");
}

// The legacy sprite of the example: a mesh over (0, 0)-(100, 50); position key (10, 5, 0) and
// scale key (0.5, 0.5, 1) at time 0; base translation (50, 25); default scale (2, 1, 3).
const char kDiscreteV3[] =
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class quern::math::Vector3<float> > >";
// Two vertices are enough, since the conversion needs just the bounds: (0, 0, 0) and (100, 50, 0),
// where 0x42C80000 is 100 and 0x42480000 is 50. The first word of each vertex is ignored.
const std::string kSpriteMesh = hex(
    "02000000 | 00000000 | 02000000 | 00000000 00000000 00000000 00000000 00000000 00000000 00000000 |"
    " 00000000 0000C842 00004842 00000000 00000000 00000000 00000000 | 00000000 00000000 00000000");
// The base translation (50, 25, 0) sits in the last row of the matrix that closes the record; the
// scale (2, 1, 3) stands just before the matrix.
const std::string kSpriteTransform =
    controller_head() + hex("02FFFFFF") + null_ptr() + null_ptr() + null_ptr() +
    hex("00000000 00000000 00000000 | 00000000 00000000 00000000 00000000 | 00000040 0000803F 00004040 |"
        " 0000803F 00000000 00000000 00000000 | 00000000 0000803F 00000000 00000000 |"
        " 00000000 00000000 0000803F 00000000 | 00004842 0000C841 00000000 0000803F");
// One discrete key, (10, 5, 0) at time 0, in the usual layout: a byte, the span, the count, then
// value and time.
const std::string kPositionKeys = hex("00 00000000 00000000 01000000 00002041 0000A040 00000000 00000000");
const std::string kScaleKeys = hex("00 00000000 00000000 01000000 0000003F 0000003F 0000803F 00000000");

// The legacy transform with its two tracks; the stream named `names_before` classes before it
// and "long" under the id `long_id` (0: not yet).
std::string legacy_sprite(uint32_t first_key, uint32_t names_before, uint32_t long_id,
                          const std::string& positions = kPositionKeys) {
  // Class names are numbered in the order they first appear in the stream. The track's class is
  // therefore the next number after those already used, and the second track refers to it by that
  // number instead of repeating the text.
  const uint32_t track_id = names_before + 1;
  // If "long" has not appeared yet, the first count block introduces it right after the track
  // class, which makes its number one higher. With no names before, the track class is 1 and
  // "long" is 2.
  const uint32_t long_name = long_id ? long_id : track_id + 1;
  return controller_head() + hex("00000000") + object_record(first_key, kDiscreteV3, positions) +
         count_block(first_key + 1, long_id) + null_ptr() + object_record(first_key + 2, track_id, kScaleKeys) +
         count_block(first_key + 3, long_name) + identity_pose() + hex("01");
}

// The expected frame is worked out from the example above. The bounds of 100 by 50 shrink by the
// scale key of 0.5 to 50 by 25; the object's own scale of 2 does not enter into the size.
void expect_example_frame(const Object& o, const char* name) {
  EXPECT_EQ(o.geometry_kind(), sprite);
  const Map& map = o.material().diffuse_map();
  ASSERT_EQ(map.frames().size(), 1u);
  const Map::Frame& f = map.frames()[0];
  EXPECT_EQ(f.size[0], 50);
  EXPECT_EQ(f.size[1], 25);
  // The numbers agree with the position key less the scaled base translation: 10 - 50 * 0.5 = -15,
  // and 5 - 25 * 0.5 = -7.5, which appears as 8 with its sign turned and rounded.
  EXPECT_EQ(f.position[0], -15);
  EXPECT_EQ(f.position[1], 8);
  EXPECT_EQ(f.name, name);
  EXPECT_EQ(f.uv[0], 0.0f);
  EXPECT_EQ(f.uv[3], 1.0f);
  EXPECT_EQ(o.transform().scale()->x, 2.0f);
  EXPECT_EQ(o.transform().scale()->y, 1.0f);
  // The record's z scale of 3 is replaced by 1, while x and y keep their values.
  EXPECT_EQ(o.transform().scale()->z, 1.0f);
  // Equal x and w of sqrt(0.5) are a quarter turn about the x axis. The record stores no such
  // rotation; the conversion puts it there.
  EXPECT_NEAR(o.transform().rotation().x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(o.transform().rotation().w, std::sqrt(0.5f), 1e-6f);
  // One texture animation controller keyed anew: frame 0 at the key's time.
  ASSERT_EQ(map.controllers().size(), 1u);
  const auto* animation = dynamic_cast<const TextureAnimationController*>(map.controllers().front().get());
  ASSERT_TRUE(animation);
  const auto* switcher = dynamic_cast<const TextureSwitcher*>(animation->animation().get());
  ASSERT_TRUE(switcher);
  EXPECT_EQ(switcher->texture_count(), 1);
  ASSERT_EQ(switcher->keys().keys().size(), 1u);
  EXPECT_EQ(switcher->keys().keys().begin()->value, 0);
  EXPECT_EQ(animation->range_end(), 0.0f);  // the legacy transform's range
}

TEST(LegacySprite, WithoutASwitcherTheMapGetsOneNamedByItsTexture) {
  // No objects or names come before the legacy transform apart from the stream's start, so its
  // tracks begin at object 2 and name both classes themselves. The two FFFFFFFF words are absent
  // link and object names.
  Object o = parse_object(hex("04000000") + kSpriteMesh + kEmptyMorph + kMaterial + kSpriteTransform + legacy_sprite(2, 0, 0) +
                  null_ptr() + hex("00000000 FFFFFFFF FFFFFFFF"));
  expect_example_frame(o, "spr");
}

TEST(LegacySprite, WithASwitcherTheFrameNamesComeFromTheMapsFrames) {
  const char kAnimation[] = "class quern::loom::a3d::TextureAnimationController";
  const char kSwitcher[] = "class quern::loom::a3d::TextureSwitcher";
  // Texture count 2, one key: frame 1 from time 0.
  const std::string switcher = hex("01 | 0000803F | 00000000 | 00 00000000 00000000 01000000 01000000 00000000 |"
                                   " 02000000 | 00000000");
  // The map has the frames "a" and "b", and the switcher's key picks frame 1 from time 0, so the
  // sprite frame must be called "b". The rebuilt switcher starts over with one texture and key
  // value 0, whatever the old one counted.
  const std::string material = hex("02000000 | FFFFFFFF | 0000803F | 00000000 | 02000000 01000000 61 01000000 62 |"
                                   " 01000000") +
                               object_record(2, kAnimation, controller_head() + object_record(3, kSwitcher, switcher) +
                                                                 count_block(4));
  // The material has already used objects 2 to 4 and three names: the animation, the switcher and
  // "long", which is number 3. The tracks therefore continue at object 5 and refer back to "long".
  Object o = parse_object(hex("04000000") + kSpriteMesh + kEmptyMorph + material + kSpriteTransform + legacy_sprite(5, 3, 3) +
                  null_ptr() + hex("00000000 FFFFFFFF FFFFFFFF"));
  expect_example_frame(o, "b");
}

TEST(LegacySprite, CasesWithoutBoundsOrWithShortScaleTracksStayInsideTheirLists) {
  // Two position keys (at 0 and 1 s) and one scale key: the scale key serves both frames.
  const std::string two_keys = hex("00 00000000 0000803F 02000000 00002041 0000A040 00000000 00000000"
                                   " 00002041 0000A040 00000000 0000803F");
  const std::string tail = null_ptr() + hex("00000000 FFFFFFFF FFFFFFFF");
  Object two = parse_object(hex("04000000") + kSpriteMesh + kEmptyMorph + kMaterial + kSpriteTransform +
                    legacy_sprite(2, 0, 0, two_keys) + tail);
  const Map& map = two.material().diffuse_map();
  ASSERT_EQ(map.frames().size(), 2u);
  // There is no second scale key, so the first one is used again: 100 * 0.5 = 50 and 50 * 0.5 =
  // 25. Indexing the scale keys by frame number would run past their end.
  EXPECT_EQ(map.frames()[1].size[0], 50);
  EXPECT_EQ(map.frames()[1].size[1], 25);
  // A mesh without vertices has no bounds: no frames, and the switcher counts none.
  Object empty = parse_object(hex("04000000") + kEmptyMesh + kEmptyMorph + kMaterial + kSpriteTransform +
                      legacy_sprite(2, 0, 0, two_keys) + tail);
  // The object still becomes a sprite with its texture controller; what is missing is the frames,
  // and the switcher's count has to agree with that empty list.
  EXPECT_EQ(empty.geometry_kind(), sprite);
  EXPECT_TRUE(empty.material().diffuse_map().frames().empty());
  const auto* animation =
      dynamic_cast<const TextureAnimationController*>(empty.material().diffuse_map().controllers().front().get());
  ASSERT_TRUE(animation);
  EXPECT_EQ(dynamic_cast<const TextureSwitcher*>(animation->animation().get())->texture_count(), 0);
}

TEST(Object, CopiesCloneControllersAndAssignmentsShareThem) {
  Object o;
  boost::shared_ptr<VisibilityController> v(new VisibilityController);
  o.add_controller(v);
  o.set_name("n");
  Object copy(o);
  ASSERT_EQ(copy.controllers().size(), 1u);
  EXPECT_NE(copy.controllers().front().get(), v.get());
  // A clone that still pointed to the source would change the wrong object on update, so copying
  // has to bind it to the copy.
  EXPECT_EQ(copy.controllers().front()->target(), &copy);
  EXPECT_EQ(copy.name(), "n");
  Object assigned;
  assigned = o;
  // Assignment hands over the same controller instance instead of cloning it, just as it does for
  // materials.
  EXPECT_EQ(assigned.controllers().front().get(), v.get());
  EXPECT_EQ(o.memory_size(), sizeof(Object) + 1 + 2 + o.material().memory_size());
}

TEST(ObjectDepth, ReferencePointAfterPlacementAndViewPlusTheBias) {
  Input in(hex("03000000") + kEmptyMesh + kEmptyMorph + kMaterial + plain_transform() + kLegacyPlain + hex("00") +
           null_ptr() + hex("02000000 FFFFFFFF"));
  Object o;
  read_a3d_object(in.stream, o);
  ASSERT_FALSE(failed(in));
  // Brings the object's placement to its state at time 0 before any depth is taken from it.
  o.transform().update(0);
  quern::math::Matrix4 view;
  view.translate(0, 0, 10);
  // The depth is the z of the point after placement and view, plus the bias: 3 + 10 + 2 = 15. The
  // null pointer means there is no link track, so the object's own transform is used.
  EXPECT_EQ(object_depth(o, {1, 2, 3}, view, nullptr, 0), 15.0f);
  // A link track's placement stands for the object's.
  quern::g::TransformationController link;
  // A scale of one keeps the point's z at 3, so that just the position moves it.
  link.set_scale({1, 1, 1});
  link.set_position({0, 0, 100});
  // The link's 100 is added before the view, and the bias still applies: 3 + 100 + 10 + 2 = 115.
  EXPECT_EQ(object_depth(o, {1, 2, 3}, view, &link, 0), 115.0f);
}

}  // namespace
