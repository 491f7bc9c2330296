#pragma once
// A video image playing an IVF file of VP8 frames, with an optional second video of the same
// name prefixed by "_" that supplies the alpha channel.
#include <memory>
#include <string>

#include "framework/media/video_image.h"
#include "framework/media/vp8_stream.h"

namespace Loom {

class VP8VideoImage : public VideoImage {
public:
  VP8VideoImage() = default;
  ~VP8VideoImage() override;

  float GetDuration() override { return mDuration; }
  // Stream exceptions pass to the caller.
  void Open(const std::string& path) override;
  void Close() override;
  // Plays on by the time moved; a step back reopens the video and decodes forward.
  void TimeChanged(float previousTime) override;
  void AdvanceFrames() override;
  void ApplyState(int state) override {}

  int GetFramesRead() const { return mFramesRead; }
  float GetStreamPosition() const { return mStreamPosition; }

private:
  // Decodes every frame up to the stream position and converts the last one.
  void do_update();
  void Reopen_();

  std::unique_ptr<VP8Stream> mColorStream;
  std::unique_ptr<VP8Stream> mAlphaStream;
  int mVideoWidth = 0;
  int mVideoHeight = 0;
  int mFramesRead = 0;
  float mStreamPosition = 0.0f;
  float mLastUpdateTime = 0.0f;
  float mDuration = 0.0f;
  float mFrameDuration = 0.0f;
  int mLastConvertedFrame = -1;
};

}  // namespace Loom
