// The main loop: message steps, variable or fixed updates, drawing and the safe-delete list.
// All time comes from timeGetTime and GetTickCount, so tests drive it with the platform clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "framework/media/dsound_manager.h"
#include "framework/shell/random.h"
#include "framework/shell/widget.h"
#include "q/log.h"
#include "q/scope_profiler.h"
#include "q/stopwatch.h"
#include "win32/debug.h"
#include "win32/input.h"
#include "win32/threads.h"
#include "win32/time.h"

namespace Loom {

namespace {

// The text is cut to what fits in line, 63 characters and the terminator, so a long format is
// shortened rather than written past the buffer.
void DebugLine(const char* format, double value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  OutputDebugStringA(line);
}

void DebugLine(const char* format, int value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  OutputDebugStringA(line);
}

// Unsigned tick counts wrap: a reading is "not before" another when their difference, taken
// as signed, is not negative.
bool NotBefore(DWORD a, DWORD b) { return static_cast<int32_t>(a - b) >= 0; }

}  // namespace

// Returns at once if shutdown was already requested. Otherwise it blocks in RunMainLoop until
// mShutdown is set, then prints the counters and saves the settings.
void LoomAppBase::RunApp() {
  if (mShutdown) return;
  // The flag is not cleared here, so a second RunApp neither raises the priority nor starts the
  // cursor thread again.
  if (!mCursorThreadRunning) {
    mCursorThreadRunning = true;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    StartCursorThread_();
  }
  ShowWindow(mHWnd, SW_SHOWNORMAL);
  SetFocus(mHWnd);
  // Raises the system timer to one millisecond, which the short sleeps of the loop depend on. It
  // must be paired with the timeEndPeriod(1) below.
  timeBeginPeriod(1);

  mRunStartTime = timeGetTime();
  // While this is set, WM_PAINT draws and queued timer messages are acted on; outside the loop
  // both are passed over.
  mMainLoopRunning = true;
  RunMainLoop();
  // With no step running, mStepDepth is 0 and every entry left on the list is due, whatever depth
  // it was queued at.
  ProcessSafeDeleteList();
  mMainLoopRunning = false;

  DebugLine("Seconds       = %g\r\n", static_cast<double>(timeGetTime() - mRunStartTime) / 1000.0);
  DebugLine("Sleep Count   = %d\r\n", mSleepCount);
  DebugLine("Update Count  = %d\r\n", mUpdateCount);
  DebugLine("Draw Count    = %d\r\n", mDrawCount);
  DebugLine("Draw Time     = %d\r\n", mDrawTime);
  DebugLine("Screen Blt    = %d\r\n", mPresentTime);
  if (mDrawTime + mPresentTime > 0) DebugLine("Avg FPS       = %d\r\n", mDrawCount * 1000 / (mDrawTime + mPresentTime));

  timeEndPeriod(1);
  AfterMainLoopHook();
  SaveSettings();
}

// mLeaveNestedLoops ends UpdateApp at each nesting level, but here it is cleared before each pass,
// so only mShutdown ends the outermost loop.
void LoomAppBase::RunMainLoop() {
  while (!mShutdown) {
    mLeaveNestedLoops = false;
    UpdateApp();
  }
}

// Repeats steps until one has raised the update count. The result is false only when
// mLeaveNestedLoops asks the caller to give up its loop.
bool LoomAppBase::UpdateApp() {
  for (;;) {
    bool updated = false;
    if (!UpdateAppStep(&updated)) return false;
    if (updated) return true;
  }
}

// One step does a single piece of work, chosen by mUpdateState: messages first, then Process,
// which moves from kUpdateStateProcess1 to kUpdateStateProcess2 when an update ran and to
// kUpdateStateDone when the round is over. Done turns back into messages at the next step.
bool LoomAppBase::UpdateAppStep(bool* updated) {
  quern::ScopeProfiler scope("LoomAppBase::UpdateAppStep");
  *updated = false;
  if (mLeaveNestedLoops) return false;
  if (mUpdateState == kUpdateStateDone) mUpdateState = kUpdateStateMessages;

  // Counts how many steps are running inside each other, as when an update runs a loop of its own.
  // The destructor takes the level back on every return path, and DeleteWidgetLater and
  // ProcessSafeDeleteList rely on the count.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(mStepDepth);

  if (mUpdateState == kUpdateStateMessages) {
    quern::ScopeProfiler messages("LoomAppBase::UpdateAppStep.UPDATESTATE_MESSAGES");
    MSG msg;
    // A Unicode window's characters are fetched as they were typed: the narrow fetch would turn
    // every letter the code page lacks into '?' before the window saw it.
    while (!mShutdown && (mUseWideWindowFunctions ? PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)
                                                  : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))) {
      TranslateMessage(&msg);
      if (mUseWideWindowFunctions) {
        DispatchMessageW(&msg);
      } else {
        DispatchMessageA(&msg);
      }
    }
    ReplayDemoStep();
    // HandleQueuedMessages returns true while messages remain, so processing starts only once the
    // queue has been emptied.
    if (!HandleQueuedMessages(false)) mUpdateState = kUpdateStateProcess1;
    return true;
  }

  // Mode 0 is normal running. Mode 1 makes one update, draws it and drops to mode 2, which sleeps
  // a frame time between looks at the messages until the mode is changed elsewhere.
  switch (mStepMode) {
    case 0: {
      quern::ScopeProfiler process("LoomAppBase::UpdateAppStep.Process");
      // Process also returns true after sleeping or drawing, so a change in the update count is
      // what tells whether an update took place.
      const int before = mUpdateCount;
      Process(mAllowSleep);
      if (mUpdateCount != before) *updated = true;
      break;
    }
    case 1: {
      quern::ScopeProfiler once("LoomAppBase::UpdateAppStep.DoUpdateFrames");
      // Set before the update, so that a loop nested in it does not take a second step and a mode
      // chosen by the update itself stands.
      mStepMode = 2;
      DoUpdateFrames();
      UpdateFramesFraction(1.0f);
      DrawDirtyStuff();
      break;
    }
    default: {
      quern::ScopeProfiler sleep("LoomAppBase::UpdateAppStep.Sleep");
      Sleep(static_cast<DWORD>(mFrameTime));
      mUpdateState = kUpdateStateDone;
      break;
    }
  }
  return true;
}

