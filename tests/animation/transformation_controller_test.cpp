// Transformation controllers: poses from tracks and defaults, updates, copies, and records
// typed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "anim_test_support.h"
#include "animation/transformation_controller.h"
#include "q/io/factory.h"
#include "q/math/matrix3.h"

using anim_test::hex;
using anim_test::Input;
using anim_test::Output;
using quern::Ptr;
using quern::g::DiscreteTransformationController;
using quern::g::TransformationController;
using quern::math::Matrix4;
using quern::math::Quaternion;
using quern::math::Vector3;
using quern::math::Vector4;
namespace g_detail = quern::g::detail;

namespace {

const std::string kV3Name =
    "class quern::g::LinearInterpolator<struct quern::g::LinearKey<class quern::math::Vector3<float> > >";
const std::string kDV3Name =
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class quern::math::Vector3<float> > >";

void expect_rows(const Matrix4& m, const float (&v)[16], float tolerance = 0) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.e[i / 4][i % 4], v[i], tolerance) << "at " << i / 4 << "," << i % 4;
}

void expect_near(const Matrix4& actual, const Matrix4& expected, float tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual(i, j), expected(i, j), tolerance) << "at " << i << "," << j;
}

// A scene object with nothing but its controllers.
class PlainNode : public quern::g::ControlledObj {};

Matrix4 translation(float x, float y, float z) {
  Matrix4 m;
  m.translate(x, y, z);
  return m;
}

template <class C>
void set_pose(C& c, Vector3<float> position, Quaternion<float> rotation, Vector3<float> scale, const Matrix4& matrix) {
  c.set_position(position);
  c.set_rotation(rotation);
  c.set_scale(scale);
  c.set_matrix(matrix);
}

Ptr<g_detail::LinearVector3Track> position_track(Vector3<float> a, float ta, Vector3<float> b, float tb) {
  Ptr<g_detail::LinearVector3Track> t(new g_detail::LinearVector3Track);
  t->insert({a, ta});
  t->insert({b, tb});
  t->set_start_time(ta);
  t->set_end_time(tb);
  return t;
}

Ptr<g_detail::LinearQuaternionTrack> rotation_track(Quaternion<float> q) {
  Ptr<g_detail::LinearQuaternionTrack> t(new g_detail::LinearQuaternionTrack);
  t->insert({q, 0});
  return t;
}

// Records: the controller's own head and a null pointer.
const std::string kHead = anim_test::controller_head();
const std::string kNullPtr = anim_test::null_ptr();
// Position (1, 2, 3), no rotation, scale (2, 2, 2), and the matrix translating by (5, 0, 0).
const std::string kDefaultsAndMatrix = hex(
    "00 00 80 3F 00 00 00 40 00 00 40 40 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 |"
    "00 00 00 40 00 00 00 40 00 00 00 40 |"
    "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00 |"
    "00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 | 00 00 A0 40 00 00 00 00 00 00 00 00 00 00 80 3F");
// A linear Vector3 track over [1, 10]: (0, 0, 0) at 1, (9, 0, 0) at 10; 48 bytes.
const std::string kPositionBody = hex(
    "01 FF FF FF | 00 00 80 3F | 00 00 20 41 | 02 00 00 00 |"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F | 00 00 10 41 00 00 00 00 00 00 00 00 00 00 20 41");
// The same track as a pointer record: object key 2 of the new class of the Vector3 track, count block
// key 3 of the new class "long".
const std::string kPositionPtr = hex("01 FF FF FF | 02 00 00 00 | 00 00 00 00 | 00 00 00 00 ") + anim_test::word(kV3Name.size()) + kV3Name +
                                 hex("30 00 00 00") + kPositionBody +
                                 hex("01 FF FF FF | 03 00 00 00 | 00 00 00 00 | 00 00 00 00 04 00 00 00") + "long" +
                                 hex("04 00 00 00 | 00 00 00 00");

template <class C>
void expect_pose_defaults(const C& c) {
  EXPECT_EQ(c.position().z, 3);
  EXPECT_EQ(c.rotation().w, 0);
  EXPECT_EQ(c.scale()->y, 2);
  expect_rows(c.matrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
  expect_rows(c.inverse_matrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1});
}

}  // namespace

