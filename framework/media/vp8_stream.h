#pragma once
// VP8 video in an IVF file, read through the pak layer and decoded with libvpx.
#include <vpx/vpx_decoder.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/media/video_stream.h"
#include "framework/shell/pak_store_base.h"

namespace Loom {

class VP8Stream : public VideoStream {
public:
  // Opens at once; failures raise.
  explicit VP8Stream(const std::string& path);
  ~VP8Stream() override;
  VP8Stream(const VP8Stream&) = delete;
  VP8Stream& operator=(const VP8Stream&) = delete;

  // Raises path + " is not an IVF file." or "Failed to initialize decoder".
  void Open(const std::string& path) override;
  void Close() override;
  float GetDuration() override { return mDuration; }
  float GetFrameDuration() override { return mFrameDuration; }
  // Reads the next frame and hands it to the decoder; decoding errors are ignored.
  bool DecodeNextFrame() override;
  bool DecodeFrameTo(MemoryImage* image) override;
  int GetWidth() override { return mWidth; }
  int GetHeight() override { return mHeight; }

  // Decoded frames go to the alpha channel only.
  void SetAlphaMode(bool alphaMode) { mAlphaMode = alphaMode; }
  bool IsAlphaMode() const { return mAlphaMode; }

private:
  // Reads and checks the 32-byte file header; answers the rate, scale and frame count.
  void ReadFileHeader_(uint32_t* rate, uint32_t* scale, uint32_t* frameCount);
  // Frames from the current position to the end; leaves the position there.
  int CountFrames_();
  // The frame size of the last frame header, cut to what the file still holds.
  uint32_t BoundedFrameSize_();

  bool mAlphaMode = false;
  vpx_codec_ctx_t mDecoder{};
  vpx_codec_iter_t mFrameIterator = nullptr;
  uint8_t mFrameHeader[12] = {};
  PFILE* mFile = nullptr;
  std::vector<uint8_t> mFrameBuffer;  // only grows
  int32_t mFrameBufferCapacity = 0;
  float mDuration = 0.0f;
  float mFrameDuration = 0.0f;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  std::string mPath;
  long long mFileSize = 0;
};

// Converts a decoded YUV 4:2:0 frame into the image's blue, green and red bytes (alpha kept),
// or into its alpha bytes only (colour kept). Only the part inside the image is written.
void copy_to_texture(const vpx_image_t* frame, MemoryImage* image);
void copy_to_texture_alpha_mode(const vpx_image_t* frame, MemoryImage* image);

}  // namespace Loom
