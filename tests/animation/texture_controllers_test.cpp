// Texture animations, texture animation and transformation controllers, and visibility
// controllers: values from tables, records typed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "anim_test_support.h"
#include "animation/map.h"
#include "animation/texture_animation.h"
#include "animation/texture_transformation_controller.h"
#include "animation/visibility_controller.h"

namespace {

using anim_test::controller_head;
using anim_test::count_block;
using anim_test::hex;
using anim_test::Input;
using anim_test::object_record;
using quern::io::Stream;
using namespace quern::loom::a3d;

// These names select the factory when a record is read. A misspelt one would not fail the stream:
// the object would be skipped and come back null, and the tests would then see a controller
// without its animation or track.
const char kSequenceName[] = "class quern::loom::a3d::TextureSequence";
const char kVisibilityTrackName[] = "class quern::g::LinearInterpolator<struct quern::g::LinearFloatKey>";

using anim_test::failed;

// A scene object with a visibility and its controllers.
class VisibleNode : public quern::g::ControlledObj, public VisibilityTarget {
 public:
  void set_visibility(float value) override { visibility = value; }
  // No key in these tests produces 7, so a target that was never written to is easy to tell from
  // one set to 0.
  float visibility = 7;
};

// The frame is the size of time / frame time, truncated and limited to 0 up to count - 1: 0.25 /
// 0.1 = 2.5 gives 2, and 5 / 0.1 = 50 gives the last frame, 9.
TEST(TextureSequence, FrameAtTruncatesDropsTheSignAndClamps) {
  TextureSequence s;
  s.set_frame_count(10);
  s.set_frame_time(0.1f);
  struct Case {
    float time;
    int32_t frame;
  };
  // The last two cases have no quotient that fits an int32_t, and converting such a float is
  // undefined in C++. They give frame 0; note that -1e30 does not clamp to 9.
  const Case cases[] = {{0.25f, 2}, {-0.25f, 2}, {5, 9}, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                        {-1e30f, 0}};
  for (const Case& c : cases) EXPECT_EQ(s.frame_at(c.time), c.frame) << c.time;
  // Ten frames of 0.1 s end at 1.0.
  EXPECT_EQ(s.end_time(), 1.0f);

  // A frame time of 0 gives no quotient worth converting: frame 0.
  s.set_frame_time(0);
  // 0.5 / 0 is infinite and 0 / 0 below is not a number; both have to be caught before the
  // conversion to an integer.
  EXPECT_EQ(s.frame_at(0.5f), 0);
  EXPECT_EQ(s.frame_at(0), 0);

  TextureSequence one;
  one.set_frame_count(1);
  EXPECT_EQ(one.frame_at(3), 0);
}

TEST(TextureSwitcher, FrameAtHoldsKeysAndClampsToTheTextures) {
  TextureSwitcher s;
  // Without keys or textures there is nothing to look up, and the answer is still a valid index.
  EXPECT_EQ(s.frame_at(1), 0);
  s.set_texture_count(4);
  s.add_key(0, 1);
  s.add_key(1, 7);
  s.add_key(2, -3);
  // Between keys the earlier one holds. At 1.5 the key says 7, limited to 3 by the four textures;
  // at 2.5 it says -3, raised to 0; -1 lies before the first key and takes that key's frame, 1.
  const std::pair<float, int32_t> cases[] = {{0.5f, 1}, {1.5f, 3}, {2.5f, 0}, {-1, 1}};
  for (const auto& c : cases) EXPECT_EQ(s.frame_at(c.first), c.second) << c.first;
  // No textures counted while keys exist: frame 0, never -1.
  s.set_texture_count(0);
  // The key at 1 asks for 7 and the upper limit is 0 - 1 = -1, so the lower limit of 0 has to win.
  EXPECT_EQ(s.frame_at(1.5f), 0);
}

TEST(TextureSwitcher, AddKeyAndClearKeysSetTheSpan) {
  TextureSwitcher s;
  s.set_texture_count(3);
  s.add_key(1, 2);
  s.add_key(0.5f, 1);
  EXPECT_EQ(s.keys().start_time(), 0.5f);
  EXPECT_EQ(s.keys().end_time(), 0.5f);
  s.clear_keys();
  // Clearing the keys also drops the texture count, so it has to be set again before new keys can
  // select any frame but 0.
  EXPECT_EQ(s.texture_count(), 0);
  EXPECT_TRUE(s.keys().keys().empty());
  EXPECT_EQ(s.keys().start_time(), 0.0f);
  EXPECT_EQ(s.keys().end_time(), 0.0f);
}

TEST(TextureSwitcher, TheVersionByteDecidesTheStartTime) {
  // End 1.0, names {"a"}, keys {0: 0, 1: 2}, three textures, then (version 1) start 0.5.
  const std::string body = hex("0000803F | 01000000 01000000 61 | 00 00000000 0000803F 02000000 00000000 00000000 "
                               "02000000 0000803F | 03000000");
  // Each pair is the version byte and the start time expected from it. A start of 0 also means
  // that no start field is appended to the record.
  for (const auto& c : {std::make_pair(std::string("00"), 0.0f), std::make_pair(std::string("01"), 0.5f)}) {
    Input in(hex(c.first.c_str()) + body + (c.second ? hex("0000003F") : ""));
    TextureSwitcher s;
    // A start time left over from before must not survive: version 0 has no such field, yet
    // reading it has to put 0 here.
    s.set_start_time(9);
    s.read(in.stream);
    ASSERT_FALSE(failed(in));
    // Nothing left over shows that the extra four bytes are read for version 1.
    EXPECT_EQ(in.left(), 0u);
    EXPECT_EQ(s.start_time(), c.second);
    EXPECT_EQ(s.end_time(), 1.0f);
    EXPECT_EQ(s.texture_names(), std::vector<std::string>{"a"});
    EXPECT_EQ(s.texture_count(), 3);
    EXPECT_EQ(s.frame_at(1.5f), 2);
  }
}

TEST(TextureAnimationController, SetsTheMapsFrameAndTakesTheAnimationsRange) {
  // Ten frames of 0.1 s from 0.
  const std::string sequence = hex("00000000 CDCCCC3D 00000000 0A000000");
  // The count block follows a stored animation. The record with a null pointer in the next test
  // has none.
  Input in(controller_head() + object_record(2, kSequenceName, sequence) + count_block(3));
  TextureAnimationController c;
  c.read(in.stream);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 0u);
  EXPECT_EQ(c.range_begin(), 0.0f);
  EXPECT_EQ(c.range_end(), 1.0f);
  Map map;
  c.set_target(&map);
  c.update(1.25f);  // repeats over [0, 1]
  // 1.25 wraps to 0.25, and 0.25 / 0.1 truncates to 2.
  EXPECT_EQ(map.current_frame(), 2);
  c.set_enabled(false);
  c.update(0.5f);
  // 0.5 s would give a later frame, so a disabled controller leaves its target alone.
  EXPECT_EQ(map.current_frame(), 2);
}

