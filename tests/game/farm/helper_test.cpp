// The helper: its values, the click, boost and whistle clocks, walking its task's path, its
// walk-grid mark and random placement, the saved record, the game's and the farm's wiring, and
// frames of it standing facing right and left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/farm.h"
#include "game/farm/game_field_control.h"
#include "game/farm/helper.h"
#include "game/progress/common_param.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using Cells = std::list<fh::WayMap::NodeIndex>;

// A task that only holds a path, walks at its factor and may show an icon.
class PathTask : public fh::HelperTarget {
 public:
  // The factor multiplies the helper's own speed, so at speed 100 a factor of 2 walks 200 pixels a
  // second before the boost is counted. With no icon given the task returns null.
  explicit PathTask(Cells cells, float factor = 1.0f, std::shared_ptr<Loom::Image> icon = nullptr)
      : factor_(factor), icon_(std::move(icon)) {
    // The path belongs to the base class, so it cannot be set in the initializer list and is moved
    // in here.
    path = std::move(cells);
  }
  float speed() override { return factor_; }
  std::shared_ptr<Loom::Image> icon() override { return icon_; }

 private:
  float factor_;
  std::shared_ptr<Loom::Image> icon_;
};

// Shifting puts the lowest byte first whatever the byte order of the host: le32(7) is 07 00 00 00.
// The expected records are built by hand from this, apart from the stream classes under test.
std::string le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// Copies the bit pattern with memcpy, since reading a float through an integer pointer is
// undefined behaviour. For example 1.0f is 0x3f800000 and gives 00 00 80 3f.
std::string le_float(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return le32(bits);
}

// Gives each test a fresh game at the meadow with an empty, known walk grid. Time moves by the
// harness clock or by the seconds handed to update, so a test decides exactly how old a helper is
// and how far it walks.
class HelperTest : public ::testing::Test {
 protected:
  // The savable classes are registered before the game is used, and the location is set before the
  // farm is fetched, because the farm comes from the game's current state. Resetting the grid last
  // replaces whatever layout the farm came with, so cell numbers in the tests hold.
  void SetUp() override {
    fh::register_savable_game_classes();
    game_.set_location("meadow");
    farm_ = game_.current_farm();
    // 33 by 41 cells, cell (x, y) at pixel (25x, 15y).
    farm_->way_map().reset(800, 600, 25, 15);
  }
  // The farm pointer goes first, then the game, then the shared parameters, so that neither farm
  // nor game outlives what it was set up with. The reference game_ dangles once the owner is reset
  // and must not be used after that.
  void TearDown() override {
    farm_.reset();
    game_owner_.reset();
    fh::CommonParam::reset_instance();
  }

  // On the farm at the pixel point of the cell, holding its mark.
  std::unique_ptr<fh::Helper> helper_at(int x, int y) {
    // The farm must be set before the mark is taken, since the mark lives in that farm's grid.
    // Cell (10, 10) becomes pixel (250, 150). A new helper is also in its boosted first five
    // seconds, which changes walking distances unless the clock is advanced.
    auto helper = std::make_unique<fh::Helper>();
    helper->set_farm(farm_.get());
    helper->set_position(Point2<float>(25.0f * static_cast<float>(x), 15.0f * static_cast<float>(y)));
    helper->mark();
    return helper;
  }

  // Replaces the helper's task at once, bypassing its own choice of work, so the next update walks
  // exactly these cells.
  static void give_path(fh::Helper& helper, Cells cells, float factor = 1.0f) {
    helper.task_chooser().replace_task(std::make_unique<PathTask>(std::move(cells), factor));
  }

  // Writes the helper alone, with no saved game around it, so its bytes can be compared one for
  // one.
  static std::string record_of(const fh::Helper& helper) {
    std::stringbuf sink(std::ios::out | std::ios::binary);
    quern::io::OStream out(&sink);
    helper.write(out);
    return sink.str();
  }

  // The log adds up over the whole test, so the expected numbers are running totals and not counts
  // since the last call.
  int sounds(const std::string& name) {
    const auto& played = harness_.log().sounds;
    return static_cast<int>(std::count(played.begin(), played.end(), name));
  }

