/*
 * Plays an IVF file one frame at a time. Open reads the file header, works out the timing and sets
 * up the decoder; DecodeNextFrame then feeds it one compressed frame, and DecodeFrameTo fetches
 * the resulting picture and converts it into the image, so the two are called in that order.
 * Between calls a non-null mFile also means that the decoder is set up, and Close relies on this
 * to tear down both or neither. For that reason each failure inside Open leaves mFile null before
 * it throws.
 */
#include "framework/media/vp8_stream.h"

#include <vpx/vp8dx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/media/memory_image.h"
#include "framework/shell/pak_fopen.h"
#include "platform/yuv_tables.h"
#include "q/exception.h"
#include "q/scope_profiler.h"

namespace Loom {

namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// Bytes 78 56 34 12 give 0x12345678.
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Locks the part of the frame that lies inside the image for writing and calls
// writeRow(row, width, pixels) for each of its rows.
template <class WriteRow>
void CopyClipped(const vpx_image_t* frame, MemoryImage* image, WriteRow writeRow) {
  const int width = std::min<int>(int(frame->d_w), image->GetWidth());
  const int height = std::min<int>(int(frame->d_h), image->GetHeight());
  if (width <= 0 || height <= 0) return;
  Image::Lock lock(image, Rect(0, 0, width, height), 2);
  if (!lock.mBits) return;
  uint8_t* row = reinterpret_cast<uint8_t*>(lock.mBits);
  // The pitch counts bytes, so the row pointer advances as bytes and is cast to pixels for each
  // row.
  for (int y = 0; y < height; ++y, row += lock.mPitch) writeRow(y, width, reinterpret_cast<uint32_t*>(row));
}

// Calls put(pixel, luma, u, v) along one row, two pixels for each chroma sample.
template <class Put>
void ConvertRow(const vpx_image_t* frame, int y, int width, uint32_t* out, Put put) {
  const uint8_t* luma = frame->planes[VPX_PLANE_Y] + ptrdiff_t(y) * frame->stride[VPX_PLANE_Y];
  // With a shift of 1, rows 6 and 7 both read chroma row 3.
  const ptrdiff_t chromaRow = ptrdiff_t(y >> frame->y_chroma_shift);
  const uint8_t* u = frame->planes[VPX_PLANE_U] + chromaRow * frame->stride[VPX_PLANE_U];
  const uint8_t* v = frame->planes[VPX_PLANE_V] + chromaRow * frame->stride[VPX_PLANE_V];
  int x = 0;
  // A width of 5 handles columns 0 to 3 here as two pairs and leaves column 4, with chroma sample
  // 2, to the line after the loop.
  for (; x + 1 < width; x += 2) {
    const int cu = u[x >> 1], cv = v[x >> 1];
    put(out[x], luma[x], cu, cv);
    put(out[x + 1], luma[x + 1], cu, cv);
  }
  // An odd last column takes its own chroma sample.
  if (x < width) put(out[x], luma[x], u[x >> 1], v[x >> 1]);
}

}  // namespace

void copy_to_texture(const vpx_image_t* frame, MemoryImage* image) {
  quern::ScopeProfiler scope("VP8VideoImage::copy_to_texture");
  const platform::media::YuvTables& t = platform::media::yuv_tables();
  CopyClipped(frame, image, [&](int y, int width, uint32_t* out) {
    ConvertRow(frame, y, width, out, [&](uint32_t& p, int l, int cu, int cv) {
      p = (p & 0xFF000000u) | uint32_t(t.red(l, cv)) << 16 | uint32_t(t.green(l, cu, cv)) << 8 |
          uint32_t(t.blue(l, cu));
    });
  });
}

void copy_to_texture_alpha_mode(const vpx_image_t* frame, MemoryImage* image) {
  quern::ScopeProfiler scope("VP8VideoImage::copy_to_texture_alpha_mode");
  const platform::media::YuvTables& t = platform::media::yuv_tables();
  CopyClipped(frame, image, [&](int y, int width, uint32_t* out) {
    // The alpha is the blue the frame would have.
    ConvertRow(frame, y, width, out,
               [&](uint32_t& p, int l, int cu, int) { p = (p & 0x00FFFFFFu) | uint32_t(t.blue(l, cu)) << 24; });
  });
}

VP8Stream::VP8Stream(const std::string& path) { Open(path); }

VP8Stream::~VP8Stream() { Close(); }

