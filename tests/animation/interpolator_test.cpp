/*
 * Checks keyframe tracks three ways: the value they give at a time, the rules for their span and
 * keys, and the exact bytes of their records. A track is built by inserting keys and setting its
 * span, then is either sampled or written to a memory stream and compared with typed bytes. Linear
 * tracks blend between neighbouring keys and discrete ones hold the last key reached. The two
 * families also differ in their records: linear ones open with a marker word that decides whether
 * reading replaces or adds keys, while discrete ones open with a single byte that reading ignores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/interpolator.h"
#include "anim_test_support.h"

using anim_test::hex;
using anim_test::Input;
using anim_test::Output;
using quern::io::Stream;
using namespace quern::g;
using Vector3f = quern::math::Vector3<float>;
using Quaternionf = quern::math::Quaternion<float>;
using quern::loom::a3d::RgbaF;

namespace {

// Exact comparison on purpose: these overloads check values that must come back from a record
// unchanged, so no tolerance is allowed. The overload is chosen by the key's value type, so a new
// kind of key needs one here before check_record will compile for it.
bool same(float a, float b) { return a == b; }
bool same(int a, int b) { return a == b; }
bool same(const std::string& a, const std::string& b) { return a == b; }
bool same(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool same(const RgbaF& a, const RgbaF& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Keys are written as {value, time}. The span has to be set separately because insert does not
// touch it, and a key whose time is already taken is dropped without notice, since the result of
// insert is ignored here.
template <class Track>
Track track_of(std::vector<typename Track::Key> keys, float start, float end) {
  Track track;
  for (const auto& key : keys) track.insert(key);
  track.set_start_time(start);
  track.set_end_time(end);
  return track;
}

// Writes the track, compares with the hand-typed record, reads the record into a fresh track
// and compares span and keys.
template <class Track>
void check_record(const Track& track, const std::string& golden, const char* what) {
  Output out;
  track.write(out.stream);
  EXPECT_EQ(out.bytes(), golden) << what;
  Input in(golden);
  Track back;
  back.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0) << what;
  // Nothing may be left over: a reader that stopped early would leave the next object of a larger
  // stream misaligned.
  EXPECT_EQ(in.left(), 0u) << what;
  EXPECT_EQ(back.start_time(), track.start_time()) << what;
  EXPECT_EQ(back.end_time(), track.end_time()) << what;
  // The loop below tests the end of one list while stepping through both, so unequal sizes must
  // stop here. ASSERT returns from this helper, not from the test that called it.
  ASSERT_EQ(back.keys().size(), track.keys().size()) << what;
  auto a = back.keys().begin();
  for (auto b = track.keys().begin(); b != track.keys().end(); ++a, ++b) {
    EXPECT_TRUE(same(a->value, b->value)) << what;
    EXPECT_EQ(a->time, b->time) << what;
  }
}

// Gives the times in the order the track keeps its keys, which is by time and not by insertion: a
// key at 5 followed by one at 1 yields {1, 5}.
template <class Track>
std::vector<float> times_of(const Track& track) {
  std::vector<float> times;
  for (const auto& key : track.keys()) times.push_back(key.time);
  return times;
}

using FloatTrack = LinearInterpolator<LinearKey<float>>;
using StepTrack = DiscreteInterpolator<DiscreteKey<float>>;
using RotationTrack = LinearInterpolator<LinearKey<Quaternionf>>;

}  // namespace

TEST(InterpolatorTest, ValueAtBlendsLinearTracksAndHoldsDiscreteOnes) {
  // Value comes first in each key, so {10, 2} means 10 at time 2. At 0.999 the linear track gives
  // 10 * 0.999 / 2 = 4.995, while the discrete one still holds 10 because its key at time 1 has
  // not been reached. Times outside the keys take the nearest end key.
  const auto linear = track_of<FloatTrack>({{0, 0}, {10, 2}}, 0, 2);
  const auto step = track_of<StepTrack>({{10, 0}, {20, 1}, {30, 2}}, 0, 2);
  struct Case {
    float t;
    float linear, step;
  } cases[] = {
      {-1, 0, 10}, {0, 0, 10}, {0.999f, 4.995f, 10}, {1, 5, 20}, {2, 10, 30}, {3, 10, 30}, {5, 10, 30},
  };
  for (const Case& c : cases) {
    // The blend is subject to rounding and gets a small tolerance; a discrete value is a stored
    // one and must match exactly.
    EXPECT_FLOAT_EQ(linear.value_at(c.t), c.linear) << c.t;
    EXPECT_EQ(step.value_at(c.t), c.step) << c.t;
  }
  const auto position = track_of<LinearInterpolator<LinearKey<Vector3f>>>({{{0, 2, -4}, 0}, {{4, 2, 4}, 1}}, 0, 1);
  // A weight of 0.25 gives x = 0 + 4 * 0.25 = 1 and z = -4 + 8 * 0.25 = -2. These fractions are
  // exact in binary, which is why strict equality works here.
  EXPECT_TRUE(same(position.value_at(0.25f), Vector3f(1, 2, -2)));
  const auto colour = track_of<LinearInterpolator<LinearKey<RgbaF>>>({{{0, 1, 0, 1}, 0}, {{1, 0, 0.5f, 1}, 2}}, 0, 2);
  EXPECT_TRUE(same(colour.value_at(1), RgbaF{0.5f, 0.5f, 0.25f, 1}));
  const auto camera = track_of<DiscreteInterpolator<DiscreteKey<std::string>>>({{"one", 0}, {"two", 3}}, 0, 3);
  // A key takes effect exactly at its own time: 2.9 still shows the first camera, 3 already the
  // second.
  EXPECT_EQ(camera.value_at(2.9f), "one");
  EXPECT_EQ(camera.value_at(3), "two");
}

TEST(InterpolatorTest, TracksWithoutKeysAnswerZero) {
  EXPECT_EQ(FloatTrack().value_at(1), 0);
  EXPECT_EQ(StepTrack().value_at(1), 0);
  // An empty rotation track answers four zeros, not the identity (0, 0, 0, 1), so callers cannot
  // take the result for a usable rotation.
  EXPECT_TRUE(same(RotationTrack().value_at(1), Quaternionf(0, 0, 0, 0)));
  EXPECT_EQ(DiscreteInterpolator<DiscreteKey<std::string>>().value_at(1), "");
  // With no keys there is nothing to point at, so both ends of the bracket are null. The first one
  // has to be tested before it is used.
  const auto bracket = LinearInterpolator<LinearKey<int>>().keys_around(1);
  EXPECT_EQ(bracket.first, nullptr);
  EXPECT_EQ(bracket.second, nullptr);
}

TEST(InterpolatorTest, RotationsTakeTheShorterArcAndBlendLinearlyWhenClose) {
  // The square root of a half is both sine and cosine of 45 degrees, so (0, 0, h, h) is a quarter
  // turn about z. Its negation is the same rotation with opposite signs.
  const float h = std::sqrt(0.5f);
  // The dot product is -h: the second key is negated, a quarter turn halved to an eighth.
  const auto far = track_of<RotationTrack>({{{0, 0, 0, 1}, 0}, {{0, 0, -h, -h}, 1}}, 0, 1);
  const Quaternionf mid = far.value_at(0.5f);
  EXPECT_NEAR(mid.x, 0, 1e-6);
  // Half of the quarter turn is 45 degrees, and a quaternion holds half the angle: sin 22.5 =
  // 0.3826834 and cos 22.5 = 0.9238795. Without the negation the path would take the long way
  // round.
  EXPECT_NEAR(mid.z, 0.3826834f, 1e-6);
  EXPECT_NEAR(mid.w, 0.9238795f, 1e-6);
  const Quaternionf quarter = far.value_at(0.25f);
  // A quarter of the way is a turn of 22.5 degrees, whose half angle of 11.25 degrees is pi / 16.
  EXPECT_NEAR(quarter.z, std::sin(3.14159265f / 16), 1e-6);

  // A dot product of 0.995: plain linear blend, not normalised.
  const auto close = track_of<RotationTrack>({{{0, 0, 0, 1}, 0}, {{0, 0, 0.1f, 0.995f}, 1}}, 0, 1);
  const Quaternionf linear = close.value_at(0.5f);
  // Halfway, z = 0.1 / 2 and w = (1 + 0.995) / 2 = 0.9975. Scaling to unit length would raise w to
  // about 0.99875 and fail the check.
  EXPECT_FLOAT_EQ(linear.z, 0.05f);
  EXPECT_FLOAT_EQ(linear.w, 0.9975f);
  // Past the last key the last key holds as stored, not negated.
  EXPECT_TRUE(same(far.value_at(2), Quaternionf(0, 0, -h, -h)));
}

TEST(InterpolatorTest, KeysAroundBracketsTheMorphTime) {
  // The key values here are target numbers, which cannot be blended themselves; the caller gets
  // the two neighbouring keys and blends what they name.
  const auto morph = track_of<LinearInterpolator<LinearKey<int>>>({{0, 0}, {1, 1}, {2, 3}}, 0, 3);
  struct Case {
    float t;
    int lower;
    int upper;  // -1: none
  } cases[] = {{-1, 0, -1}, {0, 0, 1}, {0.5f, 0, 1}, {1, 1, 2}, {2.5f, 1, 2}, {3, 2, -1}, {9, 2, -1}};
  for (const Case& c : cases) {
    const auto bracket = morph.keys_around(c.t);
    ASSERT_NE(bracket.first, nullptr) << c.t;
    EXPECT_EQ(bracket.first->value, c.lower) << c.t;
    if (c.upper < 0)
      EXPECT_EQ(bracket.second, nullptr) << c.t;
    else
      EXPECT_EQ(bracket.second->value, c.upper) << c.t;
  }
}

TEST(InterpolatorTest, NewTracksHaveTheStoredSpanDefaultsAndCopiesTakeEverything) {
  FloatTrack track;
  // A new span is inverted: the start is the largest float and the end the smallest positive
  // normal one. Until both are set, the start lies after the end.
  EXPECT_EQ(track.start_time(), 3.4028235e38f);
  EXPECT_EQ(track.end_time(), 1.1754944e-38f);
  EXPECT_EQ(StepTrack().end_time(), 1.1754944e-38f);
  // Inserting keys leaves the span alone; an equal time keeps the key already there.
  EXPECT_TRUE(track.insert({1, 4}));
  EXPECT_FALSE(track.insert({2, 4}));
  EXPECT_EQ(track.start_time(), 3.4028235e38f);
  EXPECT_EQ(track.value_at(4), 1);
  // One end is set and the other left at its default, so the copy has to carry over both a changed
  // and an untouched field.
  track.set_start_time(4);
  const FloatTrack copy(track);
  EXPECT_EQ(copy.start_time(), 4);
  EXPECT_EQ(copy.end_time(), 1.1754944e-38f);
  EXPECT_EQ(copy.keys().size(), 1u);
}

TEST(InterpolatorTest, RecordsOfEveryValueKindAreByteExact) {
  // Linear layout: marker word, start, end, key count, then each key as value followed by time.
  // Numbers are little endian, so 10.0f is typed as 00 00 20 41.
  check_record(track_of<FloatTrack>({{0, 0}, {10, 2}}, 0, 2),
               hex("01 FF FF FF | 00 00 00 00 | 00 00 00 40 | 02 00 00 00 |"
                   "00 00 00 00  00 00 00 00 | 00 00 20 41  00 00 00 40"),
               "linear float");
  check_record(track_of<LinearInterpolator<LinearFloatKey>>({{0.5f, 1}}, 1, 1),
               hex("01 FF FF FF | 00 00 80 3F | 00 00 80 3F | 01 00 00 00 | 00 00 00 3F  00 00 80 3F"),
               "linear float key");
  check_record(track_of<LinearInterpolator<LinearKey<int>>>({{3, 1}, {-1, 2}}, 1, 2),
               hex("01 FF FF FF | 00 00 80 3F | 00 00 00 40 | 02 00 00 00 |"
                   "03 00 00 00  00 00 80 3F | FF FF FF FF  00 00 00 40"),
               "linear int");
  check_record(track_of<LinearInterpolator<LinearKey<Vector3f>>>({{{1, 2, 3}, 1}}, 1, 1),
               hex("01 FF FF FF | 00 00 80 3F | 00 00 80 3F | 01 00 00 00 |"
                   "00 00 80 3F 00 00 00 40 00 00 40 40  00 00 80 3F"),
               "linear vector");
  // The components are stored as x, y, z, w, so the 1.0 of the identity comes last, just before
  // the key time.
  check_record(track_of<RotationTrack>({{{0, 0, 0, 1}, 0.5f}}, 0.5f, 0.5f),
               hex("01 FF FF FF | 00 00 00 3F | 00 00 00 3F | 01 00 00 00 |"
                   "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F  00 00 00 3F"),
               "linear rotation");
  check_record(track_of<LinearInterpolator<LinearKey<RgbaF>>>({{{1, 0.5f, 0.25f, 1}, 0}}, 0, 0),
               hex("01 FF FF FF | 00 00 00 00 | 00 00 00 00 | 01 00 00 00 |"
                   "00 00 80 3F 00 00 00 3F 00 00 80 3E 00 00 80 3F  00 00 00 00"),
               "linear colour");
  // A discrete record opens with one byte instead of a word, which leaves the fields after it
  // unaligned in the stream.
  check_record(track_of<DiscreteInterpolator<DiscreteKey<int>>>({{2, 0}, {5, 1.5f}}, 0, 1.5f),
               hex("00 | 00 00 00 00 | 00 00 C0 3F | 02 00 00 00 | 02 00 00 00  00 00 00 00 | 05 00 00 00  00 00 C0 3F"),
               "discrete int");
  check_record(track_of<StepTrack>({{10, 0}}, 0, 0),
               hex("00 | 00 00 00 00 | 00 00 00 00 | 01 00 00 00 | 00 00 20 41  00 00 00 00"), "discrete float");
  check_record(track_of<DiscreteInterpolator<DiscreteFloatKey>>({{1, 2}}, 2, 2),
               hex("00 | 00 00 00 40 | 00 00 00 40 | 01 00 00 00 | 00 00 80 3F  00 00 00 40"),
               "discrete float key");
  check_record(track_of<DiscreteInterpolator<DiscreteKey<Vector3f>>>({{{-1, 0, 1}, 0}}, 0, 0),
               hex("00 | 00 00 00 00 | 00 00 00 00 | 01 00 00 00 | 00 00 80 BF 00 00 00 00 00 00 80 3F  00 00 00 00"),
               "discrete vector");
  check_record(track_of<DiscreteInterpolator<DiscreteKey<Quaternionf>>>({{{0, 1, 0, 0}, 1}}, 1, 1),
               hex("00 | 00 00 80 3F | 00 00 80 3F | 01 00 00 00 |"
                   "00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00  00 00 80 3F"),
               "discrete rotation");
  // Text is a 32-bit length followed by the characters, with no terminator: 8 for "camera_1", 4
  // for "cam2". The characters are joined in as they are because hex() takes digits.
  check_record(track_of<DiscreteInterpolator<DiscreteKey<std::string>>>({{"camera_1", 0}, {"cam2", 4}}, 0, 4),
               hex("00 | 00 00 00 00 | 00 00 80 40 | 02 00 00 00 |") + hex("08 00 00 00") + "camera_1" +
                   hex("00 00 00 00 |") + hex("04 00 00 00") + "cam2" + hex("00 00 80 40"),
               "discrete text");
}

// The first word decides: 01 FF FF FF drops the existing keys, 00 FF FF FF keeps them and adds,
// and in the record without a marker it is the start time, with the new keys added as well.
TEST(InterpolatorTest, LinearRecordsWithoutMarkerOrWithTheLegacyOneAddKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    float start;
    std::vector<float> times;  // the existing key is at time 5
    // Running out of bytes sets eof and fail together. A key time that is not a number sets fail
    // alone, since its bytes were there to read.
    int state;
  } cases[] = {
      {"current record replaces", hex("01 FF FF FF | 00 00 00 00 | 00 00 80 3F | 01 00 00 00 | 00 00 80 3F 00 00 80 3F"), 0,
       {1}, 0},
      {"legacy record adds", hex("00 FF FF FF | 00 00 00 00 | 00 00 80 3F | 01 00 00 00 | 00 00 80 3F 00 00 80 3F"), 0,
       {1, 5}, 0},
      // The first word is the start time itself: read again from the first byte.
      {"no marker", hex("00 00 80 3F | 00 00 00 40 | 01 00 00 00 | 00 00 80 3F 00 00 00 40"), 1, {2, 5}, 0},
      {"equal times keep the first",
       hex("01 FF FF FF | 00 00 00 00 | 00 00 80 3F | 02 00 00 00 | 00 00 A0 40 00 00 80 3F | 00 00 E0 40 00 00 80 3F"),
       0, {1}, 0},
      {"legacy record stops at the key that fails",
       hex("00 FF FF FF | 00 00 00 00 | 00 00 80 3F | 03 00 00 00 | 00 00 80 3F 00 00 00 40 | 00 00 80 3F 00 00"), 0,
       {2, 5}, Stream::eof | Stream::fail},
      {"current record keeps the whole keys before a failure",
       hex("01 FF FF FF | 00 00 00 00 | 00 00 80 3F | FF FF FF FF | 00 00 80 3F 00 00 00 40"), 0, {2},
       Stream::eof | Stream::fail},
      {"a key time that is not a number fails",
       hex("01 FF FF FF | 00 00 00 00 | 00 00 80 3F | 02 00 00 00 | 00 00 80 3F 00 00 00 40 | 00 00 80 3F 00 00 C0 7F"), 0,
       {2}, Stream::fail},
      {"a record cut in its span keeps the keys", hex("01 FF FF FF | 00 00 00 00 | 00 00"), 0, {5},
       Stream::eof | Stream::fail},
  };
  for (const Case& c : cases) {
    FloatTrack track;
    // This key shows what reading did to the old contents: 5 survives in the times when keys were
    // added and disappears when they were replaced.
    track.insert({9, 5});
    Input in(c.bytes);
    track.read(in.stream);
    EXPECT_EQ(in.stream.state(), c.state) << c.what;
    // The record cut inside its span still delivers its start of 0, although the old key stays:
    // the keys are not cleared before the whole span has been read.
    EXPECT_EQ(track.start_time(), c.start) << c.what;
    EXPECT_EQ(times_of(track), c.times) << c.what;
    // How far a failed read got in the stream is not part of the contract, so the leftover count
    // is checked for good records alone.
    if (c.state == 0) {
      EXPECT_EQ(in.left(), 0u) << c.what;
    }
  }
}

TEST(InterpolatorTest, DiscreteRecordsIgnoreTheVersionByteAndReplaceTheKeys) {
  StepTrack track;
  // This key must be gone afterwards. The leading 07 has no effect, unlike the marker of a linear
  // record, which can ask for the old keys to be kept.
  track.insert({9, 5});
  Input in(hex("07 | 00 00 80 3F | 00 00 00 40 | 01 00 00 00 | 00 00 20 41 00 00 00 40"));
  track.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(track.start_time(), 1);
  EXPECT_EQ(track.end_time(), 2);
  EXPECT_EQ(times_of(track), (std::vector<float>{2}));
}

TEST(InterpolatorTest, WritingStopsAtTheFirstFailedKey) {
  // Room for the marker, the span, the count and one key.
  struct Room : std::stringbuf {
    Room() : std::stringbuf(std::ios::out | std::ios::binary) {}
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      // The limit is 4 bytes of marker, 8 of span, 4 of count and 8 for one key, 24 in total. Once
      // they are used up a write takes nothing, and the short count is what makes the stream
      // report failure.
      const std::streamsize take = std::min<std::streamsize>(n, 24 - static_cast<std::streamsize>(str().size()));
      return take > 0 ? std::stringbuf::xsputn(s, take) : 0;
    }
  } room;
  quern::io::OStream out(&room);
  track_of<FloatTrack>({{1, 0}, {2, 1}, {3, 2}}, 0, 2).write(out);
  EXPECT_EQ(out.state() & Stream::fail, Stream::fail);
  // The count still says 3 because it goes out before the keys; a failed write leaves a record
  // that promises more than it holds.
  EXPECT_EQ(room.str(), hex("01 FF FF FF | 00 00 00 00 | 00 00 00 40 | 03 00 00 00 | 00 00 80 3F 00 00 00 00"));
}
