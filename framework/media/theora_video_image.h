#pragma once
// A video image playing an Ogg Theora file through the Theora kit, whose workers decode ahead.
#include <string>

#include "framework/media/video_image.h"
#include "theora/theora_kit.h"

namespace Loom {

class TheoraVideoImage : public VideoImage {
public:
  TheoraVideoImage() = default;
  ~TheoraVideoImage() override;

  float GetDuration() override;
  // Throws the std::string "Can't open video file: " + path when the file cannot be opened; a
  // file the kit cannot play leaves the image without a clip.
  void Open(const std::string& path) override;
  void Close() override;
  void TimeChanged(float previousTime) override;
  void AdvanceFrames() override;
  void ApplyState(int state) override;

  TheoraVideoClip* GetClip() const { return mClip; }
  bool IsReady() const { return mReady; }

private:
  // False until half the clip's frame queue is decoded.
  bool CheckReady_();
  void CopyFrame_();

  float mLastPresentedTime = 0.0f;
  bool mReady = false;
  TheoraVideoClip* mClip = nullptr;
  TheoraVideoManager* mManager = nullptr;
  std::string mVideoPath;
};

}  // namespace Loom
