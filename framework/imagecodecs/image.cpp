#include <cstdlib>
#include <new>

#include "framework/imagecodecs/image_codecs.h"

namespace ImageCodecs {

Image::~Image() { std::free(mBits); }

uint32_t* Image::Allocate(int width, int height) {
  if (width < 0 || height < 0) throw std::bad_alloc();
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (count * 4 > 0xFFFFFFFFull) throw std::bad_alloc();
  // Zeroed, so rows a short or broken file never reaches stay transparent black; large blocks
  // come zeroed from the system without being touched. Never a null pointer, even for no pixels.
  void* bits = std::calloc(count ? count : 1, sizeof(uint32_t));
  if (!bits) throw std::bad_alloc();
  std::free(mBits);
  mBits = static_cast<uint32_t*>(bits);
  mWidth = width;
  mHeight = height;
  return mBits;
}

}  // namespace ImageCodecs
