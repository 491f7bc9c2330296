// The game test bed: a seeded scenario repeats exactly, the five property managers read the
// fixture root, and the language skin's fixture pictures draw into the frame as their golden.
#include <gtest/gtest.h>

#include <string>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "game/screens/screen_system_access.h"
#include "game/support/game_harness.h"
#include "platform/crt.h"
#include "platform/d3d9/golden.h"
#include "q/stopwatch.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"
#include "win32/debug.h"
#include "win32/msgbox.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using game_test::GameHarness;
using game_test::HarnessLog;

// Holds a copy of the log that outlives its harness, and the clock steps summed separately to
// check the stopwatch against.
struct ScenarioRun {
  HarnessLog log;
  uint64_t advanced_ms = 0;
};

// Drawn choices lead to sounds, cursors and clock steps; then debug text with the stopwatch's
// reading, a message box and three screen requests through the game's screen access.
ScenarioRun run_scenario(unsigned seed) {
  static const char* const kSounds[] = {"no_water", "gather", "bug_bite"};
  GameHarness harness(seed);
  ScenarioRun run;
  // Made after the harness, which switches the clock to virtual time, so the reading depends only
  // on the steps below.
  quern::Stopwatch watch;
  for (int step = 0; step < 4; ++step) {
    // One draw picks both the sound and the clock step of 100, 150 or 200 ms. Picks 0, 1, 2, 0 add
    // up to 550, and the debug line must then read "elapsed 550".
    const int pick = platform::crt::rand() % 3;
    ql::play_sound(std::string("data/sounds/") + kSounds[pick], false, true);
    harness.app().SetCursorKind(platform::crt::rand() % 13);
    harness.advance_ms(100 + 50 * pick);
    run.advanced_ms += 100 + 50 * pick;
  }
  OutputDebugStringA(("elapsed " + std::to_string(watch.elapsed_ms()) + "\n").c_str());
  MessageBoxA(nullptr, "Can't init bug: beetle", "Error", MB_ICONINFORMATION);
  auto field = boost::make_shared<quern::screens::Screen>();
  ql::ScreenSystem* screens = fh::screen_system();
  EXPECT_EQ(screens, &harness.screens());
  // The check above does not stop the function, and gtest's ASSERT macros cannot be used where a
  // value is returned, so null is guarded here.
  if (screens) {
    screens->push(field);
    screens->push_popup(boost::make_shared<quern::screens::Screen>());
    // The same screen again, to show that a repeated request keeps its first number.
    screens->push(field);
  }
  // Copied, because log() returns a reference into the harness, which is destroyed on return.
  run.log = harness.log();
  return run;
}

TEST(GameHarnessTest, ASeededScenarioRepeatsItsLogAndAnotherSeedChangesIt) {
  const ScenarioRun first = run_scenario(7);
  const ScenarioRun second = run_scenario(7);
  EXPECT_EQ(first.log, second.log);

  ASSERT_EQ(first.log.sounds.size(), 4u);
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // name has this prefix.
  for (const std::string& sound : first.log.sounds) EXPECT_EQ(sound.rfind("data/sounds/", 0), 0u) << sound;
  EXPECT_EQ(first.log.cursors.size(), 4u);
  EXPECT_EQ(first.log.debug, "elapsed " + std::to_string(first.advanced_ms) + "\n");
  EXPECT_EQ(first.log.boxes, (std::vector<std::string>{"Error|Can't init bug: beetle|40"}));
  EXPECT_EQ(first.log.pushes, (std::vector<std::string>{"push 1", "popup 2", "push 1"}));

  // Only sounds, cursors and elapsed time depend on the seed; the box and the pushes are the same
  // for any seed, so the difference must come from the former.
  const ScenarioRun other = run_scenario(8);
  EXPECT_NE(other.log, first.log);
}

TEST(GameHarnessTest, TheApplicationIsTheWalkGridsSizeAndTheFiveManagersReadTheRoot) {
  GameHarness harness;
  EXPECT_EQ(harness.app().GetDesiredWidth(), 800);
  EXPECT_EQ(harness.app().GetDesiredHeight(), 600);
  EXPECT_EQ(Loom::CurrentApp, &harness.app());

  struct Case {
    const char* manager;
    const char* holder;
    const char* key;
    const char* text;
  };
  // One property for each manager, so a manager registered with the wrong file fails under its own
  // name in the trace. No expected text is "?", so getting that argument back cannot pass.
  const Case cases[] = {
      {"vegetation", "root/vegetations/sprout", "grow_time", "12"},
      {"bugs", "root/bugs/beetle", "speed", "40"},
      {"product", "root/products/berry", "price", "5"},
      {ql::kCommonPropertyManagerId, "root/common/day", "time", "90"},
      {ql::kLangPropertyManagerId, "root/texts/greeting", "text", "Good morning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manager);
    ql::LoomPropertyHolder holder(c.holder, c.manager);
    EXPECT_EQ(holder.property_text(c.key, "?", nullptr), c.text);
  }
}

TEST(GameHarnessTest, AFrameOfTwoFixturePicturesMatchesItsGolden) {
  GameHarness harness;
  const std::shared_ptr<Loom::Image> sprout = ql::skin().image_at("root/vegetations/sprout");
  const std::shared_ptr<Loom::Image> pot = ql::skin().image_at("root/waterpot");
  // Stops the test on a missing picture, since both pointers are dereferenced below.
  ASSERT_TRUE(sprout);
  ASSERT_TRUE(pot);
  EXPECT_EQ(sprout->GetWidth(), 48);
  EXPECT_EQ(pot->GetWidth(), 56);
  {
    // The inner block ends the graphics object before the frame's pixels are read.
    Loom::Graphics g(&harness.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    g.DrawImage(sprout, 380, 280);
    // The sprout covers columns 380 to 427 and the pot starts at 420, so they share eight columns.
    // Swapping the two draws would change the picture there.
    g.DrawImage(pot, 420, 266);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_HARNESS_GOLDENS, "two_fixture_pictures",
                                          test_support::pixels_of(harness.frame()), false));
}

}  // namespace
