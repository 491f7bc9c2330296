#pragma once
// The timing of an animated image's cels.
#include <vector>

namespace Loom {

class CelAnimation {
public:
  enum Type : int { kNone = 0, kOnce = 1, kPingPong = 2, kLoop = 3 };

  // Settles the cel count, frame map, per-frame delays and total time of one pass.
  void Compute(int celCount, int beginDelay, int endDelay);

  int mAnimationType = kNone;
  int mFrameDelay = 1;
  int mCelCount = 1;
  std::vector<int> mPerFrameDelays;
  std::vector<int> mFrameMap;
  int mTotalTime = 0;
};

}  // namespace Loom
