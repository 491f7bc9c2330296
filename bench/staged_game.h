#pragma once
// The game's main function in the bench's process over a scratch copy of the staged run folder,
// set up as the start-up tests set it up (their fixture, used here outside a test): an empty
// player folder, the single-instance lock in a scratch folder, the game's process-wide readings
// forgotten before and after.
#include <fstream>
#include <string>

#include "game/start_up/game_main_fixture.h"
#include "platform/clock.h"
#include "platform/crt.h"

namespace bench_support {

class StagedGame : public game_main_test::GameMainTest {
 public:
  enum class Clock {
    kVirtual,  // updates of a fixed 10 ms, as the tests run the game
    kReal,     // the game's own steps on the machine's clock, as a player runs it
  };

  void TestBody() override {}

  // The configuration's "debug" and "game" attributes, say show_load_progress="false".
  void start(Clock clock, const std::string& debug_attributes, const std::string& game_attributes) {
    platform::crt::keep_frame_sized_blocks_in_heap();  // as the program's entry does
    SetUp();
    if (clock == Clock::kVirtual) {
      set_app_config(debug_attributes, game_attributes);
      return;
    }
    platform::clock::set_real();
    std::ofstream(run_ / "config/config.cfg.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <debug " << debug_attributes << "/>\n  <game "
        << game_attributes << "/>\n</root>\n";
  }
  void finish() { TearDown(); }

  using GameMainTest::configure_app_;
  using GameMainTest::make_app_;
  using GameMainTest::run;
  using GameMainTest::update_limit_;
};

}  // namespace bench_support
