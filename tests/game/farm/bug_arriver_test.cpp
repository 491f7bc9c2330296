// Bug waves: the data bound from the common properties, delivery one bug a step at a free arrival
// point, the group and wave pauses (the wave pause only on an empty field, both stretched by the
// weather), the round of waves of the pests key, a key change, a new day, and the saved record.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bug_pictures.h"
#include "game/farm/bug.h"
#include "game/farm/bug_arriver.h"
#include "game/farm/farm.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "platform/include/platform/crt.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using stream_bytes::Bytes;

constexpr float kStep = 0.25f;

class BugArriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fh::register_savable_game_classes();
    bug_test::copy_bug_pictures();
    platform::crt::srand(3);
  }
  void TearDown() override {
    farm_.reset();
    game_owner_.reset();
    fh::CommonParam::reset_instance();
  }

  fh::BugArriver& arriver(const std::string& location) {
    game_.set_location(location);
    farm_ = game_.current_farm();
    return farm_->bug_arriver();
  }

  // Normal weather stretches the bug pauses k times.
  void set_weather_k(const char* k) {
    quern::properties::Properties* normal =
        quern::loom::lang_property_manager()->find_properties("root/common/whether/normal");
    ASSERT_NE(normal, nullptr);
    normal->property("bug_arrive")->set_value(k);
    ASSERT_EQ(game_.weather_coefficients().bug_arrive_k(0), std::stof(k));
  }

  static std::string record_of(const fh::BugArriver& arriver) {
    std::stringbuf sink(std::ios::out | std::ios::binary);
    quern::io::OStream out(&sink);
    arriver.write(out);
    return sink.str();
  }
  static void read_record(fh::BugArriver& arriver, const Bytes& record) {
    std::stringbuf source(record.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    arriver.read(in);
  }

  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_owner_ = std::make_unique<fh::Game>("adventure");
  fh::Game& game_ = *game_owner_;
  boost::shared_ptr<fh::Farm> farm_;
};

TEST_F(BugArriverTest, WithoutDataOneEmptyWaveRunsForeverPausingItsGroupUnscaledAndItselfScaled) {
  fh::BugArriver& waves = arriver("meadow");
  set_weather_k("2");
  ASSERT_EQ(waves.waves().size(), 1u);
  EXPECT_EQ(waves.waves()[0]->key, "");
  EXPECT_EQ(waves.waves()[0]->delay, 1.0f);
  ASSERT_EQ(waves.waves()[0]->groups.size(), 1u);
  EXPECT_TRUE(waves.waves()[0]->groups.front()->bugs.empty());
  EXPECT_EQ(waves.arrive_positions(), (std::vector<Point2<int>>{{0, 0}, {0, 0}}));

  waves.update(kStep);  // the first step chooses the wave
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(waves.current_wave_index(), 0);
    ASSERT_EQ(waves.current().groups.size(), 1u);
    EXPECT_EQ(waves.current().delay, 2.0f) << "the wave's 1 s times k";
    int group_steps = 0;
    while (!waves.current().groups.empty() && group_steps < 100) {
      waves.update(kStep);
      ++group_steps;
    }
    EXPECT_EQ(group_steps, 4) << "1 s unscaled: no bug arrived";
    EXPECT_EQ(waves.groups_done(), 1);
    int pause_steps = 0;
    while (waves.current().groups.empty() && pause_steps < 100) {
      waves.update(kStep);
      ++pause_steps;
    }
    EXPECT_EQ(pause_steps, 8) << "2 s; the step that ends it chooses the wave again";
    EXPECT_EQ(waves.groups_done(), 0);
  }
  EXPECT_FALSE(farm_->has_bugs());
}

TEST_F(BugArriverTest, AGroupDeliversOneBugAStepAtAFreeArrivalPointThenPausesScaled) {
  fh::BugArriver& waves = arriver("swarm");
  set_weather_k("2");
  EXPECT_EQ(waves.arrive_positions(), (std::vector<Point2<int>>{{100, 300}, {700, 300}}));
  EXPECT_EQ(waves.bug_types(), (std::set<std::string>{"ant", "sticky"}));
  farm_->update(kStep);
  ASSERT_EQ(waves.current_wave_index(), 0);
  ASSERT_EQ(waves.current().groups.front().bugs, (std::vector<std::string>{"ant", "ant", "ant"}));

  // Both arrival cells taken: nothing arrives, and the names stay.
  fh::WayMap& grid = farm_->way_map();
  const int left = grid.occupy_around(100, 300, 1);
  const int right = grid.occupy_around(700, 300, 1);
  farm_->update(kStep);
  EXPECT_FALSE(farm_->has_bugs());
  EXPECT_EQ(waves.current().groups.front().bugs.size(), 3u);
  grid.release_mark(left);
  grid.release_mark(right);

  for (size_t n = 1; n <= 3; ++n) {
    farm_->update(0.05f);
    ASSERT_EQ(farm_->bugs().size(), n);
    const Point2<float>& at = farm_->bugs().back()->position();
    EXPECT_TRUE((at.x == 100.0f || at.x == 700.0f) && at.y == 300.0f) << at.x << ", " << at.y;
    EXPECT_EQ(farm_->bugs().back()->type(), "ant");
  }
  EXPECT_EQ(waves.current().groups.front().delay, 3.0f) << "1.5 s times k once its last bug arrived";

  // The group pauses, then the empty second group its plain 0.5 s; the wave's pause then waits
  // for the field to be free of bugs.
  for (int i = 0; i < 12; ++i) waves.update(kStep);
  EXPECT_EQ(waves.groups_done(), 1);
  for (int i = 0; i < 2; ++i) waves.update(kStep);
  EXPECT_EQ(waves.groups_done(), 2);
  EXPECT_TRUE(waves.current().groups.empty());
  const float pause = waves.current().delay;
  EXPECT_EQ(pause, 4.0f);
  for (int i = 0; i < 40; ++i) waves.update(kStep);
  EXPECT_EQ(waves.current().delay, pause);
  farm_->bugs().clear();
  waves.update(kStep);
  EXPECT_EQ(waves.current().delay, pause - kStep);
}

