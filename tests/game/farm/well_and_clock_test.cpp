// The well's pail on a farm of the fixture location "storage_yard" (first barrel of 4 units):
// its filling cycle, the clicks that pour it into the storage, its saved record; and the day's
// clock: the tick, the pointer, the weather picture, the text clock, with reviewed frames.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "game/farm/farm.h"
#include "game/farm/game_well_control.h"
#include "game/farm/water.h"
#include "game/farm/whether_time_controls.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/support/game_harness.h"
#include "storage_yard_farm.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;
using stream_bytes::Bytes;

constexpr float kPi = 3.1415927f;

// Adds the pail's and clock's pictures, a font and an input to the storage yard fixture. Controls
// find their pictures by the ids declared in the constructor, so these must be in place before a
// test body builds a control.
class WellAndClockTest : public storage_yard::StorageYardFarm {
 protected:
  WellAndClockTest() {
    std::string entries;
    const std::pair<const char*, const char*> pictures[] = {
        {"root/pail_1/pail", "pail"},
        {"root/pail_1/water", "pail_water"},
        {"root/pail_1/mask", "pail_mask"},
        {"root/whether_time_ctrl/back", "dial"},
        {"root/whether_time_ctrl/fore", "dial_fore"},
        {"root/whether_time_ctrl/pointer", "dial_pointer"},
        {"root/whether_time_ctrl/small_back", "small_dial"},
        {"root/whether_time_ctrl/small_fore", "small_dial_fore"},
        {"root/whether_time_ctrl/normal", "weather_normal"},
        {"root/whether_time_ctrl/sun", "weather_sun"},
        {"root/whether_time_ctrl/rain", "weather_rain"}};
    for (const auto& [id, name] : pictures)
      entries += std::string("<Image id=\"") + id + "\" path=\"data/pictures/" + name + ".png\"/>";
    entries += "<Font id=\"root/time/font\" path=\"!sys:Arial\" size=\"16\" bold=\"1\"/>";
    declare_resources("well_and_clock", entries);
  }

  // Delay 10, fill time 10, capacity 5, on the screen's root at (300, 200).
  std::unique_ptr<fh::GameWellControl> make_well() {
    auto well = std::make_unique<fh::GameWellControl>(farm_, fh::WellParameters{"pail_1", 10, 10, 5, 30});
    // The root gets a plain pointer while the test keeps the owning one, so the well lives only as
    // long as the returned pointer or whoever it is moved to.
    root_.add_child(well.get());
    return well;
  }
  void press(fh::GameWellControl& well, int x, int y) {
    // The event refers to input_ for the cursor, so the position has to be set before the event is
    // sent.
    input_.set_cursor_position({x, y});
    well.handle_event(ql::SelectPressEvent(input_));
  }
  int water_held() { return farm_->inventory_manager().count(fh::Water()); }
  int sounds(const std::string& name) {
    int count = 0;
    for (const std::string& sound : harness_.log().sounds) count += sound == name;
    return count;
  }

  ql::Input input_;
};

TEST_F(WellAndClockTest, ThePailStaysEmptyThroughTheDelayThenFillsToItsCapacity) {
  auto well = make_well();
  EXPECT_EQ(well->position(), Point2<int>(300, 200)) << "the rectangle of root/game_screen/well_ctrl/pail_1";
  EXPECT_EQ(well->draw_order(), 250);
  well->refill();
  EXPECT_EQ(well->water_available(), 5);
  // The point is 24 by 30 pixels into the pail and hits an opaque part of the picture. The press
  // empties the pail and starts the full delay of 10 s.
  press(*well, 324, 230);
  EXPECT_EQ(well->water_available(), 0);
  EXPECT_EQ(well->delay_left(), 10.0f);
  // Ten steps of 1 s use up the delay exactly, leaving no time over for filling.
  for (int i = 0; i < 10; ++i) well->update(1.0f);
  EXPECT_EQ(well->water_available(), 0) << "nothing fills while the delay runs";
  // The steps add up: after 1, 5, 10 and 17 s of filling, the amount is 5 * fill / 10 rounded half
  // up, which gives 1, 3, 5 and again 5.
  struct Step {
    float seconds;
    int available;
  };
  // 1 s: 0.5 rounds up; 5 s: 2.5 rounds up; the fill stops at the fill time.
  for (const Step& step : {Step{1.0f, 1}, Step{4.0f, 3}, Step{5.0f, 5}, Step{7.0f, 5}}) {
    well->update(step.seconds);
    EXPECT_EQ(well->water_available(), step.available) << step.seconds;
  }
  // The well keeps its fill in seconds, capped at the fill time, while the picture gets it as a
  // fraction: 10 / 10 = 1.
  EXPECT_EQ(well->fill(), 10.0f);
  EXPECT_FLOAT_EQ(well->pail_picture()->fill(), 1.0f);
}