// Adds the time since the last call, scaled by the speed: 20 ms at a multiplier of 1.5 count as
// 30. The sum is capped at 1000, so a long stall costs at most a second of catching up. With
// mLastTime at 0 there is no earlier reading, and the call only takes one.
void LoomAppBase::AccumulateElapsedTime() {
  const DWORD now = timeGetTime();
  if (mLastTime != 0) {
    const double elapsed = static_cast<double>(now - mLastTime) * mUpdateMultiplier;
    mAccumulatedTime = std::min(mAccumulatedTime + elapsed, 1000.0);
    if (mNoCatchUpTime > 0) mNoCatchUpTime = std::max(mNoCatchUpTime - elapsed, 0.0);
  }
  mLastTime = now;
}

bool LoomAppBase::ShiftHeldDuringPlayback_() {
  return mPlaying && !mLoadingMode && GetAsyncKeyState(VK_SHIFT) < 0;
}

// The variable-step counterpart of Process: one update covers all the whole milliseconds gathered
// so far. The state is set to done at once, so each call is followed by a message step.
bool LoomAppBase::ProcessUnfixed(bool allowSleep) {
  AccumulateElapsedTime();
  mUpdateState = kUpdateStateDone;
  if (allowSleep && 1000.0 / mRate > mAccumulatedTime) {
    quern::ScopeProfiler sleep("LoomAppBase::ProcessUnfixed.Sleep");
    // Asleep until the update is due, not a millisecond at a time: the update comes at the same
    // tick as it would after as many single milliseconds, and a still screen wakes once a
    // refresh. Should rounding leave it a hair short, the next step sleeps one more.
    const double multiplier = mUpdateMultiplier > 0 ? mUpdateMultiplier : 1.0;
    // At a rate of 60 an update is due every 16.67 ms; with 10 gathered and a multiplier of 1,
    // 6.67 are missing and the sleep is 7. The 1e-9 keeps a rounding error just above a whole
    // number from costing another millisecond.
    const double due = (1000.0 / mRate - mAccumulatedTime) / multiplier;
    Sleep(static_cast<DWORD>(std::min(1000.0, std::max(1.0, std::ceil(due - 1e-9)))));
    return true;
  }
  quern::ScopeProfiler scope("LoomAppBase::ProcessUnfixed");
  // The fraction stays behind for the next update: 16.9 gathered gives an update of 16 and leaves
  // 0.9. A playback keeps the length it already has instead of taking one from the clock.
  if (!mPlaying) mUpdateFrameTime = static_cast<int>(mAccumulatedTime);
  if (mRecording) WriteDemoRecord(kDemoFrameTime, nullptr);
  mAccumulatedTime -= mUpdateFrameTime;
  // The order matters: the update runs even with Shift held in a playback, which only skips the
  // drawing, and mShutdown is tested afterwards because the update may have set it.
  if (!mPaused && mUpdateFrameTime > 0 && DoUpdateFrames() && !ShiftHeldDuringPlayback_() && !mShutdown) {
    DrawDirtyStuff();
  }
  ProcessSafeDeleteList();
  return true;
}

