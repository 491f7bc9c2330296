// The screens the game layer opens: nothing is made without a maker, and an installed maker
// receives the arguments in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen.h"

namespace {

namespace fh = quern::fern_hollow;

// Checks how makers hand out screens. The makers are reached through functions and keep what is
// installed from one test to the next, so the fixture removes all three afterwards. One test asks
// makers with nothing installed; the other installs a lambda that logs its arguments and returns
// this screen, which records the targets it is given.
class RecordingTutorialScreen : public fh::TutorialScreen {
 public:
  void set_target(const quern::math::Point2<int>& point) override { targets.push_back(point); }
  std::vector<quern::math::Point2<int>> targets;
};

class ScreenMakersTest : public ::testing::Test {
 protected:
  // A maker left installed would reach later tests, and the lambda below captures locals that are
  // gone by then.
  void TearDown() override {
    fh::tutorial_screen_maker().remove();
    fh::new_or_continue_game_screen_maker().remove();
    fh::global_map_screen_maker().remove();
  }
  // Never touched: only its identity is passed on.
  alignas(16) char session_storage_[16] = {};
  fh::GameSession& session_ = *reinterpret_cast<fh::GameSession*>(session_storage_);
};

TEST_F(ScreenMakersTest, WithoutMakersNoScreenIsMade) {
  EXPECT_FALSE(fh::tutorial_screen_maker().installed());
  EXPECT_FALSE(fh::tutorial_screen_maker().make(session_, "first_bug"));
  EXPECT_FALSE(fh::global_map_screen_maker().make(session_));
  EXPECT_FALSE(fh::new_or_continue_game_screen_maker().installed());
}

TEST_F(ScreenMakersTest, AnInstalledMakerReceivesItsArguments) {
  std::vector<std::string> log;
  fh::tutorial_screen_maker().install([&](fh::GameSession& session, const std::string& topic) {
    // Comparing addresses identifies the session without reading anything from it.
    log.push_back(std::string(&session == &session_ ? "session" : "other") + " " + topic);
    return boost::shared_ptr<fh::TutorialScreen>(new RecordingTutorialScreen);
  });
  boost::shared_ptr<fh::TutorialScreen> screen = fh::tutorial_screen_maker().make(session_, "first_bug");
  ASSERT_TRUE(screen);
  screen->set_target({120, 45});
  // A single entry also shows that the maker ran once for one make().
  EXPECT_EQ(log, std::vector<std::string>{"session first_bug"});
  // The downcast holds because the lambda above made the object.
  ASSERT_EQ(static_cast<RecordingTutorialScreen&>(*screen).targets.size(), 1u);
  EXPECT_EQ(static_cast<RecordingTutorialScreen&>(*screen).targets[0].x, 120);
}

}  // namespace
