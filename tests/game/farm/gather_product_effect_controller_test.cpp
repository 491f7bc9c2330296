// The flight of a gathered product into the storage box: its data with their defaults, its
// growing pace, one log line per update, and the picture centred on the curve.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "framework/media/graphics.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/log_ini.h"
#include "quern/io/stream_bytes.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;
using Vector2f = fh::InterpolatorManager::Vector2f;

// The tests call this after building their GameHarness, and the same picture serves each flight
// that is given one.
std::shared_ptr<Loom::Image> sprout() { return ql::skin().image_at("root/vegetations/sprout"); }

TEST(GatherProductEffectControllerTest, WithoutDataTheFlightTakesItsDefaults) {
  game_test::GameHarness harness;
  fh::GatherProductEffectController flight(Point2<int>(100, 500), Point2<int>(400, 300), sprout());
  EXPECT_EQ(flight.speed(), 0.1f);
  EXPECT_EQ(flight.accel(), 0.298f);
  EXPECT_EQ(flight.min_alpha(), 0);
  EXPECT_EQ(flight.min_scale(), 0);
  EXPECT_EQ(flight.curve().duration(), 0.75f);
  // 0.375 is half of the 0.75 duration, so this is the curve's middle key. The midpoint of (100,
  // 500) and (400, 300) is (250, 400), and y grows downward, so 85 above it is 315.
  const Vector2f top = flight.curve().position_at(0.375f);
  EXPECT_EQ(top.x, 250);
  EXPECT_EQ(top.y, 315) << "85 above the midpoint (250, 400)";
  const auto& keys = flight.curve().interpolator().keys();
  // With the three parameters at 0 the tangent is the mean of the two neighbouring steps: (150,
  // -185) into the middle key and (150, -15) out of it average to (150, -100).
  EXPECT_EQ(keys[1].out_tangent.x, 150) << "bias, tension and continuity 0";
  EXPECT_EQ(keys[1].out_tangent.y, -100);
}

TEST(GatherProductEffectControllerTest, TheNineValuesComeFromTheCommonData) {
  game_test::GameHarness harness;
  {
    // The holder goes out of scope before the flight is built, so the flight has to find the
    // values in the common data under this path, not through this object.
    ql::LoomPropertyHolder data("root/common/gether_product_effect", true);
    // The texts differ from the defaults wherever the test checks the result, so a key that is not
    // read shows up. The value of start_speed is what speed() returns at first.
    const struct {
      const char* key;
      const char* text;
    } values[] = {{"curve", "40"}, {"time", "0.5"},  {"bias", "1"},          {"tens", "0.5"},      {"cont", "0"},
                  {"accel", "2"},  {"start_speed", "3"}, {"min_alpha", "0.25"}, {"min_scale", "0.75"}};
    for (const auto& v : values) data.find_or_add_property(v.key, "", nullptr)->set_value(v.text);
  }
  fh::GatherProductEffectController flight(Point2<int>(100, 500), Point2<int>(400, 300), sprout());
  EXPECT_EQ(flight.speed(), 3);
  EXPECT_EQ(flight.accel(), 2);
  EXPECT_EQ(flight.min_alpha(), 0.25f);
  EXPECT_EQ(flight.min_scale(), 0.75f);
  EXPECT_EQ(flight.curve().duration(), 0.5f);
  // Half of the 0.5 duration is the top of the curve, and 400 - 40 = 360.
  EXPECT_EQ(flight.curve().position_at(0.25f).y, 360) << "40 above the midpoint";
  // Bias 1 and tension 0.5: half of P1 - P0 = (150, -140).
  const auto& keys = flight.curve().interpolator().keys();
  // Bias 1 drops the step out of the key altogether and counts the step into it fully, while
  // tension 0.5 halves the result: 150 becomes 75 and -140 becomes -70.
  EXPECT_EQ(keys[1].out_tangent.x, 75);
  EXPECT_EQ(keys[1].out_tangent.y, -70);
}

