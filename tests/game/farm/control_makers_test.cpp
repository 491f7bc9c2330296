// The controls the farm makes: nothing without a maker; an installed one receives the
// arguments in order and its control answers the farm's calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/farm/control_makers.h"

namespace {

namespace fh = quern::fern_hollow;
using Log = std::vector<std::string>;

// Recording controls stand in for the farm's real ones, so the makers can be tested without a game
// or a farm. A test installs a lambda in a maker, calls make, and checks both the arguments the
// lambda logged and the answers of the control that came back. The makers are shared between
// tests, so the fixture empties them after each one.
class RecordingItemStatControl : public fh::ItemStatControl {
 public:
  explicit RecordingItemStatControl(Log& log) : log_(log) {}
  void advance_time(float seconds) override { log_.push_back("advance " + std::to_string(seconds)); }
  bool menu_requested() const override { return requested_; }
  void clear_menu_request() override { requested_ = false; }
  // Starts as true, so that clearing the request makes a visible difference.
  bool requested_ = true;

 private:
  // The log belongs to the test and must outlive the control.
  Log& log_;
};

class RecordingWellControl : public fh::WellControl {
 public:
  explicit RecordingWellControl(std::string name) : name_(std::move(name)) {}
  void update(float) override {}
  void refill() override {}
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
  int draw_order() const override { return 50; }
  const std::string& pail_name() const override { return name_; }

 private:
  std::string name_;
};

class ControlMakersTest : public ::testing::Test {
 protected:
  // Installed lambdas capture the test's local variables by reference, so one left behind would
  // refer to variables that are gone. Emptying all five also lets the test without makers pass in
  // any order.
  void TearDown() override {
    fh::field_control_maker().remove();
    fh::item_stat_control_maker().remove();
    fh::whether_time_control_maker().remove();
    fh::well_control_reader_maker().remove();
    fh::well_control_maker().remove();
  }
  // Never touched: only their identities are passed on.
  alignas(16) char farm_storage_[16] = {};
  alignas(16) char game_storage_[16] = {};
  // Only the address may be used: no object lives in this storage, so calling a member through the
  // reference is not allowed.
  fh::Farm& farm_ = *reinterpret_cast<fh::Farm*>(farm_storage_);
  fh::Game& game_ = *reinterpret_cast<fh::Game*>(game_storage_);
  quern::loom::Control parent_;
};

// A missing maker is no error: make returns an empty pointer, which callers have to check.
TEST_F(ControlMakersTest, WithoutMakersNoControlIsMade) {
  EXPECT_FALSE(fh::field_control_maker().make(&parent_, farm_));
  EXPECT_FALSE(fh::item_stat_control_maker().make(&parent_, game_));
  EXPECT_FALSE(fh::whether_time_control_maker().make(&parent_, "root/game_screen/whether_time_ctrl"));
  EXPECT_FALSE(fh::well_control_reader_maker().make(farm_));
  EXPECT_FALSE(fh::well_control_maker().make(farm_, fh::WellParameters{"pail", 1, 2, 3, 4}));
}

TEST_F(ControlMakersTest, InstalledMakersReceiveTheirArgumentsInOrder) {
  Log log;
  fh::item_stat_control_maker().install([&](quern::loom::Control* parent, fh::Game& game) {
    log.push_back(std::string(parent == &parent_ ? "parent" : "?") + (&game == &game_ ? " game" : " ?"));
    return std::make_unique<RecordingItemStatControl>(log);
  });
  // The numbers passed below, 5 to 8, all differ, so two swapped fields would change the logged
  // text.
  fh::well_control_maker().install([&](fh::Farm& farm, const fh::WellParameters& p) {
    log.push_back(std::string(&farm == &farm_ ? "farm " : "? ") + p.pail_name + " " + std::to_string(p.delay) + " " +
                  std::to_string(p.fill_time) + " " + std::to_string(p.water_capacity) + " " +
                  std::to_string(p.pail_height));
    return std::make_unique<RecordingWellControl>(p.pail_name);
  });

  // Declared after the log, the control is destroyed before it, as its reference requires.
  std::unique_ptr<fh::ItemStatControl> panel = fh::item_stat_control_maker().make(&parent_, game_);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->menu_requested());
  panel->clear_menu_request();
  EXPECT_FALSE(panel->menu_requested());
  std::unique_ptr<fh::WellControl> well = fh::well_control_maker().make(farm_, fh::WellParameters{"pail_2", 5, 6, 7, 8});
  ASSERT_TRUE(well);
  EXPECT_EQ(well->pail_name(), "pail_2");
  // Comparing the whole log also shows that each maker ran once and in the order called.
  EXPECT_EQ(log, (Log{"parent game", "farm pail_2 5 6 7 8"}));
}

}  // namespace