TEST_F(WellAndClockTest, APressPoursWhatFitsAndEmptiesThePail) {
  auto well = make_well();
  well->refill();
  game_->add_item(boost::make_shared<fh::Water>());
  game_->add_item(boost::make_shared<fh::Water>());
  // The numbers below rest on this capacity: with 2 units stored, 2 more fit, and the other 3 of
  // the pail's 5 are lost.
  ASSERT_EQ(farm_->water_capacity(), 4);

  // A transparent corner of the pail is not the pail.
  press(*well, 301, 201);
  EXPECT_EQ(well->water_available(), 5);
  press(*well, 324, 230);
  EXPECT_EQ(water_held(), 4) << "room for 2 of the 5";
  EXPECT_EQ(well->water_available(), 0) << "the rest is lost with the pail";
  EXPECT_EQ(sounds("data/sounds/well_use"), 1);

  // Full storage: the pail keeps its water and stays silent.
  well->refill();
  // Without any room a press must not empty the pail, otherwise the player would lose the water
  // and wait out the delay for nothing. The sound count staying at 1 shows that the press was
  // ignored.
  press(*well, 324, 230);
  EXPECT_EQ(well->water_available(), 5);
  EXPECT_EQ(sounds("data/sounds/well_use"), 1);
}

TEST_F(WellAndClockTest, TheHandShowsOnlyOverAPailWithWater) {
  auto well = make_well();
  auto move = [&](int x, int y) {
    input_.set_cursor_position({x, y});
    well->handle_event(ql::PositionEvent(input_, {0, 0}));
  };
  move(324, 230);
  EXPECT_FALSE(well->hovering()) << "an empty pail";
  // A new well has no delay to wait out, so 4 s fill it at once to 5 * 4 / 10 = 2 units. The hand
  // appears only with the next cursor event, so the move is repeated.
  well->update(4.0f);
  move(324, 230);
  EXPECT_TRUE(well->hovering());
  move(301, 201);
  EXPECT_FALSE(well->hovering()) << "a transparent corner";
}