  // Members are built in this order and destroyed in reverse: the harness must exist before the
  // game is constructed and must still be there when it goes.
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  // Bound to the object held by the owner above, which therefore has to be declared first.
  fh::Game& game_ = *game_owner_;
  boost::shared_ptr<fh::Farm> farm_;
};

TEST_F(HelperTest, ANewHelperHasTheDefaultValuesFacesRightAndLoadsBothSets) {
  fh::Helper helper;
  EXPECT_EQ(helper.speed(), 100);
  EXPECT_EQ(helper.radius(), 25);
  EXPECT_EQ(helper.attack(), 1.0f);
  EXPECT_EQ(helper.attack_period(), 0.5f);
  EXPECT_EQ(helper.attack_range(), 75.0f);
  EXPECT_EQ(helper.start_skill_prob(), 0.1f);
  EXPECT_EQ(helper.per_level_skill_prob(), 0.1f);
  EXPECT_EQ(helper.icon_offset().x, 3);
  EXPECT_EQ(helper.icon_offset().y, -47);
  EXPECT_EQ(helper.click_radius(), 25);
  EXPECT_EQ(helper.direction(), 1);
  EXPECT_EQ(helper.mark_id(), -1);
  EXPECT_EQ(helper.farm(), nullptr);
  EXPECT_FALSE(helper.needs_placement());
  ASSERT_EQ(helper.move_spots().size(), 8u);
  ASSERT_EQ(helper.stand_spots().size(), 8u);
  // The frame grids of the data: four walking frames, two standing.
  EXPECT_EQ(helper.move_spots()[1]->frame_count(), 4);
  EXPECT_EQ(helper.stand_spots()[1]->frame_count(), 2);
  EXPECT_EQ(helper.current_spot(), helper.stand_spots()[1].get());

  // The fraction of y is cut off, not rounded: 99.9 counts as 99, where rounding would end the
  // order in 100.
  helper.set_position(Point2<float>(10.0f, 99.9f));
  EXPECT_EQ(helper.draw_order(), 10099);
  // Directions run from 0 to 7, one for each of the eight spots, so 8 is the first value past the
  // range.
  helper.set_direction(8);
  EXPECT_EQ(helper.direction(), 1) << "no direction keeps the facing";
  helper.set_direction(6);
  EXPECT_EQ(helper.direction(), 6);

  EXPECT_TRUE(helper.can_attack());
  // The cooldown starts at the period of 0.5 s. After the first 0.3 s about 0.2 is left, after the
  // second it stands near -0.1, and the helper can attack again.
  helper.restart_attack_cooldown();
  EXPECT_FALSE(helper.can_attack());
  helper.update(0.3f);
  EXPECT_FALSE(helper.can_attack());
  helper.update(0.3f);
  EXPECT_TRUE(helper.can_attack());
  EXPECT_LT(helper.attack_cooldown(), 0.0f) << "the cooldown may end below 0";
}

TEST_F(HelperTest, ClicksBoostAndWhistlesFollowTheirClocks) {
  fh::Helper helper;
  // Each row is a step of the clock, not an absolute time, followed by what must hold once the
  // step is taken.
  struct Row {
    uint64_t advance_ms;
    bool clickable, boosted, whistle;
  };
  // Times since construction: 0, 1000, 1001, 4999, 5000, 15000, 15001 ms.
  const Row rows[] = {{0, false, true, false},     {1000, false, true, false}, {1, false, true, true},
                      {3998, false, true, true},   {1, false, false, true},    {10000, false, false, true},
                      {1, true, false, true}};
  // Running total of the steps, kept for the failure messages. The rows sit on both sides of each
  // limit: the boost is gone at exactly 5000 ms, while the whistle and the click still refuse at
  // exactly 1000 and 15000 ms and need one more.
  uint64_t now = 0;
  for (const Row& row : rows) {
    harness_.advance_ms(row.advance_ms);
    now += row.advance_ms;
    EXPECT_EQ(helper.can_be_clicked(), row.clickable) << now << " ms";
    EXPECT_EQ(helper.is_boosted(), row.boosted) << now << " ms";
    EXPECT_EQ(helper.can_whistle(), row.whistle) << now << " ms";
    // The boost doubles the base attack of 1.
    EXPECT_EQ(helper.attack_power(), row.boosted ? 2.0f : 1.0f) << now << " ms";
  }

  // A click restarts the click and boost clocks together: the helper refuses further clicks but is
  // boosted for another five seconds.
  helper.on_click();
  EXPECT_EQ(sounds("data/sounds/helper_click"), 1);
  EXPECT_FALSE(helper.can_be_clicked());
  EXPECT_TRUE(helper.is_boosted());
  harness_.advance_ms(5000);
  EXPECT_FALSE(helper.is_boosted());
  EXPECT_TRUE(helper.can_whistle()) << "a click leaves the whistle clock alone";
}

