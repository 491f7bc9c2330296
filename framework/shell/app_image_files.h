#pragma once
// What the screenshots and the image dump need from code outside the shell: an empty memory
// image to draw the widgets into (the media code installs the factory; without it nothing is
// captured), and the PNG and JPEG writers, which are the image codecs' unless others are set.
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

using MemoryImageFactory = std::function<std::shared_ptr<Image>(int width, int height)>;
void SetMemoryImageFactory(MemoryImageFactory factory);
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
