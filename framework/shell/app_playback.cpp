// The playback keys: speed, jumps, pause, single steps and the replay sound.
#include "framework/shell/loom_app_base.h"
#include "win32/time.h"

namespace Loom {

// Counts back from the end of the demo in updates: 90000 ms at a frame time of 10 is 9000 updates
// before it. Process only runs forward, so a target already passed has no effect.
void LoomAppBase::SetJumpTargetBefore_(int milliseconds) {
  if (mFrameTime > 0) mJumpTarget = mDemoEnd - milliseconds / mFrameTime;
}

void LoomAppBase::HandlePlaybackKey(int key) {
  static const int kJumpBackMs[] = {120000, 90000, 60000, 30000, 10000, 5000};
  if (key >= '4' && key <= '9') {
    // Key '4' picks the first entry, two minutes before the end, and '9' the last, five seconds
    // before it.
    SetJumpTargetBefore_(kJumpBackMs[key - '4']);
    return;
  }
  switch (key) {
    case '+': mUpdateMultiplier *= 1.5; return;
    case '-': mUpdateMultiplier /= 1.5; return;
    case '=': mUpdateMultiplier = 1.0; return;
    case '0': mJumpTarget = mDemoEnd; return;
    case 'j':
    case 'J': ShowJumpToTimeDialog(); return;
    case 'l':
    case 'L': ShowMarkerListDialog(); return;
    case 'm':
    case 'M': mFastForward = true; return;
    case 'n':
    case 'N':
      // One update further; mStepOnce leaves the sound on and has the result drawn at once.
      mJumpTarget = mUpdateCount + 1;
      mStepOnce = true;
      return;
    case 'p':
    case 'P':
      mPaused = !mPaused;
      // The clock restarts, so the pause is not caught up on.
      mAccumulatedTime = 0;
      mLastTime = timeGetTime();
      return;
    case 's':
    case 'S': ToggleReplaySound(); return;
    default: return;
  }
}

// Music and effects toggle separately, each going back to its own saved volume.
void LoomAppBase::ToggleReplaySound() {
  if (mMusicVolume != 0) {
    mSavedMusicVolume = mMusicVolume;
    SetMusicVolume(0);
  } else {
    SetMusicVolume(mSavedMusicVolume);
  }
  if (mSfxVolume != 0) {
    mSavedSfxVolume = mSfxVolume;
    SetSfxVolume(0);
  } else {
    SetSfxVolume(mSavedSfxVolume);
  }
}

}  // namespace Loom