void VP8Stream::ReadFileHeader_(uint32_t* rate, uint32_t* scale, uint32_t* frameCount) {
  uint8_t header[32];
  if (PakFRead(header, 1, 32, mFile) != 32 || std::memcmp(header, "DKIF", 4) != 0) {
    // A throw out of the constructor skips the destructor, so the file has to be closed here.
    PakFClose(mFile);
    mFile = nullptr;
    QUERN_THROW(quern::Exception(mPath + " is not an IVF file."));
  }
  if (Le16(header + 4) != 0) std::fprintf(stderr, "Error: Unrecognized IVF version! This file may not decode properly.\n");
  mWidth = int32_t(Le16(header + 12));
  mHeight = int32_t(Le16(header + 14));
  *rate = Le32(header + 16);
  *scale = Le32(header + 20);
  *frameCount = Le32(header + 24);
}

uint32_t VP8Stream::BoundedFrameSize_() {
  const uint32_t size = Le32(mFrameHeader);
  // A frame header claiming 5000 bytes with 1200 left in the file yields 1200, which also limits
  // how far the frame buffer can grow. A position past the end counts as nothing left.
  const long long left = std::max(0LL, mFileSize - (long long)PakFTell(mFile));
  return uint32_t(std::min<long long>(size, left));
}

int VP8Stream::CountFrames_() {
  int count = 0;
  // Only the 12-byte frame headers are read and the data is skipped; a partial header ends the
  // count. This overwrites mFrameHeader, which DecodeNextFrame fills again.
  while (PakFRead(mFrameHeader, 1, 12, mFile) == 12) {
    ++count;
    PakFSeek(mFile, LONG(BoundedFrameSize_()), SEEK_CUR);
  }
  return count;
}

void VP8Stream::Open(const std::string& path) {
  Close();
  mPath = path;
  mFile = PakFOpen(path.c_str(), "rb");
  if (!mFile) QUERN_THROW(quern::Exception(path + " is not an IVF file."));
  PakFSeek(mFile, 0, SEEK_END);
  mFileSize = PakFTell(mFile);
  PakFSeek(mFile, 0, SEEK_SET);

  uint32_t rate = 0, scale = 0, frameCount = 0;
  ReadFileHeader_(&rate, &scale, &frameCount);
  // A rate or scale of 0 gives no usable timing: such files play at 30 frames per second.
  if (rate >= 1000 || rate == 0 || scale == 0) {
    rate = 30;
    scale = 1;
  } else if (rate % 2 != 0) {
    // Both branches halve the rate, but an odd one doubles the scale instead, as an integer
    // division would lose the half: 60/1 becomes 30/1, while 25/1 becomes 25/2, or 0.08 seconds a
    // frame.
    scale *= 2;
  } else {
    rate /= 2;
  }
  mFrameDuration = float(scale) / float(rate);
  mDuration = mFrameDuration * float(frameCount);
  if (mDuration == 0.0f) {
    // A frame count of 0 in the header gives no duration, so the frames are counted by walking the
    // file. The seek afterwards returns to the first frame, just behind the 32-byte header.
    const int counted = CountFrames_();
    PakFSeek(mFile, 32, SEEK_SET);
    mDuration = mFrameDuration * float(counted);
  }

  if (vpx_codec_dec_init(&mDecoder, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
    PakFClose(mFile);
    mFile = nullptr;
    QUERN_THROW(quern::Exception("Failed to initialize decoder"));
  }
}

void VP8Stream::Close() {
  if (!mFile) return;
  PakFClose(mFile);
  mFile = nullptr;
  vpx_codec_destroy(&mDecoder);
}

bool VP8Stream::DecodeNextFrame() {
  if (!mFile || PakFRead(mFrameHeader, 1, 12, mFile) != 12) return false;
  const uint32_t size = BoundedFrameSize_();
  // Smaller frames reuse the buffer, so only the first bytes read belong to the current one.
  if (size > uint32_t(mFrameBufferCapacity)) {
    mFrameBuffer.resize(size);
    mFrameBufferCapacity = int32_t(size);
  }
  const int read = size ? PakFRead(mFrameBuffer.data(), 1, int(size), mFile) : 0;
  // When nothing was read, libvpx gets a null pointer with size 0, which it takes as a flush. The
  // true below therefore means that a frame header was found, not that a picture is ready.
  vpx_codec_decode(&mDecoder, read > 0 ? mFrameBuffer.data() : nullptr, unsigned(std::max(read, 0)), nullptr, 1);
  return true;
}

bool VP8Stream::DecodeFrameTo(MemoryImage* image) {
  if (!mFile) return false;
  // A null iterator makes libvpx start at the first picture of the latest decode call; just that
  // one is taken.
  mFrameIterator = nullptr;
  const vpx_image_t* frame = vpx_codec_get_frame(&mDecoder, &mFrameIterator);
  if (!frame) return false;
  if (mAlphaMode) {
    copy_to_texture_alpha_mode(frame, image);
  } else {
    copy_to_texture(frame, image);
  }
  return true;
}

}  // namespace Loom
