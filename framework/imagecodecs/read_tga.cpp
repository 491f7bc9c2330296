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

// Where a run-length decode stands between rows: packets may run on past a row's end.
struct TgaRunState {
  size_t left = 0;
  bool repeat = false;
  uint32_t pixel = 0;
};

// Fills one row from the packets; false when the data ends inside it.
bool DecodeTgaRunRow(TgaByteSource& source, TgaRunState& state, uint32_t* row, size_t width) {
  size_t at = 0;
  while (at < width) {
    if (state.left == 0) {
      uint8_t head = 0;
      if (!source.Byte(head)) return false;
      state.left = (head & 0x7F) + 1u;
      state.repeat = (head & 0x80) != 0;
      if (state.repeat && source.Pixels(&state.pixel, 1) != 1) return false;
    }
    const size_t n = std::min(state.left, width - at);
    if (state.repeat)
      std::fill(row + at, row + at + n, state.pixel);
    else if (source.Pixels(row + at, n) != n)
      return false;
    at += n;
    state.left -= n;
  }
  return true;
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
  // Blue, green, red, alpha bytes are the record's own layout. Rows go straight to their place
  // (most files store the bottom row first), so a short file leaves the rest zero and untouched.
  TgaByteSource source(file);
  const long mapBytes = colourMapType == 1 ? static_cast<long>(colourMapLength) * ((colourMapEntryBits + 7) / 8) : 0;
  if (!source.Skip(idLength + mapBytes)) return image.release();
  TgaRunState runs;
  for (int i = 0; i < height; ++i) {
    uint32_t* row = bits + static_cast<size_t>(descriptor & kTgaTopToBottom ? i : height - 1 - i) * width;
    const bool whole = imageType == kTgaRunLengthTrueColour ? DecodeTgaRunRow(source, runs, row, width)
                                                            : source.Pixels(row, width) == static_cast<size_t>(width);
    // Pixels stored from the right; a row the file ends in keeps its pixels where they belong.
    if (descriptor & kTgaRightToLeft) std::reverse(row, row + width);
    if (!whole) break;
  }
  return image.release();
}

}  // namespace ImageCodecs
