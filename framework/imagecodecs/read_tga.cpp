// 32-bit true-colour TGA files: uncompressed (image type 2) or run-length encoded (type 10), rows
// stored from either end. An identification field and a colour map are passed over.
#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"

namespace ImageCodecs {

namespace {

constexpr int kTgaHeaderSize = 18;
constexpr int kTgaTrueColour = 2;
constexpr int kTgaRunLengthTrueColour = 10;
// Descriptor bits: pixels from the right, rows from the top.
constexpr int kTgaRightToLeft = 0x10;
constexpr int kTgaTopToBottom = 0x20;

int TgaWord(const uint8_t* p) { return p[0] | (p[1] << 8); }

// The file's bytes through a buffer, pixels in bulk.
class TgaByteSource {
 public:
  explicit TgaByteSource(CodecFile& file) : mFile(file) {}
  bool Skip(long count) {
    while (count > 0) {
      const long have = mEnd - mAt;
      if (have == 0 && !Fill()) return false;
      const long step = std::min(count, static_cast<long>(mEnd - mAt));
      mAt += step;
      count -= step;
    }
    return true;
  }
  // Up to `count` pixels straight into place; the whole pixels read. A pixel the file ends inside
  // is left zero.
  size_t Pixels(uint32_t* out, size_t count) {
    uint8_t* to = reinterpret_cast<uint8_t*>(out);
    const size_t wanted = count * 4;
    size_t got = std::min<size_t>(wanted, static_cast<size_t>(mEnd - mAt));
    std::memcpy(to, mBuffer + mAt, got);
    mAt += static_cast<long>(got);
    while (got < wanted) {
      const int piece = static_cast<int>(std::min<size_t>(wanted - got, 1u << 30));
      const int read = mFile.Read(to + got, 1, piece);
      if (read <= 0) break;
      got += static_cast<size_t>(read);
    }
    const size_t whole = got / 4;
    std::memset(to + whole * 4, 0, got - whole * 4);
    return whole;
  }
  bool Byte(uint8_t& out) {
    if (mAt == mEnd && !Fill()) return false;
    out = mBuffer[mAt++];
    return true;
  }

 private:
  bool Fill() {
    mAt = 0;
    mEnd = std::max(0, mFile.Read(mBuffer, 1, sizeof mBuffer));
    return mEnd > 0;
  }
  CodecFile& mFile;
  uint8_t mBuffer[16384];
  long mAt = 0;
  long mEnd = 0;
};

// Run-length packets into `count` pixels in file order; packets may run across rows. A file that
// ends early leaves the rest as it was (zero).
void DecodeTgaRuns(TgaByteSource& source, uint32_t* pixels, size_t count) {
  size_t at = 0;
  while (at < count) {
    uint8_t head = 0;
    if (!source.Byte(head)) return;
    const size_t length = std::min<size_t>((head & 0x7F) + 1, count - at);
    if (head & 0x80) {
      uint32_t pixel = 0;
      if (source.Pixels(&pixel, 1) != 1) return;
      std::fill(pixels + at, pixels + at + length, pixel);
    } else if (source.Pixels(pixels + at, length) != length) {
      return;
    }
    at += length;
  }
}

}  // namespace

Image* ReadTGA(const std::string& path) {
  CodecFile file(path);
  if (!file) return nullptr;
  uint8_t header[kTgaHeaderSize];
  if (file.Read(header, 1, kTgaHeaderSize) != kTgaHeaderSize) return nullptr;
  const int idLength = header[0];
  const int colourMapType = header[1];
  const int imageType = header[2];
  const int colourMapLength = TgaWord(header + 5);
  const int colourMapEntryBits = header[7];
  const int width = TgaWord(header + 12);
  const int height = TgaWord(header + 14);
  const int depth = header[16];
  const int descriptor = header[17];
  // Colour-mapped, grey and empty images are not read: a picture made from them would be wrong.
  if (depth != 32 || (imageType != kTgaTrueColour && imageType != kTgaRunLengthTrueColour)) return nullptr;

  auto image = std::make_unique<Image>();
  uint32_t* bits = image->Allocate(width, height);
  // Blue, green, red, alpha bytes are the record's own layout. A short file leaves the rest zero.
  TgaByteSource source(file);
  const long mapBytes = colourMapType == 1 ? static_cast<long>(colourMapLength) * ((colourMapEntryBits + 7) / 8) : 0;
  const size_t count = static_cast<size_t>(width) * height;
  if (source.Skip(idLength + mapBytes)) {
    if (imageType == kTgaRunLengthTrueColour) {
      DecodeTgaRuns(source, bits, count);
    } else {
      source.Pixels(bits, count);
    }
  }
  // The pixels came in file order; most files store the bottom row first.
  if (!(descriptor & kTgaTopToBottom)) {
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(bits + static_cast<size_t>(top) * width, bits + static_cast<size_t>(top + 1) * width,
                       bits + static_cast<size_t>(bottom) * width);
  }
  if (descriptor & kTgaRightToLeft) {
    for (int row = 0; row < height; ++row) std::reverse(bits + static_cast<size_t>(row) * width, bits + static_cast<size_t>(row + 1) * width);
  }
  return image.release();
}

}  // namespace ImageCodecs