// Fixed-step processing: each update is mFrameTime long, and the speed changes how often updates
// come, not their length. The result is false only when the call would have to sleep and
// allowSleep forbids it.
bool LoomAppBase::Process(bool allowSleep) {
  if (mVariableStep) return ProcessUnfixed(allowSleep);
  quern::ScopeProfiler scope("LoomAppBase::Process");

  const bool playingBack = mPlaying && !mLoadingMode;
  // When this holds, the wait for the display in presenting sets the pace. A skipped draw had no
  // such wait, so the step after it goes by the clock instead.
  const bool vsync = !playingBack && mVSyncUpdates && !mDrawSkipped && !mVSyncBroken &&
                     (!mActualWindowed || (mWaitForVSync && !mVSyncWindowed));
  double interval;
  float fraction;
  if (mVSyncUpdates) {
    // With a rate of 60, a frame time of 10 and a multiplier of 1, the interval is 16.67 ms and
    // the fraction 1.667 updates for each refresh.
    interval = 1000.0 / mRate / mUpdateMultiplier;
    fraction = static_cast<float>(1000.0 / (mFrameTime * mRate));
  } else {
    interval = mFrameTime / mUpdateMultiplier;
    fraction = 1.0f;
  }
  mUpdateFrameTime = mFrameTime;

  if (playingBack) {
    // A jump runs updates back to back without waiting for the clock, until the target is reached
    // or, with mFastForward, for as long as that stays set.
    while (mUpdateCount < mJumpTarget || mFastForward) {
      if (!mJumpMuted && !mStepOnce) {
        Mute(true);
        mJumpMuted = true;
      }
      if (mFirstJumpTick == 0) mFirstJumpTick = GetTickCount();
      // The clock restarts with each pass, so the time spent jumping is not caught up on
      // afterwards.
      mAccumulatedTime = 0;
      mLastTime = timeGetTime();
      const int before = mUpdateCount;
      if (DoUpdateFrames()) {
        mUpdateFraction += fraction - 1;
        ProcessSafeDeleteList();
        // One update has already run, so only the surplus is collected. With a fraction of 1.667
        // the sum goes to 0.667, then 1.333, which gives an extra update and leaves 0.333.
        while (mUpdateFraction >= 1) {
          ReplayDemoStep();
          if (!DoUpdateFrames()) break;
          ProcessSafeDeleteList();
          mUpdateFraction -= 1;
        }
        UpdateFramesFraction(fraction);
        ProcessSafeDeleteList();
      }
      if (mUpdateCount == before) {
        // The records of this update are due first: the next step replays them.
        mUpdateState = kUpdateStateDone;
        return true;
      }
      // A jump draws about once a second and returns then, which lets messages through. A single
      // step is drawn straight away.
      if (GetTickCount() - mLastJumpDrawTick < 1000 && !mStepOnce) continue;
      mStepOnce = false;
      mLastJumpDrawTick = GetTickCount();
      DrawDirtyStuff();
      return true;
    }
    if (mJumpMuted) {
      mJumpMuted = false;
      // Stopped before the sound comes back, so that sounds started during the jump are not heard
      // all at once at its end.
      if (mSoundManager) mSoundManager->StopAllSounds();
      Unmute(true);
    }
  }

  if (mPaused || !(mUpdateMultiplier > 0)) {
    ProcessSafeDeleteList();
    return true;
  }

  const DWORD now = timeGetTime();
  // On vsync the time is added in DrawDirtyStuff, after the frame has been presented.
  if (!vsync) AccumulateElapsedTime();

  if (mUpdateState == kUpdateStateProcess1) {
    quern::ScopeProfiler first("LoomAppBase::Process.UPDATESTATE_PROCESS_1");
    ++mUpdatesSinceDraw;
    const double threshold = vsync ? static_cast<int>(interval * 0.75) : interval;
    // At normal speed the limit is 10, so a loop that cannot keep up is made to draw before the
    // tenth pass. On vsync the first pass after a draw is due whatever the clock says, and later
    // ones from three quarters of the interval, 12 ms for 16.67.
    const bool due = mUpdatesSinceDraw < std::ceil(mUpdateMultiplier * 10.0) &&
                     (mAccumulatedTime >= threshold || (vsync && !mUpdatedSinceDraw));
    if (due) {
      if (!mPlaying && mUpdateMultiplier == 1.0) {
        // Checks that updates are not running away. A frame time of 10 tests every 100 passes,
        // which should take about 1000 ms; 800 or less is a failure, and the third in a row sets
        // mVSyncBroken, which turns vsync pacing off above.
        if (++mUpdatesSinceVSyncTest == (mFrameTime + 999) / mFrameTime) {
          if (now - mLastVSyncTest > 800) {
            mVSyncFailures = 0;
          } else if (++mVSyncFailures > 2) {
            mVSyncBroken = true;
          }
          mLastVSyncTest = now;
          mUpdatesSinceVSyncTest = 0;
        }
      }
      if (DoUpdateFrames()) mUpdateState = kUpdateStateProcess2;
      mUpdatedSinceDraw = true;
      ProcessSafeDeleteList();
      return true;
    }
    mUpdateState = kUpdateStateDone;
    mUpdatesSinceDraw = 0;
  } else if (mUpdateState == kUpdateStateProcess2) {
    quern::ScopeProfiler second("LoomAppBase::Process.UPDATESTATE_PROCESS_2");
    mUpdateState = kUpdateStateDone;
    // The second half of an update: the extra whole updates that the refresh rate calls for, then
    // the fractional one, and last the interval is paid from the gathered time.
    mUpdateFraction += fraction - 1;
    ProcessSafeDeleteList();
    while (mUpdateFraction >= 1) {
      ReplayDemoStep();
      ++mUpdatesSinceDraw;
      if (!DoUpdateFrames()) break;
      ProcessSafeDeleteList();
      mUpdateFraction -= 1;
    }
    UpdateFramesFraction(fraction);
    ProcessSafeDeleteList();
    // The remainder carries over to the next update. On vsync a further 0.2 ms is dropped and the
    // sum held at zero or above, so small timing differences do not add up to an extra update.
    if (vsync) mAccumulatedTime = std::max(mAccumulatedTime - interval - 0.2, 0.0);
    else mAccumulatedTime -= interval;
    if (mNoCatchUpTime > 0) mAccumulatedTime = 0;
    ProcessSafeDeleteList();
    return true;
  }

  // Reached when no update is due. What was updated since the last draw is drawn now; otherwise
  // the rest of the interval is slept, 6 ms when 3.4 of 10 have passed.
  mUpdateState = kUpdateStateDone;
  mUpdatesSinceDraw = 0;
  if (mUpdatedSinceDraw) {
    DrawDirtyStuff();
  } else {
    int wait = static_cast<int>(interval - mAccumulatedTime);
    // Less than a millisecond short: sleep one rather than spin until the clock moves.
    if (wait == 0 && mAccumulatedTime < interval) wait = 1;
    if (wait > 0) {
      if (!allowSleep) return false;
      quern::ScopeProfiler sleep("LoomAppBase::Process.Sleep");
      ++mSleepCount;
      Sleep(static_cast<DWORD>(wait));
    }
  }
  ProcessSafeDeleteList();
  return true;
}

