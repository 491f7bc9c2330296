#pragma once
// A memory image whose pixels are the current frame of a video, driven by the caller's clock.
#include <string>

#include "framework/media/memory_image.h"

namespace Loom {

class VideoImage : public MemoryImage {
public:
  enum State { kStopped = 0, kPlayOnce = 1, kPaused = 2, kPlayLooping = 3 };

  VideoImage();

  virtual float GetDuration() = 0;
  // Failures raise; see the image kinds.
  virtual void Open(const std::string& path) = 0;
  virtual void Close() = 0;
  // Called by SetTime once the new time is set.
  virtual void TimeChanged(float previousTime) = 0;
  // Moves on to the current time as plain playback.
  virtual void AdvanceFrames() = 0;
  // Hands the play state to a decoder that keeps one of its own.
  virtual void ApplyState(int state) = 0;

  void SetTime(float t);
  float GetTime() const { return mTime; }
  // The value only; ApplyState passes it on.
  void SetState(int state) { mState = state; }
  int GetState() const { return mState; }
  // The file is an alpha mask: only the alpha channel is taken from it.
  void SetAlphaOnly(bool alphaOnly) { mAlphaOnly = alphaOnly; }
  bool IsAlphaOnly() const { return mAlphaOnly; }

protected:
  float mTime = 0.0f;
  float mPreviousTime = -1.0f;
  int mState = kPlayOnce;
  bool mAlphaOnly = false;
};

// Milliseconds spent decoding video in the current frame: added to the application's frame
// statistics when there is an application.
void AddVideoDecodeTime(int ms);

}  // namespace Loom
