/*
 * Checks how a controller turns its owner's time into its own and how it is written to and read
 * from a byte stream. The first tests set the fields by hand, call evaluate and compare both the
 * returned and the kept time. The later ones compare written bytes with hex text, or feed
 * hand-typed records to read and look at the fields and the bytes left over. Setters come before
 * evaluate, because its result depends on the fields and the enabled flag at the time of the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim_test_support.h"

using anim_test::hex;
using anim_test::Input;
using anim_test::Output;
using anim_test::Probe;
using quern::io::Stream;

namespace {

const float kInf = std::numeric_limits<float>::infinity();

// Enabled, not finished, ping-pong over [1, 10], offset 0.5, speed 2.
const char kCurrentRecord[] =
    "02 FF | 01 | 00 | 00 00 00 00 | 02 00 00 00 | 00 00 80 3F | 00 00 20 41 | 00 00 00 3F | 00 00 00 40";

}  // namespace

// The time is first scaled and shifted, t * speed + offset, then fitted to the range: mode 0
// clamps, 1 repeats, and 2, 3 and -1 run back and forth. Repeating takes off k = floor((x - begin)
// / length) whole lengths, so -2 over [0, 10] has k = -1 and gives 8. Ping-pong mirrors the rest
// when k is odd: 12 has k = 1 and rest 2, which gives 10 - 2 = 8.
TEST(ControllerTest, EvaluateMapsOwnerTimeThroughLoopModeAndRange) {
  struct Case {
    const char* what;
    int32_t mode;
    float begin, end, offset, speed;
    float t;
    float expected;
  } cases[] = {
      {"clamp below", 0, 0, 10, 0, 1, -2, 0},
      {"clamp above", 0, 0, 10, 0, 1, 15, 10},
      {"clamp far above", 0, 0, 10, 0, 1, 25, 10},
      {"repeat below the range", 1, 0, 10, 0, 1, -2, 8},
      {"repeat", 1, 0, 10, 0, 1, 15, 5},
      {"repeat twice over", 1, 0, 10, 0, 1, 25, 5},
      {"ping-pong below: k = -1 is odd", 2, 0, 10, 0, 1, -2, 2},
      {"ping-pong on the way back", 2, 0, 10, 0, 1, 15, 5},
      {"ping-pong forward again", 2, 0, 10, 0, 1, 25, 5},
      {"ping-pong early on the way back", 2, 0, 10, 0, 1, 12, 8},
      {"mode 3 is ping-pong", 3, 0, 10, 0, 1, -2, 2},
      {"mode 3 on the way back", 3, 0, 10, 0, 1, 12, 8},
      {"mode -1 is ping-pong", -1, 0, 10, 0, 1, -2, 2},
      {"mode -1 on the way back", -1, 0, 10, 0, 1, 12, 8},
      {"an open range clamps at its begin only", 1, 0, kInf, 0, 1, -3, 0},
      {"an open range passes later times", 2, 0, kInf, 0, 1, 7.5f, 7.5f},
      {"an empty range repeats at its begin", 1, 5, 5, 0, 1, 3, 5},
      {"an empty range ping-pongs at its begin", 2, 5, 5, 0, 1, 100, 5},
      {"an inverted range clamps to its end", 0, 10, 0, 0, 1, 5, 0},
      {"an inverted range loops at its begin", 1, 10, 0, 0, 1, 5, 10},
      {"speed and offset come first", 0, 0, 10, 1, 2, 3, 7},
      {"speed and offset before the loop", 1, 0, 10, 1, 2, 7, 5},
  };
  for (const Case& c : cases) {
    Probe controller;
    controller.set_loop_mode(c.mode);
    controller.set_range_begin(c.begin);
    controller.set_range_end(c.end);
    controller.set_offset(c.offset);
    controller.set_speed(c.speed);
    // evaluate returns the time and also keeps it for time(), so both must match.
    EXPECT_FLOAT_EQ(controller.evaluate(c.t), c.expected) << c.what;
    EXPECT_FLOAT_EQ(controller.time(), c.expected) << c.what;
  }
}

TEST(ControllerTest, FreshControllerGivesMaxOfTimeAndZero) {
  // Each t gets a new Probe, so no earlier time carries over. The default range has no finite
  // length to wrap by, which leaves only the clamp at 0.
  for (float t : {-4.0f, 0.0f, 0.25f, 1e6f}) EXPECT_EQ(Probe().evaluate(t), std::max(t, 0.0f)) << t;
}

TEST(ControllerTest, DisabledControllerKeepsItsLastTimeAndAppliesNothing) {
  Probe never;
  never.set_enabled(false);
  EXPECT_EQ(never.evaluate(6), 0);
  never.update(6);
  EXPECT_EQ(never.updates, 0);

  // A kept time of 4 differs from both the initial 0 and the new 9, so this tells keeping the time
  // apart from resetting or recomputing it.
  Probe probe;
  EXPECT_EQ(probe.evaluate(4), 4);
  probe.set_enabled(false);
  EXPECT_EQ(probe.evaluate(9), 4);
  probe.update(9);
  EXPECT_EQ(probe.updates, 0);
  EXPECT_EQ(probe.time(), 4);
}

// The little-endian layout is a two-byte marker, one byte each for enabled and finished, the
// four-byte reference slot, the loop mode, then begin, end, offset and speed as floats: 2 + 1 + 1
// + 4 + 4 + 16 = 28.
TEST(ControllerTest, WritesTheTwentyEightByteRecord) {
  Probe controller;
  controller.set_loop_mode(2);
  controller.set_range_begin(1);
  controller.set_range_end(10);
  controller.set_offset(0.5f);
  controller.set_speed(2);
  controller.evaluate(3);  // time is never stored
  Output out;
  controller.write(out.stream);
  EXPECT_EQ(out.bytes(), hex(kCurrentRecord));
  EXPECT_EQ(out.bytes().size(), 28u);

  // A fresh controller: repeat over [0, +infinity), speed 1.
  Output fresh;
  Probe().write(fresh.stream);
  EXPECT_EQ(fresh.bytes(),
            hex("02 FF | 01 | 00 | 00 00 00 00 | 01 00 00 00 | 00 00 00 00 | 00 00 80 7F | 00 00 00 00 | 00 00 80 3F"));
}

// The older records are shorter: 0xFF01 has no finished byte, 0xFF00 holds just a four-byte
// enabled word and the reference slot, and the oldest has those two without a marker.
TEST(ControllerTest, ReadsEveryRecordVersion) {
  struct Case {
    const char* what;
    std::string bytes;
    bool enabled, finished;
    int32_t mode;
    float begin, end, offset, speed;
  } cases[] = {
      {"0xFF02", hex(kCurrentRecord), true, false, 2, 1, 10, 0.5f, 2},
      {"0xFF02 finished",
       hex("02 FF | 00 | 01 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 A0 40 | 00 00 80 BF | 00 00 00 3F"),
       false, true, 0, 0, 5, -1, 0.5f},
      {"0xFF01 is never finished",
       hex("01 FF | 01 | 00 00 00 00 | 00 00 00 00 | 00 00 00 40 | 00 00 A0 40 | 00 00 00 00 | 00 00 80 3F"), true,
       false, 0, 2, 5, 0, 1},
      {"a newer marker reads as 0xFF02",
       hex("07 FF | 01 | 01 | 00 00 00 00 | 02 00 00 00 | 00 00 80 3F | 00 00 20 41 | 00 00 00 3F | 00 00 00 40"),
       true, true, 2, 1, 10, 0.5f, 2},
      // The rest keeps what the object had: a preset finished flag stays.
      {"0xFF00 keeps the defaults", hex("00 FF | 00 00 00 00 | 00 00 00 00"), false, true, 1, 0, kInf, 0, 1},
      {"0xFF00 enabled word", hex("00 FF | 02 00 00 00 | 00 00 00 00"), true, true, 1, 0, kInf, 0, 1},
      // Two bytes below 0xFF00: the enabled word starts at the first byte.
      {"no marker", hex("05 00 00 00 | 00 00 00 00"), true, true, 1, 0, kInf, 0, 1},
      {"no marker, disabled", hex("00 00 00 00 | 00 00 00 00"), false, true, 1, 0, kInf, 0, 1},
  };
  for (const Case& c : cases) {
    // Four bytes follow each record, so a read that takes too many or too few shows up in left().
    Input in(c.bytes + hex("EE EE EE EE"));
    Probe controller;
    // Preset to true, so that a version which resets the flag differs from one which leaves it
    // alone.
    controller.set_finished(true);
    // The target starts non-null, so the null check at the end shows that reading clears it in
    // every version.
    controller.set_target(reinterpret_cast<quern::g::ControlledObj*>(&controller));
    controller.read(in.stream);
    EXPECT_EQ(in.stream.state(), 0) << c.what;
    EXPECT_EQ(in.left(), 4u) << c.what;
    EXPECT_EQ(controller.enabled(), c.enabled) << c.what;
    EXPECT_EQ(controller.finished(), c.finished) << c.what;
    EXPECT_EQ(controller.loop_mode(), c.mode) << c.what;
    EXPECT_EQ(controller.range_begin(), c.begin) << c.what;
    EXPECT_EQ(controller.range_end(), c.end) << c.what;
    EXPECT_EQ(controller.offset(), c.offset) << c.what;
    EXPECT_EQ(controller.speed(), c.speed) << c.what;
    EXPECT_EQ(controller.target(), nullptr) << c.what;
  }
}

TEST(ControllerTest, RoundTripRestoresStoredFieldsOnly) {
  Probe source;
  source.set_enabled(false);
  source.set_finished(true);
  source.set_loop_mode(-1);
  source.set_range_begin(-3.5f);
  source.set_range_end(12);
  source.set_offset(0.125f);
  source.set_speed(-2);
  // Enabled only for this call, since a disabled controller would keep time 0. The result is 1 *
  // -2 + 0.125 = -1.875, inside the range and not 0, so the time checks below can tell source from
  // copy.
  source.set_enabled(true);
  source.evaluate(1);
  source.set_enabled(false);
  Output out;
  source.write(out.stream);

  Input in(out.bytes());
  Probe copy;
  copy.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(copy.enabled(), false);
  EXPECT_EQ(copy.finished(), true);
  EXPECT_EQ(copy.loop_mode(), -1);
  EXPECT_EQ(copy.range_begin(), -3.5f);
  EXPECT_EQ(copy.range_end(), 12);
  EXPECT_EQ(copy.offset(), 0.125f);
  EXPECT_EQ(copy.speed(), -2);
  EXPECT_NE(source.time(), 0);
  EXPECT_EQ(copy.time(), 0);

  // A copy takes every field but the target.
  Probe owner_side;
  source.set_target(reinterpret_cast<quern::g::ControlledObj*>(&owner_side));
  const Probe copied(source);
  EXPECT_EQ(copied.target(), nullptr);
  EXPECT_EQ(copied.time(), source.time());
  EXPECT_EQ(copied.range_begin(), -3.5f);
  EXPECT_TRUE(copied.finished());
}

TEST(ControllerTest, ShortRecordKeepsTheFieldsReadSoFar) {
  // The data ends three bytes into range_begin. The finished flag and mode 0 before it have
  // arrived, while the end and speed after it stay at their defaults; the torn field itself is not
  // checked.
  Input in(hex("02 FF | 01 | 01 | 00 00 00 00 | 00 00 00 00 | 00 00 20"));
  Probe controller;
  controller.read(in.stream);
  EXPECT_EQ(in.stream.state() & Stream::fail, Stream::fail);
  EXPECT_TRUE(controller.finished());
  EXPECT_EQ(controller.loop_mode(), 0);
  EXPECT_EQ(controller.range_end(), kInf);
  EXPECT_EQ(controller.speed(), 1);
}

TEST(ControllerTest, AnObjectInTheReferenceSlotIsDroppedOnce) {
  // The slot holds a whole Probe record (key 2) instead of the null reference.
  const std::string name = anim_test::kProbeName;
  // 1C is 28, the length of the inner record. The outer record goes on after it with mode 3, where
  // the inner one has mode 2, so the mode shows which record the fields came from.
  const std::string bytes = hex("02 FF | 01 | 00 | 01 FF FF FF 02 00 00 00 00 00 00 00 | 00 00 00 00 16 00 00 00") +
                            name + hex("1C 00 00 00") + hex(kCurrentRecord) +
                            hex("03 00 00 00 | 00 00 80 3F | 00 00 20 41 | 00 00 00 3F | 00 00 00 40") +
                            hex("02 00 00 00");  // a later reference to key 2
  // The name's length is typed into the bytes above as 16 hex, so a name of another length would
  // make the record malformed.
  ASSERT_EQ(name.size(), 0x16u);
  Input in(bytes);
  Probe controller;
  controller.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(controller.loop_mode(), 3);
  EXPECT_EQ(in.stream.read_object(), nullptr);  // the dropped object is gone for good
  EXPECT_EQ(in.left(), 0u);
}