TEST(TransformationControllerTest, ComposeIsInverseTimesScaleRotationTranslation) {
  TransformationController c;
  set_pose(c, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}, Matrix4());
  expect_rows(c.compose(0), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});

  // The default rotation is used as stored; a track's value is made unit first.
  set_pose(c, {0, 0, 0}, {0, 0, 1, 1}, {1, 1, 1}, Matrix4());
  expect_rows(c.compose(0), {-1, -2, 0, 0, 2, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const struct {
    const char* what;
    Quaternion<float> key;
    float rows[16];
  } tracks[] = {
      {"normalised", {0, 0, 1, 1}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"a longer identity", {0, 0, 0, 2}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"the zero quaternion", {0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const auto& t : tracks) {
    SCOPED_TRACE(t.what);
    c.set_rotation_track(rotation_track(t.key));
    expect_rows(c.compose(0), t.rows, 1e-6f);
  }

  // The inverse of the matrix comes first; the discrete kind also ends with the matrix.
  TransformationController linear;
  DiscreteTransformationController discrete;
  set_pose(linear, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}, translation(5, 0, 0));
  set_pose(discrete, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}, translation(5, 0, 0));
  expect_rows(linear.compose(0), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -9, 2, 3, 1});
  expect_rows(discrete.compose(0), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -4, 2, 3, 1});
}

TEST(TransformationControllerTest, ABaseMatrixOfTheSamePoseCancelsOut) {
  // The matrix product and inverse as the controllers use them: M = S * R * T with the
  // defaults' parts, so the linear pose is about the identity and the discrete one about M.
  const float h = std::sqrt(0.5f);
  Matrix4 m;
  m.scale(Vector4<float>(2, 3, 4, 1));
  m.rotate(quern::math::Matrix3(Vector3<float>(0, 0, 1), 1.5707964f));
  m.translate(1, 2, 3);
  TransformationController linear;
  DiscreteTransformationController discrete;
  // The quaternion (0, 0, h, h) turns by the angle the axis rotation above turns back.
  set_pose(linear, {1, 2, 3}, {0, 0, -h, h}, {2, 3, 4}, m);
  set_pose(discrete, {1, 2, 3}, {0, 0, -h, h}, {2, 3, 4}, m);
  expect_near(linear.compose(0), Matrix4(), 1e-5f);
  expect_near(discrete.compose(0), m, 1e-5f);
}

TEST(TransformationControllerTest, UpdateFollowsTheTracksUntilDisabled) {
  TransformationController c;
  set_pose(c, {7, 7, 7}, {0, 0, 0, 0}, {1, 1, 1}, Matrix4());
  c.set_position_track(position_track({0, 0, 0}, 0, {10, 0, 0}, 10));
  c.set_loop_mode(TransformationController::clamp);
  c.update(5);
  EXPECT_EQ(c.transformation()(3, 0), 5);
  c.set_enabled(false);
  c.update(8);
  EXPECT_EQ(c.transformation()(3, 0), 5);
  c.set_enabled(true);
  c.update(8);
  EXPECT_EQ(c.transformation()(3, 0), 8);
  // The position default does not enter while a track stands in for it.
  EXPECT_EQ(c.transformation()(3, 1), 0);
}

TEST(TransformationControllerTest, CopiesShareTracksAndAssignmentTakesTheTargetToo) {
  PlainNode node;
  quern::g::ControlledObj* owner = &node;
  TransformationController source;
  set_pose(source, {1, 2, 3}, {0, 0, 1, 0}, {2, 2, 2}, translation(5, 0, 0));
  source.set_position_track(position_track({0, 0, 0}, 0, {10, 0, 0}, 10));
  source.set_target(owner);
  source.update(4);

  TransformationController copy(source);
  EXPECT_EQ(copy.target(), nullptr);
  EXPECT_EQ(copy.position_track().get(), source.position_track().get());
  EXPECT_EQ(source.position_track().use_count(), 2);
  EXPECT_EQ(copy.rotation().z, 1);
  expect_rows(copy.inverse_matrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1});
  EXPECT_EQ(copy.transformation()(3, 0), source.transformation()(3, 0));
  EXPECT_EQ(copy.span_end(), source.span_end());

  TransformationController assigned;
  assigned.set_rotation_track(rotation_track({0, 0, 0, 1}));
  assigned = source;
  EXPECT_EQ(assigned.target(), owner);
  EXPECT_EQ(assigned.position_track().get(), source.position_track().get());
  EXPECT_FALSE(assigned.rotation_track());
  EXPECT_EQ(source.position_track().use_count(), 3);
  expect_rows(assigned.inverse_matrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1});

  // The accessors of the node's transform part reach the defaults in place.
  assigned.scale()->x = 8;
  EXPECT_EQ(assigned.scale()->x, 8);
  EXPECT_EQ(source.scale()->x, 2);
}