TEST(TextureAnimationController, WithoutAnAnimationItKeepsItsRangeAndAppliesNothing) {
  Input in(controller_head() + anim_test::null_ptr());
  TextureAnimationController c;
  c.read(in.stream);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(c.range_begin(), 0.0f);
  // 0 to infinity is the range the controller keeps when there is no animation to take one from.
  EXPECT_EQ(c.range_end(), std::numeric_limits<float>::infinity());
  Map map;
  // A frame other than 0, so that wrongly applying a default frame would show.
  map.set_frame(4);
  c.set_target(&map);
  c.update(0.5f);
  EXPECT_EQ(map.current_frame(), 4);
}

// (u, v, 1, 1) through the matrix.
std::pair<float, float> map_uv(const quern::math::Matrix4& m, float u, float v) {
  // A row vector times the matrix. With 1 in the last two places, rows 2 and 3 are added whole, so
  // an offset shows up whichever of them holds it.
  return {u * m(0, 0) + v * m(1, 0) + m(2, 0) + m(3, 0), u * m(0, 1) + v * m(1, 1) + m(2, 1) + m(3, 1)};
}

TEST(TextureTransformationController, MatrixAtScrollsThenRotatesAndScalesAboutTheCentre) {
  TextureTransformationController c;
  // The offset is subtracted from the coordinate: 0.75 - 0.25 = 0.5, with v unchanged.
  c.set_channel_default(TextureTransformationController::offset_u, 0.25f);
  auto uv = map_uv(c.matrix_at(0), 0.75f, 0.3f);
  EXPECT_FLOAT_EQ(uv.first, 0.5f);
  EXPECT_FLOAT_EQ(uv.second, 0.3f);

  TextureTransformationController scaled;
  scaled.set_channel_default(TextureTransformationController::scale_u, 2);
  scaled.set_channel_default(TextureTransformationController::scale_v, 2);
  uv = map_uv(scaled.matrix_at(0), 0, 0);
  // Scaling is about (0.5, 0.5): (0 - 0.5) * 2 + 0.5 = -0.5. The centre itself stays in place, as
  // the next check shows.
  EXPECT_EQ(uv, std::make_pair(-0.5f, -0.5f));
  uv = map_uv(scaled.matrix_at(0), 0.5f, 0.5f);
  EXPECT_EQ(uv, std::make_pair(0.5f, 0.5f));

  // A quarter turn: (1, 0.5) is turned by -90 degrees about the centre to (0.5, 0).
  TextureTransformationController turned;
  turned.set_channel_default(TextureTransformationController::angle, 1.5707964f);
  uv = map_uv(turned.matrix_at(0), 1, 0.5f);
  // A tolerance is needed because the cosine of the rounded angle is not exactly 0.
  EXPECT_NEAR(uv.first, 0.5f, 1e-6f);
  EXPECT_NEAR(uv.second, 0.0f, 1e-6f);
}

