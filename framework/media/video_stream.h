#pragma once
// A source of decoded video frames that converts the current one into a memory image.

#include <string>

namespace Loom {

class MemoryImage;

class VideoStream {
public:
  virtual ~VideoStream() = default;

  virtual void Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual float GetDuration() = 0;
  virtual float GetFrameDuration() = 0;
  // False at the end of the stream.
  virtual bool DecodeNextFrame() = 0;
  // False when the decoder has no frame to give.
  virtual bool DecodeFrameTo(MemoryImage* image) = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
};

}  // namespace Loom