TEST_F(HelperTest, TheFarmWhistlesAtMostOnceASecondAndTheWhistleDropsTheTask) {
  auto helper = boost::make_shared<fh::Helper>();
  game_.set_helper(helper);
  farm_->whistle_helper();
  EXPECT_EQ(sounds("data/sounds/whistle_to_helper"), 0) << "not during its first second";

  harness_.advance_ms(1001);
  // The task is there so that its loss can be seen after the whistle.
  give_path(*helper, {{3, 3}});
  farm_->whistle_helper();
  EXPECT_EQ(sounds("data/sounds/whistle_to_helper"), 1);
  EXPECT_EQ(helper->task_chooser().task(), nullptr);
  EXPECT_TRUE(helper->task_chooser().whistled());

  // Exactly 1000 ms after the last whistle is still too early, as the wait must be longer than a
  // second.
  harness_.advance_ms(1000);
  farm_->whistle_helper();
  EXPECT_EQ(sounds("data/sounds/whistle_to_helper"), 1) << "a second whistle within 1 s is ignored";
  // One more millisecond is enough, which also shows that the refused whistle did not restart the
  // clock.
  harness_.advance_ms(1);
  farm_->whistle_helper();
  EXPECT_EQ(sounds("data/sounds/whistle_to_helper"), 2);
}

TEST_F(HelperTest, AClickWithinTheClickRadiusSelectsTheHelperOnceItTakesClicks) {
  auto helper = boost::make_shared<fh::Helper>();
  helper->set_position(Point2<float>(400.0f, 300.0f));
  game_.set_helper(helper);
  // The point is 24 pixels from the helper and so within its radius of 25. It is the clock that
  // refuses here, for the cursor and the click alike.
  EXPECT_EQ(farm_->helper_cursor_kind({424, 300}), 0) << "no clicks in its first 15 s";
  EXPECT_FALSE(farm_->click_helper({424, 300}));

  harness_.advance_ms(15001);
  // A distance of exactly 25 is outside, so the radius itself does not count.
  EXPECT_EQ(farm_->helper_cursor_kind({400, 325}), 0) << "25 pixels away";
  EXPECT_FALSE(farm_->click_helper({425, 300}));
  // Points 24 pixels above and to the left both hit. The cursor query changes nothing, so the
  // click after it still finds the helper ready.
  EXPECT_EQ(farm_->helper_cursor_kind({400, 276}), 4);
  EXPECT_TRUE(farm_->click_helper({376, 300}));
  EXPECT_EQ(sounds("data/sounds/helper_click"), 1);
  EXPECT_TRUE(helper->is_boosted());
  // The same spot now fails because the accepted click restarted the 15 s wait.
  EXPECT_FALSE(farm_->click_helper({400, 300})) << "clicked a moment ago";
  EXPECT_EQ(farm_->helper_cursor_kind({400, 300}), 0);
}

