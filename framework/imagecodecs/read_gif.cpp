// The first image of a GIF87a or GIF89a file, LZW decoded here. Hostile files are safe: code
// sizes are bounded, chains cannot overrun the stack, indices past the palette read as
// transparent black, and pixels an early stop leaves stay zero.
#include <cstring>
#include <memory>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"

namespace ImageCodecs {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kStackSize = 4097;

class GifReader {
 public:
  explicit GifReader(CodecFile& file) : mFile(file) {}

  // A byte, or -1 at the end of the file.
  int Byte() {
    uint8_t b;
    return mFile.Read(&b, 1, 1) == 1 ? b : -1;
  }
  bool Word(int* value) {
    uint8_t b[2];
    if (mFile.Read(b, 1, 2) != 2) return false;
    *value = b[0] | (b[1] << 8);
    return true;
  }
  // A colour table of count red, green, blue entries as opaque pixels.
  bool Palette(int count, uint32_t* palette) {
    uint8_t rgb[256 * 3];
    if (mFile.Read(rgb, 3, count) != count) return false;
    for (int i = 0; i < count; ++i)
      palette[i] = 0xFF000000u | (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    return true;
  }
  // Reads one data sub-block into mBlock; false at a zero length or the end of the file.
  bool SubBlock() {
    const int length = Byte();
    mBlockLength = length > 0 ? mFile.Read(mBlock, 1, length) : 0;
    mBlockPos = 0;
    return mBlockLength > 0;
  }
  // Image data bytes across sub-blocks; -1 when the data ends.
  int DataByte() {
    if (mBlockPos >= mBlockLength && !SubBlock()) return -1;
    return mBlock[mBlockPos++];
  }

  uint8_t mBlock[256] = {};
  int mBlockLength = 0;
  int mBlockPos = 0;

 private:
  CodecFile& mFile;
};

// Walks the rows in file order: top to bottom, or the four interlace passes.
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : mHeight(height), mInterlaced(interlaced) {}

  int Row() const { return mRow; }
  void Next() {
    if (!mInterlaced) {
      ++mRow;
      return;
    }
    static const int kStep[4] = {8, 8, 4, 2};
    static const int kStart[4] = {0, 4, 2, 1};
    mRow += kStep[mPass];
    while (mRow >= mHeight && mPass < 3) mRow = kStart[++mPass];
  }

 private:
  int mHeight;
  bool mInterlaced;
  int mPass = 0;
  int mRow = 0;
};

class LzwDecoder {
 public:
  LzwDecoder(GifReader& reader, int minCodeSize)
      : mReader(reader), mMinCodeSize(minCodeSize), mClear(1 << minCodeSize) {
    for (int i = 0; i < mClear; ++i) {
      mPrefix[i] = 0;
      mSuffix[i] = static_cast<uint8_t>(i);
    }
    Reset();
  }

  // The next palette index, or -1 once decoding has stopped.
  int Next() {
    if (mSp == 0 && !Decode()) return -1;
    return mStack[--mSp];
  }

 private:
  void Reset() {
    mCodeSize = mMinCodeSize + 1;
    mMask = (1 << mCodeSize) - 1;
    mNextFree = mClear + 2;
    mPrevious = -1;
  }
  bool Fetch(int* code) {
    while (mBits < mCodeSize) {
      const int b = mReader.DataByte();
      if (b < 0) return false;
      mAccumulator |= static_cast<uint32_t>(b) << mBits;
      mBits += 8;
    }
    *code = static_cast<int>(mAccumulator & static_cast<uint32_t>(mMask));
    mAccumulator >>= mCodeSize;
    mBits -= mCodeSize;
    return true;
  }
  bool Push(uint8_t index) {
    if (mSp >= kStackSize) return false;
    mStack[mSp++] = index;
    return true;
  }
  // Decodes codes until the stack holds output; false when decoding stops.
  bool Decode() {
    for (;;) {
      int code;
      if (!Fetch(&code)) return false;
      const int end = mClear + 1;
      if (code > mNextFree || code == end) return false;
      if (code == mClear) {
        Reset();
        continue;
      }
      if (mPrevious < 0) {
        // The first code after a reset must be a root.
        if (code >= mClear) return false;
        mFirst = mSuffix[code];
        mPrevious = code;
        return Push(mFirst);
      }
      const int incoming = code;
      if (code == mNextFree) {
        if (!Push(mFirst)) return false;
        code = mPrevious;
      }
      while (code >= mClear) {
        if (!Push(mSuffix[code])) return false;
        code = mPrefix[code];
      }
      mFirst = mSuffix[code];
      if (mNextFree >= kMaxCodes) return false;
      if (!Push(mFirst)) return false;
      mPrefix[mNextFree] = static_cast<uint16_t>(mPrevious);
      mSuffix[mNextFree] = mFirst;
      ++mNextFree;
      if ((mNextFree & mMask) == 0 && mNextFree < kMaxCodes) {
        ++mCodeSize;
        mMask += mNextFree;
      }
      mPrevious = incoming;
      return true;
    }
  }

