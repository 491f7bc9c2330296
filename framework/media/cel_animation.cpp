/*
 * Works out one pass of an animation: how many frames it has, which cel each shows and how long it
 * lasts. The frame map comes first, since its size replaces the cel count by which the delays and
 * the total are sized.
 */
#include "framework/media/cel_animation.h"

#include <cstddef>
#include <numeric>

namespace Loom {

void CelAnimation::Compute(int celCount, int beginDelay, int endDelay) {
  mCelCount = celCount < 1 ? 1 : celCount;
  if (mFrameDelay < 1) mFrameDelay = 1;
  // Four cels give the map 0 1 2 3 2 1, six frames: neither end is repeated where passes join.
  if (mAnimationType == kPingPong && mCelCount > 1) {
    mFrameMap.clear();
    for (int i = 0; i < mCelCount; ++i) mFrameMap.push_back(i);
    for (int i = mCelCount - 2; i >= 1; --i) mFrameMap.push_back(i);
  }
  if (!mFrameMap.empty()) mCelCount = int(mFrameMap.size());
  if (beginDelay > 0) {
    if (mPerFrameDelays.empty()) mPerFrameDelays.resize(1);
    mPerFrameDelays[0] = beginDelay;
  }
  if (endDelay > 0) {
    if (mPerFrameDelays.size() < std::size_t(mCelCount)) mPerFrameDelays.resize(mCelCount);
    mPerFrameDelays[mCelCount - 1] = endDelay;
  }
  if (mPerFrameDelays.empty()) {
    mTotalTime = mCelCount * mFrameDelay;
  } else {
    mPerFrameDelays.resize(mCelCount);
    // Slots the resizes added hold 0 and take the common delay here.
    for (int& d : mPerFrameDelays)
      if (d < 1) d = mFrameDelay;
    mTotalTime = std::accumulate(mPerFrameDelays.begin(), mPerFrameDelays.end(), 0);
  }
  if (!mFrameMap.empty()) mFrameMap.resize(mCelCount);
}

}  // namespace Loom