TEST_F(BugArriverTest, WavesOfTheKeyPlayInTurnAndAKeyChangeCutsTheWaveInProgress) {
  fh::BugArriver& waves = arriver("swarm");
  std::vector<int> played;
  for (int i = 0; i < 4; ++i) {
    waves.choose_next_wave();
    played.push_back(waves.current_wave_index());
  }
  EXPECT_EQ(played, (std::vector<int>{0, 2, 0, 2}));
  EXPECT_EQ(waves.current().groups.front().bugs, (std::vector<std::string>{"sticky"}));

  // The wave in progress goes at the next step; no wave has the key, so none comes.
  waves.set_pests_key("winter");
  EXPECT_EQ(waves.pests_key(), "winter");
  EXPECT_TRUE(waves.bug_types().empty());
  waves.update(kStep);
  EXPECT_TRUE(waves.current().groups.empty());
  EXPECT_EQ(waves.current_wave_index(), -1);
  for (int i = 0; i < 5; ++i) waves.update(kStep);
  EXPECT_FALSE(farm_->has_bugs());
  EXPECT_EQ(waves.current_wave_index(), -1);

  waves.set_pests_key("spring");
  EXPECT_EQ(waves.bug_types(), (std::set<std::string>{"butterfly"}));
  waves.update(kStep);
  EXPECT_EQ(waves.current_wave_index(), 1);
  EXPECT_EQ(waves.current().key, "spring");
}

TEST_F(BugArriverTest, ANewDayCutsTheFrontGroupsPauseAndTheWavePause) {
  fh::BugArriver& waves = arriver("swarm");
  waves.choose_next_wave();
  // The first group delivered its bugs (a point stays taken while a new bug plans its first
  // steps): only its pause is left.
  for (int i = 0; i < 20 && !waves.current().groups.front().bugs.empty(); ++i) farm_->update(0.05f);
  ASSERT_TRUE(waves.current().groups.front().bugs.empty());
  ASSERT_GT(waves.current().groups.front().delay, 0.0f);
  farm_->new_day();
  EXPECT_FALSE(farm_->has_bugs());
  EXPECT_EQ(waves.current().groups.front().delay, 0.0f);
  EXPECT_EQ(waves.current().delay, 0.0f);
  waves.update(kStep);
  EXPECT_EQ(waves.groups_done(), 1) << "removed at the next step";
  EXPECT_EQ(waves.current().groups.size(), 1u);
}

TEST_F(BugArriverTest, TheRecordKeepsThePlayStateAndAnOlderOneLoadsWithAnEmptyKey) {
  fh::BugArriver& waves = arriver("swarm");
  waves.choose_next_wave();
  const Bytes group_of_ants =
      Bytes().u32(0).u32(3).str("ant").str("ant").str("ant").f32(1.5f);
  const Bytes empty_group = Bytes().u32(0).u32(0).f32(0.5f);
  const Bytes record = Bytes()
                           .u32(2)
                           .u32(1)
                           .u32(2)
                           .append(group_of_ants)
                           .append(empty_group)
                           .f32(2.0f)
                           .str("")
                           .u32(1)
                           .str("")
                           .u32(0)
                           .u32(0);
  EXPECT_EQ(record_of(waves), record.str());

  // A saved game keeps the play state; the waves come again from the data.
  waves.set_pests_key("spring");
  waves.choose_next_wave();
  read_record(waves, record);
  EXPECT_EQ(waves.waves().size(), 3u);
  EXPECT_EQ(waves.pests_key(), "");
  EXPECT_EQ(waves.current_wave_index(), 0);
  ASSERT_EQ(waves.current().groups.size(), 2u);
  EXPECT_EQ(waves.current().groups.front().holder, nullptr) << "groups read carry no holder";
  EXPECT_EQ(record_of(waves), record.str());

  // Version 1 with the wave state's version 0: no wave key, no pests key, no counters. A count
  // of -2 is followed by the real count.
  waves.set_pests_key("spring");
  read_record(waves, Bytes()
                         .u32(1)
                         .u32(0)
                         .u32(0xFFFFFFFEu)
                         .u32(1)
                         .append(Bytes().u32(0).u32(1).str("sticky").f32(1.0f))
                         .f32(0.75f)
                         .u32(2));
  EXPECT_EQ(waves.pests_key(), "");
  EXPECT_EQ(waves.current().key, "");
  EXPECT_EQ(waves.next_wave(), 2);
  EXPECT_EQ(waves.groups_done(), 0);
  EXPECT_EQ(waves.current_wave_index(), 0);
  ASSERT_EQ(waves.current().groups.size(), 1u);
  EXPECT_EQ(waves.current().groups.front().bugs, (std::vector<std::string>{"sticky"}));
  EXPECT_EQ(waves.current().delay, 0.75f);
}

}  // namespace
