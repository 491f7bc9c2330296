#pragma once
// Memory images for the tests: one holding given pixels, without an owner application unless
// one is given, and its pixels read back.
#include <cstdint>
#include <vector>

#include "framework/media/memory_image.h"

namespace media_test {

struct Loose : Loom::MemoryImage {
  Loose(const std::vector<uint32_t>& pixels, int width, int height, Loom::LoomAppBase* app = nullptr)
      : MemoryImage(app) {
    SetBits(pixels.data(), width, height, true);
  }
};

inline std::vector<uint32_t> Bits(Loom::MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  return std::vector<uint32_t>(bits, bits + size_t(image.GetWidth()) * image.GetHeight());
}

}  // namespace media_test
