#pragma once
// What the screenshots and the image dump need: an empty memory image to draw the widgets into,
// and the PNG and JPEG writers, which are the image codecs' unless others are set.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Loom {

class Image;

// Pixels as 0xAARRGGBB, rows top to bottom.
struct PixelPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Transparent black; registered with the current application like every memory image, so its
// texture follows device changes.
std::shared_ptr<Image> MakeClearedMemoryImage(int width, int height);

// quality: 0 to 100, read by the JPEG writer only. True when the file was written. Setting a
// null writer brings the codecs' back.
using PictureWriter = std::function<bool(const std::string& path, const PixelPicture& picture, int quality)>;
void SetPngWriter(PictureWriter writer);
void SetJpegWriter(PictureWriter writer);
bool WritePng(const std::string& path, const PixelPicture& picture);
bool WriteJpeg(const std::string& path, const PixelPicture& picture, int quality);

// Every pixel of the image through its reads.
PixelPicture ReadPicture(Image* image, int width, int height);

}  // namespace Loom