TEST(TransformationControllerTest, RecordsWithoutTracksAreByteExactAndReadBackWithAnInvertedRange) {
  TransformationController linear;
  DiscreteTransformationController discrete;
  set_pose(linear, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}, translation(5, 0, 0));
  set_pose(discrete, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}, translation(5, 0, 0));
  Output out_linear, out_discrete;
  linear.write(out_linear.stream);
  discrete.write(out_discrete.stream);
  const std::string tracks = kNullPtr + kNullPtr + kNullPtr;
  EXPECT_EQ(out_linear.bytes(), kHead + hex("02 FF FF FF") + tracks + kDefaultsAndMatrix);
  EXPECT_EQ(out_discrete.bytes(), kHead + hex("00 00 00 00") + tracks + kDefaultsAndMatrix);

  TransformationController read_linear;
  Input in(out_linear.bytes());
  read_linear.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(in.left(), 0u);
  expect_pose_defaults(read_linear);
  EXPECT_EQ(read_linear.span_begin(), 100000);
  EXPECT_EQ(read_linear.span_end(), 0);
  EXPECT_EQ(read_linear.range_begin(), 100000);
  EXPECT_EQ(read_linear.range_end(), 0);
  // A finite, inverted range: the controller time stays at its beginning.
  EXPECT_EQ(read_linear.evaluate(3), 100000);
  expect_rows(read_linear.compose(100000), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -9, 2, 3, 1});
}

