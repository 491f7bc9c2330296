// The main loop on the virtual clock: variable steps carry the truncated elapsed time, fixed
// steps are bounded between draws, a draw comes at least once a second, and the safe-delete list
// waits for nested loops to unwind.
#include <cmath>
#include <fstream>
#include <iterator>

#include "app_fixture.h"
#include "framework/media/bass_music_interface.h"
#include "framework/media/dsound_manager.h"
#include "framework/shell/widget.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/testing/audio.h"
#include "q/file.h"
#include "q/scope_profiler.h"
#include "quern/quern_test_support.h"
#include "support/scratch_folder.h"
#include "win32/debug.h"
#include "win32/time.h"

namespace app_test {
namespace {

TEST_F(AppTest, VariableStepAtSixtyHertzHandsOverTheTruncatedTimeAndKeepsTheRemainder) {
  TestApp app;
  app.SetUpApp();
  ASSERT_EQ(app.mRate, 60);
  // 1.25 ms of game time per real millisecond: the loop sleeps in whole milliseconds until a
  // refresh period (16.67 ms) has gathered, then hands over the whole part and keeps the
  // fraction. It sleeps once per update, not a millisecond at a time.
  app.mUpdateMultiplier = 1.25;
  app.mAccumulatedTime = 0;
  app.mLastTime = timeGetTime();
  bool updated = false;
  int steps = 0;
  for (; app.frameTimes.size() < 4; ++steps) ASSERT_TRUE(app.UpdateAppStep(&updated));
  EXPECT_LE(steps, 4 * 4) << "the loop woke more than once between updates";
  // 14 ms give 17.5: 17 handed over, 0.5 kept; then 0.5 + 13 x 1.25 = 16.75: 16, 0.75 kept;
  // 0.75 + 13 x 1.25 = 17: 17, 0 kept; 14 x 1.25 = 17.5 again.
  EXPECT_EQ(app.frameTimes, (std::vector<int>{17, 16, 17, 17}));
  EXPECT_DOUBLE_EQ(app.mAccumulatedTime, 0.5);
  EXPECT_EQ(app.mSleepCount, 0);  // the variable step's 1 ms waits are not counted
}

TEST_F(AppTest, AStallGivesOneUpdateOfAtMostASecond) {
  TestApp app;
  app.SetUpApp();
  RunUntil(app, platform::clock::now_ms() + 100);
  app.frameTimes.clear();
  platform::clock::advance_ms(3000);
  bool updated = false;
  while (app.frameTimes.empty()) app.UpdateAppStep(&updated);
  EXPECT_EQ(app.frameTimes, (std::vector<int>{1000}));
  EXPECT_DOUBLE_EQ(app.mAccumulatedTime, 0);
}

TEST_F(AppTest, EveryUpdateFrameStepsTheSoundFades) {
  TestApp app;
  app.mSoundOff = true;  // silent instances fade all the same
  app.SetUpApp();
  Loom::SoundInstance* instance = app.GetSoundManager()->CreateInstance(0);
  ASSERT_NE(instance, nullptr);
  instance->FadeIn(0.125);
  const int before = app.mUpdateCount;
  app.onUpdate = [&] { EXPECT_EQ(instance->GetVolume(), std::min(1.0, 0.125 * (app.mUpdateCount - before))); };
  RunUntil(app, platform::clock::now_ms() + 200);
  EXPECT_GE(app.mUpdateCount - before, 8);
  EXPECT_EQ(instance->GetVolume(), 1.0);
}

TEST_F(AppTest, EveryUpdateFrameStepsTheMusicFades) {
  platform::testing::audio::reset();
  test_support::ScratchFolder songs("loom-songs");
  audio_fixtures::write_file(songs / "song.wav", audio_fixtures::wav16(std::vector<int16_t>(44100, 1000), 1, 44100));
  TestApp app;
  app.SetUpApp();
  auto* music = dynamic_cast<Loom::BassMusicInterface*>(app.GetMusicInterface());
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->LoadMusic(1, songs / "song.wav"));
  music->FadeIn(1, 0, 0.125, false);
  const int before = app.mUpdateCount;
  app.onUpdate = [&] {
    EXPECT_EQ(music->FindSong(1)->mVolume, std::min(1.0, 0.125 * (app.mUpdateCount - before)));
  };
  RunUntil(app, platform::clock::now_ms() + 200);
  EXPECT_GE(app.mUpdateCount - before, 8);
  EXPECT_EQ(music->FindSong(1)->mVolume, 1.0);
  EXPECT_TRUE(music->IsPlaying(1));
}

TEST_F(AppTest, FixedStepBoundsTheUpdatesBetweenDraws) {
  struct Case {
    double multiplier;
    int mostPerDraw;  // fewer than ceil(multiplier x 10)
  };
  for (const Case c : {Case{1.0, 9}, Case{2.0, 19}, Case{0.5, 4}}) {
    SCOPED_TRACE(c.multiplier);
    TestApp app;
    app.SetUpApp();
    app.mVariableStep = false;
    app.mUpdateMultiplier = c.multiplier;
    RunUntil(app, platform::clock::now_ms() + 50);
    app.updatesAtDraw.clear();
    const int before = app.mUpdateCount;
    // Half a second behind: the loop catches up, drawing in between.
    platform::clock::advance_ms(500);
    RunUntil(app, platform::clock::now_ms() + 1);
    int previous = before;
    int most = 0;
    for (int at : app.updatesAtDraw) {
      most = std::max(most, at - previous);
      previous = at;
    }
    EXPECT_EQ(most, c.mostPerDraw);
    // Every update of the stall happens: the stall counts multiplier times, the step lasts
    // 10 ms divided by it.
    EXPECT_GE(app.mUpdateCount - before, static_cast<int>(500 * c.multiplier / (10 / c.multiplier)));
  }
}

TEST_F(AppTest, ADrawComesAtLeastOnceASecondWhenNothingIsDirty) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable);
    TestApp app;
    app.SetUpApp();
    app.mVariableStep = variable;
    RecordingWidgetManager::dirty = false;
    const uint64_t start = platform::clock::now_ms();
    RunUntil(app, start + 3500);
    ASSERT_GE(app.drawTimes.size(), 3u);
    EXPECT_LE(app.drawTimes.front() - start, 1000u + 17u);
    for (size_t i = 1; i < app.drawTimes.size(); ++i) {
      const uint64_t gap = app.drawTimes[i] - app.drawTimes[i - 1];
      EXPECT_GE(gap, 1000u);
      EXPECT_LE(gap, 1000u + 17u);  // within one refresh period or fixed step of the second
    }
    EXPECT_GT(app.mUpdateCount, 100);
  }
}

