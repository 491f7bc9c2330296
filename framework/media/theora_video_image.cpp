/*
 * Follows the clock value held by the base class with one clip from the kit. SetTime reaches
 * TimeChanged, which updates the clip by the step since the last presented time, or seeks when the
 * step is too long or goes backwards, and then copies the next frame into the image. A call that
 * comes before enough frames are decoded leaves the last presented time alone, so a later call
 * covers the whole step.
 */
#include "framework/media/theora_video_image.h"

#include <algorithm>
#include <cstring>

#include "framework/media/pak_theora_file_data_source.h"

namespace Loom {

TheoraVideoImage::~TheoraVideoImage() { Close(); }

float TheoraVideoImage::GetDuration() { return mClip ? mClip->getDuration() : 0.0f; }

void TheoraVideoImage::Open(const std::string& path) {
  // A second open would leave the first clip decoding.
  Close();
  // Kept so that TimeChanged can reopen the file.
  mVideoPath = path;
  mReady = false;
  if (TheoraVideoManager* shared = TheoraVideoManager::getSingletonPtr()) {
    mManager = shared;
  } else if (!mManager) {
    // Lives as long as the process, as the shared manager.
    mManager = new TheoraVideoManager(1);
  }
  mClip = mManager->createVideoClip(new PakTheoraFileDataSource(path), TheoraVideoClip::kOutputColour, 0, 0);
  if (!mClip) return;
  // ApplyState does nothing without a clip, so a looping state set before opening takes effect
  // here.
  if (mState == kPlayLooping) mClip->setAutoRestart(true);
  Create(mClip->getWidth(), mClip->getHeight());
}

void TheoraVideoImage::Close() {
  if (mClip && mManager) mManager->destroyVideoClip(mClip);
  mClip = nullptr;
  mManager = nullptr;
}

bool TheoraVideoImage::CheckReady_() {
  if (!mClip || !mManager) return false;
  if (!mReady) {
    // Checked until it first passes; after that a queue running low does not hold playback back.
    if (mClip->getNumReadyFrames() < mClip->getQueueSize() / 2) return false;
    mReady = true;
  }
  return true;
}

void TheoraVideoImage::AdvanceFrames() {
  if (!CheckReady_()) return;
  if (mTime != mLastPresentedTime) TimeChanged(mPreviousTime);
}

void TheoraVideoImage::TimeChanged(float previousTime) {
  if (!CheckReady_() || mTime == mLastPresentedTime) return;
  if (mTime > mLastPresentedTime) {
    // A timing count of 40 and a queue of 16 give 0.64 seconds; a longer step seeks first.
    const float span = mClip->getTimingCount() * float(mClip->getQueueSize()) / 1000.0f;
    if (mTime - mLastPresentedTime > span) mClip->seek(mTime);
    mClip->update(mTime - mLastPresentedTime);
    mLastPresentedTime = mTime;
  } else {
    if (mTime <= 0.01f) {
      Close();
      Open(mVideoPath);
      // Open has replaced the clip and may have made none.
      if (!mClip) return;
    }
    mClip->seek(mTime);
    mLastPresentedTime = mTime;
    mClip->update(0.0f);
  }
  CopyFrame_();
}

void TheoraVideoImage::CopyFrame_() {
  mClip->setOutputMode(mAlphaOnly ? TheoraVideoClip::kOutputAlphaLuma : TheoraVideoClip::kOutputColour);
  Image::Lock lock(this, Rect(0, 0, mWidth, mHeight), 2);
  TheoraVideoFrame* frame = mClip->getNextFrame();
  if (!frame) return;
  // Only what both the frame and the image hold.
  const int width = std::min(mWidth, mClip->getWidth());
  const int height = std::min(mHeight, mClip->getHeight());
  uint32_t* bits = GetBits();
  const uint8_t* source = frame->getBuffer();
  // The stride counts pixels of 4 bytes and can differ from the image's width, so rows are copied
  // singly.
  const size_t sourcePitch = size_t(mClip->getStride()) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(bits + size_t(y) * size_t(mWidth), source + size_t(y) * sourcePitch, size_t(width) * 4);
  // The source pointer belongs to the frame, so it is popped only after the copy.
  mClip->popFrame();
}

void TheoraVideoImage::ApplyState(int state) {
  if (!mClip) return;
  switch (state) {
    case kStopped:
      mClip->stop();
      break;
    case kPlayOnce:
      mClip->setAutoRestart(false);
      mClip->play();
      break;
    case kPaused:
      mClip->pause();
      break;
    case kPlayLooping:
      mClip->setAutoRestart(true);
      mClip->play();
      break;
    default:
      break;
  }
}

}  // namespace Loom