TEST_F(HelperTest, WalkingCoversSpeedTimesFactorTimesTimeSnapsToCellsAndTurns) {
  auto helper = helper_at(10, 10);
  // Lets the boost of a new helper run out. Otherwise the walk would go at 1.5 times the speed and
  // the distances below would not hold.
  harness_.advance_ms(5000);
  give_path(*helper, {{11, 10}, {12, 11}});
  // 100 * 1 * 0.1 gives 10 pixels, from x 250 to 260. The first cell, at x 275, is not reached yet
  // and stays in the path.
  helper->update(0.1f);
  EXPECT_FLOAT_EQ(helper->position().x, 260.0f);
  EXPECT_FLOAT_EQ(helper->position().y, 150.0f);
  EXPECT_EQ(helper->current_spot(), helper->move_spots()[1].get());
  // Marked round the cell it heads for.
  const Cells* cells = farm_->way_map().mark_cells(helper->mark_id());
  ASSERT_NE(cells, nullptr);
  EXPECT_NE(std::find(cells->begin(), cells->end(), fh::WayMap::NodeIndex{11, 10}), cells->end());
  EXPECT_EQ(farm_->way_map().mark_count(), 1u);

  // 20 pixels: 15 to the cell, then 5 toward the next one, down and to the right.
  helper->update(0.2f);
  // A reference into the live task, so later checks see the path shrink. It is valid as long as
  // the task is not replaced. A cell leaves the path when the helper reaches it, so one of the two
  // remains.
  const Cells& path = helper->task_chooser().task()->path;
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(helper->direction(), 7);
  // The share of the diagonal step that 5 pixels cover. One cell right and one down is (25, 15),
  // about 29.15 pixels long, so the share is about 0.17 and the helper stands near (279.3, 152.6).
  const float part = 5.0f / std::sqrt(25.0f * 25.0f + 15.0f * 15.0f);
  EXPECT_FLOAT_EQ(helper->position().x, 275.0f + 25.0f * part);
  EXPECT_FLOAT_EQ(helper->position().y, 150.0f + 15.0f * part);

  // Past the end it stops on the target cell, standing, marked round it.
  helper->update(1.0f);
  // About 24 pixels were left and a second allows 100. The surplus is dropped, so the helper lands
  // on cell (12, 11) at (300, 165) and does not overshoot.
  EXPECT_TRUE(path.empty());
  EXPECT_FLOAT_EQ(helper->position().x, 300.0f);
  EXPECT_FLOAT_EQ(helper->position().y, 165.0f);
  EXPECT_EQ(helper->current_spot(), helper->stand_spots()[7].get());
  EXPECT_EQ(farm_->way_map().mark_count(), 1u);
}

TEST_F(HelperTest, ABoostAddsHalfToTheTaskFactor) {
  auto helper = helper_at(10, 10);
  // The clock has not moved since construction, so the boost is still on, and the test depends on
  // that.
  ASSERT_TRUE(helper->is_boosted());
  give_path(*helper, {{20, 10}}, 2.0f);
  // 25 pixels from x 250. If the boost multiplied the factor by 1.5 instead of adding 0.5, the
  // helper would end at 280.
  helper->update(0.1f);
  EXPECT_FLOAT_EQ(helper->position().x, 275.0f) << "100 * (2 + 0.5) * 0.1";
}

TEST_F(HelperTest, TakenCellsOnThePathAreAvoidedOrEndTheWalk) {
  fh::WayMap& grid = farm_->way_map();
  {
    // A taken next cell gives way to the first free one round it: the cell below.
    auto helper = helper_at(10, 10);
    // A rectangle of no size still takes the one cell it lies on: pixel (275, 150) is cell (11,
    // 10).
    grid.occupy_rect(275, 150, 0, 0);
    give_path(*helper, {{11, 10}, {12, 10}});
    helper->update(0.1f);
    // The path itself is rewritten, not just the step: its front now names the free cell, and the
    // helper heads down to it.
    EXPECT_EQ(helper->task_chooser().task()->path.front(), (fh::WayMap::NodeIndex{11, 11}));
    EXPECT_GT(helper->position().y, 150.0f);
    // The helper gives back its mark and the cell is freed again, so the next case starts on an
    // empty grid. The mark count of the last case relies on this.
    helper->detach();
    grid.release_rect(275, 150, 0, 0);
  }
  {
    // The cell after the one reached is taken: the helper stops on the reached one.
    auto helper = helper_at(10, 10);
    grid.occupy_rect(300, 150, 0, 0);
    give_path(*helper, {{11, 10}, {12, 10}});
    // Still boosted, so the step is 100 * 1.5 * 0.2 = 30 pixels. The first 25 reach cell (11, 10),
    // and the other 5 would lead into the taken cell, so they are not walked and the rest of the
    // path is cleared.
    helper->update(0.2f);
    EXPECT_TRUE(helper->task_chooser().task()->path.empty());
    EXPECT_FLOAT_EQ(helper->position().x, 275.0f);
    EXPECT_FLOAT_EQ(helper->position().y, 150.0f);
    EXPECT_NE(helper->mark_id(), -1);
    helper->detach();
    grid.release_rect(300, 150, 0, 0);
  }
  {
    // No free cell within 5 rings of the next one: the path empties where the helper stands.
    auto helper = helper_at(10, 10);
    // Covers x 375 to 625 and y 75 to 225, that is columns 15 to 25 and rows 5 to 15: five cells
    // on each side of the target (20, 10), which is as far as the search goes.
    grid.occupy_rect(375, 75, 250, 150);
    give_path(*helper, {{20, 10}});
    helper->update(0.1f);
    EXPECT_TRUE(helper->task_chooser().task()->path.empty());
    EXPECT_FLOAT_EQ(helper->position().x, 250.0f);
    // Giving up the walk must not cost the helper its mark: it still holds exactly one where it
    // stands.
    EXPECT_NE(helper->mark_id(), -1);
    EXPECT_EQ(grid.mark_count(), 1u);
  }
}

