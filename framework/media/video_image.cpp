/*
 * SetTime saves the old time before overwriting it and calls TimeChanged last, so the decoder sees
 * both.
 */
#include "framework/media/video_image.h"

#include "framework/shell/loom_app_base.h"

namespace Loom {

VideoImage::VideoImage() { SetForcedAlphaMode(false, false); }

void VideoImage::SetTime(float t) {
  mPreviousTime = mTime;
  mTime = t;
  TimeChanged(mPreviousTime);
}

void AddVideoDecodeTime(int ms) {
  if (CurrentApp) CurrentApp->mVideoTime += ms;
}

}  // namespace Loom
