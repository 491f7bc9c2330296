// WebP files through libwebp's simple decoding interface, from one whole-file buffer.
#include <memory>
#include <vector>

#include <webp/decode.h>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"

namespace ImageCodecs {

Image* ReadWebP(const std::string& path) {
  std::vector<uint8_t> data;
  {
    CodecFile file(path);
    if (!file) return nullptr;
    if (PakFSeek(file.Get(), 0, SEEK_END) != 0) return nullptr;
    const LONG size = PakFTell(file.Get());
    if (PakFSeek(file.Get(), 0, SEEK_SET) != 0 || size <= 0) return nullptr;
    data.resize(static_cast<size_t>(size));
    if (file.Read(data.data(), size, 1) != 1) return nullptr;
  }
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(data.data(), data.size(), &width, &height)) return nullptr;
  auto image = std::make_unique<Image>();
  uint32_t* bits = image->Allocate(width, height);
  // Blue, green, red, alpha bytes are the record's own layout.
  const size_t stride = static_cast<size_t>(width) * 4;
  if (!WebPDecodeBGRAInto(data.data(), data.size(), reinterpret_cast<uint8_t*>(bits), stride * height,
                          static_cast<int>(stride)))
    return nullptr;
  return image.release();
}

}  // namespace ImageCodecs