TEST_F(HelperTest, WithoutATaskTheMarkIsRoundTheRoundedPosition) {
  fh::Helper helper;
  helper.set_farm(farm_.get());
  // These round to (250, 150), which is 10 * 25 and 10 * 15, so cell (10, 10).
  helper.set_position(Point2<float>(249.6f, 150.4f));
  helper.mark();
  const Cells* cells = farm_->way_map().mark_cells(helper.mark_id());
  ASSERT_NE(cells, nullptr);
  // The starting values lie outside the grid of 33 by 41 cells, so the first cell looked at
  // replaces them.
  int min_x = 99, max_x = -1, min_y = 99, max_y = -1;
  for (const auto& cell : *cells) {
    min_x = std::min(min_x, cell.x);
    max_x = std::max(max_x, cell.x);
    min_y = std::min(min_y, cell.y);
    max_y = std::max(max_y, cell.y);
  }
  // The sum of the edges is twice the centre whatever the size of the mark: columns 9 to 11 and 8
  // to 12 both give 20.
  EXPECT_EQ(min_x + max_x, 20) << "centred on cell (10, 10)";
  EXPECT_EQ(min_y + max_y, 20);

  // Releasing keeps the number; marking again replaces the mark.
  const int32_t first = helper.mark_id();
  // After this the helper's number no longer stands for a mark on the grid, so a number other than
  // -1 does not prove that one is held.
  helper.release_mark();
  EXPECT_EQ(helper.mark_id(), first);
  EXPECT_EQ(farm_->way_map().mark_count(), 0u);
  helper.mark();
  helper.mark();
  EXPECT_EQ(farm_->way_map().mark_count(), 1u);
}

TEST_F(HelperTest, PlacedRandomlyOnAFreeCellOrLeftInPlaceWhenTwentyDrawsFindNone) {
  fh::WayMap& grid = farm_->way_map();
  // With the whole field taken, each random draw fails, so the outcome does not depend on the
  // random numbers.
  grid.occupy_rect(0, 0, 800, 600);
  fh::Helper helper;
  helper.set_position(Point2<float>(123.0f, 45.0f));
  // The helper joins the farm even though no place is found. It keeps its old position and goes
  // without a mark.
  helper.put_on_farm(farm_.get());
  EXPECT_EQ(helper.farm(), farm_.get());
  EXPECT_EQ(helper.position().x, 123.0f);
  EXPECT_EQ(helper.position().y, 45.0f);
  EXPECT_EQ(helper.mark_id(), -1);
  EXPECT_EQ(grid.mark_count(), 0u);

  // Undoes the same rectangle, so the grid is free again and a draw can succeed.
  grid.release_rect(0, 0, 800, 600);
  helper.place_randomly();
  // The place is random, so the test checks its form: turning the position into a cell and back
  // must give the same point, which holds just for points on the lattice.
  const fh::WayMap::NodeIndex cell =
      grid.cell_at(static_cast<int32_t>(helper.position().x), static_cast<int32_t>(helper.position().y));
  const Point2<int> point = grid.cell_position(cell.x, cell.y);
  EXPECT_EQ(helper.position().x, static_cast<float>(point.x)) << "on a lattice point";
  EXPECT_EQ(helper.position().y, static_cast<float>(point.y));
  EXPECT_NE(helper.mark_id(), -1);
  // The field is otherwise empty, so the count of 1 on this cell is the helper's own mark.
  EXPECT_EQ(grid.counter(cell.x, cell.y), 1);

  {
    // Lives in a scope of its own so that its destructor runs before the last count.
    fh::Helper gone;
    gone.put_on_farm(farm_.get());
    EXPECT_EQ(grid.mark_count(), 2u);
  }
  EXPECT_EQ(grid.mark_count(), 1u) << "a helper gives its mark back as it goes";
}

