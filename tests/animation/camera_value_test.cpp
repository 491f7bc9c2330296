// Cameras, fog and value controllers bound to setters: records typed by hand.
#include <gtest/gtest.h>

#include <string>

#include "anim_test_support.h"
#include "animation/camera.h"
#include "animation/mesh.h"

namespace {

using anim_test::count_block;
using anim_test::hex;
using anim_test::Input;
using anim_test::null_ptr;
using anim_test::object_record;
using anim_test::plain_transform;
using quern::io::Stream;
using quern::math::Vector3;
using namespace quern::loom::a3d;

// Stored as text in the track's object record, as the class of the object that follows.
const char kFloatTrackName[] = "class quern::g::LinearInterpolator<struct quern::g::LinearKey<float> >";

using anim_test::failed;

// A controller head in clamp mode over [0, +inf), offset 0, speed 1.
const std::string kClampHead =
    hex("02 FF | 01 | 00 | 00000000 | 00000000 | 00000000 | 0000807F | 00000000 | 0000803F");

TEST(Camera, SetFovKeepsTheSecondaryAngle) {
  Camera c;
  c.set_fov(1.0f);
  EXPECT_EQ(c.fov(), 1.0f);
  EXPECT_EQ(c.secondary_angle(), 0.67f);
}

TEST(CameraRecord, TheOrthographicByteFollowsOnlyAVersionAboveZero) {
  // Viewport (10, 20, 210, 120), fov 1, secondary 0.67, near 0, far 1.
  const std::string values = hex("00002041 0000A041 00005243 0000F042 | 0000803F 1F852B3F 00000000 0000803F");
  // Both records end in the same 01 byte. At version 0 it stays unread, so one byte is left over
  // and the camera keeps its perspective projection; at version 1 it is consumed and turns the
  // orthographic projection on.
  Input v0(hex("00 | 00000000") + plain_transform() + values + hex("01"));
  Camera perspective;
  perspective.read(v0.stream);
  ASSERT_FALSE(failed(v0));
  EXPECT_EQ(v0.left(), 1u);
  EXPECT_FALSE(perspective.orthographic());
  EXPECT_EQ(perspective.viewport().right, 210.0f);
  EXPECT_EQ(perspective.secondary_angle(), 0.67f);

  Input v1(hex("01 | 00000000") + plain_transform() + values + hex("01"));
  Camera ortho;
  ortho.read(v1.stream);
  ASSERT_FALSE(failed(v1));
  EXPECT_EQ(v1.left(), 0u);
  ASSERT_TRUE(ortho.orthographic());
  // The camera sits at the origin: the view-space origin lands in the viewport's middle.
  ortho.update(0);
  // The viewport is 200 wide and 100 high, so its middle is x = 10 + 200 / 2 = 110 and y = 20 +
  // 100 / 2 = 70. A z of 0 lies on the near plane, which maps to depth 0.
  Vector3<float> p(0, 0, 0);
  ortho.view_projection_viewport().transform_point(p);
  EXPECT_NEAR(p.x, 110.0f, 1e-4f);
  EXPECT_NEAR(p.y, 70.0f, 1e-4f);
  EXPECT_NEAR(p.z, 0.0f, 1e-6f);

  Camera copy(ortho);
  EXPECT_TRUE(copy.orthographic());
  EXPECT_EQ(copy.viewport().bottom, 120.0f);
}

TEST(Camera, ComposesItsTransformAtTheRawTime) {
  Camera c;
  c.set_viewport({0, 0, 100, 100});
  c.set_planes(1, 100);
  c.set_fov(1);
  quern::Ptr<quern::g::detail::LinearVector3Track> track(new quern::g::detail::LinearVector3Track);
  track->insert({Vector3<float>(0, 0, 0), 0});
  track->insert({Vector3<float>(10, 0, 0), 10});
  c.transform().set_position_track(track);
  c.transform().set_scale({1, 1, 1});
  c.transform().set_range_end(2);  // a looping range the camera must not apply
  // The track moves x from 0 to 10 over 10 s, so the raw time 5 puts the camera at x = 5. Wrapped
  // into the range of 2 s, the time would be 1 and the camera at x = 1, and the point (5, 0, 0)
  // would miss the view's origin.
  c.update(5);
  Vector3<float> eye(5, 0, 0);
  c.view().transform_point(eye);
  EXPECT_NEAR(eye.x, 0, 1e-5f);
  EXPECT_NEAR(eye.y, 0, 1e-5f);
  EXPECT_NEAR(eye.z, 0, 1e-5f);
}

TEST(FogRecord, TheColourWordSplitsFromTheTop) {
  // The bytes 44 33 22 11 form the little-endian word 0x11223344: alpha 0x11 on top, then red
  // 0x22, green 0x33 and blue 0x44.
  Input in(hex("07000000 | 00000000 | 01 | 0000003F | 44332211 | CCBBAA00"));
  Fog fog;
  read_fog(in.stream, fog);
  ASSERT_FALSE(failed(in));
  EXPECT_TRUE(fog.enabled());
  EXPECT_EQ(fog.density(), 0.5f);
  EXPECT_EQ(fog.color(), Loom::Color(0x22, 0x33, 0x44, 0x11));
  // Read into the same fog, so the flag and colour of the first record must be replaced, not
  // merged.
  Input clear(hex("00000000 | 00000000 | 00 | 00000000 | CCBBAA00"));
  read_fog(clear.stream, fog);
  EXPECT_FALSE(fog.enabled());
  EXPECT_EQ(fog.color(), Loom::Color(0xAA, 0xBB, 0xCC, 0));
  // 0.5 * 255 = 127.5 rounds up to 128. The alpha of 0 passed in still gives an opaque 255.
  fog.set_color({0.5f, 0, 1, 0});
  EXPECT_EQ(fog.color(), Loom::Color(128, 0, 255, 255));
}

TEST(ValueController, AFovTrackReadFromItsRecordDrivesTheCamera) {
  // 30 at 0 s, 60 at 1 s; span 0 to 1; default 0.
  const std::string track = hex("01FFFFFF 00000000 0000803F 02000000 0000F041 00000000 00007042 0000803F");
  // After the head and one more byte come the track as object 2, its count block under key 3, and
  // the default value last.
  Input in(kClampHead + hex("00") + object_record(2, kFloatTrackName, track) + count_block(3) + hex("00000000"));
  CameraFovController c;
  c.read(in.stream);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 0u);
  // The head stores an end of +inf, yet the controller ends up with the track's own span.
  EXPECT_EQ(c.range_begin(), 0.0f);
  EXPECT_EQ(c.range_end(), 1.0f);
  Camera camera;
  c.set_target(&camera);
  // Halfway between the keys: 30 + 0.5 * (60 - 30) = 45. Time 2 is past the end and clamps to 1,
  // giving 60.
  c.update(0.5f);
  EXPECT_EQ(camera.fov(), 45.0f);
  c.update(2);
  EXPECT_EQ(camera.fov(), 60.0f);
  // An update at time 0 would set 30 if the controller still ran, so an unchanged 60 shows that it
  // did nothing.
  c.set_enabled(false);
  c.update(0);
  EXPECT_EQ(camera.fov(), 60.0f);

