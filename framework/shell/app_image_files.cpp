/*
 * Carries pixel pictures between images in memory and picture files. ReadPicture copies an Image
 * into a PixelPicture, and WritePng and WriteJpeg encode such a picture to a path. Each looks up
 * its installed writer at every call and falls back on ImageCodecs when there is none, so a writer
 * has to be set before the first picture meant for it.
 */
#include "framework/shell/app_image_files.h"

#include <algorithm>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/image.h"
#include "framework/media/installed.h"
#include "framework/media/memory_image.h"

namespace Loom {

namespace {

// The two slots look alike but must remain separate types, because InstalledSlot is selected by
// type.
struct PngSlot {
  PictureWriter writer;
};
struct JpegSlot {
  PictureWriter writer;
};

// The picture as the codecs' own record (no pixels for an empty picture, which they refuse).
void ToCodecImage(const PixelPicture& picture, ImageCodecs::Image* image) {
  if (picture.width <= 0 || picture.height <= 0) return;
  uint32_t* bits = image->Allocate(picture.width, picture.height);
  // Copies no more than both sides hold: a 4 by 2 picture with 10 pixels gives 8.
  const size_t count = std::min(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height);
  std::copy(picture.pixels.begin(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(count), bits);
}

}  // namespace

std::shared_ptr<Image> MakeClearedMemoryImage(int width, int height) {
  auto image = std::make_shared<MemoryImage>();
  image->Create(width, height);
  image->GetBits();
  return image;
}

// Setting an empty writer brings the ImageCodecs path back.
void SetPngWriter(PictureWriter writer) { InstalledSlot<PngSlot>().writer = std::move(writer); }
void SetJpegWriter(PictureWriter writer) { InstalledSlot<JpegSlot>().writer = std::move(writer); }

bool WritePng(const std::string& path, const PixelPicture& picture) {
  const PictureWriter& w = InstalledSlot<PngSlot>().writer;
  // The shared writer signature wants a quality, which WritePng does not take, so 100 is passed.
  if (w) return w(path, picture, 100);
  ImageCodecs::Image image;
  ToCodecImage(picture, &image);
  return ImageCodecs::WritePNG(path, image);
}

bool WriteJpeg(const std::string& path, const PixelPicture& picture, int quality) {
  const PictureWriter& w = InstalledSlot<JpegSlot>().writer;
  if (w) return w(path, picture, quality);
  ImageCodecs::Image image;
  ToCodecImage(picture, &image);
  return ImageCodecs::WriteJPEG(path, image, quality);
}

// Pixels are stored row by row: at width 4, x 1 and y 2 land at index 9. The size comes from the
// caller and is not checked against the image.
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
