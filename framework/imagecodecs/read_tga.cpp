// Uncompressed 32-bit TGA files, stored bottom row first.
#include <memory>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"

namespace ImageCodecs {

namespace {

constexpr int kHeaderSize = 18;

int Word(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

Image* ReadTGA(const std::string& path) {
  CodecFile file(path);
  if (!file) return nullptr;
  uint8_t header[kHeaderSize];
  if (file.Read(header, 1, kHeaderSize) != kHeaderSize) return nullptr;
  // Identification, colour map and origin fields are read past and not used; an identification
  // field or colour map in the file is not skipped either.
  const int width = Word(header + 12);
  const int height = Word(header + 14);
  const int depth = header[16];
  if (depth != 32) return nullptr;

  auto image = std::make_unique<Image>();
  uint32_t* bits = image->Allocate(width, height);
  // Blue, green, red, alpha bytes are the record's own layout. A short file leaves the rest zero
  // (a pixel read in part is cleared again).
  for (int i = 0; i < height; ++i) {
    uint32_t* row = bits + static_cast<size_t>(height - 1 - i) * width;
    const int got = file.Read(row, 4, width);
    if (got < width) {
      row[got] = 0;
      break;
    }
  }
  return image.release();
}

}  // namespace ImageCodecs