// In a playback an update is refused while the next record belongs to the current update count,
// until mDemoUpdateReplayed lets one through. Callers must take false to mean that nothing was
// updated.
bool LoomAppBase::DoUpdateFrames() {
  if (mPlaying && !mLoadingMode && !mDemoUpdateReplayed && mUpdateCount == NextDemoRecordUpdate()) return false;
  mDemoUpdateReplayed = false;
  if (mRecording) {
    WriteDemoRecord(kDemoUpdate, nullptr);
    if (mDemoStream.BitSize() / 8 >= mDemoLimitBytes) EndDemoAtLimit_();
  }
  UpdateFrames();
  return true;
}

void LoomAppBase::EndDemoAtLimit_() {
  // Closed as at a crash: a replay runs up to here, then live input takes over.
  WriteDemoRecord(kDemoFiller, nullptr);
  WriteDemoFile();
  mRecording = false;
  quern::log_info.record() << "demo recording stopped at " << mDemoStream.ByteLength() << " bytes, update "
                           << mUpdateCount << ": " << mDemoFileName << std::endl;
}

void LoomAppBase::UpdateFrames() {
  quern::ScopeProfiler scope("UpdateFrames()");
  ++mUpdateCount;
  // Loading screens run as long as the loading takes, which a replay does not repeat.
  if (DemoActive_()) quern::Stopwatch::advance_game_clock(mUpdateFrameTime);
  // While minimized the widgets stand still, but the update count, the music and the sounds go on.
  if (!mMinimized && mWidgetManager->RunUpdate()) ++mDirtyUpdateCount;
  if (mMusicInterface) mMusicInterface->Update();
  if (mSoundManager) mSoundManager->Update();
}