TEST_F(HelperTest, TheRecordIsVersionPositionMarkAndDirection) {
  // Cell (16, 20) is pixel (400, 300), the position expected in the record.
  auto helper = helper_at(16, 20);
  helper->set_direction(4);
  const int32_t mark = helper->mark_id();
  ASSERT_NE(mark, -1);
  // Five values of four bytes each, 20 bytes in all. The mark is written as its number, here a
  // real one and not -1.
  EXPECT_EQ(record_of(*helper), le32(0) + le_float(400.0f) + le_float(300.0f) + le32(static_cast<uint32_t>(mark)) +
                                    le32(4));

  // A hand-made record; the mark id read names nothing.
  const std::string bytes = le32(0) + le_float(62.5f) + le_float(30.25f) + le32(7) + le32(0);
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  // The saved mark number 7 is read past and dropped, leaving -1, since marks are not restored
  // with the helper. Instead it is flagged for placement, which waits for an update on a farm.
  fh::Helper read;
  read.read(in);
  // Both values have an exact binary form, so they can be compared without a tolerance.
  EXPECT_EQ(read.position().x, 62.5f);
  EXPECT_EQ(read.position().y, 30.25f);
  EXPECT_EQ(read.direction(), 0);
  EXPECT_EQ(read.mark_id(), -1);
  EXPECT_TRUE(read.needs_placement());
  EXPECT_EQ(read.stand_spots().size(), 8u);
}