class LoggedWidget : public Loom::Widget {
public:
  explicit LoggedWidget(std::string name) : name_(std::move(name)) {}
  ~LoggedWidget() override { calls().push_back("deleted " + name_); }

private:
  std::string name_;
};

TEST_F(AppTest, SafeDeleteWaitsForTheNestedLoopThatQueuedIt) {
  TestApp app;
  app.SetUpApp();
  bool nestedDone = false;
  int update = 0;
  app.onUpdate = [&] {
    ++update;
    if (update == 1) {
      // The outer step queues a widget, then a modal loop runs inside it.
      app.DeleteWidgetLater(new LoggedWidget("outer"));
      calls().push_back("nested loop starts");
      app.UpdateApp();
      calls().push_back("nested loop returned");
      nestedDone = true;
    } else if (update == 2) {
      app.DeleteWidgetLater(new LoggedWidget("inner"));
    }
  };
  calls().clear();
  bool updated = false;
  while (!nestedDone) app.UpdateAppStep(&updated);
  const auto deleted = [](const char* name) {
    return std::find(calls().begin(), calls().end(), std::string("deleted ") + name) != calls().end();
  };
  EXPECT_TRUE(deleted("inner"));
  // Still queued by the outer step until that step has finished its own list.
  EXPECT_LT(std::find(calls().begin(), calls().end(), "deleted inner"),
            std::find(calls().begin(), calls().end(), "nested loop returned"));
  EXPECT_GT(std::find(calls().begin(), calls().end(), "deleted outer"),
            std::find(calls().begin(), calls().end(), "nested loop returned"));
  EXPECT_TRUE(deleted("outer"));
}

TEST_F(AppTest, TheRunEndsWhenTheWindowIsClosed) {
  TestApp app;
  app.SetUpApp();
  app.onUpdate = [&] {
    if (app.mUpdateCount == 3) PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
  };
  platform::debug::capture_output(true);
  app.RunApp();
  const std::string report = platform::debug::take_output();
  platform::debug::capture_output(false);
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_TRUE(app.mClosing);
  EXPECT_FALSE(app.mMainLoopRunning);
  EXPECT_FALSE(app.mCursorThreadRunning);
  EXPECT_NE(report.find("Update Count  = 3\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Sleep Count   = 0\r\n"), std::string::npos) << report;
  EXPECT_NE(std::find(calls().begin(), calls().end(), "CloseRequested"), calls().end());
}

TEST_F(AppTest, TheProfileNamesEveryStepOfTheLoop) {
  test_support::ScratchFolder folder;
  TestApp app;
  app.SetUpApp();
  test_support::CurrentFolder here(folder.path());
  quern::ScopeProfiler::reset_all();
  bool updated = false;
  // Variable steps: a message step, 1 ms waits, then an update and its draw.
  RunUntil(app, platform::clock::now_ms() + 40);
  // Fixed steps: due updates, their follow-up, draws and waits.
  app.mVariableStep = false;
  RunUntil(app, platform::clock::now_ms() + 40);
  // Single steps: one update, then the wait.
  app.mStepMode = 1;
  for (int i = 0; i < 4; ++i) app.UpdateAppStep(&updated);
  ASSERT_EQ(app.mStepMode, 2);
  app.mStepMode = 0;

  quern::ScopeProfiler::write_report(0.0f);
  // In the run's folder for its own files, which the set-up named.
  std::ifstream in(quern_test::linux_path(quern::output_path("profile.log")));
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name :
       {"LoomAppBase::UpdateAppStep", "LoomAppBase::UpdateAppStep.UPDATESTATE_MESSAGES",
        "LoomAppBase::UpdateAppStep.Process", "LoomAppBase::UpdateAppStep.DoUpdateFrames",
        "LoomAppBase::UpdateAppStep.Sleep", "LoomAppBase::ProcessUnfixed", "LoomAppBase::ProcessUnfixed.Sleep",
        "LoomAppBase::Process", "LoomAppBase::Process.UPDATESTATE_PROCESS_1",
        "LoomAppBase::Process.UPDATESTATE_PROCESS_2", "LoomAppBase::Process.Sleep", "UpdateFrames()",
        "LoomAppBase::DrawDirtyStuff", "LoomAppBase::Redraw", "LoomAppBase::ProcessSafeDeleteList"}) {
    EXPECT_NE(log.find(std::string(name) + ": "), std::string::npos) << name << "\n" << log;
  }
}

}  // namespace
}  // namespace app_test