void LoomAppBase::UpdateFramesFraction(float fraction) {
  if (mVSyncUpdates && !mMinimized) mWidgetManager->RunFractionalUpdate(fraction);
}

// Renders the dirty widgets and presents the frame when there is a reason to. Returns true only
// when it went on to present.
bool LoomAppBase::DrawDirtyStuff() {
  quern::ScopeProfiler scope("LoomAppBase::DrawDirtyStuff");
  SeededRandomGuard seeded;

  // Redraw does nothing while this is set, so a half-drawn frame is not shown.
  mDrawing = true;
  if (mD3DInterface) mD3DInterface->ResetFrameStatistics();
  ResetFrameStats();
  const DWORD renderStart = timeGetTime();
  const bool dirty = mWidgetManager->RenderScreen();
  if (mDebugOverlay) DrawDebugOverlay();
  const DWORD renderTime = timeGetTime() - renderStart;
  mDrawing = false;
  if (mD3DInterface) {
    const FrameStatistics frame = mD3DInterface->GetFrameStatistics();
    mFrameStatsMax.triangles = std::max(mFrameStatsMax.triangles, frame.triangles);
    mFrameStatsMax.renderStates = std::max(mFrameStatsMax.renderStates, frame.renderStates);
    mFrameStatsMax.drawCalls = std::max(mFrameStatsMax.drawCalls, frame.drawCalls);
    mFrameStatsMax.videoTime = std::max(mFrameStatsMax.videoTime, frame.videoTime + mVideoTime);
  }

  const DWORD now = timeGetTime();
  // A frame with nothing dirty is still presented after a full second or when the cursor changed.
  // The last test holds across the wrap of the clock: 5 is 21 ms after 0xFFFFFFF0.
  if ((dirty || now - mLastDrawTime > 999 || mCursorChanged) && NotBefore(now, mLastDrawEnd)) {
    ++mDrawCount;
    mDrawSkipped = false;
    mDrawTime += static_cast<int>(renderTime);
    if (mActualWindowed && mWaitForVSync && mVSyncWindowed && mD3DInterface) {
      // Waits out the rest of the refresh period since the last present. A period of 16.67 ms ends
      // when the clock shows 17.
      const double period = mD3DInterface->GetRefreshPeriodMs();
      while (static_cast<double>(timeGetTime() - mLastDrawTime) < period) Sleep(1);
    }
    mLastDrawTime = timeGetTime();
    Redraw(nullptr);
    AccumulateElapsedTime();
    mPresentTime = static_cast<int>(timeGetTime() - mLastDrawTime);
    mLastDrawEnd = timeGetTime();
    mUpdatedSinceDraw = false;
    mCursorChanged = false;
    return true;
  }
  // Makes the next Process go by the clock, as there was no present to wait on. Clearing
  // mUpdatedSinceDraw lets it sleep instead of drawing again.
  mDrawSkipped = true;
  mUpdatedSinceDraw = false;
  return false;
}

