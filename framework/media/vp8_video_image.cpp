/*
 * Decodes a video, and its alpha companion if there is one, in step with a stream position and
 * turns the newest frame into the image's pixels. Open makes the streams and a white picture;
 * TimeChanged and AdvanceFrames move the position, and do_update then decodes until the frame
 * count has caught up. Restarts go through Reopen_, which resets the count but leaves the position
 * to its caller.
 */
#include "framework/media/vp8_video_image.h"

#include <cstdint>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/shell/path_utils.h"
#include "q/scope_profiler.h"
#include "q/stopwatch.h"

namespace Loom {

VP8VideoImage::~VP8VideoImage() { Close(); }

void VP8VideoImage::Open(const std::string& path) {
  mPath = path;
  VP8Stream* source = nullptr;
  if (mAlphaOnly) {
    // Resetting first destroys the old stream before the new one is constructed; on a reopen both
    // would be on the same path.
    mColorStream.reset();
    mAlphaStream.reset();
    mAlphaStream = std::make_unique<VP8Stream>(path);
    source = mAlphaStream.get();
  } else {
    mColorStream.reset();
    mColorStream = std::make_unique<VP8Stream>(path);
    source = mColorStream.get();
    const std::string alphaPath = GetDirectoryPart(path, true) + "_" + GetFileNamePart(path);
    mAlphaStream.reset();
    if (ImageCodecs::FileExists(alphaPath)) mAlphaStream = std::make_unique<VP8Stream>(alphaPath);
  }
  mVideoWidth = source->GetWidth();
  mVideoHeight = source->GetHeight();
  mDuration = source->GetDuration();
  mFrameDuration = source->GetFrameDuration();
  if (mAlphaStream) mAlphaStream->SetAlphaMode(true);
  // New streams start before their first frame.
  mFramesRead = 0;

  Create(mVideoWidth, mVideoHeight);
  if (uint32_t* bits = GetBits()) {
    const size_t count = size_t(mWidth) * size_t(mHeight);
    for (size_t i = 0; i < count; ++i) bits[i] = 0xFFFFFFFFu;
    MarkBitsChanged();
  }
  // Forces the next do_update to convert. Without it a looping one-frame video would return to the
  // same count, 1, and keep the white fill.
  mLastConvertedFrame = -1;
}

void VP8VideoImage::Close() {
  if (mColorStream) mColorStream->Close();
  if (mAlphaStream) mAlphaStream->Close();
  mFramesRead = 0;
}

void VP8VideoImage::Reopen_() {
  const std::string path = mPath;
  Close();
  Open(path);
}

void VP8VideoImage::TimeChanged(float previousTime) {
  const float oldPosition = mStreamPosition;
  mStreamPosition = oldPosition + (mTime - previousTime);
  if (mStreamPosition < 0.0f) {
    Reopen_();
    mStreamPosition = mTime;
    mLastUpdateTime = 0.0f;
  } else if (mStreamPosition < oldPosition) {
    // Frames are only read forward, so going back from 5 to 3 starts again at the first frame.
    Reopen_();
    mLastUpdateTime = mTime;
  }
  do_update();
}

void VP8VideoImage::AdvanceFrames() {
  mStreamPosition += mTime - mLastUpdateTime;
  do_update();
  mLastUpdateTime = mTime;
}

void VP8VideoImage::do_update() {
  quern::ScopeProfiler scope("VP8VideoImage::do_update");
  // With a frame duration of 0.04 and a position of 0.1, the frames at 0, 0.04 and 0.08 are
  // decoded; 0.12 is past the position.
  while (float(mFramesRead) * mFrameDuration <= mStreamPosition) {
    // Time is counted for the frame that will show, not for frames decoded to catch up.
    const bool due = mStreamPosition <= float(mFramesRead + 1) * mFrameDuration;
    quern::Stopwatch watch(quern::Stopwatch::Clock::kMachine);
    bool end = false;
    if (mColorStream && !mColorStream->DecodeNextFrame()) end = true;
    if (mAlphaStream && !mAlphaStream->DecodeNextFrame()) end = true;
    if (due) AddVideoDecodeTime(int(watch.elapsed_ms()));
    if (!end) {
      ++mFramesRead;
      continue;
    }
    // A video without a single frame would restart for ever.
    const bool empty = mFramesRead == 0;
    if (mState == kPlayOnce) {
      mState = kStopped;
    } else if (mState == kPlayLooping && !empty) {
      Reopen_();
      // Position 0 keeps the break below from firing, so the loop goes on to decode the first
      // frame. Time past the end is dropped.
      mStreamPosition = 0.0f;
      mLastUpdateTime = mTime;
    }
    if (empty || mStreamPosition > 0.0f) break;
  }
  if (mFramesRead != mLastConvertedFrame) {
    if (mColorStream) mColorStream->DecodeFrameTo(this);
    if (mAlphaStream) mAlphaStream->DecodeFrameTo(this);
    mLastConvertedFrame = mFramesRead;
  }
}

}  // namespace Loom
