#pragma once
// The volume state every music back-end keeps per song, its fade, and the look-up by id.

namespace Loom {

struct SongFade {
  double mVolume = 0.0;
  double mFadeStep = 0.0;  // added on every update; 0 = no fade
  double mVolumeLimit = 1.0;
  bool mStopWhenFaded = false;

  // One update of a fading song (the caller skips songs without a fade): the volume moves by
  // the step and stops at the limit or at 0. Answers whether the song is to stop now.
  bool StepFade() {
    mVolume += mFadeStep;
    if (mVolume > mVolumeLimit) {
      mVolume = mVolumeLimit;
      mFadeStep = 0;
    } else if (mVolume < 0) {
      mVolume = 0;
      mFadeStep = 0;
      return mStopWhenFaded;
    }
    return false;
  }
};

// The song under the id in a back-end's song map; null when there is none.
template <class Songs>
auto FindSongIn(Songs& songs, int id) -> decltype(&songs.begin()->second) {
  auto it = songs.find(id);
  return it == songs.end() ? nullptr : &it->second;
}

}  // namespace Loom