  // Copies share the track.
  CameraFovController copy(c);
  EXPECT_EQ(copy.track().get(), c.track().get());
}

TEST(ValueController, WithoutATrackTheDefaultAppliesOverAnEmptyRange) {
  Input in(kClampHead + hex("00") + null_ptr() + hex("00000040"));
  FogDensityController c;
  c.read(in.stream);
  ASSERT_FALSE(failed(in));
  // With no keys the range is left inverted, its begin above its end. The update below must still
  // apply the default of 2.
  EXPECT_EQ(c.range_begin(), 3.4028235e38f);
  EXPECT_EQ(c.range_end(), 0.0f);
  Fog fog;
  c.set_target(&fog);
  c.update(7);
  EXPECT_EQ(fog.density(), 2.0f);
}

TEST(ValueController, AColourTrackBlendsEachChannel) {
  // Keeps the blended value that update hands to apply, so no scene object is needed.
  struct Capture : quern::g::LinearController<RgbaF> {
    void apply(const RgbaF& value) override { got = value; }
    RgbaF got;
  };
  quern::Ptr<quern::g::LinearController<RgbaF>::Track> track(new quern::g::LinearController<RgbaF>::Track);
  track->insert({RgbaF{0, 1, 0.5f, 0}, 0});
  track->insert({RgbaF{1, 0, 0.5f, 0.5f}, 2});
  Capture c;
  c.set_track(track);
  // A quarter of the way from 0 to 2: green is 1 - 0.25 = 0.75 and alpha 0.25 * 0.5 = 0.125. These
  // fractions are exact in binary, so the checks can ask for equality.
  c.update(0.5f);
  EXPECT_EQ(c.got.red, 0.25f);
  EXPECT_EQ(c.got.green, 0.75f);
  EXPECT_EQ(c.got.blue, 0.5f);
  EXPECT_EQ(c.got.alpha, 0.125f);
}

TEST(ValueController, TheBindingsReachTheirSetters) {
  MorphTimeController morph_time;
  // No track is set, so the default value is what reaches the setter.
  morph_time.set_default_value(1.5f);
  MeshMorph morph;
  morph_time.set_target(&morph);
  morph_time.update(0);
  EXPECT_EQ(morph.morph_time(), 1.5f);

  FogColorController color;
  color.set_default_value({1, 0, 0, 0});
  Fog fog;
  color.set_target(&fog);
  color.update(0);
  EXPECT_EQ(fog.color(), Loom::Color(255, 0, 0, 255));
  // A target of another class is left alone.
  color.set_target(&morph);
  // Nothing is asserted afterwards; the check is that the update returns without using the morph
  // as a fog.
  color.update(0);
}

}  // namespace