  GifReader& mReader;
  const int mMinCodeSize;
  const int mClear;
  int mCodeSize = 0;
  int mMask = 0;
  int mNextFree = 0;
  int mPrevious = -1;
  uint8_t mFirst = 0;
  uint32_t mAccumulator = 0;
  int mBits = 0;
  uint16_t mPrefix[kMaxCodes] = {};
  uint8_t mSuffix[kMaxCodes] = {};
  uint8_t mStack[kStackSize] = {};
  int mSp = 0;
};

}  // namespace

Image* ReadGIF(const std::string& path) {
  CodecFile file(path);
  if (!file) return nullptr;
  GifReader in(file);

  char signature[6];
  if (file.Read(signature, 1, 6) != 6) return nullptr;
  if (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0) return nullptr;

  int screenWidth, screenHeight;
  if (!in.Word(&screenWidth) || !in.Word(&screenHeight)) return nullptr;
  const int screenFlags = in.Byte();
  const int background = in.Byte();
  const int aspect = in.Byte();
  if (screenFlags < 0 || background < 0 || aspect < 0) return nullptr;
  uint32_t globalPalette[256] = {};
  int globalCount = 0;
  if (screenFlags & 0x80) {
    globalCount = 2 << (screenFlags & 7);
    if (!in.Palette(globalCount, globalPalette)) return nullptr;
  }

  int transparent = -1;
  for (;;) {
    const int type = in.Byte();
    if (type < 0 || type == ';') return nullptr;
    if (type == '!') {
      const int label = in.Byte();
      if (label < 0) return nullptr;
      bool first = true;
      while (in.SubBlock()) {
        // A graphic control block's first sub-block: flags, delay (2 bytes), transparent index.
        if (label == 0xF9 && first && in.mBlockLength >= 4 && (in.mBlock[0] & 1)) transparent = in.mBlock[3];
        first = false;
      }
      continue;
    }
    if (type == ',') break;
  }

  int left, top, width, height;
  if (!in.Word(&left) || !in.Word(&top) || !in.Word(&width) || !in.Word(&height)) return nullptr;
  const int flags = in.Byte();
  if (flags < 0) return nullptr;
  // Sizes are signed 16-bit: zero or negative is no image.
  width = static_cast<int16_t>(width);
  height = static_cast<int16_t>(height);
  if (width <= 0 || height <= 0) return nullptr;

  uint32_t localPalette[256] = {};
  const uint32_t* palette = globalPalette;
  int colors = globalCount;
  if (flags & 0x80) {
    colors = 2 << (flags & 7);
    if (!in.Palette(colors, localPalette)) return nullptr;
    palette = localPalette;
  }
  const bool interlaced = (flags & 0x40) != 0;

  const int codeSize = in.Byte();
  if (codeSize < 2 || codeSize > 11) return nullptr;

  auto image = std::make_unique<Image>();
  uint32_t* bits = image->Allocate(width, height);
  auto decoder = std::make_unique<LzwDecoder>(in, codeSize);
  RowOrder rows(height, interlaced);
  for (int y = 0; y < height; ++y, rows.Next()) {
    uint32_t* row = bits + static_cast<size_t>(rows.Row()) * width;
    for (int x = 0; x < width; ++x) {
      const int index = decoder->Next();
      // Decoding that stops early ends the image; what was not reached stays zero.
      if (index < 0) return image.release();
      row[x] = index == transparent || index >= colors ? 0 : palette[index];
    }
  }
  return image.release();
}

}  // namespace ImageCodecs