TEST_F(WellAndClockTest, TheSavedRecordIsFixedWidthAndReadsBackWithItsFill) {
  auto well = make_well();
  // 3 s of filling give 1.5, rounded to 2 units, so the press has water to pour and starts the
  // delay. Of its 10 s, 7.5 pass, which leaves 2.5 s and a fill of 0 in the record.
  well->update(3.0f);
  press(*well, 324, 230);
  well->update(7.5f);
  const std::string fixture = Bytes()
                                  .u32(0)
                                  .str("pail_1")
                                  .u32(10)
                                  .u32(10)
                                  .u32(5)
                                  .u32(30)
                                  .u32(0x40200000)  // 2.5 s of delay left
                                  .u32(0)
                                  .str();
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  well->write(out);
  EXPECT_EQ(sink.str(), fixture);

  // The last two fields are the bits of floats: delay left 0 and fill 0x40A00000, which is 5.0.
  // Half of the fill time makes 2.5 units, rounded up to 3, and a picture fraction of 0.5.
  const std::string half_full = Bytes().u32(0).str("pail_1").u32(10).u32(10).u32(5).u32(30).u32(0).u32(0x40A00000).str();
  std::stringbuf source(half_full, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  // Built from the farm alone, the well knows its pail only once the record is read, so its
  // pictures cannot be loaded any earlier.
  fh::GameWellControl read(farm_);
  read.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(read.pail_name(), "pail_1");
  EXPECT_EQ(read.fill(), 5.0f);
  EXPECT_EQ(read.water_available(), 3);
  ASSERT_NE(read.pail_picture(), nullptr) << "pictures loaded after the record";
  EXPECT_FLOAT_EQ(read.pail_picture()->fill(), 0.5f);
}

TEST_F(WellAndClockTest, AFillTimeOfZeroCountsAsAFullPail) {
  // The share filled would be 0 / 0 here, so a fill time of 0 needs its own answer: the full
  // capacity, even before the first update.
  fh::GameWellControl well(farm_, fh::WellParameters{"pail_1", 0, 0, 5, 30});
  EXPECT_EQ(well.water_available(), 5);
  well.update(1.0f);
  EXPECT_EQ(well.water_available(), 5);
}

// The farm's half-full pail beside its barrel, drawn among the field's objects.
TEST_F(WellAndClockTest, AFrameOfAHalfFullPail) {
  auto well = make_well();
  well->update(5.0f);
  // Ownership passes to the farm and the local pointer is null from here on; the well is reached
  // through farm_->well_control().
  farm_->set_well_control(std::move(well));
  {
    // The block ends the life of the graphics object before the frame's pixels are read for the
    // comparison.
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    for (const auto& item : farm_->drawing_list()) item.draw(&g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "half_full_pail",
                                          test_support::pixels_of(harness_.frame()), false));
  // The farm owns the well now, but root_ still has it as a child, so the link is cut before the
  // fixture is torn down.
  farm_->well_control()->remove_from_parent();
}

TEST_F(WellAndClockTest, TheTickSoundsOncePerWholeSecondUnderFive) {
  fh::GameWhetherTimeControl clock(&root_, "root/game_screen/whether_time_ctrl");
  struct Step {
    float left;
    int ticks;
  };
  // A tick sounds when the whole-second part changes to a new value below 5. 4.99 starts second 4
  // and 4.5 stays in it; 3.99 starts second 3. The jump to 0.5 skips seconds 2 and 1 yet gives a
  // single tick, and 0.0 is still second 0.
  for (const Step& step : {Step{5.0f, 0}, Step{4.99f, 1}, Step{4.5f, 1}, Step{3.99f, 2}, Step{0.5f, 3}, Step{0.0f, 3}}) {
    clock.set_time_left(step.left);
    EXPECT_EQ(sounds("data/sounds/tick"), step.ticks) << step.left;
  }
}

// The fixture's dial runs from pi (dawn, left) to 0 (dusk, right) over the top.
TEST_F(WellAndClockTest, ThePointerTurnsFromMinToMaxAngleAsTheDayPasses) {
  fh::GameWhetherTimeControl clock(&root_, "root/game_screen/whether_time_ctrl");
  EXPECT_EQ(clock.dimensions(), quern::math::Dimensions2<int>(160, 90));
  EXPECT_EQ(clock.rotate_pos(), Point2<int>(56, 66));
  clock.set_day_length(300.0f);
  // The angle follows the share of the day that is left: 150 of 300 s is half the way between pi
  // and 0.
  for (const auto& [left, angle] : std::vector<std::pair<float, float>>{{300.0f, kPi}, {150.0f, 0.5f * kPi}, {0.0f, 0.0f}}) {
    clock.set_time_left(left);
    EXPECT_FLOAT_EQ(clock.pointer_angle(), angle) << left;
  }
  // With a length of 0 that share would be 0 / 0, so the control has to settle on an end of the
  // dial by itself.
  clock.set_day_length(0.0f);
  clock.set_time_left(0.0f);
  EXPECT_FLOAT_EQ(clock.pointer_angle(), 0.0f) << "a day of no length has passed: max_angle";
}

TEST_F(WellAndClockTest, TheWeatherPictureLoadsAtTheNextDrawOnlyForAKnownNewKind) {
  fh::GameWhetherTimeControl clock(&root_, "root/game_screen/whether_time_ctrl");
  clock.set_day_length(300.0f);
  Loom::Graphics g(&harness_.frame());
  // No weather has been set, so this first draw loads the picture of kind 0.
  clock.draw_at(&g, 0, 0);
  const std::shared_ptr<Loom::Image> normal = clock.weather_picture();
  EXPECT_EQ(normal, ql::skin().image("root/whether_time_ctrl/normal"));
  clock.set_weather(0);
  EXPECT_EQ(clock.weather_picture(), normal) << "the same kind keeps its picture";
  clock.set_weather(2);
  // A change of kind drops the old picture at once, so between set_weather() and the next draw
  // there is none.
  EXPECT_FALSE(clock.weather_picture());
  clock.draw_at(&g, 0, 0);
  EXPECT_EQ(clock.weather_picture(), ql::skin().image("root/whether_time_ctrl/rain"));
  // Kinds run from 0 to 2. The values just outside that range also drop the old picture, but the
  // draw finds nothing to load for them.
  for (int kind : {3, -1}) {
    clock.set_weather(kind);
    clock.draw_at(&g, 0, 0);
    EXPECT_FALSE(clock.weather_picture()) << kind;
  }
}

TEST_F(WellAndClockTest, TheTextClockShowsMinutesAndTwoDigitSeconds) {
  root_.set_dimensions({800, 600});
  fh::TimeControl time(&root_, "root/game_screen/whether_time_ctrl");
  // 427 s is 7 * 60 + 7, so the seconds need a leading zero.
  time.set_time(427.0f);
  EXPECT_EQ(time.spot().text(), L"7:07");
  // The fraction is cut off, not rounded, as 59.9 would otherwise show as 60 seconds.
  time.set_time(59.9f);
  EXPECT_EQ(time.spot().text(), L"0:59");
  const int left = time.spot().rectangle().left;
  // The text is centred on 80, half of the dial's width of 160, so its left edge depends on the
  // width of the text.
  EXPECT_EQ(left, 80 - time.spot().dimensions().width / 2);
  time.set_time(59.5f);
  EXPECT_EQ(time.spot().text(), L"0:59");
  // The exact time is kept although the text shows whole seconds; an unchanged text also leaves
  // the spot where it was.
  EXPECT_EQ(time.time(), 59.5f);
  EXPECT_EQ(time.spot().rectangle().left, left);
}

// The clock at the start, halfway and at the end of a 300 s day, and its small form.
TEST_F(WellAndClockTest, FramesOfTheClockThroughADay) {
  Loom::MemoryImage& frame = harness_.frame();
  Loom::Graphics g(&frame);
  g.SetColor(Loom::Color(142, 190, 96));
  g.FillRect(0, 0, 800, 600);
  const float lefts[] = {300.0f, 150.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    // Each moment gets a clock of its own, so no picture or angle carries over. The index also
    // picks the weather (normal, sun, rain) and the place: x = 20, 200 and 380, a gap of 20
    // between dials 160 wide.
    fh::GameWhetherTimeControl clock(&root_, "root/game_screen/whether_time_ctrl");
    clock.set_day_length(300.0f);
    clock.set_time_left(lefts[i]);
    clock.set_weather(i);
    clock.draw_at(&g, 20 + 180 * i, 20);
  }
  fh::GameWhetherTimeControl shop(&root_, "root/game_screen/whether_time_ctrl");
  // The small form is drawn without a day length or time left, at y = 140, clear of the large
  // dials that end at 110. All four share one reference picture.
  shop.set_small_mode(true);
  shop.set_weather(1);
  shop.draw_at(&g, 20, 140);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "clock_start_half_end_and_small",
                                          test_support::pixels_of(frame), false));
}