TEST(TextureTransformationController, RecordRangeFromTheChannelsWithKeysAndUpdateOfTheMap) {
  const std::string empty = hex("01FFFFFF 00000000 0000C842 00000000");  // span 0 to 100, no keys
  // Offset u: 0 at 2 s, 1 at 3 s. Scale v: 1 at 4 s, 2 at 5 s.
  const std::string offset_u = hex("01FFFFFF 00000040 00004040 02000000 00000000 00000040 0000803F 00004040");
  // After the first four bytes come the start, the end and the key count, then each key as value
  // and time.
  const std::string scale_v = hex("01FFFFFF 00008040 0000A040 02000000 0000803F 00008040 00000040 0000A040");
  // One default per channel in record order: 1 for the two scales, 0 for the offsets and the
  // angle.
  const std::string defaults = hex("00000000 00000000 0000803F 0000803F 00000000");
  Input in(controller_head() + offset_u + empty + empty + scale_v + empty + defaults);
  TextureTransformationController c;
  c.read(in.stream);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 0u);
  // The earliest start and latest end among channels that have keys, here 2 from offset u and 5
  // from scale v. Counting the empty channels would give 0 to 100.
  EXPECT_EQ(c.range_begin(), 2.0f);
  EXPECT_EQ(c.range_end(), 5.0f);

  Map map;
  c.set_target(&map);
  c.update(2.5f);
  const auto uv = map_uv(map.texture_matrix(), 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(uv.first, 0.0f);  // offset 0.5 at 2.5 s
  // v stays put: 0.5 is the centre, which scaling does not move.
  EXPECT_FLOAT_EQ(uv.second, 0.5f);

  // Discrete channels without keys leave the range at 100000 to 0.
  const std::string discrete_empty = hex("00 00000000 0000C842 00000000");
  std::string channels;
  for (int i = 0; i < 5; ++i) channels += discrete_empty;
  Input none(controller_head() + channels + defaults);
  DiscreteTextureTransformationController keyless;
  keyless.read(none.stream);
  ASSERT_FALSE(failed(none));
  EXPECT_EQ(none.left(), 0u);
  // The begin lies above the end, so a keyless range can be told from a real one.
  EXPECT_EQ(keyless.range_begin(), 100000.0f);
  EXPECT_EQ(keyless.range_end(), 0.0f);
}

TEST(VisibilityController, FadesBetweenKeysWithTheirRangeAndHoldsWithoutThem) {
  const std::string track = hex("01FFFFFF 00000000 00000040 02000000 00000000 00000000 0000803F 00000040");
  Input in(controller_head() + hex("00000000") + object_record(2, kVisibilityTrackName, track) + count_block(3));
  VisibilityController c;
  c.read(in.stream);
  ASSERT_FALSE(failed(in));
  EXPECT_EQ(in.left(), 0u);
  EXPECT_EQ(c.range_begin(), 0.0f);
  EXPECT_EQ(c.range_end(), 2.0f);
  VisibleNode node;
  c.set_target(&node);
  c.update(0.5f);
  // Value 0 at 0 s and 1 at 2 s, so 0.5 / 2 = 0.25.
  EXPECT_EQ(node.visibility, 0.25f);
  c.set_enabled(false);
  c.update(1.5f);
  // The track would give 0.75 at 1.5 s, but the controller is disabled.
  EXPECT_EQ(node.visibility, 0.25f);

  Input keyless_in(controller_head() + hex("00000000") + anim_test::null_ptr());
  VisibilityController keyless;
  keyless.read(keyless_in.stream);
  ASSERT_FALSE(failed(keyless_in));
  EXPECT_EQ(keyless.range_begin(), 100000.0f);
  EXPECT_EQ(keyless.range_end(), 0.0f);
  keyless.set_target(&node);
  keyless.update(1);
  // The node is reused on purpose: it still has the 0.25 from the other controller, so the keyless
  // one wrote nothing.
  EXPECT_EQ(node.visibility, 0.25f);
}

TEST(DiscreteVisibilityController, HoldsEachKeyUntilTheNext) {
  DiscreteVisibilityController c;
  using Keys = quern::loom::a3d::detail::DiscreteVisibilityTrack;
  boost::shared_ptr<Keys> keys(new Keys);
  // Value first, then time: 0 from 0 s and 1 from 2 s.
  keys->insert({0, 0});
  keys->insert({1, 2});
  c.set_keys(keys);
  VisibleNode node;
  c.set_target(&node);
  c.update(1.9f);
  EXPECT_EQ(node.visibility, 0.0f);
  c.update(2.0f);
  // A key takes effect exactly at its own time, with no fading on the way: 1.9 s still gave 0.
  EXPECT_EQ(node.visibility, 1.0f);
}

}  // namespace