TEST_F(HelperTest, AReadHelperOnACoveredCellMovesAtItsFirstUpdateAndOnAFreeOneStays) {
  // Reads the helper first, then gives it the farm, then updates: the pending placement needs the
  // farm's grid. A time of 0 rules out walking, so a change of position can come from the
  // placement alone.
  auto read_at = [&](float x, float y) {
    const std::string bytes = le32(0) + le_float(x) + le_float(y) + le32(3) + le32(1);
    std::stringbuf source(bytes, std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    auto helper = std::make_unique<fh::Helper>();
    helper->read(in);
    helper->set_farm(farm_.get());
    helper->update(0.0f);
    EXPECT_FALSE(helper->needs_placement());
    return helper;
  };
  auto stays = read_at(400.0f, 300.0f);
  EXPECT_EQ(stays->position().x, 400.0f);
  EXPECT_EQ(stays->position().y, 300.0f);
  // This helper lives until the test ends, so its mark is taken off the grid before another one is
  // read at the same point.
  stays->detach();

  // A ridge now covers the saved cell.
  farm_->way_map().occupy_rect(350, 270, 100, 60);
  auto moved = read_at(400.0f, 300.0f);
  // The bounds of the ridge: 350 + 100 and 270 + 60. The new place is random, so the test just
  // asks that it lies outside them.
  const bool inside_ridge = moved->position().x >= 350.0f && moved->position().x <= 450.0f &&
                            moved->position().y >= 270.0f && moved->position().y <= 330.0f;
  EXPECT_FALSE(inside_ridge);
  EXPECT_NE(moved->mark_id(), -1);
}

TEST_F(HelperTest, TheGamePutsItOnTheFarmAndTakesItOffAndTheFarmDrivesAndDrawsIt) {
  auto helper = boost::make_shared<fh::Helper>();
  game_.set_helper(helper);
  EXPECT_EQ(game_.helper(), helper.get());
  // Setting the helper does not put it on the farm by itself; entering the farm does, and places
  // it with one mark.
  EXPECT_EQ(game_.enter_farm(), farm_);
  EXPECT_EQ(helper->farm(), farm_.get());
  EXPECT_EQ(farm_->way_map().mark_count(), 1u);

  // A frame runs it and queues its tutorial topic at its rounded position.
  helper->restart_attack_cooldown();
  farm_->update(0.1f);
  // The farm's frame reaches the helper's own update: 0.5 s less the 0.1 s of the frame.
  EXPECT_FLOAT_EQ(helper->attack_cooldown(), 0.4f);
  Point2<int> target;
  ASSERT_TRUE(game_.tutorial_trigger().topic_target("farm_location_1", "helper", target));
  // Adding 0.5 and cutting the fraction rounds to the nearest pixel, as positions on the field are
  // not negative.
  EXPECT_EQ(target.x, static_cast<int>(helper->position().x + 0.5f));
  EXPECT_EQ(target.y, static_cast<int>(helper->position().y + 0.5f));

  bool drawn = false;
  for (const auto& item : farm_->drawing_list()) drawn |= item.order == helper->draw_order();
  EXPECT_TRUE(drawn);

  // A new day drops its task and its mark but keeps it on the farm.
  give_path(*helper, {{1, 1}});
  farm_->start_day();
  EXPECT_EQ(helper->task_chooser().task(), nullptr);
  EXPECT_EQ(farm_->way_map().mark_count(), 0u);
  EXPECT_EQ(helper->farm(), farm_.get());

  // The new day took the mark away, so a new one is made to give the detaching something to
  // release.
  helper->mark();
  game_.detach_helper();
  EXPECT_EQ(helper->farm(), nullptr);
  EXPECT_EQ(helper->mark_id(), -1);
  EXPECT_EQ(farm_->way_map().mark_count(), 0u);

  // A replaced helper leaves the field with its mark.
  game_.enter_farm();
  ASSERT_EQ(farm_->way_map().mark_count(), 1u);
  // The local pointer keeps the helper alive after the game lets go of it, so its state can still
  // be looked at.
  game_.set_helper(nullptr);
  EXPECT_EQ(game_.helper(), nullptr);
  EXPECT_EQ(helper->farm(), nullptr);
  EXPECT_EQ(farm_->way_map().mark_count(), 0u);
}

TEST_F(HelperTest, TheSavedGameKeepsTheHelperAndGivesItTheFarmItWasOn) {
  // The record's bytes of the helper fields are pinned by the saved game's own tests.
  auto save_and_load = [](fh::Game& saved) {
    // One buffer serves both ways. The output stream ends with its scope before reading starts.
    std::stringbuf bytes(std::ios::in | std::ios::out | std::ios::binary);
    {
      quern::io::OStream out(&bytes);
      saved.save(out);
    }
    quern::io::IStream in(&bytes);
    auto loaded = std::make_unique<fh::Game>();
    loaded->load(in);
    return loaded;
  };
  auto without = save_and_load(game_);
  EXPECT_EQ(without->helper(), nullptr);
  without.reset();

  auto helper = boost::make_shared<fh::Helper>();
  game_.set_helper(helper);
  game_.enter_farm();
  // Differs from the default facing of 1, so finding 0 later proves that the value came from the
  // save.
  helper->set_direction(0);
  auto on_farm = save_and_load(game_);
  ASSERT_NE(on_farm->helper(), nullptr);
  // The helper is tied to the farm of the loaded game, not to that of the game it was saved from.
  EXPECT_EQ(on_farm->helper()->farm(), on_farm->current_farm().get());
  EXPECT_EQ(on_farm->helper()->position().x, helper->position().x);
  EXPECT_EQ(on_farm->helper()->position().y, helper->position().y);
  EXPECT_EQ(on_farm->helper()->direction(), 0);
  // The position is restored as it was, yet the helper still has to be checked against the grid at
  // its first update.
  EXPECT_TRUE(on_farm->helper()->needs_placement());
  on_farm.reset();

  // A detached helper is saved too, and comes back with no farm.
  game_.detach_helper();
  auto off_farm = save_and_load(game_);
  ASSERT_NE(off_farm->helper(), nullptr);
  EXPECT_EQ(off_farm->helper()->farm(), nullptr);
}

TEST_F(HelperTest, TheFieldsDebugPathsShowTheHelpersPathInBlue) {
  quern::loom::Control root;
  root.set_dimensions({800, 600});
  fh::GameFieldControl field(&root, farm_.get());
  // The cheat switch must exist before it is set.
  ASSERT_FALSE(fh::cheats_enabled());
  quern::loom::app_config().set_bool("debug/@cheats_enabled", true);
  quern::loom::app_config().apply_defaults();
  quern::loom::Input input;
  field.handle_event(quern::loom::KeyPressEvent(input, fh::GameFieldControl::kShowPathsKey));
  // The configuration is shared, so the switch is turned off as soon as the key has been handled.
  // The field keeps showing the paths even so.
  quern::loom::app_config().set_bool("debug/@cheats_enabled", false);
  quern::loom::app_config().apply_defaults();
  ASSERT_TRUE(field.shows_paths());

  auto helper = boost::make_shared<fh::Helper>();
  helper->set_position(Point2<float>(600.0f, 450.0f));
  game_.set_helper(helper);
  // The cells are at pixels (100, 150), (300, 150) and (350, 180). The helper itself stands well
  // away at (600, 450), so its picture does not cover the points tested.
  give_path(*helper, {{4, 10}, {12, 10}, {14, 12}});
  // Off any farm it does not walk; the frame step places its picture.
  helper->update(0.0f);
  {
    Loom::Graphics g(&harness_.frame());
    // A plain backdrop replaces what the frame held, so the golden compares the same picture each
    // time. The graphics object ends with its scope before the pixels are read.
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    root.draw_at(&g, 0, 0);
  }
  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(harness_.frame());
  // From (100, 150) to (300, 150), and again a pixel up and down.
  for (int y : {149, 150, 151}) EXPECT_EQ(pixels.at(200, y) & 0xffffff, 0x0000ffu) << y;
  // Three pixels below the line the backdrop must show again, so the line is no more than a few
  // pixels thick. The mask drops the alpha byte.
  EXPECT_NE(pixels.at(200, 153) & 0xffffff, 0x0000ffu);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "helper_debug_path", pixels, false));
}