TEST(GatherProductEffectControllerTest, TheDefaultFlightLastsAboutTwoSecondsAndLogsEveryFrameTime) {
  game_test::GameHarness harness;
  fh::GatherProductEffectController flight(Point2<int>(100, 500), Point2<int>(400, 300), sprout());
  int frames = 0;
  const std::string log = quern_test::main_log_text_of([&] {
    // The limit of 1000 frames keeps a flight that never finishes from hanging the test; the range
    // below then fails instead.
    while (!flight.is_finished() && frames < 1000) {
      flight.update(0.01f);
      ++frames;
    }
    flight.update(0.5f);  // finished: only the line
  });
  // The pace starts at 0.1 and grows by 0.298 a second, so the curve's 0.75 is used up when 0.1t +
  // 0.149t² = 0.75, at t of about 1.93 seconds or 193 frames of 0.01. One frame either way allows
  // for rounding and the order of the steps.
  EXPECT_GE(frames, 192);
  EXPECT_LE(frames, 194);
  EXPECT_TRUE(flight.curve().finished());
  size_t lines = 0;
  // The line break is part of the search text, so only an entry that ends in 0.01 is counted, and
  // the count must equal the number of updates.
  for (size_t at = log.find("0.01\n"); at != std::string::npos; at = log.find("0.01\n", at + 1)) ++lines;
  EXPECT_EQ(lines, static_cast<size_t>(frames));
  EXPECT_NE(log.find("0.5\n"), std::string::npos);
}

// Logging turned on as the README says lets every record through but the flight's frame times,
// which would fill most of the log; "+*" lets them through too.
TEST(GatherProductEffectControllerTest, TheUsualRulesLeaveTheFrameTimesOut) {
  game_test::GameHarness harness;
  fh::GatherProductEffectController flight(Point2<int>(100, 500), Point2<int>(400, 300), sprout());
  for (const auto& [rules, logged] : {std::pair<const char*, bool>{"[!] +*\n[*] +5\n", false},
                                      std::pair<const char*, bool>{"[!] +*\n[*] +*\n", true}}) {
    quern_test::LogRulesGuard guard;
    quern::set_log_limits(7, static_cast<int>(0x80000001u));
    std::istringstream in(rules);
    quern::apply_log_rules(in);
    const std::string log = quern_test::main_log_text_of([&] {
      // 0.0625 is a power of two, so it prints exactly, and it differs from the frame times used
      // elsewhere.
      flight.update(0.0625f);
      quern::log_info.record(5) << "a path" << std::endl;
    });
    EXPECT_EQ(log.find("0.0625\n") != std::string::npos, logged) << rules << log;
    // This ordinary record must appear under both rule sets; it shows that the missing frame time
    // is due to its own level and not to a silent log.
    EXPECT_NE(log.find("[] a path\n"), std::string::npos) << rules << log;
  }
}

TEST(GatherProductEffectControllerTest, WithoutAPictureItEndsAtOnceAndDrawsNothing) {
  game_test::GameHarness harness;
  fh::GatherProductEffectController flight(Point2<int>(100, 500), Point2<int>(400, 300), nullptr);
  {
    // The inner block ends the Graphics object before the frame's pixels are read.
    Loom::Graphics g(&harness.frame());
    flight.draw(&g);
  }
  // ASSERT stops at the first changed pixel, where EXPECT could report 480000 failures.
  for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(harness.frame().GetBits()[i], 0u);
  flight.update(0.01f);
  EXPECT_TRUE(flight.is_finished());
  // The flight is over after one update although its curve has not moved, so the end comes from
  // the missing picture and not from elapsed time.
  EXPECT_EQ(flight.curve().time(), 0);
}

TEST(GatherProductEffectControllerTest, AReadFlightIsOver) {
  game_test::GameHarness harness;
  // Nine zero bytes are the whole input: two 32-bit values and one byte. State 0 after the read
  // shows that the stream had enough for it.
  std::stringbuf source(stream_bytes::Bytes().u32(0).u32(0).u8(0).str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::GatherProductEffectController flight;
  flight.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_TRUE(flight.is_finished());
}

TEST(GatherProductEffectControllerTest, AFlightDrawnAtItsStartTopAndEnd) {
  game_test::GameHarness harness;
  fh::GatherProductEffectController flight(Point2<int>(160, 480), Point2<int>(620, 260), sprout());
  Loom::Graphics g(&harness.frame());
  g.SetColor(Loom::Color(142, 190, 96));
  g.FillRect(0, 0, 800, 600);
  // The drawing colour is set to white again after the background, so the flight is not drawn with
  // the green still selected.
  g.SetColor(Loom::Color(255, 255, 255));
  flight.draw(&g);
  // The curve is advanced directly, past the growing pace of update(), so two steps of 0.375 land
  // exactly on the middle and the end of the 0.75 duration.
  flight.curve().advance(0.375f);
  flight.draw(&g);
  flight.curve().advance(0.375f);
  flight.draw(&g);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "gather_flight_three_stages",
                                          test_support::pixels_of(harness.frame()), false));
}

}  // namespace