void LoomAppBase::Redraw(const RECT* rect) {
  quern::ScopeProfiler scope("LoomAppBase::Redraw");
  if (mDrawing || mShutdown || !mD3DInterface) return;
  if (mD3DInterface->PresentFrame(nullptr)) ++mRedrawCount;
}

// The depth goes with the widget, so a nested loop does not delete what an outer step may still be
// using.
void LoomAppBase::DeleteWidgetLater(Widget* widget) { mSafeDeleteList.emplace_back(mStepDepth, widget); }

void LoomAppBase::ProcessSafeDeleteList() {
  quern::ScopeProfiler scope("LoomAppBase::ProcessSafeDeleteList");
  SeededRandomGuard seeded;
  // A destructor may queue more widgets, so the due ones leave the list before any is deleted.
  std::vector<Widget*> due;
  for (auto it = mSafeDeleteList.begin(); it != mSafeDeleteList.end();) {
    // A widget queued at depth 1 stays while a nested step runs at depth 2 and goes once the depth
    // is back at 1. One queued at depth 2 may go at either.
    if (it->first >= mStepDepth) {
      due.push_back(it->second);
      it = mSafeDeleteList.erase(it);
    } else {
      ++it;
    }
  }
  for (Widget* widget : due) delete widget;
}

// Loading takes a varying number of updates, so leaving it puts the random state and the update
// count back to where a recording and its replay agree. The clock restarts both ways, so the
// change causes no catching up.
void LoomAppBase::SetLoadingMode(bool on) {
  if (on == mLoadingMode) return;
  mAccumulatedTime = 0;
  mLastTime = timeGetTime();
  mLoadingMode = on;
  if (on) {
    SaveRandomState();
  } else {
    RestoreRandomState();
    mUpdateCount = mLastDemoRecordUpdate;
  }
}

}  // namespace Loom
