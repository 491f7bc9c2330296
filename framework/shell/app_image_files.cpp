#include "framework/shell/app_image_files.h"

#include "framework/media/image.h"
#include "framework/media/installed.h"

namespace Loom {

namespace {

struct PngSlot {
  PictureWriter writer;
};
struct JpegSlot {
  PictureWriter writer;
};

}  // namespace

void SetMemoryImageFactory(MemoryImageFactory factory) { InstalledSlot<MemoryImageFactory>() = std::move(factory); }

std::shared_ptr<Image> MakeClearedMemoryImage(int width, int height) {
  const MemoryImageFactory& factory = InstalledSlot<MemoryImageFactory>();
  return factory ? factory(width, height) : nullptr;
}

void SetPngWriter(PictureWriter writer) { InstalledSlot<PngSlot>().writer = std::move(writer); }
void SetJpegWriter(PictureWriter writer) { InstalledSlot<JpegSlot>().writer = std::move(writer); }

bool WritePng(const std::string& path, const PixelPicture& picture) {
  const PictureWriter& w = InstalledSlot<PngSlot>().writer;
  return w && w(path, picture, 100);
}

bool WriteJpeg(const std::string& path, const PixelPicture& picture, int quality) {
  const PictureWriter& w = InstalledSlot<JpegSlot>().writer;
  return w && w(path, picture, quality);
}

PixelPicture ReadPicture(Image* image, int width, int height) {
  PixelPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.pixels[static_cast<size_t>(y) * width + x] = image->GetPixel(x, y).ToInt();
  return picture;
}

}  // namespace Loom