TEST_F(WellAndClockTest, TheStartNewDayPanelRunsItsCallbackFromItsButton) {
  // The label is put into the skin before the panel is built, and the button then carries it as
  // its text.
  ql::skin().set_value("root/button/start_new_day/@label", L"Next day");
  int started = 0;
  fh::StartNewDayControl panel([&started] { ++started; });
  EXPECT_EQ(panel.position(), Point2<int>(500, 400));
  EXPECT_EQ(panel.button()->parent(), &panel);
  EXPECT_EQ(panel.button()->text(), L"Next day");
  // The cursor lies 100 by 30 pixels inside the panel. The callback must run once for the press
  // and release together, not once for each.
  input_.set_cursor_position({600, 430});
  panel.button()->handle_event(ql::SelectPressEvent(input_));
  panel.button()->handle_event(ql::SelectReleaseEvent(input_));
  EXPECT_EQ(started, 1);

  // Seen with the text clock above it.
  fh::TimeControl time(&root_, "root/game_screen/whether_time_ctrl");
  time.set_time(427.0f);
  Loom::Graphics g(&harness_.frame());
  g.SetColor(Loom::Color(142, 190, 96));
  g.FillRect(0, 0, 800, 600);
  time.draw_at(&g, 520, 340);
  panel.draw_at(&g, 500, 400);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "text_clock_and_start_new_day",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