TEST_F(HelperTest, TheTaskIconStandsAtTheRoundedPositionPlusTheOffset) {
  auto icon = std::make_shared<Loom::MemoryImage>(&harness_.app());
  icon->Create(4, 4);
  {
    Loom::Graphics g(icon.get());
    g.SetColor(Loom::Color(255, 0, 0));
    g.FillRect(0, 0, 4, 4);
  }
  fh::Helper helper;
  helper.set_position(Point2<float>(100.6f, 200.4f));
  // The path is empty and no update follows, so the helper stays at the point given above.
  helper.task_chooser().replace_task(std::make_unique<PathTask>(Cells{}, 1.0f, icon));
  {
    Loom::Graphics g(&harness_.frame());
    helper.draw(&g);
  }
  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(harness_.frame());
  // Takes the red byte with a small tolerance and asks for no green or blue at all.
  auto red = [&](int x, int y) {
    const uint32_t p = pixels.at(x, y);
    return ((p >> 16) & 0xff) > 250 && (p & 0xffff) == 0;
  };
  // (101, 200) + (3, -47): the icon covers (104, 153) to (107, 156).
  EXPECT_TRUE(red(104, 153));
  EXPECT_TRUE(red(107, 156));
  // One pixel to the left, above and to the right of the icon, which pins its place and its width
  // of 4.
  EXPECT_FALSE(red(103, 153));
  EXPECT_FALSE(red(104, 152));
  EXPECT_FALSE(red(108, 156));
}

TEST_F(HelperTest, TheStandingHelperFacingRightAndLeftMatchesItsGoldens) {
  // Direction 1 faces right and 0 left. The frame is filled anew for each, so the first picture
  // does not show under the second.
  for (int direction : {1, 0}) {
    {
      Loom::Graphics g(&harness_.frame());
      g.SetColor(Loom::Color(142, 190, 96));
      g.FillRect(0, 0, 800, 600);
    }
    fh::Helper helper;
    helper.set_position(Point2<float>(400.0f, 300.0f));
    helper.set_direction(direction);
    // The update puts the picture at the position before it is drawn. With no farm and no task the
    // helper does not walk, and 0.01 s is a short time for the animation.
    helper.update(0.01f);
    {
      Loom::Graphics g(&harness_.frame());
      helper.draw(&g);
    }
    // Facing left uses the right-facing picture mirrored, so the flag must be set for direction 0
    // and clear for 1.
    EXPECT_EQ(helper.current_spot()->is_mirrored(), direction == 0);
    const char* golden = direction == 1 ? "helper_standing_right" : "helper_standing_left";
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, golden, test_support::pixels_of(harness_.frame()), false));
  }
}

}  // namespace
