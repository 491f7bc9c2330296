// Materials: records of every version typed by hand, the colour conversion, and copies.
#include <gtest/gtest.h>

#include <string>

#include "anim_test_support.h"
#include "animation/material.h"
#include "animation/texture_animation.h"

namespace {

using anim_test::controller_head;
using anim_test::hex;
using anim_test::Input;
using anim_test::null_ptr;
using anim_test::object_record;
using quern::io::Stream;
using namespace quern::loom::a3d;

// Class names appear in the records as text and select the type to create, so these strings must
// match the registered names character for character.
const char kTextureAnimationName[] = "class quern::loom::a3d::TextureAnimationController";
const char kAlphaName[] =
    "class quern::g::MethodLinearController<class quern::loom::a3d::Material,float,{public: void __thiscall "
    "quern::loom::a3d::Material::set_alpha(float),0}>";

using anim_test::failed;

// Checks that the read succeeded and that exactly `left` bytes remain, so a version that reads a
// field too many or too few fails here even when the values look right.
Material parse_material(const std::string& bytes, size_t left = 0) {
  Input in(bytes);
  Material material;
  read_material(in.stream, material);
  EXPECT_FALSE(failed(in));
  EXPECT_EQ(in.left(), left);
  return material;
}

TEST(MaterialRecord, VersionZeroIsNameAlphaAndControllers) {
  // The record ends after the name, the alpha 0x3F000000 = 0.5 and a controller count of zero.
  // Draw mode, white colour and two-sidedness below are therefore defaults, not stored values.
  Material m = parse_material(hex("00000000 | 03000000 616263 | 0000003F | 00000000"));
  EXPECT_EQ(m.alpha(), 0.5f);
  EXPECT_EQ(m.draw_mode(), 0);
  EXPECT_EQ(m.diffuse_color(), Loom::Color(255, 255, 255, 255));
  EXPECT_TRUE(m.two_sided());
  EXPECT_EQ(m.diffuse_map().texture_name(), "abc");
  EXPECT_TRUE(m.controllers().empty());
}

TEST(MaterialRecord, DrawModesOutsideTheKnownOnesBecomeZeroBeforeVersionThree) {
  // Version, no name, alpha 1, draw mode 7, frame names {"f"}, no controllers.
  const std::string rest = hex("FFFFFFFF | 0000803F | 07000000 | 01000000 01000000 66 | 00000000");
  // The same bytes are read under two version numbers, so the version alone decides whether mode 7
  // becomes 0 or is kept.
  Material v2 = parse_material(hex("02000000") + rest);
  EXPECT_EQ(v2.draw_mode(), 0);
  ASSERT_EQ(v2.diffuse_map().frames().size(), 1u);
  EXPECT_EQ(v2.diffuse_map().frames()[0].name, "f");
  Material v3 = parse_material(hex("03000000") + rest);
  EXPECT_EQ(v3.draw_mode(), 7);
}

TEST(MaterialRecord, VersionFourColourWordsKeepAlpha) {
  // Four words precede the end of the record: 9, 10, 20, 30. The last three become red, green and
  // blue; the leading 9 does not show up, and alpha comes out as 255.
  Material m = parse_material(hex("04000000 | FFFFFFFF | 0000803F | 01000000 | 00000000 | 00000000 |"
                        " 09000000 0A000000 14000000 1E000000"));
  EXPECT_EQ(m.diffuse_color(), Loom::Color(10, 20, 30, 255));
  EXPECT_EQ(m.draw_mode(), 1);
  EXPECT_TRUE(m.two_sided());
}

TEST(MaterialRecord, ColourWordsAreTakenAsBytes) {
  // After the leading word come 0x7FFFFFFF, 0x80000000 and 0x000001FF. Their low bytes are FF, 00
  // and FF, which is the colour expected below.
  Material m = parse_material(hex("04000000 | FFFFFFFF | 0000803F | 01000000 | 00000000 | 00000000 |"
                                  " FFFFFFFF FFFFFF7F 00000080 FF010000"));
  EXPECT_EQ(m.diffuse_color(), Loom::Color(0xFF, 0x00, 0xFF, 255));
}

TEST(MaterialRecord, VersionFiveMovesTextureControllersToTheDiffuseMap) {
  // The object numbers 2 and 3 follow the order in which the objects appear in the stream, so
  // inserting another one means renumbering those after it.
  const std::string texture_animation = object_record(2, kTextureAnimationName, controller_head() + null_ptr());
  const std::string alpha = object_record(3, kAlphaName, controller_head() + hex("00") + null_ptr() + hex("0000803F"));
  // The stream holds one list of two controllers. Reading splits it by type: the texture animation
  // goes to the diffuse map and the alpha controller stays with the material.
  Material m = parse_material(hex("05000000 | FFFFFFFF | 0000803F | 00000000 | 00000000 | 02000000") + texture_animation +
                    alpha + hex("00000000 FF000000 FF000000 FF000000 | 00"));
  // The last byte of the record, 00, is the two-sided flag; the default would be true.
  EXPECT_FALSE(m.two_sided());
  ASSERT_EQ(m.controllers().size(), 1u);
  EXPECT_TRUE(dynamic_cast<MaterialAlphaController*>(m.controllers().front().get()));
  ASSERT_EQ(m.diffuse_map().controllers().size(), 1u);
  const auto& moved = m.diffuse_map().controllers().front();
  EXPECT_TRUE(dynamic_cast<TextureAnimationController*>(moved.get()));
}

TEST(MaterialRecord, VersionSixReadsBothMaps) {
  // Both maps are read from these same bytes, so the difference in video_looping below cannot come
  // from the record: it depends on which of the two maps is being filled.
  const std::string map = hex("01000000 | 01000000 77 | 00000000 | 00 01 | 00000000");
  Material m = parse_material(hex("06000000 | 0000803F | 02000000 | 00000000 | 00000000 01000000 02000000 03000000 | 01") + map +
                    map);
  EXPECT_EQ(m.draw_mode(), 2);
  EXPECT_EQ(m.diffuse_color(), Loom::Color(1, 2, 3, 255));
  EXPECT_EQ(m.diffuse_map().texture_name(), "w");
  EXPECT_FALSE(m.second_map().wrap_u());
  EXPECT_TRUE(m.second_map().video_looping());
  EXPECT_FALSE(m.diffuse_map().video_looping());
}

TEST(Material, DiffuseColourIsRoundedAndOpaque) {
  Material m;
  m.set_diffuse_color({0.5f, 1.0f, 0.0f, 0.2f});
  // 0.5 * 255 = 127.5 rounds up to 128. The given alpha of 0.2 is discarded and the colour is
  // stored opaque.
  EXPECT_EQ(m.diffuse_color(), Loom::Color(128, 255, 0, 255));
}

TEST(Material, CopiesCloneControllersAndAssignmentsShareThem) {
  Material m;
  boost::shared_ptr<MaterialAlphaController> alpha(new MaterialAlphaController);
  alpha->set_default_value(0.25f);
  m.add_controller(alpha);

  Material copy(m);
  ASSERT_EQ(copy.controllers().size(), 1u);
  EXPECT_NE(copy.controllers().front().get(), alpha.get());
  // The clone has to be bound to the copy, not to the source: updating the copy writes 0.25 into
  // it and leaves the alpha of m at its initial 0.
  copy.update(1);
  EXPECT_EQ(copy.alpha(), 0.25f);
  EXPECT_EQ(m.alpha(), 0.0f);

  Material assigned;
  // Assignment takes over the same controller objects, unlike the copy constructor, so later
  // changes to the controller are seen through both materials.
  assigned = m;
  EXPECT_EQ(assigned.controllers().front().get(), alpha.get());
  EXPECT_TRUE(assigned.second_map().video_looping());
}

TEST(Material, MemorySizeCountsBothMapsNames) {
  Material m;
  // Measured first so that the next check covers just the growth: four characters of name add four
  // bytes.
  const size_t empty = m.memory_size();
  m.diffuse_map().set_texture_name("abcd");
  EXPECT_EQ(m.memory_size(), empty + 4);
  EXPECT_EQ(m.diffuse_map().memory_size(), sizeof(Map) + 4 + 2);
}

}  // namespace