TEST(TransformationControllerTest, RecordsOfEveryFormRead) {
  // The discrete track the 0xFFFFFF01 form carries after the three: key 4 of the discrete Vector3 track, its
  // count block key 5 of "long" (class 2, after the position track's); 29 bytes of body.
  const std::string extra = hex("01 FF FF FF | 04 00 00 00 | 00 00 00 00 | 00 00 00 00 ") + anim_test::word(kDV3Name.size()) + kDV3Name +
                            hex("1D 00 00 00 | 00 | 00 00 00 00 | 00 00 00 00 | 01 00 00 00 |"
                                "00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00 |"
                                "01 FF FF FF | 05 00 00 00 | 00 00 00 00 | 02 00 00 00 | 04 00 00 00 | 00 00 00 00");
  // The oldest form has no marker: its first track's record (also without marker) starts
  // with the object's key.
  const std::string unmarked_position = hex("02 00 00 00 | 00 00 00 00 ") + anim_test::word(kV3Name.size()) + kV3Name +
                                        hex("30 00 00 00") + kPositionBody +
                                        hex("03 00 00 00 | 00 00 00 00 04 00 00 00") + "long" +
                                        hex("04 00 00 00 | 00 00 00 00");
  const std::string unmarked_null = hex("00 00 00 00 | 00 00 00 00");
  // A track of a class without a factory is skipped.
  const std::string unknown = hex("01 FF FF FF | 02 00 00 00 | 00 00 00 00 | 00 00 00 00 07 00 00 00") + "Unknown" +
                              hex("30 00 00 00") + kPositionBody +
                              hex("01 FF FF FF | 03 00 00 00 | 00 00 00 00 | 00 00 00 00 04 00 00 00") + "long" +
                              hex("04 00 00 00 | 00 00 00 00");
  const struct {
    const char* what;
    std::string record;
    bool has_position;
    float range_begin, range_end;
  } cases[] = {
      {"current", kHead + hex("02 FF FF FF") + kPositionPtr + kNullPtr + kNullPtr + kDefaultsAndMatrix, true, 1, 10},
      {"legacy marker", kHead + hex("00 FF FF FF") + kPositionPtr + kNullPtr + kNullPtr + kDefaultsAndMatrix, true, 1,
       10},
      {"three tracks more", kHead + hex("01 FF FF FF") + kPositionPtr + kNullPtr + kNullPtr + extra + kNullPtr +
                                kNullPtr + kDefaultsAndMatrix,
       true, 1, 10},
      {"no marker", kHead + unmarked_position + unmarked_null + unmarked_null + kDefaultsAndMatrix, true, 1, 10},
      {"unregistered track", kHead + hex("02 FF FF FF") + unknown + kNullPtr + kNullPtr + kDefaultsAndMatrix, false,
       100000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TransformationController t;
    Input in(c.record);
    t.read(in.stream);
    EXPECT_EQ(in.stream.state(), c.has_position ? 0 : quern::io::Stream::skipped);
    EXPECT_EQ(in.left(), 0u);
    expect_pose_defaults(t);
    EXPECT_EQ(t.range_begin(), c.range_begin);
    EXPECT_EQ(t.range_end(), c.range_end);
    EXPECT_FALSE(t.rotation_track());
    EXPECT_FALSE(t.scale_track());
    ASSERT_EQ(static_cast<bool>(t.position_track()), c.has_position);
    // Halfway along the track, or the default position (1, 2, 3) when there is none.
    const Matrix4 pose = t.compose(5.5f);
    EXPECT_EQ(pose(3, 0), c.has_position ? -5.5f : -9);
    EXPECT_EQ(pose(3, 1), c.has_position ? 0 : 2);
  }

  // The dropped track is gone: a later reference to it reads as null.
  TransformationController t;
  Input in(kHead + hex("01 FF FF FF") + kPositionPtr + kNullPtr + kNullPtr + extra + kNullPtr + kNullPtr +
           kDefaultsAndMatrix + hex("01 FF FF FF | 04 00 00 00 | 00 00 00 00"));
  t.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(in.stream.read_object(), nullptr);
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(TransformationControllerTest, DiscreteRecordsIgnoreTheirWordAndEndWithTheMatrix) {
  const std::string position = hex("01 FF FF FF | 02 00 00 00 | 00 00 00 00 | 00 00 00 00 ") + anim_test::word(kDV3Name.size()) + kDV3Name +
                               hex("1D 00 00 00 | 00 | 00 00 80 3F | 00 00 20 41 | 01 00 00 00 |"
                                   "00 00 80 40 00 00 00 00 00 00 00 00 00 00 80 3F |"
                                   "01 FF FF FF | 03 00 00 00 | 00 00 00 00 | 00 00 00 00 04 00 00 00") +
                               "long" + hex("04 00 00 00 | 00 00 00 00");
  for (const char* word : {"00 00 00 00", "02 FF FF FF"}) {
    SCOPED_TRACE(word);
    DiscreteTransformationController c;
    Input in(kHead + hex(word) + position + kNullPtr + kNullPtr + kDefaultsAndMatrix);
    c.read(in.stream);
    EXPECT_EQ(in.stream.state(), 0);
    EXPECT_EQ(in.left(), 0u);
    expect_pose_defaults(c);
    EXPECT_EQ(c.range_begin(), 1);
    EXPECT_EQ(c.range_end(), 10);
    // inverse (-5) * S(2) * T(4, 0, 0) * matrix (+5): -10 + 4 + 5.
    EXPECT_EQ(c.compose(5)(3, 0), -1);
  }
}

TEST(TransformationControllerTest, TracksRoundTripAndStaySharedInOneStream) {
  TransformationController a, b;
  set_pose(a, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}, translation(5, 0, 0));
  a.set_position_track(position_track({0, 0, 0}, 1, {9, 0, 0}, 10));
  a.set_rotation_track(rotation_track({0, 0, 1, 1}));
  a.rotation_track()->set_start_time(0);
  b = a;
  Output out;
  a.write(out.stream);
  b.write(out.stream);
  // The first record carries the track as typed by hand above.
  EXPECT_EQ(out.bytes().substr(kHead.size() + 4, kPositionPtr.size()), kPositionPtr);

  TransformationController ra, rb;
  Input in(out.bytes());
  ra.read(in.stream);
  rb.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(in.left(), 0u);
  ASSERT_TRUE(ra.position_track());
  EXPECT_EQ(ra.position_track().get(), rb.position_track().get());
  EXPECT_EQ(ra.rotation_track().get(), rb.rotation_track().get());
  EXPECT_EQ(ra.position_track()->keys().size(), 2u);
  EXPECT_EQ(ra.range_begin(), 0);  // the rotation track's stored span starts the union
  expect_pose_defaults(rb);
}

TEST(TransformationControllerTest, ARecordCutShortKeepsTheMatrixAndItsInverseInStep) {
  const std::string whole = kHead + hex("02 FF FF FF") + kNullPtr + kNullPtr + kNullPtr + kDefaultsAndMatrix;
  for (size_t cut : {kHead.size() + 2, kHead.size() + 4 + 30, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    TransformationController c;
    c.set_matrix(translation(0, 7, 0));
    Input in(whole.substr(0, cut));
    c.read(in.stream);
    EXPECT_TRUE(in.stream.state() & quern::io::Stream::fail);
    expect_rows(c.matrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 7, 0, 1});
    expect_rows(c.inverse_matrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -7, 0, 1}, 1e-6f);
    // The range stays the one of the controller's own head, not a span never worked out.
    EXPECT_EQ(c.range_end(), std::numeric_limits<float>::infinity());
  }
}
